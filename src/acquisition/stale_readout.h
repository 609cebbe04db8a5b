// Whether the readouts still show the device's present reading, decided from reading times alone.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <span>

namespace spectro {

// However fast readings came, a pause shorter than this never makes the readouts stale.
inline constexpr qint64 min_stale_ms = 2000;

// The whole seconds since the last reading (since connecting, before any reading) while the
// readouts are stale: no reading for longer than three times the longest gap between the given
// reading times, and for at least min_stale_ms; a burst of buffered lines thus does not shorten
// the patience. Nothing while they are fresh, and for a `now_ms` before the last time. Times are
// steady-clock milliseconds, oldest first; any values are safe.
std::optional<qint64> stale_seconds(qint64 connected_ms, std::span<const qint64> reading_times_ms,
                                    qint64 now_ms);

// "No reading for 12 s"
QString stale_text(qint64 seconds);

} // namespace spectro
