#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
EXTRA_PACKAGES=(locales)
source "$(dirname "$0")/scripts/setup.sh"

# The readouts are tested under a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    echo "Generating the de_DE.UTF-8 locale"
    as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

configure_and_build
ctest --test-dir "$build_dir" --output-on-failure -j2
