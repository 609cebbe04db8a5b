// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/port_name.h"

namespace spectro {

QString port_identity(const QString& port_name, Platform platform)
{
    if (port_name.isEmpty())
        return {}; // names no port
    if (platform == Platform::Windows) {
        const QLatin1String device_prefix("\\\\.\\");
        QString name = port_name;
        if (name.startsWith(device_prefix))
            name.remove(0, device_prefix.size());
        return name.toUpper(); // Windows device names ignore case
    }

    QString path = port_name;
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1String("/dev/"));
    const QLatin1String dial_in("/dev/tty.");
    if (platform == Platform::MacOS && path.startsWith(dial_in))
        path.replace(0, dial_in.size(), QLatin1String("/dev/cu."));
    return path;
}

} // namespace spectro
