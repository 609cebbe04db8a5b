#include "calibration/axis_ticks.h"

#include "app/number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace spectro {

namespace {

constexpr int max_ticks = 12;
// Narrower ranges are widened: the labels then need at most about a dozen significant digits,
// and the chart, which treats fuzzily equal ends as an empty axis, still draws it.
constexpr double min_relative_width = 1e-9;
// Fixed-point labels longer than this switch to exponent form.
constexpr qsizetype max_fixed_chars = 10;

// v * 10^e in steps that neither overflow nor underflow on the way for |e| up to about 650.
double scale_pow10(double v, int e)
{
    while (e > 300) {
        v *= 1e300;
        e -= 300;
    }
    while (e < -300) {
        v *= 1e-300;
        e += 300;
    }
    return v * std::pow(10.0, e);
}

int decimal_exponent(double magnitude)
{
    return static_cast<int>(std::floor(std::log10(magnitude)));
}

// Ticks for a <= b, both already in axis units and of moderate size.
AxisTicks ticks_in_units(double a, double b, double margin)
{
    if (a == b) {
        const double d = a == 0.0 ? 0.05 : 0.05 * std::abs(a);
        a -= d;
        b += d;
    }
    const double min_width = min_relative_width * std::max(std::abs(a), std::abs(b));
    if (b - a < min_width) {
        const double centre = a / 2 + b / 2;
        a = std::min(a, centre - min_width / 2);
        b = std::max(b, centre + min_width / 2);
    }
    const double width = b - a;
    double lo = a - margin * width;
    const double hi = b + margin * width;

    // About six ticks at 1, 2, 2.5 or 5 times a power of ten: each step is at most twice the one
    // before, so there are always more than three intervals and at most six.
    const double raw = (hi - lo) / 6.0;
    int k = static_cast<int>(std::floor(std::log10(raw)));
    double factor = 10.0;
    for (double f : {1.0, 2.0, 2.5, 5.0}) {
        if (f * std::pow(10.0, k) >= raw) {
            factor = f;
            break;
        }
    }
    if (factor == 10.0) {
        factor = 1.0;
        ++k;
    }
    const double interval = factor * std::pow(10.0, k);

    // Choose the anchor so that the chart's own way of finding the first tick lands on it, and
    // widen the range to a first tick that rounding put just below it.
    double anchor = std::ceil(lo / interval) * interval + 0.0; // + 0.0: never a tick at -0
    std::vector<double> ticks;
    for (int round = 0; round < 4; ++round) {
        ticks = chart_tick_values(lo, hi, anchor, interval, max_ticks + 1);
        if (ticks.empty())
            break;
        if (ticks.front() < lo) {
            lo = ticks.front();
            continue;
        }
        if (ticks.front() != anchor) {
            anchor = ticks.front();
            continue;
        }
        break;
    }

    AxisTicks t;
    t.lo = lo;
    t.hi = hi;
    t.first = anchor;
    t.interval = interval;
    t.count = static_cast<int>(ticks.size());
    t.decimals = std::max(0, -k + (factor == 2.5 ? 1 : 0));
    return t;
}

QString exponent_suffix(int exponent)
{
    QString s = exponent < 0 ? QStringLiteral("e-") : QStringLiteral("e+");
    const int magnitude = std::abs(exponent);
    if (magnitude < 10)
        s += QLatin1Char('0');
    return s + QString::number(magnitude);
}

} // namespace

std::vector<double> chart_tick_values(double lo, double hi, double anchor, double interval,
                                      int limit)
{
    std::vector<double> values;
    if (!(interval > 0.0) || !(hi >= lo) || !std::isfinite(anchor))
        return values;
    const double from_anchor = (anchor - lo) / interval;
    double value = anchor - std::floor(from_anchor) * interval;
    while (value <= hi && static_cast<int>(values.size()) < limit) {
        values.push_back(value);
        value += interval;
    }
    return values;
}

AxisTicks axis_ticks(double lo, double hi, double margin)
{
    if (lo > hi)
        std::swap(lo, hi);
    const double magnitude = std::max(std::abs(lo), std::abs(hi));

    // Plain numbers in data units while they stay short: no more than ten characters, and not
    // below 1e-4, where the zeros after the point take over (the rule of printf's %g).
    if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e10)) {
        AxisTicks t = ticks_in_units(lo, hi, margin);
        const QStringList labels = tick_labels(t);
        const bool short_labels = std::all_of(labels.begin(), labels.end(), [](const QString& s) {
            return s.size() <= max_fixed_chars;
        });
        if (short_labels)
            return t;
    }

    // Otherwise a common exponent: the axis runs in units of 10^exponent, where the numbers are
    // of moderate size, so that no width or step overflows or underflows.
    const int exponent = decimal_exponent(magnitude);
    AxisTicks t = ticks_in_units(scale_pow10(lo, -exponent), scale_pow10(hi, -exponent), margin);
    t.scientific = true;
    t.exponent = exponent;
    return t;
}

double to_axis_units(double v, const AxisTicks& t)
{
    return t.scientific ? scale_pow10(v, -t.exponent) : v;
}

QString label_format(const AxisTicks& t)
{
    QString format = QStringLiteral("%.") + QString::number(t.decimals) + QLatin1Char('f');
    if (t.scientific)
        format += exponent_suffix(t.exponent);
    return format;
}

QStringList tick_labels(const AxisTicks& t)
{
    QStringList labels;
    const QString suffix = t.scientific ? exponent_suffix(t.exponent) : QString();
    for (double v : chart_tick_values(t.lo, t.hi, t.first, t.interval, max_ticks + 1))
        labels << format_fixed(v, t.decimals) + suffix;
    return labels;
}

} // namespace spectro
