// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/read_outcome.h"

#include <cerrno>

namespace spectro {

ReadOutcome read_outcome(const WaitReport& report)
{
    if (report.wait_error != 0)
        return report.wait_error == EINTR ? ReadOutcome::quiet : ReadOutcome::gone;
    if (report.readable && report.bytes_read > 0)
        return ReadOutcome::data;
    if (report.hung_up)
        return ReadOutcome::gone;
    if (!report.readable)
        return ReadOutcome::quiet; // the wait timed out
    if (report.bytes_read == 0)
        return ReadOutcome::gone; // end of file: the far end has closed
    const int code = report.read_error;
    // Not a switch: EWOULDBLOCK and EAGAIN may be one number.
    if (code == EAGAIN || code == EWOULDBLOCK || code == EINTR)
        return ReadOutcome::quiet;
    return ReadOutcome::gone;
}

} // namespace spectro
