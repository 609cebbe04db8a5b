#include "acquisition/stale_readout.h"

#include <algorithm>
#include <limits>

namespace spectro {

namespace {

// to - from, exactly, for any two times; 0 when `to` is earlier.
quint64 span_ms(qint64 from, qint64 to)
{
    return to < from ? 0 : static_cast<quint64>(to) - static_cast<quint64>(from);
}

} // namespace

std::optional<qint64> stale_seconds(qint64 connected_ms, std::span<const qint64> reading_times_ms,
                                    qint64 now_ms)
{
    const qint64 last = reading_times_ms.empty() ? connected_ms : reading_times_ms.back();
    if (now_ms < last)
        return std::nullopt;
    const quint64 quiet = span_ms(last, now_ms);

    quint64 longest_gap = 0;
    for (std::size_t i = 1; i < reading_times_ms.size(); ++i)
        longest_gap = std::max(longest_gap, span_ms(reading_times_ms[i - 1], reading_times_ms[i]));
    constexpr quint64 top = std::numeric_limits<quint64>::max();
    const quint64 patience = longest_gap > top / 3 ? top : 3 * longest_gap;

    if (quiet < static_cast<quint64>(min_stale_ms) || quiet <= patience)
        return std::nullopt;
    return static_cast<qint64>(quiet / 1000);
}

QString stale_text(qint64 seconds)
{
    return QStringLiteral("No reading for %1 s").arg(seconds);
}

} // namespace spectro
