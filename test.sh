#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
# locales: the decimal-comma locale; the rest: the accessibility check (Xvfb, an AT-SPI client,
# key presses, a D-Bus session of its own).
EXTRA_PACKAGES=(locales xvfb xauth at-spi2-core python3-pyatspi xdotool dbus)
source "$(dirname "$0")/scripts/setup.sh"

# The readouts are tested under a decimal-comma locale.
# Listed in /etc/locale.gen as well, so that a later locale-gen (run whenever apt updates the
# locales package) keeps it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    echo "Generating the de_DE.UTF-8 locale"
    if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
        grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen ||
            echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
        as_root locale-gen
    else
        as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
fi

configure_and_build
ctest --test-dir "$build_dir" --output-on-failure -j2
