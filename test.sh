#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

configure_and_build
ctest --test-dir "$build_dir" --output-on-failure -j2 --no-tests=error --output-junit junit.xml
# Every test registered ran: none skipped.
cmake -DJUNIT="$build_dir/junit.xml" -P "$root_dir/cmake/no_test_skipped.cmake"
