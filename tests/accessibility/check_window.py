#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window as a screen reader meets it, through AT-SPI (the stack Orca uses), and the README's
walk-through with key presses alone: connect to the virtual instrument, set the blank, record
three standards, measure the unknown. Runs inside its own D-Bus session (dbus-run-session) and
starts its own X server (Xvfb); the program runs on Qt's xcb platform, where the accessibility
bridge lives.

usage: check_window.py PROGRAM VIRTUAL_INSTRUMENT
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

TITLE = 'Visible Spectrophotometer - by Orvandel'
# Roles by number: some names changed between AT-SPI versions ("push button" reads "button" in
# newer ones).
ROLES = {'combo box': pyatspi.ROLE_COMBO_BOX, 'push button': pyatspi.ROLE_PUSH_BUTTON,
         'text': pyatspi.ROLE_TEXT, 'label': pyatspi.ROLE_LABEL, 'tree': pyatspi.ROLE_TREE,
         'chart': pyatspi.ROLE_CHART, 'frame': pyatspi.ROLE_FRAME, 'filler': pyatspi.ROLE_FILLER,
         'table cell': pyatspi.ROLE_TABLE_CELL, 'panel': pyatspi.ROLE_PANEL}
failures = []


def check(ok, what):
    print(('ok   ' if ok else 'FAIL ') + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def pump(seconds=0.0):
    """Runs the GLib main loop (which delivers AT-SPI events) for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(predicate, timeout=10.0):
    end = time.monotonic() + timeout
    while True:
        pump()
        try:
            value = predicate()
        except Exception:  # an object that went away meanwhile
            value = None
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(0.05)


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-screen', '0',
                               '1280x1024x24', '-nolisten', 'tcp'], pass_fds=[write_end])
    os.close(write_end)
    number = b''
    while not number.endswith(b'\n'):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError('Xvfb did not start')
        number += chunk
    os.close(read_end)
    os.environ['DISPLAY'] = ':' + number.decode().strip()
    return server


def enable_accessibility():
    """What a screen reader does when it starts: turn the desktop's accessibility on."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync('org.a11y.Bus', '/org/a11y/bus', 'org.freedesktop.DBus.Properties', 'Set',
                  GLib.Variant('(ssv)', ('org.a11y.Status', 'IsEnabled',
                                         GLib.Variant('b', True))),
                  None, Gio.DBusCallFlags.NONE, 10000, None)


def xdotool(*args):
    subprocess.run(['xdotool', *args], check=True)


def key(*names):
    for name in names:
        xdotool('key', name)
        pump(0.05)


def role_is(acc, *names):
    return acc.getRole() in [ROLES[n] for n in names]


def text_of(acc):
    try:
        t = acc.queryText()
    except NotImplementedError:
        return None
    return t.getText(0, -1)


def descendants(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from descendants(child)


class Events:
    """The AT-SPI events of the program, as (event type, name of the source), and the object
    that gained the focus last."""

    def __init__(self):
        self.seen = []
        self.descriptions = []  # (name of the source, new description)
        self.focus = None
        for kind in ('object:text-changed', 'object:property-change:accessible-description',
                     'object:property-change:accessible-name', 'object:state-changed:focused'):
            pyatspi.Registry.registerEventListener(self.on_event, kind)

    def on_event(self, event):
        if event.type.startswith('object:state-changed:focused'):
            if event.detail1:
                self.focus = event.source
            return
        try:
            name = event.source.name
        except Exception:
            name = None
        self.seen.append((event.type, name, time.monotonic()))
        if event.type.startswith('object:property-change:accessible-description'):
            value = event.any_data if isinstance(event.any_data, str) else None
            if value is None:
                try:
                    value = event.source.description
                except Exception:
                    pass
            self.descriptions.append((name, value))

    def count(self, prefix, name):
        return len(self.times(prefix, name))

    def times(self, prefix, name):
        return [when for t, n, when in self.seen if t.startswith(prefix) and n == name]


class Program:
    def __init__(self, program, events):
        self.events = events
        env = dict(os.environ, QT_QPA_PLATFORM='xcb')
        env.pop('QT_LINUX_ACCESSIBILITY_ALWAYS_ON', None)  # enabled as a screen reader does
        self.process = subprocess.Popen([program], cwd=os.path.dirname(program), env=env)
        self.app = wait_for(self.find_app, 20)
        if not self.app:
            raise RuntimeError('the program did not appear on the accessibility bus')

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == os.path.basename(self.process.args[0]):
                return app
        return None

    def window(self):
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None and w.name == TITLE:
                return w
        return None

    def find(self, role, name, under=None):
        for acc in descendants(under or self.window()):
            if role_is(acc, role) and acc.name == name:
                return acc
        return None

    def focused_name(self):
        """The object that has the focus, as a screen reader learns it: from the latest focus
        event. A cell stands for its table, the selector's line edit for the selector."""
        acc = self.events.focus
        if acc is None:
            return None
        try:
            parent = acc.parent
            if role_is(acc, 'table cell') or (role_is(acc, 'text') and
                                              role_is(parent, 'combo box')):
                while not role_is(parent, 'tree', 'combo box'):
                    parent = parent.parent
                return parent.name
            return acc.name
        except Exception:
            return None

    def message(self):
        """The text of an open message box, if any."""
        for top in (self.app.getChildAtIndex(i) for i in range(self.app.childCount)):
            if top is None or top.name == TITLE:
                continue
            texts = [acc.name for acc in descendants(top) if role_is(acc, 'label')]
            return (top.name, texts)
        return None

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def number_in(text):
    m = re.search(r'-?\d+\.\d+', text or '')
    return float(m.group()) if m else None


def check_names_and_roles(p):
    print('== names, roles, texts, descriptions')
    check(role_is(p.window(), 'frame'), 'the main window is a frame named by its title')
    expected = [('combo box', 'COM Port', None), ('push button', 'Connect', None),
                ('text', 'Concentration', ''), ('label', 'Voltage', '0.0000 V'),
                ('label', 'Absorbance', '0.0000'), ('label', 'Blank', 'Blank: Not Set'),
                ('label', 'Equation', 'Equation: -'), ('label', 'Unknown', 'Unknown: -'),
                ('tree', 'Standards', None), ('chart', 'Calibration plot', None),
                ('push button', 'Set Blank', None), ('push button', 'Add Standard', None),
                ('push button', 'Measure Unknown', None)]
    for role, name, text in expected:
        acc = p.find(role, name)
        if check(acc is not None, f'{role} "{name}"') and text is not None:
            check(text_of(acc) == text, f'{role} "{name}" reads {text!r} (got {text_of(acc)!r})')
    combo = p.find('combo box', 'COM Port')
    check(any(text_of(a) == 'COM3' for a in descendants(combo)), 'the selector reads COM3')
    label = p.find('label', 'COM Port')
    check(label is not None and any(
        r.getRelationType() == pyatspi.RELATION_LABEL_FOR for r in label.getRelationSet()),
        'the "COM Port" label labels the selector')
    plot = p.find('chart', 'Calibration plot')
    check(plot.childCount == 0, 'the plot is one object, not nested fillers')
    check(plot.description == 'Add at least three standards',
          f'the plot is described: {plot.description!r}')
    nameless = [a.getRoleName() for a in descendants(p.window())
                if role_is(a, 'text', 'label', 'push button', 'combo box', 'chart', 'tree',
                           'filler') and not a.name and
                not (role_is(a, 'text') and role_is(a.parent, 'combo box'))]
    check(not nameless, f'no control without a name ({nameless})')
    field = [a for a in descendants(combo) if role_is(a, 'text')]
    check(len(field) == 1 and field[0].name == 'COM Port',
          f'the selector\'s edit field is named "COM Port" ({[a.name for a in field]})')
    frames = [a.name for a in descendants(p.window()) if role_is(a, 'frame')]
    check(frames == [p.window().name], f'only the window is a frame ({frames})')
    for name in ['Connection', 'Measurement', 'Plot']:
        check(p.find('panel', name) is not None, f'the window\'s part "{name}" is a panel')


def stop_all(processes, xvfb):
    """Ends the programs started, the last first, then the X server."""
    for proc in reversed(processes):
        if isinstance(proc, Program):
            proc.stop()
        else:
            proc.terminate()
            proc.wait()
    xvfb.terminate()
    xvfb.wait()


def main():
    program, instrument = sys.argv[1], sys.argv[2]
    xvfb = start_xvfb()
    processes = []
    try:
        enable_accessibility()
        events = Events()
        tmp = tempfile.mkdtemp()
        link = os.path.join(tmp, 'port')
        device = subprocess.Popen([instrument, '--link', link, '--rate', '20'],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        processes.append(device)
        if not wait_for(lambda: os.path.islink(link), 10):
            raise RuntimeError('the virtual instrument did not start')
        p = Program(program, events)
        processes.append(p)
        if not wait_for(p.window, 20):
            raise RuntimeError('the main window did not appear')
        check_names_and_roles(p)

        print('== the walk-through, by keyboard')
        window_id = subprocess.run(['xdotool', 'search', '--sync', '--name', f'^{TITLE}$'],
                                   check=True, capture_output=True, text=True).stdout.split()[0]
        xdotool('windowfocus', '--sync', window_id)
        check(wait_for(lambda: p.focused_name() == 'COM Port', 5),
              f'the port selector has the focus first (got {p.focused_name()!r})')

        # Connect: type the port over COM3, press Return, dismiss the confirmation with Return.
        key('ctrl+a')
        xdotool('type', '--delay', '20', link)
        key('Return')
        msg = wait_for(p.message, 10)
        check(msg is not None and 'Arduino connected' in msg[1],
              f'Return in the port box connects: {msg}')
        key('Return')
        check(wait_for(lambda: p.message() is None, 5), 'Return dismisses the message')
        # There is no window manager here: give the main window the keyboard back, as a window
        # manager does when a dialog closes.
        xdotool('windowfocus', '--sync', window_id)
        voltage = p.find('label', 'Voltage')
        v = wait_for(lambda: number_in(text_of(voltage)) if number_in(text_of(voltage)) else None,
                     10)
        check(v is not None and 3.0 < v < 4.2, f'the voltage follows the instrument: {v}')
        check(wait_for(lambda: p.focused_name() == 'COM Port', 5),
              f'the focus is back in the port box (got {p.focused_name()!r})')

        # Tab in reading order to Set Blank.
        order = ['Connect', 'Concentration', 'Standards', 'Equation', 'Unknown', 'Set Blank']
        for name in order:
            key('Tab')
            check(wait_for(lambda: p.focused_name() == name, 3),
                  f'Tab reaches {name} (got {p.focused_name()!r})')
        check(wait_for(lambda: voltage.description == 'Steady', 30),
              f'the blank settles: {voltage.description!r}')
        key('space')
        blank = p.find('label', 'Blank')
        check(wait_for(lambda: re.fullmatch(r'Blank: 3\.\d{4} V', text_of(blank)), 5),
              f'Space on Set Blank sets the blank: {text_of(blank)!r}')

        # Back to the entry and three standards, each with Return.
        for name in ['Unknown', 'Equation', 'Standards', 'Concentration']:
            key('shift+Tab')
            check(wait_for(lambda: p.focused_name() == name, 3),
                  f'Shift+Tab reaches {name} (got {p.focused_name()!r})')
        absorbance = p.find('label', 'Absorbance')
        entry = p.find('text', 'Concentration')
        for n, c in enumerate(['1', '2', '4'], start=1):
            device.stdin.write(c + '\n')
            device.stdin.flush()
            target = 0.25 * float(c)
            steady = wait_for(lambda: abs((number_in(text_of(absorbance)) or 0) - target) < 0.02,
                              10)
            check(steady, f'the absorbance follows the sample: {text_of(absorbance)!r}')
            # As an operator does, wait until the readout says the reading has settled.
            check(wait_for(lambda: absorbance.description == 'Steady', 30),
                  f'the absorbance settles: {absorbance.description!r}')
            pump(0.3)
            xdotool('type', '--delay', '20', c)
            key('Return')
            table = p.find('tree', 'Standards').queryTable()
            check(wait_for(lambda: table.nRows == n, 5),
                  f'Return in the entry adds standard {n} (rows: {table.nRows})')
            check(p.message() is None, 'no message box')
            check(text_of(entry) == '', 'the entry is empty again')
        table = p.find('tree', 'Standards').queryTable()
        cells = [table.getAccessibleAt(r, 0).name for r in range(table.nRows)]
        check(cells == ['1.0', '2.0', '4.0'], f'the table reads its rows: {cells}')
        absorbances = [number_in(table.getAccessibleAt(r, 1).name) for r in range(table.nRows)]
        check(all(a is not None and abs(a - 0.25 * c) < 0.03
                  for a, c in zip(absorbances, [1, 2, 4])),
              f'with their absorbances: {absorbances}')

        equation = p.find('label', 'Equation')
        eq = text_of(equation)
        check(re.fullmatch(r'Equation:\nA=0\.2\d{5}C\+-?0\.\d{6}\nR\u00b2=(0\.99\d{3}|1\.00000)',
                           eq or '') is not None, f'the equation: {eq!r}')
        plot = p.find('chart', 'Calibration plot')
        description = plot.description
        check(description.startswith('3 standards. Concentration from 1.0 to 4.0, absorbance '
                                     'from 0.2') and eq.split('\n')[1] in description and
              description.endswith('With three standards none can be tested against the line: a '
                                   'fourth shows whether one lies off it.'),
              f'the plot is described: {description!r}')

        # The unknown, then Tab on to Measure Unknown.
        device.stdin.write('2.7\n')
        device.stdin.flush()
        check(wait_for(lambda: abs((number_in(text_of(absorbance)) or 0) - 0.675) < 0.02, 10),
              f'the absorbance follows the unknown: {text_of(absorbance)!r}')
        pump(0.3)
        for name in ['Standards', 'Equation', 'Unknown', 'Set Blank', 'Add Standard',
                     'Measure Unknown']:
            key('Tab')
            check(wait_for(lambda: p.focused_name() == name, 3),
                  f'Tab reaches {name} (got {p.focused_name()!r})')
        key('space')
        unknown = p.find('label', 'Unknown')
        x = wait_for(lambda: number_in(text_of(unknown)), 5)
        check(x is not None and abs(x - 2.7) < 0.05, f'Measure Unknown: {text_of(unknown)!r}')
        # Four decimals or more, as many as show the interval's width, then what it counts.
        bound = r'(\d+\.\d{4,})'
        interval = unknown.description
        found = re.fullmatch(r'95 % confidence interval: ' + bound + ' to ' + bound +
                             r' \(t=12\.706, 1 degree of freedom\)\nIt counts the scatter of the '
                             r'standards about the line and one reading of the unknown; it cannot '
                             r'count a reading still drifting or a wrong standard\.', interval)
        check(found is not None and x is not None
              and float(found.group(1)) - 5e-5 <= x <= float(found.group(2)) + 5e-5,
              f'the unknown is described by its interval around it: {interval!r}')
        stats = equation.description
        check(re.fullmatch(r's\(m\)=(0\.\d{6}|\d\.\d{6}e-\d\d)\ns\(b\)=0\.\d{6}'
                           r'\ns\(y/x\)=0\.\d{6}\nn=3\nWith three standards none can be tested '
                           r'against the line: a fourth shows whether one lies off it', stats)
              is not None, f'the equation is described by its statistics: {stats!r}')
        for name in ['Calibration plot', 'COM Port']:
            key('Tab')
            check(wait_for(lambda: p.focused_name() == name, 3),
                  f'Tab reaches {name} (got {p.focused_name()!r})')

        # The instrument goes: the readouts say that they no longer follow it.
        device.stdin.write('q\n')
        device.stdin.flush()
        device.wait(10)
        stale = wait_for(lambda: re.fullmatch(r'No reading for \d+ s', voltage.description), 5)
        check(stale is not None, f'a gone device makes the readouts stale: {voltage.description!r}')

        print('== changes are announced')
        pump(0.5)
        for name in ['Voltage', 'Absorbance', 'Blank', 'Equation', 'Unknown']:
            check(events.count('object:text-changed:insert', name) > 0,
                  f'{name} announces its new text')
        check(events.count('object:property-change:accessible-description',
                           'Calibration plot') > 0, 'the plot announces its new description')
        # The plot's description changes with each standard, and each new one is heard once.
        plot_heard = [d for n, d in events.descriptions if n == 'Calibration plot']
        repeats = [a for a, b in zip(plot_heard, plot_heard[1:]) if a == b]
        check(plot_heard and not repeats,
              f'the plot: each new description is heard once ({len(plot_heard)} heard; '
              f'again: {repeats})')
        # Ten readings a second reach a screen reader merged: at most two a second, the latest.
        for name in ['Voltage', 'Absorbance']:
            times = events.times('object:text-changed:insert', name)
            span = times[-1] - times[0] if times else 0.0
            check(3 <= len(times) <= 2 * span + 3,
                  f'{name}: {len(times)} announcements in {span:.1f} s, at most two a second')
        # Whether a reading has settled is heard when it changes, not with every reading.
        for name in ['Voltage', 'Absorbance']:
            heard = [d for n, d in events.descriptions
                     if n == name and d is not None and not d.startswith('No reading')]
            readings = events.count('object:text-changed:insert', name)
            check('Steady' in heard and any(d.startswith('Changing, ') for d in heard),
                  f'{name} says when it is steady and when changing: {heard} '
                  f'({[d for n, d in events.descriptions if n == name]})')
            repeats = [a for a, b in zip(heard, heard[1:]) if a == b]
            check(not repeats, f'{name}: each state is heard once, not again ({repeats})')
            check(len(heard) <= 3 * 5 + 2,
                  f'{name}: {len(heard)} states heard for 5 samples and {readings} readings')
    finally:
        stop_all(processes, xvfb)
    if failures:
        print(f'{len(failures)} check(s) failed')
        return 1
    print('all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
