#!/usr/bin/env bash
# Builds the core library with clang++ and LLVM's libc++, the standard library of macOS and of
# LLVM toolchains, which lacks parts of GCC's (std::from_chars for double, for one). Then links
# and runs the core tests with it where the installed Qt allows: Debian's Qt is built against
# GCC's library, so a test that calls Qt with a std:: type cannot be linked and is only compiled.
#   scripts/check_libcxx.sh        build dir: build-libcxx/ (LIBCXX_BUILD_DIR)
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LIBCXX_BUILD_DIR:-$root_dir/build-libcxx}"
source "$root_dir/scripts/packages.sh"
need_packages cmake ninja-build clang libc++-dev libc++abi-dev qt6-base-dev qt6-charts-dev \
    qt6-serialport-dev libboost-math-dev

core_tests=(test_number_syntax test_number_text test_port_name test_photometry test_line_framer
    test_fit_line test_fit_stats test_stale_readout test_axis_ticks)

mkdir -p "$build_dir"
CC=clang CXX=clang++ cmake -S "$root_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ \
    -DSPECTRO_FIRMWARE=OFF -DSPECTRO_BENCH=OFF >"$build_dir/configure.log" 2>&1 ||
    { cat "$build_dir/configure.log"; exit 1; }

echo "== the core library with libc++"
cmake --build "$build_dir" -j2 --target spectro_core

# Keep going past a test that cannot be linked, to run every one that can.
rc=0
cmake --build "$build_dir" -j2 --target "${core_tests[@]}" -- -k 0 >"$build_dir/link.log" 2>&1 ||
    rc=$?
# A compiler error is ours to fix; only linking against GCC's library may fail.
if grep -E '(\.cpp|\.h):[0-9]+:[0-9]+: error:' "$build_dir/link.log"; then
    echo "the core tests do not compile with libc++" >&2
    exit 1
fi
linked=()
unlinked=()
for t in "${core_tests[@]}"; do
    if [ -x "$build_dir/tests/$t" ]; then linked+=("$t"); else unlinked+=("$t"); fi
done
if [ "$rc" -ne 0 ]; then
    grep -E 'undefined reference' "$build_dir/link.log" | sed 's/.*undefined reference to//' |
        sort -u | sed 's/^/  unresolved with libc++:/'
fi
if [ "${#linked[@]}" -gt 0 ]; then
    echo "== the core tests that link with libc++"
    ctest --test-dir "$build_dir" --output-on-failure -R "^($(IFS='|'; echo "${linked[*]}"))\$"
fi
echo "libc++: core library compiled; tests linked and passed: ${linked[*]:-none};" \
    "not linkable with this Qt: ${unlinked[*]:-none}"
