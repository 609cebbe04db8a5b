// SPDX-License-Identifier: GPL-3.0-or-later
// Takes two doubles from the input's bit patterns as a data range and checks the plot's axis for
// it: a finite range of positive width holding both ends, 2 to 12 evenly spaced ticks inside it,
// and one label a tick that differs from its neighbours. Each label is checked against a second
// reading of the rule: its shape (fixed-point with as many decimals as the interval needs, or a
// mantissa in [1, 10) with a signed exponent of at least two digits, or "0" for a zero tick on
// an exponent axis), its last digit at the place of the interval's last significant digit, and
// its value read back with strtod_l in the C locale, which must be the tick's to within half a
// unit of that digit. The C locale is set to one with a decimal comma where it exists.
//
// Input: 16 bytes, the two doubles' bit patterns; shorter inputs are padded with zeros. Ranges
// with an end that is not finite are skipped.
#include "calibration/axis_ticks.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace {

locale_t c_locale;

void check(bool ok, const char* what, double lo, double hi, const QString& label = {})
{
    if (ok)
        return;
    // QString::number writes a decimal point whatever the C locale.
    std::fprintf(
        stderr, "axis for [%s, %s]: %s %s\n", QString::number(lo, 'g', 17).toLatin1().constData(),
        QString::number(hi, 'g', 17).toLatin1().constData(), what, label.toLatin1().constData());
    std::abort();
}

double read(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, c_locale);
    return end == bytes.constData() + bytes.size() ? value : std::nan("");
}

// The power of ten of the interval's last significant digit: 1, 2 and 5 times 10^k give k, 2.5
// times 10^k gives k - 1.
int last_significant_place(double interval)
{
    int place = static_cast<int>(std::floor(std::log10(interval))) + 1;
    for (;; --place) {
        const double units = interval / std::pow(10.0, place);
        if (std::abs(units - std::round(units)) <= 1e-6 * units)
            return place;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (!c_locale) {
        std::fprintf(stderr, "newlocale(\"C\") failed\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    unsigned char bytes[16] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    double lo = 0.0;
    double hi = 0.0;
    std::memcpy(&lo, bytes, 8);
    std::memcpy(&hi, bytes + 8, 8);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return 0;

    using namespace spectro;
    const AxisTicks t = axis_ticks(lo, hi);
    check(std::isfinite(t.lo) && std::isfinite(t.hi) && t.lo < t.hi, "range", lo, hi);
    check(std::isfinite(t.interval) && t.interval > 0.0, "interval", lo, hi);
    for (double v : {lo, hi}) {
        const double on_axis = to_axis_units(v, t);
        check(t.lo <= on_axis && on_axis <= t.hi, "a data value outside the range", lo, hi);
    }

    const std::vector<double>& ticks = t.ticks;
    check(ticks.size() >= 2 && ticks.size() <= 12, "2 to 12 ticks", lo, hi);
    check(t.lo <= ticks.front() && ticks.back() <= t.hi, "ticks inside the range", lo, hi);
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const double rounding = 4 * std::numeric_limits<double>::epsilon() *
                                std::max(std::abs(ticks[i]), std::abs(ticks[i - 1]));
        check(std::abs(ticks[i] - ticks[i - 1] - t.interval) <= rounding, "evenly spaced", lo, hi);
    }

    // In axis units: every label's last digit stands for 10^place.
    const int place = last_significant_place(t.interval);
    const double half_unit = 0.5 * std::pow(10.0, place) * (1 + 1e-9);
    static const QRegularExpression mantissa_form(
        QStringLiteral("^(-?[1-9](?:\\.([0-9]+))?)e([+-](?:[0-9]{2}|[1-9][0-9]{2}))$"));
    static const QRegularExpression fixed_form(QStringLiteral("^-?[0-9]+(?:\\.([0-9]+))?$"));

    const QStringList labels = tick_labels(t);
    check(labels.size() == qsizetype(ticks.size()), "one label a tick", lo, hi);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString& label = labels[i];
        const double tick = ticks[std::size_t(i)];
        check(!label.contains(QLatin1Char(',')), "decimal comma", lo, hi, label);
        check(label.size() <= 24, "label too long", lo, hi, label);
        if (i > 0)
            check(label != labels[i - 1], "equal neighbouring labels", lo, hi, label);
        check(label.startsWith(QLatin1Char('-')) == (tick < 0.0), "sign", lo, hi, label);

        if (!t.scientific) {
            const QRegularExpressionMatch m = fixed_form.match(label);
            check(m.hasMatch(), "not fixed-point", lo, hi, label);
            check(m.captured(1).size() == std::max(0, -place), "decimals", lo, hi, label);
            // Whole numbers show every digit down to the units.
            const double half_shown_unit = 0.5 * std::pow(10.0, std::min(place, 0)) * (1 + 1e-9);
            check(std::abs(read(label) - tick) <= half_shown_unit, "label names another value", lo,
                  hi, label);
            continue;
        }
        if (tick == 0.0) {
            check(label == QLatin1String("0"), "zero is not \"0\"", lo, hi, label);
            continue;
        }
        const QRegularExpressionMatch m = mantissa_form.match(label);
        check(m.hasMatch(), "not a mantissa in [1, 10) with an exponent", lo, hi, label);
        const int exponent = m.captured(3).toInt() - t.exponent; // in axis units
        const int last_digit = exponent - static_cast<int>(m.captured(2).size());
        check(last_digit == place, "last digit not at the interval's", lo, hi, label);
        // The mantissa read back, scaled to axis units, where the numbers are of moderate size
        // (data units can overflow).
        const double value = read(m.captured(1)) * std::pow(10.0, exponent);
        check(std::abs(value - tick) <=
                  half_unit + 4 * std::numeric_limits<double>::epsilon() * std::abs(tick),
              "label names another value", lo, hi, label);
    }
    return 0;
}
