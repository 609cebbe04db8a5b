#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package checks' "the program starts" (debian/tests/program-starts) against programs that fail it in
# each way it must catch, and against the real program, which must pass it.
#     test_start_check.sh <program-starts> <the program>
set -uo pipefail
source "$1"
program="$(realpath "$2")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect <pass|fail> <what> <command...>
expect() {
    local want="$1" what="$2" got=fail
    shift 2
    if program_starts "$tmp/log" "$@" >"$tmp/out" 2>&1; then got=pass; fi
    if [ "$got" = "$want" ]; then
        echo "ok: $what: the check says $got"
    else
        echo "FAIL: $what: the check says $got, not $want" >&2
        sed 's/^/    /' "$tmp/out" >&2
        failures=$((failures + 1))
    fi
}

fake() { # a program that does what its script says
    printf '#!/bin/sh\n%s\n' "$2" >"$tmp/$1"
    chmod +x "$tmp/$1"
    echo "$tmp/$1"
}
mark='echo "spectrophotometer.startup: window shown" >&2'
expect fail "crashes 3 s after showing its window" "$(fake crash_late "$mark; sleep 3; kill -SEGV \$\$")"
expect fail "ends cleanly 3 s after showing its window" \
    "$(fake exit_late "$mark; sleep 3; exit 0")"
expect fail "crashes before showing a window" "$(fake crash_early 'sleep 1; kill -SEGV $$')"
expect fail "ends before showing a window" "$(fake exit_early 'exit 0')"
START_WAIT=3 expect fail "runs but never shows a window" "$(fake no_window 'exec sleep 60')"
START_WAIT=3 expect fail "prints the mark inside another line" \
    "$(fake other_line 'echo "not spectrophotometer.startup: window shown yet" >&2; exec sleep 60')"
expect pass "a program that shows its window and keeps running" \
    "$(fake good "sleep 1; $mark; exec sleep 60")"
# From an empty folder, as from the menu.
mkdir "$tmp/cwd"
(cd "$tmp/cwd" && QT_QPA_PLATFORM=offscreen expect pass "the program itself" "$program" &&
    [ "$failures" -eq 0 ]) || failures=$((failures + 1))
[ "$failures" -eq 0 ]
