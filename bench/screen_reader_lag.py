#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How far a screen reader falls behind the window while readings stream in. A listener stands in
for Orca: for every change of text it asks the changed object for its name, one round trip to the
program each. The program is connected to the virtual instrument sending RATE lines a second;
after a while the instrument stops, and the figure is how long the listener goes on hearing
readouts after that: how far behind the window it was. Runs in a D-Bus session of its own, on an
X server of its own, like the accessibility check whose helpers it uses.

usage: dbus-run-session -- screen_reader_lag.py PROGRAM VIRTUAL_INSTRUMENT RATE [SECONDS]
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests',
                                'accessibility'))
import check_window as cw  # noqa: E402
import pyatspi  # noqa: E402

DRAIN_LIMIT = 120.0  # seconds the listener is given to catch up


def main():
    program, instrument, rate = sys.argv[1], sys.argv[2], sys.argv[3]
    streaming = float(sys.argv[4]) if len(sys.argv) > 4 else 5.0
    xvfb = cw.start_xvfb()
    heard = []  # (when, name, text) of every readout change the listener took in
    processes = []

    def on_change(event):
        try:
            name = event.source.name  # a round trip to the program, as a screen reader makes
        except Exception:
            return
        if name in ('Voltage', 'Absorbance'):
            heard.append((time.monotonic(), name, str(event.any_data)))

    try:
        cw.enable_accessibility()
        link = os.path.join(tempfile.mkdtemp(), 'port')
        device = subprocess.Popen([instrument, '--link', link, '--rate', rate],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        processes.append(device)
        if not cw.wait_for(lambda: os.path.islink(link), 10):
            raise RuntimeError('the virtual instrument did not start')
        p = cw.Program(program, None)
        processes.append(p)
        if not cw.wait_for(p.window, 20):
            raise RuntimeError('the main window did not appear')
        window_id = subprocess.run(['xdotool', 'search', '--sync', '--name', f'^{cw.TITLE}$'],
                                   check=True, capture_output=True, text=True).stdout.split()[0]
        cw.xdotool('windowfocus', '--sync', window_id)
        cw.wait_for(lambda: p.focused_name() == 'COM Port', 5)
        cw.key('ctrl+a')
        cw.xdotool('type', '--delay', '20', link)
        cw.key('Return')
        if not cw.wait_for(p.message, 10):
            raise RuntimeError('Connect did not confirm')
        cw.key('Return')
        cw.wait_for(lambda: p.message() is None, 5)
        voltage = p.find('label', 'Voltage')

        pyatspi.Registry.registerEventListener(on_change, 'object:text-changed:insert')
        start = time.monotonic()
        cw.pump(streaming)
        stopped = time.monotonic()
        device.stdin.write('q\n')
        device.stdin.flush()
        device.wait(10)
        # Heard until nothing more comes for 2 s: the last readout heard after the stop.
        while time.monotonic() - stopped < DRAIN_LIMIT:
            before = len(heard)
            cw.pump(2.0)
            if len(heard) == before:
                break
        behind = max(0.0, heard[-1][0] - stopped) if heard else float('nan')
        caught_up = time.monotonic() - stopped < DRAIN_LIMIT
        shown = cw.text_of(voltage)
        last_voltage = [text for _, name, text in heard if name == 'Voltage']
        per_second = len(heard) / max(stopped - start, 1e-9)
        print(f'{rate} lines/s for {stopped - start:.1f} s: {len(heard)} readout changes heard '
              f'({per_second:.1f}/s); the listener heard the last one {behind:.2f} s after the '
              f'instrument stopped' + ('' if caught_up else
                                       f' and was still hearing more after {DRAIN_LIMIT:.0f} s')
              + f'; last heard {last_voltage[-1] if last_voltage else None!r}, '
              f'the window shows {shown!r}', flush=True)
    finally:
        cw.stop_all(processes, xvfb)


if __name__ == '__main__':
    main()
