// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/stale_readout.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace spectro {

namespace {

// to - from, exactly, for any two times; 0 when `to` is earlier.
quint64 span_ms(qint64 from, qint64 to)
{
    // Subtracting as unsigned gives the true distance even where the signed difference would
    // overflow, as between a very negative and a very large time.
    return to < from ? 0 : static_cast<quint64>(to) - static_cast<quint64>(from);
}

constexpr quint64 top = std::numeric_limits<quint64>::max();

quint64 patience_for(quint64 gap)
{
    // Three times the gap, capped at the largest value instead of wrapping: 400 gives 1200.
    return gap > top / 3 ? top : 3 * gap;
}

} // namespace

// A steady clock is not moved by changes to the system time, so differences between these values
// are real elapsed time. The values mean nothing as a date.
qint64 steady_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ReadingPace::add(qint64 t_ms)
{
    // The first reading, and the first after an interruption, has no gap: time without the device
    // says nothing about its pace.
    if (last_ && !interrupted_) {
        const quint64 gap = span_ms(*last_, t_ms);
        // Only gaps long enough to raise the patience above min_stale_ms are stored. For shorter
        // ones the latest end time is enough, which keeps the queue small at a fast pace.
        if (patience_for(gap) > static_cast<quint64>(min_stale_ms))
            gaps_.emplace_back(t_ms, gap);
        else
            last_short_end_ = t_ms;
    }
    last_ = t_ms;
    interrupted_ = false;
    while (!gaps_.empty() && span_ms(gaps_.front().first, t_ms) > pace_window_ms)
        gaps_.pop_front();
}

void ReadingPace::clear()
{
    last_.reset();
    interrupted_ = false;
    gaps_.clear();
    last_short_end_.reset();
}

// Gives the second longest recent gap, so that one isolated pause does not pass for the pace: 5000
// and 2000 give 2000. No stored recent gap gives 0.
quint64 ReadingPace::pace_gap(qint64 now_ms) const
{
    const auto recent = [&](qint64 end) {
        return span_ms(end, now_ms) <= static_cast<quint64>(pace_window_ms);
    };
    quint64 longest = 0, second = 0;
    std::size_t count = 0;
    for (const auto& [end, gap] : gaps_) {
        if (!recent(end))
            continue;
        ++count;
        if (gap > longest) {
            second = longest;
            longest = gap;
        } else {
            second = std::max(second, gap);
        }
    }
    // With one long gap and no recent short one, that gap is the only evidence of the pace, so it
    // counts.
    if (count == 1 && !(last_short_end_ && recent(*last_short_end_)))
        return longest;
    return second;
}

std::optional<qint64> stale_seconds(const ReadoutTimes& t, qint64 now_ms)
{
    const qint64 last = t.last_ms.value_or(t.connected_ms);
    if (now_ms < last)
        return std::nullopt;
    // The age runs from the reading on display, which can be older than the connection.
    const qint64 since = t.shown_ms.value_or(last);
    const auto seconds = [&] { return static_cast<qint64>(span_ms(since, now_ms) / 1000); };
    if (t.stale_at_connect && !t.last_ms)
        return seconds();
    if (t.gone_since_last)
        return std::max<qint64>(1, seconds());
    const quint64 quiet = span_ms(last, now_ms);
    // Both limits must be passed: with a pace gap of 3000, a quiet of 9000 is still fresh and 9001
    // is stale, provided it reaches min_stale_ms.
    if (quiet < static_cast<quint64>(min_stale_ms) || quiet <= patience_for(t.pace_gap_ms))
        return std::nullopt;
    return seconds();
}

// Leaves `shown_` alone, so the age of a value still on display keeps counting across a new
// connection.
void ReadoutFreshness::watch(qint64 now_ms, bool stale_now)
{
    connected_ = now_ms;
    pace_.clear();
    stale_at_connect_ = stale_now;
    gone_ = false;
    gone_since_last_ = false;
}

void ReadoutFreshness::reading(qint64 t_ms)
{
    pace_.add(t_ms);
    shown_ = t_ms;
    gone_since_last_ = false;
}

// The device's return does not clear `gone_since_last_`; only a new reading or watch() does, so
// the old value stays stale until then.
void ReadoutFreshness::set_present(bool present)
{
    if (!present) {
        pace_.interrupt();
        gone_since_last_ = true;
    }
    gone_ = !present;
}

std::optional<qint64> ReadoutFreshness::stale_seconds(qint64 now_ms) const
{
    ReadoutTimes times;
    times.connected_ms = connected_;
    times.last_ms = pace_.last();
    times.pace_gap_ms = pace_.pace_gap(now_ms);
    times.shown_ms = shown_;
    times.stale_at_connect = stale_at_connect_;
    times.gone_since_last = gone_since_last_;
    // Qualified because the member of the same name hides the free function.
    return spectro::stale_seconds(times, now_ms);
}

QString stale_text(qint64 seconds)
{
    return QStringLiteral("No reading for %1 s").arg(seconds);
}

} // namespace spectro
