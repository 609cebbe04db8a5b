// SPDX-License-Identifier: GPL-3.0-or-later
#include "photometry/reading_quality.h"

#include "app/number_text.h"
#include "photometry/photometry.h"

#include <cmath>
#include <limits>

namespace spectro {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// to - from for to >= from, without overflow.
quint64 span_ms(qint64 from, qint64 to)
{
    // Unsigned subtraction wraps, so the difference is right even where a signed one would
    // overflow: from -1 to 1 gives 2, and from the lowest qint64 to the highest gives 2^64 - 1.
    // With to < from the result would be huge, so add() rules that order out first.
    return static_cast<quint64>(to) - static_cast<quint64>(from);
}

QString signed_fixed(double v, int decimals)
{
    // The sign is looked for in the finished text, not in v, so the plus goes exactly where
    // format_fixed() wrote no minus.
    const QString text = format_fixed(v, decimals);
    return text.startsWith(QLatin1Char('-')) ? text : QLatin1Char('+') + text;
}

} // namespace

double light_level(double v)
{
    if (!is_usable_reading(v))
        return nan;
    // The same formula as absorbance_from_voltage(), with R_FIXED as the blank's resistance: 2.5 V
    // gives log10(1) / 0.8 = 0, and 1 V gives log10(4) / 0.8, about 0.753.
    return std::log10(ldr_resistance(v) / R_FIXED) / GAMMA;
}

void SteadinessTracker::clear()
{
    samples_.clear();
    trend_ = Trend::unknown;
    slope_ = nan;
    steady_since_.reset();
    first_t_.reset();
}

void SteadinessTracker::add(qint64 t_ms, double v)
{
    const double level = light_level(v);
    // An unusable reading leaves the tracker empty. One that is merely earlier than the latest
    // also clears it, but is then kept as the first sample of the new run, so the stored times
    // never decrease.
    if (!std::isfinite(level) || (!samples_.empty() && t_ms < samples_.back().t_ms)) {
        clear();
        if (!std::isfinite(level))
            return;
    }
    samples_.push_back({t_ms, level});
    // Set once per run and not moved when old samples are dropped, so it tells how long the
    // readings have been watched rather than how far back the samples reach.
    if (!first_t_)
        first_t_ = t_ms;
    // The count and age limits always apply, while the 5 s window applies only as long as more
    // than five samples remain. With a reading every 2 s, five samples spanning 8 s are therefore
    // kept. The newest sample has span 0, so the loop stops before the deque is empty.
    while (samples_.size() > steady_max_readings ||
           span_ms(samples_.front().t_ms, t_ms) > static_cast<quint64>(steady_max_age_ms) ||
           (samples_.size() > steady_min_readings &&
            span_ms(samples_.front().t_ms, t_ms) > static_cast<quint64>(steady_window_ms)))
        samples_.pop_front();

    const quint64 span = span_ms(samples_.front().t_ms, t_ms);
    // At ten readings a second a verdict first comes with the 31st reading, when the span reaches
    // 3000 ms. A device fast enough to fill all 256 places sooner is judged without that span.
    if (samples_.size() < steady_min_readings || (span < static_cast<quint64>(steady_min_span_ms) &&
                                                  samples_.size() < steady_max_readings)) {
        // Watched long enough to have had them: the readings come too slowly.
        const bool slow = samples_.size() < steady_min_readings &&
                          span_ms(*first_t_, t_ms) >= static_cast<quint64>(steady_max_age_ms);
        // With a reading every 3 s, the one at 9 s is the fourth and still leaves the trend
        // unknown. At 12 s the first has aged out, four remain, and 12 s of watching makes it
        // too_slow.
        trend_ = slow ? Trend::too_slow : Trend::unknown;
        slope_ = nan;
        steady_since_.reset();
        return;
    }
    // Least squares on times relative to the newest reading (at most steady_max_age_ms back):
    // small, exact in a double.
    const auto seconds = [&](const Sample& s) {
        return -static_cast<double>(span_ms(s.t_ms, t_ms)) / 1000.0;
    };
    double mean_t = 0, mean_level = 0;
    for (const Sample& s : samples_) {
        mean_t += seconds(s);
        mean_level += s.level;
    }
    const double n = static_cast<double>(samples_.size());
    // Both means must be complete before the second pass, which sums deviations from them.
    mean_t /= n;
    mean_level /= n;
    double stt = 0, sty = 0;
    for (const Sample& s : samples_) {
        const double dt = seconds(s) - mean_t;
        stt += dt * dt;
        sty += dt * (s.level - mean_level);
    }
    // Reached when 256 readings share one time, since a full deque passes the span check above.
    // The slope would then be 0 / 0.
    if (!(stt > 0)) { // all at one time: no slope to speak of
        trend_ = Trend::unknown;
        slope_ = nan;
        steady_since_.reset();
        return;
    }
    slope_ = sty / stt;
    // The limit depends on the previous verdict, so trend_ must not be overwritten before this
    // line. A slope of 0.0008 keeps a steady reading steady but does not make a changing one
    // steady.
    const double limit = trend_ == Trend::steady ? unsteady_slope : steady_slope;
    const bool steady = std::abs(slope_) <= limit;
    // Set only on the change to steady. Later readings leave it alone even as the window moves on,
    // so the steady time keeps growing.
    if (steady && trend_ != Trend::steady)
        steady_since_ = samples_.front().t_ms;
    else if (!steady)
        steady_since_.reset();
    trend_ = steady ? Trend::steady : Trend::changing;
}

QString trend_text(Trend trend, double slope, qint64 steady_seconds, bool blank_set,
                   Readout readout, std::size_t readings)
{
    switch (trend) {
    case Trend::unknown:
        break;
    case Trend::too_slow:
        return QStringLiteral("Readings come too slowly to judge whether they are steady: %1 in "
                              "the last %2 s, and it takes %3")
            .arg(readings)
            .arg(steady_max_age_ms / 1000)
            .arg(steady_min_readings);
    case Trend::steady:
        return QStringLiteral("Steady for %1 s").arg(steady_seconds);
    case Trend::changing: {
        QString text = QStringLiteral("Changing by %1 per second").arg(signed_fixed(slope, 3));
        if (readout == Readout::voltage || !blank_set)
            text += QStringLiteral(" in absorbance");
        if (!blank_set)
            text += QStringLiteral("; no blank set yet");
        return text;
    }
    }
    return {};
}

QString trend_state_text(Trend trend, double slope, Readout readout)
{
    switch (trend) {
    case Trend::unknown:
        break;
    case Trend::too_slow:
        return QStringLiteral("Too few readings to judge");
    case Trend::steady:
        return QStringLiteral("Steady");
    case Trend::changing:
        // The slope is the absorbance's and the voltage moves the other way. A slope of +0.01 on
        // the voltage readout compares false with false and gives falling; on the absorbance
        // readout it compares false with true and gives rising.
        return (slope < 0) == (readout == Readout::absorbance) ? QStringLiteral("Changing, falling")
                                                               : QStringLiteral("Changing, rising");
    }
    return {};
}

double absorbance_per_step(double v)
{
    // NaN must be caught first: it would also fail the range test below and come out as infinity.
    if (std::isnan(v))
        return nan;
    if (!(v > 0 && v < SUPPLY))
        return std::numeric_limits<double>::infinity();
    // dA/dv = S / (v (S - v)) / (gamma ln 10): the divider's sensitivity, steepest at the ends.
    // Each factor divides separately, so a voltage near either end gives infinity, not a NaN.
    return converter_step * (SUPPLY / v) / (SUPPLY - v) / (GAMMA * std::log(10.0));
}

namespace {

LightNote note_of(double v)
{
    LightNote note;
    if (std::isnan(v))
        return note;
    note.per_step = absorbance_per_step(v);
    // The ends are tested before the step, which is infinite there and would otherwise turn
    // no_light into too_dark and saturated into too_bright. Inside the range, 0.2 V gives about
    // 0.0138 per step, over the 0.01 allowed, and lies below 2.5 V, so it is too_dark.
    if (v <= 0)
        note.limit = LightLimit::no_light;
    else if (v >= SUPPLY)
        note.limit = LightLimit::saturated;
    else if (note.per_step > max_absorbance_per_step)
        note.limit = v < SUPPLY / 2 ? LightLimit::too_dark : LightLimit::too_bright;
    return note;
}

} // namespace

LightNote light_note(double v, std::optional<double> blank_voltage)
{
    const LightNote own = note_of(v);
    // A NaN reading has no limit of its own, so the blank is still examined and its limit can be
    // reported.
    if (own.limit != LightLimit::none || !blank_voltage)
        return own;
    LightNote blank = note_of(*blank_voltage);
    blank.of_blank = blank.limit != LightLimit::none;
    return blank;
}

QString light_text(const LightNote& note, bool exact)
{
    // Used only for too_dark and too_bright. At the two ends per_step is infinite, and those
    // sentences give no figure.
    const QString step =
        exact ? QStringLiteral("by %1").arg(format_fixed(note.per_step, 3))
              : QStringLiteral("by more than %1").arg(format_fixed(max_absorbance_per_step, 2));
    const QString what = note.of_blank ? QStringLiteral("The blank is") : QStringLiteral("It is");
    switch (note.limit) {
    case LightLimit::none:
        break;
    case LightLimit::no_light:
        return note.of_blank ? QStringLiteral("No light reached the sensor for the blank")
                             : QStringLiteral("No light reaches the sensor, or it is disconnected");
    case LightLimit::saturated:
        return note.of_blank ? QStringLiteral("The sensor was saturated for the blank")
                             : QStringLiteral("The sensor is saturated: too much light");
    case LightLimit::too_dark:
        return (note.of_blank ? what + QStringLiteral(" too dark") : QStringLiteral("Too dark")) +
               QStringLiteral(" to measure well: one step of the converter changes the "
                              "absorbance ") +
               step;
    case LightLimit::too_bright:
        return (note.of_blank ? what + QStringLiteral(" too bright")
                              : QStringLiteral("Too bright")) +
               QStringLiteral(" to measure well: one step of the converter changes the "
                              "absorbance ") +
               step;
    }
    return {};
}

QString light_limit_refusal(double v, bool recording)
{
    // Only unusable readings are refused. One that light_note() calls too dark, such as 0.2 V, is
    // still usable and gets an empty text.
    if (is_usable_reading(v))
        return {};
    const QString nothing = recording ? QStringLiteral("Nothing was recorded.")
                                      : QStringLiteral("Nothing was measured.");
    // NaN fails every comparison, so without this test it would reach the last return and be
    // reported as no light.
    if (std::isnan(v))
        return QStringLiteral("The instrument sent no voltage (nan), so there is no absorbance. ") +
               nothing + QStringLiteral(" Check the cable and the board's program.");
    if (v >= SUPPLY)
        return QStringLiteral("The light is at its limit: the sensor reads 5 V, so it is "
                              "saturated: too much light. ") +
               nothing +
               QStringLiteral(" Check that the cuvette is in the holder with the lid closed, "
                              "and the LED.");
    // What remains is zero, a negative voltage, or a positive one so small that the LDR resistance
    // overflows.
    return QStringLiteral("The light is at its limit: the sensor reads 0 V, so no light reaches "
                          "it, or it is disconnected. ") +
           nothing +
           QStringLiteral(" Dilute a sample that is too dark, and check the LED, the cuvette and "
                          "the cable.");
}

} // namespace spectro
