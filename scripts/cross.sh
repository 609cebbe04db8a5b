#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the program and the tests for a Raspberry Pi's architecture, arm64 or armhf, with
# Debian's multiarch packages, and runs the tests under qemu's user-mode emulation:
#     scripts/cross.sh arm64 [more cmake options]
# Installs what is missing (adding the architecture to dpkg). The build goes to build-<arch>/.
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "usage: $0 <arm64|armhf> [cmake options]" >&2
    exit 2
fi
source "$(dirname "$0")/setup.sh"
source "$root_dir/scripts/target.sh"
select_target "$1"
shift
if [ "${#target_args[@]}" -eq 0 ]; then
    echo "$target is this machine's own architecture: run ./test.sh" >&2
    exit 2
fi
configure_and_build "${target_args[@]}" -DBUILD_TESTING=ON -DSPECTRO_BENCH=OFF "$@"
# Tests that need a display server stay on the host.
ctest --test-dir "$build_dir" --output-on-failure -j2 --no-tests=error --label-exclude xvfb \
    --output-junit junit.xml
cmake -DJUNIT="$build_dir/junit.xml" -P "$root_dir/cmake/no_test_skipped.cmake" # none skipped
