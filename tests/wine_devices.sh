#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows test of the serial reader under Wine with four devices to plug in: COM5 to COM8,
# each, when plugged, linked to a pseudo-terminal that socat joins to a second one, the device's
# end, which the test writes to as a file (tests/pty_device_windows.cpp):
#     tests/wine_devices.sh <runner> <program.exe> [arguments]
# The test asks by making a file in the folder SPECTRO_TEST_DEVICES names: <n>.plug (answered by
# <n>.ready once COM<5+n> and <n>.device are there) and <n>.unplug (by <n>.gone once they are not).
set -euo pipefail
dir="$(mktemp -d)"
dosdevices="${WINEPREFIX:-$HOME/.wine}/dosdevices"
# The ports' loops, then their socat, each ended; the test's exit status stays the script's.
trap 'kill $(jobs -p) 2>/dev/null || :; pkill -f "link=$dir/" || :; wait 2>/dev/null || :
    rm -rf "$dir" "$dosdevices"/com[5-8]' EXIT

# port <n>: plugs and unplugs COM<5+n> as asked, until the test ends.
port() {
    local n="$1" link="$dosdevices/com$((5 + $1))" socat_pid
    while :; do
        until [ -e "$dir/$n.plug" ]; do sleep 0.01; done
        rm "$dir/$n.plug"
        socat pty,raw,echo=0,link="$link" pty,raw,echo=0,link="$dir/$n.device" &
        socat_pid=$!
        until [ -e "$link" ] && [ -e "$dir/$n.device" ]; do sleep 0.01; done
        exec {held}<>"$dir/$n.device" # so that the test's closing its end is no hang-up
        touch "$dir/$n.ready"
        until [ -e "$dir/$n.unplug" ]; do sleep 0.01; done
        rm "$dir/$n.unplug"
        exec {held}>&-
        kill "$socat_pid" && wait "$socat_pid" || true
        rm -f "$link" "$dir/$n.device"
        touch "$dir/$n.gone"
    done
}
for n in 0 1 2 3; do port "$n" & done
SPECTRO_TEST_DEVICES="Z:${dir//\//\\}" "$@"
