#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the project and runs every benchmark; they print figures and never fail on a time.
#   ./bench.sh            offscreen (no display needed)
#   ./bench.sh --xvfb     also start-up and latency in a real X11 window under Xvfb, the latency
#                         also with a screen reader stand-in listening to every change, and how
#                         far such a listener falls behind at 10 and 5000 lines a second (the
#                         tools are the accessibility test's, in debian/control's Build-Depends)
set -euo pipefail
xvfb=0
[ "${1:-}" = "--xvfb" ] && xvfb=1
source "$(dirname "$0")/scripts/setup.sh"
configure_and_build

cd "$build_dir" # the program reads its icon from the working directory
export QT_QPA_PLATFORM=offscreen
echo "== $(nproc) cores, $(uname -m), $(date -u +%Y-%m-%d)"
./bench/bench_startup 7 3 2>/dev/null
if [ "$xvfb" = 1 ]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" ./bench/bench_startup 7 3 2>/dev/null
fi
./bench/bench_ingest 1000000 2>/dev/null
./bench/bench_latency 1200 2>/dev/null
if [ "$xvfb" = 1 ]; then
    on_x11=(xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb)
    "${on_x11[@]}" ./bench/bench_latency 1200 2>/dev/null
    # With a screen reader listening, every change of a readout crosses D-Bus to it.
    echo "with a screen reader stand-in listening (AT-SPI):"
    dbus-run-session -- bash -c '
        out="$(mktemp)"
        /usr/bin/python3 "$0/bench/screen_reader.py" >"$out" &
        reader=$!
        # Ten seconds to start listening; stderr goes nowhere here, so the message goes to stdout.
        deadline=$((SECONDS + 10))
        until grep -q listening "$out"; do
            if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$reader" 2>/dev/null; then
                echo "the screen reader stand-in did not start listening within 10 s"
                kill "$reader" 2>/dev/null
                exit 1
            fi
            sleep 0.1
        done
        "${@:1}" ./bench/bench_latency 1200 2>/dev/null
        kill "$reader"
        if ! timeout 10 tail --pid="$reader" -f /dev/null; then
            echo "the screen reader stand-in did not end within 10 s of being told to; killed"
            kill -KILL "$reader"
        fi
        wait "$reader"
        grep -v listening "$out"
        rm -f "$out"' "$root_dir" "${on_x11[@]}" 2>/dev/null
fi
if [ "$xvfb" = 1 ]; then
    # How far a screen reader that asks each change's source for its name falls behind.
    for rate in 10 5000; do
        (unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
         dbus-run-session -- /usr/bin/python3 "$root_dir/bench/screen_reader_lag.py" \
             "$PWD/spectrophotometer" "$PWD/virtual-instrument" "$rate" 2>/dev/null |
             grep 'lines/s')
    done
fi
./bench/bench_redraw 30 2>/dev/null
./bench/bench_off_line 10000
./bench/bench_steady 30 ./virtual-instrument
./bench/bench_lesson 5 ./virtual-instrument
./bench/bench_unplugged 10 2>/dev/null
