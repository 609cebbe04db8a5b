// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports of a system without sysfs: on macOS its call-out devices, elsewhere none known.
#include "acquisition/port_list.h"

#include <QDir>

namespace spectro {

QList<SystemPort> serial_ports_of_the_system()
{
    QList<SystemPort> ports;
#if defined(Q_OS_MACOS)
    // The call-out device (cu.) opens without waiting for the carrier, unlike its tty. twin.
    const QDir dev(QStringLiteral("/dev"));
    for (const QString& name : dev.entryList({QStringLiteral("cu.*")}, QDir::System, QDir::Name))
        ports.append({dev.filePath(name), QString()});
#endif
    return ports;
}

} // namespace spectro
