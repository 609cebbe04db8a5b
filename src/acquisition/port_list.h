// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports the system has, for the port selector's list. One file per system finds them.
#pragma once

#include <QList>
#include <QString>

namespace spectro {

struct SystemPort {
    QString name;        // as typed to open it: "/dev/ttyACM0", "/dev/cu.usbmodem1101"
    QString description; // what it is, where the system knows: a USB device's product name
    friend bool operator==(const SystemPort&, const SystemPort&) = default;
};

// The serial ports of this system, in the order of their names.
QList<SystemPort> serial_ports_of_the_system();

#if defined(Q_OS_LINUX)
// The serial ports that the tty class folder of sysfs shows (`tty_class`, /sys/class/tty but in
// tests), chosen by the driver behind each one's device, not by name: every terminal that has a
// device with a driver, but for the 8250 driver's ports where it found no UART. Terminals without
// a device (virtual consoles, pseudo-terminals) are no ports.
QList<SystemPort> serial_ports_in_sysfs(const QString& tty_class);
#endif

} // namespace spectro
