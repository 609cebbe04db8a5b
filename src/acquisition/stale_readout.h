// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the readouts still show the device's present reading, decided from reading times alone.
#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>
#include <optional>
#include <utility>

namespace spectro {

// However fast readings came, a pause shorter than this never makes the readouts stale.
inline constexpr qint64 min_stale_ms = 2000;
// How far back the pace of a device is remembered.
inline constexpr qint64 pace_window_ms = 60000;

// Milliseconds of the steady clock that stamps readings on the reader's thread and that the
// readouts compare them with: one clock for both, never the wall clock.
qint64 steady_now_ms();

// The pace of the device read now: the gaps between its readings over the last pace_window_ms,
// so that a device that sends in bursts is known by its pauses. A pause counts once it has come
// twice: a single stall of a fast device (a busy hub, a loose wire) is no pace of it. Gaps too
// short to lengthen the patience beyond min_stale_ms are only counted, not kept. Times are
// steady-clock milliseconds; any values are safe.
class ReadingPace {
public:
    void add(qint64 t_ms);
    // The device went away: the gap up to the next reading is an outage, not a pace.
    void interrupt() { interrupted_ = true; }
    void clear();
    // The time of the latest reading, if any.
    std::optional<qint64> last() const { return last_; }
    // Of the gaps that ended within pace_window_ms before `now_ms`, the second longest: the
    // longest that came at least twice. The one gap there is when no other, short or long, ended
    // then (a slow device's first pause). 0 when none did.
    quint64 pace_gap(qint64 now_ms) const;

private:
    std::optional<qint64> last_;
    bool interrupted_ = false;
    std::deque<std::pair<qint64, quint64>> gaps_; // (end, length), oldest first
    std::optional<qint64> last_short_end_;        // when the latest gap not kept ended
};

// What the readouts' freshness is decided from.
struct ReadoutTimes {
    qint64 connected_ms = 0;       // when the port read now was connected
    std::optional<qint64> last_ms; // that port's latest reading
    quint64 pace_gap_ms = 0;       // that port's pace (ReadingPace::pace_gap)
    // When the reading on show arrived, from whichever port; nothing before the first reading.
    std::optional<qint64> shown_ms;
    // The readouts were stale when that port was connected: a value from the old port stays old
    // until the new port sends.
    bool stale_at_connect = false;
    // The device went away after that port's latest reading: whatever it sent is old until it
    // sends again, even once it is back.
    bool gone_since_last = false;
};

// The whole seconds since the reading on show arrived (since connecting, before any reading)
// while the readouts are stale: no reading from the port for longer than three times its pace
// gap, and for at least min_stale_ms; or no reading yet from a port connected while they
// were stale; or, at least 1, when the device went away after that port's latest reading.
// Nothing while they are fresh, and for a `now_ms` before the last time.
std::optional<qint64> stale_seconds(const ReadoutTimes& t, qint64 now_ms);

// The freshness of the readouts as the window keeps it: the port read now, its pace, its
// presence and the reading on show. Times are steady_now_ms(); any values are safe.
class ReadoutFreshness {
public:
    // A new port is read from `now_ms`; `stale_now` tells whether the readouts were stale then.
    void watch(qint64 now_ms, bool stale_now);
    // A reading from the port read now, received at `t_ms`.
    void reading(qint64 t_ms);
    // A reading from the port read before, shown late: the value on show, but no sign of life.
    void old_reading(qint64 t_ms) { shown_ = t_ms; }
    // The device went (false) or came back (true).
    void set_present(bool present);
    // stale_seconds() for these times.
    std::optional<qint64> stale_seconds(qint64 now_ms) const;

private:
    qint64 connected_ = 0;
    ReadingPace pace_;
    std::optional<qint64> shown_;
    bool stale_at_connect_ = false;
    bool gone_ = false;
    bool gone_since_last_ = false;
};

// "No reading for 12 s"
QString stale_text(qint64 seconds);

} // namespace spectro
