// SPDX-License-Identifier: GPL-3.0-or-later
// What one wait on the serial port came to: data, a quiet spell, or a device that is gone.
#pragma once

#include <chrono>
#include <cstdint>

namespace spectro {

enum class ReadOutcome { data, quiet, gone };

// The port's error after a wait, in the port's own terms but without depending on it.
enum class PortError { none, timeout, other };

struct WaitReport {
    bool ready = false;                // the wait reported something to read
    PortError error = PortError::none; // after the wait and the read
    std::int64_t bytes_read = 0;       // what the read after a ready wait returned
    std::chrono::nanoseconds asked{0}; // how long the wait was allowed to take
    std::chrono::nanoseconds took{0};  // how long it took
};

// A device that fails, that is readable yet gives nothing (hung up: end of file), or whose wait
// gives up at once with nothing to read and no error is gone. Qt versions differ in which of
// these a vanished terminal shows, so all three count.
ReadOutcome read_outcome(const WaitReport& report);

} // namespace spectro
