// SPDX-License-Identifier: GPL-3.0-or-later
// What one wait on the serial port came to: data, a quiet spell, or a device that is gone.
#pragma once

#include <cstdint>

namespace spectro {

enum class ReadOutcome { data, quiet, gone };

// What the system said of one wait for the port and of the read after it, in plain terms. Codes
// are errno's; a system with codes of its own says which of these it meant.
struct WaitReport {
    int wait_error = 0;          // the wait failed with this code
    bool readable = false;       // the wait found something to read (POLLIN)
    bool hung_up = false;        // the line hung up or failed (POLLHUP, POLLERR, POLLNVAL)
    std::int64_t bytes_read = 0; // what the read after a readable wait returned; below 0 it failed
    int read_error = 0;          // the code of that failure
};

// Bytes read are data, even from a line that has just hung up: they were sent before it went. A
// wait or read cut short by a signal, or a read that finds nothing after all, is a quiet spell. A
// line that hung up, a read at end of file, and every other failure (a USB device pulled out fails
// with EIO, ENXIO or ENODEV) mean the device is gone.
ReadOutcome read_outcome(const WaitReport& report);

} // namespace spectro
