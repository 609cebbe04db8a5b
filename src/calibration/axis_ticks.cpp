// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/axis_ticks.h"

#include "app/number_text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace spectro {

namespace {

constexpr int max_ticks = 12;
// Narrower ranges are widened: the labels then need at most about a dozen significant digits,
// and the chart, which treats fuzzily equal ends as an empty axis, still draws it.
constexpr double min_relative_width = 1e-9;
// Fixed-point labels longer than this switch to exponent form.
constexpr qsizetype max_fixed_chars = 10;
// Pixels between flat labels, and between a label and the end of its room.
constexpr double label_gap = 8.0;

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

    // Ticks at whole multiples of the interval, each one product, so that a tick at zero is
    // exactly zero; the range widens to a first tick that rounding put just below it.
    AxisTicks t;
    for (double n = std::ceil(lo / interval); std::ssize(t.ticks) < max_ticks; ++n) {
        const double tick = n * interval + 0.0; // + 0.0: never a tick at -0
        if (tick > hi)
            break;
        t.ticks.push_back(tick);
    }
    t.lo = std::min(lo, t.ticks.front());
    t.hi = hi;
    t.interval = interval;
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

// Tick v (in axis units) of a scientific axis, rounded to 10^-decimals: its significant digits
// as a mantissa in [1, 10), and the exponent of the axis plus that of the leading digit. Worked on
// the digits rather than on v * 10^exponent, which can overflow.
QString exponent_label(double v, const AxisTicks& t)
{
    const QString fixed = format_fixed(v, t.decimals);
    QString digits;
    qsizetype whole_digits = -1; // digits before the point
    for (QChar c : fixed) {
        if (c == QLatin1Char('.'))
            whole_digits = digits.size();
        else if (c.isDigit())
            digits += c;
    }
    if (whole_digits < 0)
        whole_digits = digits.size();
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == QLatin1Char('0'))
        ++lead;
    if (lead == digits.size())
        return QStringLiteral("0");

    QString label = fixed.startsWith(QLatin1Char('-')) ? QStringLiteral("-") : QString();
    label += digits[lead];
    if (lead + 1 < digits.size())
        label += QLatin1Char('.') + digits.mid(lead + 1);
    return label + exponent_suffix(t.exponent + static_cast<int>(whole_digits - lead - 1));
}

} // namespace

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

    // Otherwise exponent form: the axis runs in units of 10^exponent, where the numbers are of
    // moderate size, so that no width or step overflows or underflows.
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

QStringList tick_labels(const AxisTicks& t)
{
    QStringList labels;
    for (double v : t.ticks)
        labels << (t.scientific ? exponent_label(v, t) : format_fixed(v, t.decimals));
    return labels;
}

bool labels_fit_flat(const std::vector<double>& centres, const std::vector<double>& widths,
                     double left, double right)
{
    if (centres.empty() || centres.size() != widths.size())
        return centres.empty() && widths.empty();
    for (std::size_t i = 1; i < centres.size(); ++i) {
        if (!(centres[i - 1] + widths[i - 1] / 2 + label_gap <= centres[i] - widths[i] / 2))
            return false;
    }
    return left + label_gap / 2 <= centres.front() - widths.front() / 2 &&
           centres.back() + widths.back() / 2 <= right - label_gap / 2;
}

} // namespace spectro
