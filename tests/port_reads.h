// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the serial port in the tests of the port itself.
#pragma once

#include "acquisition/serial_port.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <chrono>

// Reads until `size` bytes came or 5 s passed; every read must be data or quiet, with bytes only
// for data.
inline QByteArray read_bytes(spectro::SerialPort& port, qsizetype size)
{
    using namespace std::chrono_literals;
    QByteArray got;
    QByteArray chunk;
    QElapsedTimer waited;
    waited.start();
    while (got.size() < size && waited.elapsed() < 5000) {
        const spectro::ReadOutcome outcome = port.read(chunk, 100ms);
        if (outcome == spectro::ReadOutcome::gone ||
            (outcome == spectro::ReadOutcome::data) == chunk.isEmpty())
            break;
        got += chunk;
    }
    return got;
}
