#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds every program with clang++ and LLVM's libc++ (macOS's library) in build-libcxx/
# (LIBCXX_BUILD_DIR) and runs the tests that link. A compiler error fails; a link fails unless each
# symbol left unresolved is one named below: Debian's Qt, built with GCC's library, has those.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${LIBCXX_BUILD_DIR:-$root_dir/build-libcxx}"
source "$root_dir/scripts/packages.sh"
need_packages cmake ninja-build clang libc++-dev libc++abi-dev qt6-base-dev libboost-math-dev
[ "${SETUP_ONLY:-0}" != 1 ] || exit 0 # what it needs is installed

# The Qt functions that take or give a std:: type, which Debian's Qt has only in GCC's form.
excused=(
    # QThread::create, which runs the serial reader's loop, passes its function as a std::future.
    'QThread::createThreadImpl(std::__1::future<void>&&)'
    # A test table's column of std::vector<double> registers its converters as std::function.
    'QMetaType::registerConverterFunction(std::__1::function<bool (void const*, void*)> const&, QMetaType, QMetaType)'
    'QMetaType::registerMutableViewFunction(std::__1::function<bool (void*, void*)> const&, QMetaType, QMetaType)'
    # A test turns Qt's bytes into std::string.
    'QByteArray::toStdString() const'
)

# unresolved <link log>: the symbols the link left unresolved; unexplained: those not excused.
export LC_ALL=C # the linkers' words, and one order for sort and comm
unresolved() { sed -n 's/.*undefined reference to [`'"'"']\(.*\)'"'"'$/\1/p' "$1" | sort -u; }
unexplained() { unresolved "$1" | comm -23 - <(printf '%s\n' "${excused[@]}" | sort -u); }

# First, that a symbol of our own, built against libc++ and unresolved, is not excused.
mutation="$(mktemp)"
trap 'rm -f "$mutation"' EXIT
own="spectro::fit_line(std::__1::vector<double, std::__1::allocator<double>> const&)"
printf '%s\n' "ld.lld: error: undefined reference to \`QByteArray::toStdString() const'" \
    "/usr/bin/ld: fit_line.cpp.o: undefined reference to \`$own'" >"$mutation"
[ "$(unexplained "$mutation")" = "$own" ] ||
    { echo "the check would excuse an unresolved symbol of our own" >&2; exit 1; }
echo "== a link that leaves one of our own symbols unresolved fails the check: shown"

mkdir -p "$build_dir"
cmake -S "$root_dir" --preset libcxx -B "$build_dir" >"$build_dir/configure.log" 2>&1 ||
    { cat "$build_dir/configure.log"; exit 1; }

mapfile -t programs < <(ninja -C "$build_dir" -t targets all |
    sed -n 's/^\(spectrophotometer\|virtual-instrument\|tests\/[a-z0-9_]*\): CXX_EXECUTABLE_LINKER.*/\1/p')
[ "${#programs[@]}" -ge 3 ] || { echo "the build names too few programs: ${programs[*]}" >&2; exit 1; }

echo "== ${#programs[@]} programs with libc++"
ninja -C "$build_dir" -k 0 >"$build_dir/build.log" 2>&1 || true
! grep -E '^FAILED: .*\.o( |$)' "$build_dir/build.log" >/dev/null ||
    { cat "$build_dir/build.log" >&2; echo "the build does not compile with libc++" >&2; exit 1; }

linked=() unlinked=()
for p in "${programs[@]}"; do
    if ninja -C "$build_dir" "$p" >"$build_dir/link.log" 2>&1; then
        linked+=("$p")
        continue
    fi
    left="$(unexplained "$build_dir/link.log")"
    if [ -n "$left" ] || ! grep -q 'undefined reference' "$build_dir/link.log"; then
        cat "$build_dir/link.log" >&2
        echo "$p does not link with libc++, and not only for want of GCC's library" >&2
        exit 1
    fi
    unlinked+=("$p")
    unresolved "$build_dir/link.log" | sed "s|^|  $p needs GCC's library for: |"
done

# The tests whose programs linked (each test is named after its program). The udev rule's test
# reads the rule as the program's installation puts it, which needs the program.
not_run=()
[[ " ${linked[*]} " == *" spectrophotometer "* ]] || not_run+=(test_udev_rule)
mapfile -t tests < <(printf '%s\n' "${linked[@]}" | sed -n 's|^tests/||p' |
    grep -vxF -f <(printf '%s\n' "${not_run[@]}" "-") || true)
[ "${#tests[@]}" -gt 0 ] || { echo "no test program links with libc++" >&2; exit 1; }
echo "== the tests that link with libc++"
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error --output-junit junit.xml \
    -R "^($(IFS='|'; echo "${tests[*]}"))\$"
cmake -DJUNIT="$build_dir/junit.xml" -P "$root_dir/cmake/no_test_skipped.cmake" # none skipped
echo "libc++: ${#programs[@]} programs compiled; linked (their tests passed): ${linked[*]};" \
    "not linkable with this Qt, for the symbols named: ${unlinked[*]:-none};" \
    "linked, not run without the program: ${not_run[*]:-none}"
