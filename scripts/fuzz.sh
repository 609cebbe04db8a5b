#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time on a copy
# of its corpus from fuzz/corpus/ (the copy grows, the committed corpus does not).
#   scripts/fuzz.sh [seconds per target]       default 60, or FUZZ_SECONDS
# Exits non-zero when a target finds a crash or a disagreement; the failing input is kept in
# build-fuzz/fuzz-artifacts/.
set -euo pipefail

root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${FUZZ_BUILD_DIR:-$root_dir/build-fuzz}"
seconds="${1:-${FUZZ_SECONDS:-60}}"
targets=(parse_number line_framer axis_ticks fit_stats)

if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi

source "$root_dir/scripts/packages.sh"

need_packages cmake ninja-build clang qt6-base-dev libboost-math-dev locales
# libFuzzer's runtime comes with the compiler-rt package of the installed clang (Debian 12: 14).
clang_major="$(clang++ -dumpversion | cut -d. -f1)"
need_packages "libclang-rt-$clang_major-dev"
[ "${SETUP_ONLY:-0}" != 1 ] || exit 0 # what it needs is installed (scripts/setup.sh)

cmake -S "$root_dir" --preset fuzz -B "$build_dir"
cmake --build "$build_dir" -j2 --target "${targets[@]/#/fuzz_}" comma_locale
export LOCPATH="$build_dir/fuzz/locales" # the targets' decimal-comma locale (fuzz/CMakeLists.txt)

# fuzz_one <target>: runs one target; its line of the summary goes to fuzz-<target>.summary.
fuzz_one() {
    local t="$1" corpus artifacts log start_files end_files rc=0 done_line runs secs unit
    corpus="$build_dir/fuzz-corpus/$t"
    artifacts="$build_dir/fuzz-artifacts/$t"
    log="$build_dir/fuzz-$t.log"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$artifacts"
    cp "$root_dir/fuzz/corpus/$t"/* "$corpus"/
    start_files=$(find "$corpus" -type f | wc -l)

    echo "== fuzz_$t for $seconds s (log: $log)"
    "$build_dir/fuzz/fuzz_$t" -max_total_time="$seconds" -artifact_prefix="$artifacts/" \
        "$corpus" >"$log" 2>&1 || rc=$?
    end_files=$(find "$corpus" -type f | wc -l)

    # libFuzzer ends a clean run with "Done N runs in M second(s)".
    done_line="$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1 || true)"
    if [ "$rc" -eq 0 ] && [ -n "$done_line" ]; then
        read -r _ runs _ _ secs _ <<<"$done_line"
        echo "fuzz_$t: OK, $runs inputs tried in $secs s, corpus $start_files -> $end_files files" \
            >"$build_dir/fuzz-$t.summary"
    else
        tail -n 40 "$log"
        unit="$(grep -oE 'Test unit written to .*' "$log" | tail -n 1 | cut -d' ' -f5- || true)"
        echo "fuzz_$t: FAILED (exit status $rc), input: ${unit:-see $log}" \
            >"$build_dir/fuzz-$t.summary"
        return 1
    fi
}

# One target per processor at a time: each runs on one.
jobs="$(nproc)"
for t in "${targets[@]}"; do
    rm -f "$build_dir/fuzz-$t.summary"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    fuzz_one "$t" &
done
wait

echo
failed=0
for t in "${targets[@]}"; do
    summary="$(cat "$build_dir/fuzz-$t.summary" 2>/dev/null || echo "fuzz_$t: did not finish")"
    echo "$summary"
    [[ "$summary" == "fuzz_$t: OK, "* ]] || failed=1
done
exit "$failed"
