// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/port_name.h"

#include <cerrno>

namespace spectro {

// A name that already carries its prefix comes back unchanged, so a second pass alters nothing:
// "ttyACM0" gives "/dev/ttyACM0", which then stays as it is.
QString port_path(const QString& port_name, Platform platform)
{
    if (port_name.isEmpty())
        return {};
    if (platform == Platform::Windows) {
        const QLatin1String device_prefix("\\\\.\\");
        return port_name.startsWith(device_prefix) ? port_name : QString(device_prefix) + port_name;
    }
    return port_name.startsWith(QLatin1Char('/')) ? port_name : QStringLiteral("/dev/") + port_name;
}

// The result is for comparing, not for opening: the Windows claim() builds its mutex name from it,
// so "com5" and "\\.\COM5" must both come out as "COM5" for the second open to be refused.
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

    // Completing the path first lets a relative "tty.usb1" match the dial-in prefix below just as
    // "/dev/tty.usb1" does; both end as "/dev/cu.usb1".
    QString path = port_path(port_name, platform);
    const QLatin1String dial_in("/dev/tty.");
    if (platform == Platform::MacOS && path.startsWith(dial_in))
        path.replace(0, dial_in.size(), QLatin1String("/dev/cu."));
    return path;
}

// `platform` must be the system that produced `code`, since the numbers overlap: 5 is a denied
// access on Windows but EIO on Linux. The Windows branch never yields not_allowed, so the advice
// about the dialout group stays with the Unix systems.
OpenFailure classify_open_failure(int code, Platform platform)
{
    if (platform == Platform::Windows) {
        // The system error codes, as numbers: this file builds on every system.
        constexpr int file_not_found = 2;     // ERROR_FILE_NOT_FOUND
        constexpr int path_not_found = 3;     // ERROR_PATH_NOT_FOUND
        constexpr int access_denied = 5;      // ERROR_ACCESS_DENIED
        constexpr int sharing_violation = 32; // ERROR_SHARING_VIOLATION
        switch (code) {
        case file_not_found:
        case path_not_found:
            return OpenFailure::not_found;
        case access_denied:
        case sharing_violation:
            return OpenFailure::held;
        default:
            return OpenFailure::other;
        }
    }
    // Not a switch: EWOULDBLOCK and EAGAIN may be one number.
    if (code == ENOENT || code == ENODEV || code == ENXIO)
        return OpenFailure::not_found;
    // Besides the system's own refusal, EBUSY is what the POSIX claim() returns when another open
    // holds the lock.
    if (code == EBUSY || code == EWOULDBLOCK)
        return OpenFailure::held;
    if (code == EACCES || code == EPERM)
        return OpenFailure::not_allowed;
    return OpenFailure::other;
}

QString open_failure_advice(OpenFailure failure)
{
    // With no default label, compilers can warn when a new OpenFailure value lacks a case here;
    // `other` leaves the switch for the empty result.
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
