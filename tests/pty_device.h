// SPDX-License-Identifier: GPL-3.0-or-later
// A device on the far end of a real pseudo-terminal: the test writes what the board would send.
// On Windows (under Wine) the pseudo-terminal is a COM port's (tests/pty_device_windows.cpp).
#pragma once

#include <QByteArray>
#include <QString>

class PtyDevice {
public:
    // Opens a pseudo-terminal; `link`, when given, becomes a symbolic link to it, so that the
    // device can come back under the same name after unplug().
    explicit PtyDevice(const QString& link = QString());
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // The name to type into the port selector.
    QString port_name() const;
    // The pseudo-terminal's own path.
    QString path() const { return path_; }
    // The descriptor of the terminal's own end, held by the device: where the line settings that a
    // program set can be read, and set, while the program holds the port for itself.
    int terminal() const { return slave_; }

    // Writes all of `bytes`; false when the device stays full for `timeout_ms` (nobody reads).
    bool write(const QByteArray& bytes, int timeout_ms = 5000);
    // The board goes away: the pseudo-terminal ends.
    void unplug();
    // A new board under the same link.
    void replug();
    // The line hangs up, as when a board with a native USB port is pulled out: every file open on
    // the terminal reads end of file from then on, and the link goes. Needs Linux and
    // CAP_SYS_ADMIN. Returns an empty string, or why the terminal could not be hung up.
    QString hangup();

private:
    void open_pty();

    QString link_;
    QString path_;
    int master_ = -1;
    int slave_ = -1;
#ifdef _WIN32
    // On Windows, one of the COM ports that tests/wine_devices.sh keeps, and its device's end.
    int slot_ = -1;
    void* handle_ = nullptr;
#endif
};
