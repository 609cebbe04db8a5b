// SPDX-License-Identifier: GPL-3.0-or-later
// A serial port, the same on every system: one file per system lies behind it
// (serial_port_posix.cpp; serial_port_win32.cpp on Windows). Nothing here is the system's own.
#pragma once

#include "acquisition/read_outcome.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace spectro {

// A failure as the system reports it: its code (errno; GetLastError() on Windows), by which the
// program decides what to do, and its own words, which the operator reads.
struct SystemError {
    int code = 0;
    QString text;
};

class SerialPort {
public:
    static constexpr int baud_rate = 9600;

    SerialPort();
    ~SerialPort(); // closes the port
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the port named as typed (see port_path()) at 9600 baud, 8 data bits, no parity, 1 stop
    // bit, no flow control, with DTR asserted (a line without modem lines is no failure). The port
    // is this program's alone until closed: other programs, and other opens here, are refused as
    // busy. False when it cannot be opened, with error() saying why.
    bool open(const QString& name);
    bool is_open() const;

    // Waits at most `timeout` for bytes and puts what has arrived into `bytes` (nothing unless the
    // outcome is data). When the device is gone, error() says why if the system said.
    ReadOutcome read(QByteArray& bytes, std::chrono::milliseconds timeout);

    // Gives the port up; nothing happens when it is not open.
    void close();

    // The last failure of open() or read().
    const SystemError& error() const { return error_; }

private:
    struct Handle; // the system's own, defined in the system's file
    std::unique_ptr<Handle> handle_;
    SystemError error_;
};

} // namespace spectro
