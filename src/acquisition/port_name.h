// SPDX-License-Identifier: GPL-3.0-or-later
// How each system names its serial ports, for telling whether two names mean the same port.
#pragma once

#include <QString>

namespace spectro {

enum class Platform { Windows, MacOS, Linux };

// The system this program was built for; other Unix systems name their ports as Linux does.
constexpr Platform this_platform =
#if defined(Q_OS_WIN)
    Platform::Windows;
#elif defined(Q_OS_MACOS)
    Platform::MacOS;
#else
    Platform::Linux;
#endif

// The path that opens the port named `port_name` on `platform`, the name being used as typed: on
// Windows "\\.\" before it (which COM10 and above need), elsewhere the name under /dev/ when it
// is relative. An empty name stays empty: it names no port.
QString port_path(const QString& port_name, Platform platform);

// One spelling for every name of a port on `platform`, from the name alone (no file is looked at):
// on Windows the name without the "\\.\" prefix, in upper case (COM5, com5 and \\.\COM5); on macOS
// and Linux the path, under /dev/ when the name is relative, and on macOS the call-out device
// /dev/cu.X for its dial-in twin /dev/tty.X.
QString port_identity(const QString& port_name, Platform platform);

// Why a port could not be opened, as far as the operator can act on it.
enum class OpenFailure { other, not_found, held, not_allowed };

// From the system's code for the failure, never from its words (Windows words them in the user's
// language): errno on macOS and Linux, as this build's <cerrno> numbers it, GetLastError() on
// Windows. A port in use is refused as busy, by the lock of another copy of this program too; on
// Windows, where any user may open a free port, a denied access is another program holding it.
OpenFailure classify_open_failure(int code, Platform platform);

// What to do about a port that could not be opened, for the line under the system's own words;
// empty when there is nothing better to say than those words.
QString open_failure_advice(OpenFailure failure);

} // namespace spectro
