#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stands in for a screen reader while a benchmark runs: turns the desktop's accessibility on and
listens to every text, name and description change, as Orca does, until it is terminated; then
prints how many events it received. Run it inside the benchmark's D-Bus session."""
import signal
import sys

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.call_sync('org.a11y.Bus', '/org/a11y/bus', 'org.freedesktop.DBus.Properties', 'Set',
              GLib.Variant('(ssv)', ('org.a11y.Status', 'IsEnabled', GLib.Variant('b', True))),
              None, Gio.DBusCallFlags.NONE, 10000, None)
received = 0


def on_event(event):
    global received
    received += 1


for kind in ('object:text-changed', 'object:property-change:accessible-name',
             'object:property-change:accessible-description'):
    pyatspi.Registry.registerEventListener(on_event, kind)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
print('listening', flush=True)
loop.run()
print(f'screen reader stand-in: {received} accessibility events received', flush=True)
sys.exit(0)
