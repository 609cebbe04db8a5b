#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs check_window.py in a D-Bus session of its own, as a screen reader would meet the program.
# Fails, naming them, when tools it needs are missing: they are in debian/control's Build-Depends,
# which ./test.sh installs.
#   run.sh PROGRAM VIRTUAL_INSTRUMENT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

missing=()
for tool in Xvfb xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=("python3-pyatspi")
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=("at-spi2-core")
if [ "${#missing[@]}" -gt 0 ]; then
    echo "the accessibility check needs ${missing[*]} (Debian: xvfb xdotool dbus" \
        "python3-pyatspi at-spi2-core)" >&2
    exit 1
fi

# The program and the session start from a clean slate: no platform or bus of the caller's.
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
exec dbus-run-session -- /usr/bin/python3 "$here/check_window.py" "$@"
