#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows test of the serial port under Wine with COM5 linked to a pseudo-terminal, joined
# by socat to a second one, the device's end, which the test writes to as a file:
#     tests/wine_com_port.sh <runner> <program.exe> [arguments]
# The test makes the file that SPECTRO_TEST_HANG_UP names to have the line cut: socat is ended,
# and the port's terminal hangs up, as a board pulled out.
set -euo pipefail
dir="$(mktemp -d)"
link="${WINEPREFIX:-$HOME/.wine}/dosdevices/com5"
socat pty,raw,echo=0,link="$link" pty,raw,echo=0,link="$dir/device" &
socat_pid=$!
trap 'kill "$socat_pid" 2>/dev/null || true; rm -rf "$dir" "$link"' EXIT
for _ in $(seq 100); do [ -e "$link" ] && [ -e "$dir/device" ] && break; sleep 0.05; done
exec 3<>"$dir/device" # held open, so that the test's closing its end is no hang-up
(
    until [ -e "$dir/hang-up" ]; do
        kill -0 "$socat_pid" 2>/dev/null || exit 0
        sleep 0.1
    done
    kill "$socat_pid"
) &
windows_dir="Z:${dir//\//\\}"
SPECTRO_TEST_PORT=COM5 SPECTRO_TEST_DEVICE="$windows_dir\\device" \
    SPECTRO_TEST_HANG_UP="$windows_dir\\hang-up" "$@"
