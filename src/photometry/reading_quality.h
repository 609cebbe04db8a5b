// SPDX-License-Identifier: GPL-3.0-or-later
// How far to trust the reading on show: whether it has settled, and whether the light is within
// what the divider and the converter can measure.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <limits>
#include <optional>

namespace spectro {

// The absorbance of reading v against the fixed resistor in place of a blank: the absorbance
// against any blank differs from it by a constant, so its changes are the absorbance's changes,
// with or without a blank. NaN for an unusable reading.
double light_level(double v);

// The board sends ten readings a second, each the mean of a burst of conversions. The virtual
// instrument's readings of a still sample scatter by about 1 mV, 0.0005 in absorbance (standard
// deviation): a rule on their spread would call a still sample changing. A straight line through
// the last 5 s, 50 readings, finds the slope to within about 0.00005 per second (standard
// deviation), so a slope of 0.0005 per second is ten times what noise gives. A sensor that settles
// exponentially with time constant T is still that slope times T from its final value: the
// bound is set low so that a slow sensor (T of 3 to 10 s in the dark) is called steady within a
// few thousandths of its final absorbance, at the price of a longer wait. bench/bench_steady
// measures these figures.
inline constexpr qint64 steady_window_ms = 5000;
// No verdict from less than this span of readings (unless they fill steady_max_readings).
inline constexpr qint64 steady_min_span_ms = 3000;
inline constexpr std::size_t steady_min_readings = 5;
// A slow device is judged on its last steady_min_readings readings, but none older than this;
// fewer readings than that within it are too slow to judge.
inline constexpr qint64 steady_max_age_ms = 10000;
// A fast device is judged on its latest readings only: the work per reading stays bounded.
inline constexpr std::size_t steady_max_readings = 256;
// Absorbance per second: steady at or below steady_slope; once steady, changing again only
// above unsteady_slope, so that a slope near the threshold does not flip the state with noise.
inline constexpr double steady_slope = 0.0005;
inline constexpr double unsteady_slope = 0.001;

// too_slow: the readings have been watched for steady_max_age_ms and fewer than
// steady_min_readings came within it: no verdict can be given, and the operator is told why.
enum class Trend { unknown, steady, changing, too_slow };

// Whether the reading has settled, from the slope of light_level() over the recent readings.
// Times are steady-clock milliseconds; any values are safe. An unusable reading, or one earlier
// than the latest, starts the judgement afresh.
class SteadinessTracker {
public:
    void add(qint64 t_ms, double v);
    void clear();
    Trend trend() const { return trend_; }
    // Absorbance per second over the readings judged; NaN while the trend is unknown.
    double slope() const { return slope_; }
    // Since when the reading is steady: the oldest reading of the window that found it so.
    std::optional<qint64> steady_since() const { return steady_since_; }
    // How many readings the judgement rests on now.
    std::size_t readings() const { return samples_.size(); }

private:
    struct Sample {
        qint64 t_ms;
        double level;
    };
    std::deque<Sample> samples_;
    Trend trend_ = Trend::unknown;
    double slope_ = std::numeric_limits<double>::quiet_NaN();
    std::optional<qint64> steady_since_;
    std::optional<qint64> first_t_; // the first reading since the judgement started afresh
};

// Which readout a text is for: the voltage falls as the absorbance rises.
enum class Readout { voltage, absorbance };

// "Steady for 4 s", "Changing by +0.012 per second": the rate is the absorbance's, and says so
// ("in absorbance") on the voltage readout and while no blank is set, when the absorbance readout
// shows none ("; no blank set yet"). Too slow: how many readings came within steady_max_age_ms
// (`readings`) and how many it takes. Nothing for an unknown trend.
QString trend_text(Trend trend, double slope, qint64 steady_seconds, bool blank_set,
                   Readout readout, std::size_t readings = 0);
// The state alone, which changes only when the trend flips: "Steady", "Changing, rising",
// "Changing, falling", the direction being that of the readout's own value, "Too few readings to
// judge". Nothing for an unknown trend.
QString trend_state_text(Trend trend, double slope, Readout readout);

// One step of the 10-bit converter against the supply.
inline constexpr double converter_step = 5.0 / 1024;
// A reading is too dark (or too bright) to measure well when one converter step changes its
// absorbance by more than this: a step then moves the third decimal by 10 or more. With the
// 39 kOhm divider that is below 0.28 V and above 4.72 V.
inline constexpr double max_absorbance_per_step = 0.01;

// How much one converter step changes the absorbance at reading v: infinite at and beyond the
// ends of the range, NaN for NaN.
double absorbance_per_step(double v);

enum class LightLimit { none, no_light, saturated, too_dark, too_bright };

struct LightNote {
    LightLimit limit = LightLimit::none;
    bool of_blank = false; // the blank's voltage is at fault, not the reading's
    double per_step = 0.0; // absorbance_per_step() of the voltage at fault
};

// The limits of the light for reading v against the blank's voltage, if a blank is set: the
// reading's own first, then the blank's. NaN is no voltage and says nothing.
LightNote light_note(double v, std::optional<double> blank_voltage);

// What a note means to the operator; nothing for none. `exact` gives the step's absorbance to 3
// decimals (which moves with the reading); otherwise the text says only that it exceeds
// max_absorbance_per_step, and changes only when the note does.
QString light_text(const LightNote& note, bool exact);

// Why no absorbance can be taken from reading v, which lies at a limit of the light (at or below
// 0 V, at or above the supply, or not a number), and what to do: the text of the box that refuses
// to record a standard (`recording`) or to measure an unknown. Empty for a usable reading.
QString light_limit_refusal(double v, bool recording);

} // namespace spectro
