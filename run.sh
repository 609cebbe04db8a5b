#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and starts it, together with a virtual instrument on a pseudo-terminal.
# ./run.sh --no-instrument starts the program alone (for a real instrument). When the virtual
# instrument fails, run.sh says so and, once the program has ended, exits with its status.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
# Only what starts here: the tests and benchmarks wait for ./test.sh.
build_targets=(spectrophotometer virtual-instrument)
started=$SECONDS
configure_and_build
echo "Built the program and the virtual instrument in $((SECONDS - started)) s"

cd "$build_dir" # the program reads its icon from the working directory
if [ "${1:-}" = "--no-instrument" ] || [ ! -x ./virtual-instrument ]; then
    exec ./spectrophotometer
fi

./spectrophotometer &
gui=$!
echo
echo "The program is starting. A virtual instrument now sends readings:"
instrument=0
./virtual-instrument --exit-with "$gui" || instrument=$?
if [ "$instrument" -ne 0 ]; then
    echo "run.sh: the virtual instrument failed (exit status $instrument): the program gets no" \
        "readings from it (./run.sh --no-instrument starts the program alone)" >&2
    if kill -0 "$gui" 2>/dev/null; then
        echo "run.sh: close the program to end; run.sh then fails" >&2
    fi
fi
program=0
wait "$gui" || program=$?
[ "$instrument" -eq 0 ] || exit "$instrument"
exit "$program"
