#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the core library with clang++ and LLVM's libc++, the standard library of macOS and of
# LLVM toolchains, which lacks parts of GCC's (std::from_chars for double, for one). Then links
# and runs the core tests with it where the installed Qt allows: Debian's Qt is built against
# GCC's library, so a test that calls Qt with a std:: type cannot be linked and is only compiled.
# The core tests are those the build labels "core" (tests/CMakeLists.txt). Any compiler error fails
# the check; so does a link that leaves a symbol unresolved for another reason than GCC's library.
#   scripts/check_libcxx.sh        build dir: build-libcxx/ (LIBCXX_BUILD_DIR)
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LIBCXX_BUILD_DIR:-$root_dir/build-libcxx}"
source "$root_dir/scripts/packages.sh"
need_packages cmake ninja-build clang libc++-dev libc++abi-dev qt6-base-dev qt6-charts-dev \
    qt6-serialport-dev libboost-math-dev
[ "${SETUP_ONLY:-0}" != 1 ] || exit 0 # what it needs is installed (scripts/setup.sh)

mkdir -p "$build_dir"
CC=clang CXX=clang++ cmake -S "$root_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ \
    -DBUILD_TESTING=ON -DSPECTRO_FIRMWARE=OFF -DSPECTRO_BENCH=OFF -DSPECTRO_LAB_GUIDE=OFF \
    >"$build_dir/configure.log" 2>&1 ||
    { cat "$build_dir/configure.log"; exit 1; }

echo "== the core library with libc++"
cmake --build "$build_dir" -j2 --target spectro_core

mapfile -t core_tests < <(ctest --test-dir "$build_dir" --no-tests=error -N -L '^core$' |
    sed -n 's/^ *Test *#[0-9]*: //p')
if [ "${#core_tests[@]}" -eq 0 ]; then
    echo "the build names no core test (ctest -L core)" >&2
    exit 1
fi

# compile_inputs <test>: what the test's link step takes in, its object files and libraries,
# as Ninja knows them (inputs after "|" are implicit; those after "||" only order the build).
compile_inputs() {
    ninja -C "$build_dir" -t query "tests/$1" |
        sed -n '/^  input:/,/^  outputs:/{/^    /{/^    ||/d;s/^    |* *//;p}}'
}

# gcc_only <test>: what the shared libraries the test links export only in the form of GCC's
# library, with its ABI tag, which code built with libc++ never asks for (the tag left out).
gcc_only() {
    ninja -C "$build_dir" -t commands "tests/$1" | tail -n 1 | tr ' ' '\n' |
        grep -E '\.so(\.[0-9.]+)?$' | xargs -r nm -D -C --defined-only | grep -F '[abi:cxx11]' |
        sed 's/^[^ ]* [^ ]* //; s/@.*$//; s/\[abi:cxx11\]//g' | LC_ALL=C sort -u
}

echo "== the core tests with libc++: ${core_tests[*]}"
linked=()
unlinked=()
for t in "${core_tests[@]}"; do
    mapfile -t inputs < <(compile_inputs "$t")
    if [ "${#inputs[@]}" -eq 0 ]; then
        echo "Ninja knows no inputs of $t" >&2
        exit 1
    fi
    # First the compile step: an error there is ours to fix.
    if ! cmake --build "$build_dir" -j2 --target "${inputs[@]}" >"$build_dir/$t.compile.log" 2>&1
    then
        cat "$build_dir/$t.compile.log" >&2
        echo "$t does not compile with libc++" >&2
        exit 1
    fi
    # Then the link: it may only fail on what Qt, built against GCC's library, cannot offer.
    if cmake --build "$build_dir" -j2 --target "$t" >"$build_dir/$t.link.log" 2>&1; then
        linked+=("$t")
        continue
    fi
    # Unresolved for want of GCC's library: a symbol with libc++'s types (std::__1), or one that
    # Qt exports with GCC's ABI tag only.
    unresolved="$(sed -n 's/.*undefined reference to [`'"'"']\(.*\)'"'"'$/\1/p' \
        "$build_dir/$t.link.log" | LC_ALL=C sort -u)"
    unexplained="$(echo "$unresolved" | { grep -v 'std::__1::' || true; } |
        LC_ALL=C comm -23 - <(gcc_only "$t"))"
    if [ -z "$unresolved" ] || [ -n "$unexplained" ]; then
        cat "$build_dir/$t.link.log" >&2
        echo "$t does not link with libc++, and not only for want of GCC's library" >&2
        exit 1
    fi
    unlinked+=("$t")
    echo "$unresolved" | sed "s/^/  $t: unresolved with libc++: /"
done
if [ "${#linked[@]}" -gt 0 ]; then
    echo "== the core tests that link with libc++"
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error \
        -R "^($(IFS='|'; echo "${linked[*]}"))\$"
fi
echo "libc++: core library and ${#core_tests[@]} core tests compiled; tests linked and passed:" \
    "${linked[*]:-none}; not linkable with this Qt: ${unlinked[*]:-none}"
