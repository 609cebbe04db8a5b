// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/port_name.h"

namespace spectro {

// Names are meant to be compared by the result, so every step maps the spellings of one port to
// the same string. An empty name stays empty and does not become "/dev/".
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
    // Must come before the dial-in test, which looks for a full path: on macOS "tty.x" becomes
    // "/dev/tty.x" and then "/dev/cu.x".
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1String("/dev/"));
    const QLatin1String dial_in("/dev/tty.");
    if (platform == Platform::MacOS && path.startsWith(dial_in))
        path.replace(0, dial_in.size(), QLatin1String("/dev/cu."));
    return path;
}

// The order decides: a missing port wins over a permission error, and the text is consulted only
// for permission errors outside Windows. There "lock" or "busy" anywhere in it, in any case, means
// the port is held.
OpenFailure classify_open_failure(bool permission_error, bool not_found, const QString& text,
                                  Platform platform)
{
    if (not_found)
        return OpenFailure::not_found;
    if (!permission_error)
        return OpenFailure::other;
    if (platform == Platform::Windows ||
        text.contains(QLatin1String("lock"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("busy"), Qt::CaseInsensitive))
        return OpenFailure::held;
    return OpenFailure::not_allowed;
}

// The switch has no default, so compilers can warn when a new OpenFailure value is left without a
// decision. `other` leaves the switch and yields the empty string that stands for no advice.
QString open_failure_advice(OpenFailure failure)
{
    switch (failure) {
    case OpenFailure::other:
        break;
    case OpenFailure::not_found:
        return QStringLiteral("No port of that name: check the cable, then pick the board's port "
                              "from the list.");
    case OpenFailure::held:
        return QStringLiteral("Another program holds the port: close the Arduino IDE's serial "
                              "monitor, or a second copy of this program, then press Connect "
                              "again.");
    case OpenFailure::not_allowed:
        return QStringLiteral("This user may not open the port: install the program's package, "
                              "whose rule lets the user at the computer open the board's port, or "
                              "join the dialout group and log in again.");
    }
    return {};
}

} // namespace spectro
