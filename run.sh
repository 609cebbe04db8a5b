#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and starts it, together with a virtual instrument on a pseudo-terminal.
# ./run.sh --no-instrument starts the program alone (for a real instrument).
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
./virtual-instrument --exit-with "$gui" || true
wait "$gui"
