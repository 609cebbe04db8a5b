#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs every test. Adds the de_DE.UTF-8 locale to the system when missing.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
need_utf8_locale de_DE # the readouts are tested under a decimal-comma locale

configure_and_build
ctest --test-dir "$build_dir" --output-on-failure -j2 --no-tests=error
