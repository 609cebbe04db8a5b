#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows test of the serial reader under Wine with four devices to plug in: COM5 to COM8,
# each, when plugged, linked to a pseudo-terminal that socat joins to a second one, the device's
# end, which the test writes to as a file (tests/pty_device_windows.cpp):
#     tests/wine_devices.sh <runner> <program.exe> [arguments]
# The test asks by making a file in the folder SPECTRO_TEST_DEVICES names: <n>.plug (answered by
# <n>.ready once COM<5+n> and <n>.device are there) and <n>.unplug (by <n>.gone once they are not).
# With SPECTRO_HOST_INSTRUMENT, the machine's own virtual instrument too, on COM9: started on
# instrument.start with the lines of instrument.arguments as its arguments, what the test appends
# to instrument.input as what is typed into it (answered by instrument.ready once COM9 is there),
# ended on instrument.stop (by instrument.gone).
set -euo pipefail
dir="$(mktemp -d)"
dosdevices="${WINEPREFIX:-$HOME/.wine}/dosdevices"
# The loops, then their socat, instruments and tail, each ended; the test's exit status stays the
# script's.
trap 'kill $(jobs -p) 2>/dev/null || :; pkill -f "link=$dir/" || :; pkill -f "$dir/instrument" || :
    wait 2>/dev/null || :; rm -rf "$dir" "$dosdevices"/com[5-9]' EXIT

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
instrument() {
    local link="$dosdevices/com9" pid
    local -a arguments
    while :; do
        until [ -e "$dir/instrument.start" ]; do sleep 0.01; done
        rm "$dir/instrument.start"
        mapfile -t arguments <"$dir/instrument.arguments"
        : >"$dir/instrument.input"
        "$SPECTRO_HOST_INSTRUMENT" --link "$link" "${arguments[@]}" >/dev/null \
            < <(exec tail -s 0.05 -n +1 -f "$dir/instrument.input") &
        pid=$!
        until [ -e "$link" ]; do
            kill -0 "$pid" 2>/dev/null || { echo "the virtual instrument ended" >&2; exit 1; }
            sleep 0.01
        done
        touch "$dir/instrument.ready"
        until [ -e "$dir/instrument.stop" ]; do sleep 0.01; done
        rm "$dir/instrument.stop"
        kill "$pid" && wait "$pid" || true
        pkill -f "$dir/instrument.input" || true
        rm -f "$link"
        touch "$dir/instrument.gone"
    done
}
for n in 0 1 2 3; do port "$n" & done
[ -z "${SPECTRO_HOST_INSTRUMENT:-}" ] || instrument &
SPECTRO_TEST_DEVICES="Z:${dir//\//\\}" "$@"
