// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/read_outcome.h"

namespace spectro {

ReadOutcome read_outcome(const WaitReport& report)
{
    if (report.error == PortError::other)
        return ReadOutcome::gone;
    if (report.ready)
        return report.bytes_read > 0 ? ReadOutcome::data : ReadOutcome::gone;
    // A real quiet spell lasts as long as it was allowed to; the operating system only ever
    // wakes a timed wait late. A wait of 0 ms legitimately returns at once.
    return report.took < report.asked / 2 ? ReadOutcome::gone : ReadOutcome::quiet;
}

} // namespace spectro
