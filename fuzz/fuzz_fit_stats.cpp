// SPDX-License-Identifier: GPL-3.0-or-later
// Takes standards and a reading from the input's bit patterns and checks the fit's statistics and
// the unknown's interval: for any finite values, results that are finite or absent, never NaN;
// the same bits in any order of the standards; x0 as (reading - b) / m gives it, to the digits
// that formula keeps; an interval around x0, present whenever a second computation in long double
// finds its bounds well inside the double range; and texts without "nan", "inf" or a decimal comma
// (the C locale is set to one with a decimal comma where it exists). From the same bytes, small
// integers moved far from zero, their absorbances scaled by a power of two, give standards whose
// line, R², scatter and flatness are known exactly in integer arithmetic: the fit must meet them to
// within a few units in the last place, count a scatter as rounding only when it is, and call the
// line flat exactly when its rise is below the threshold (the scaling takes the rise to both sides
// of it).
//
// Input: the reading's 8 bytes, then 16 bytes per standard (concentration, absorbance), at most
// 64 standards; a short tail is padded with zeros. Inputs with a value that is not finite check
// only that nothing is fitted or estimated.
#include "calibration/calibration_text.h"

#include <QString>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

__extension__ typedef __int128 i128; // exact sums of the integer data

std::vector<double> xs;
std::vector<double> ys;
double reading = 0.0;
// How often the flatness was checked on each side of the threshold, printed at exit.
unsigned long flat_checked = 0;
unsigned long rising_checked = 0;

void check(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "%s; reading %a, standards:\n", what, reading);
    for (std::size_t i = 0; i < xs.size(); ++i)
        std::fprintf(stderr, "  %a %a\n", xs[i], ys[i]);
    std::abort();
}

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Standards k[i] + offset with absorbances y[i], all small integers but the offset (a power of two
// up to 2^52, so that every concentration is exact): the line and R² from exact sums.
void check_exact_line(const std::vector<std::int16_t>& k, const std::vector<std::int16_t>& y,
                      double offset, int shrink)
{
    const long double scale = std::ldexp(1.0L, -shrink); // the absorbances' power of two
    const std::size_t count = k.size();
    std::vector<double> cx(count), cy(count);
    i128 sk = 0, sy = 0, skk = 0, sky = 0, syy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        cx[i] = offset + k[i];
        cy[i] = std::ldexp(static_cast<double>(y[i]), -shrink);
        sk += k[i];
        sy += y[i];
        skk += k[i] * k[i];
        sky += k[i] * y[i];
        syy += y[i] * y[i];
    }
    const auto n = static_cast<i128>(count);
    const i128 d = n * skk - sk * sk;   // n·Sxx
    const i128 num = n * sky - sk * sy; // n·Sxy
    const i128 e = n * syy - sy * sy;   // n·Syy
    const auto cal = spectro::calibrate(cx, cy);
    if (count < 2 || d == 0) {
        check(!cal, "a line through standards of one concentration");
        return;
    }
    check(bool(cal), "no line through distinct small integers");
    const long double m = static_cast<long double>(num) / static_cast<long double>(d) * scale;
    // b = (Sy·d - num·Sk) / (n·d) - m·offset, over one denominator.
    const auto off = static_cast<i128>(offset);
    const long double b = static_cast<long double>(sy * d - num * sk - num * off * n) /
                          static_cast<long double>(n * d) * scale;
    const long double ulp = std::numeric_limits<double>::epsilon();
    check(std::abs(cal->line.m - m) <= 4 * ulp * std::abs(m), "slope off the exact one");
    // b = ȳ - m·x̄: within a few units in the last place of its largest term.
    long double size = std::abs(b);
    for (std::size_t i = 0; i < count; ++i)
        size = std::max({size, std::abs(m * static_cast<long double>(cx[i])),
                         std::abs(static_cast<long double>(cy[i]))});
    check(std::abs(cal->line.b - b) <= 8 * ulp * size, "intercept off the exact one");
    // The scatter about the line: ssr = (e·d - num²) / (n·d), exactly; rounding only when its
    // standard deviation is within the rounding of the data, 2^-50 · max(|y| + |m·x|), which the
    // fit decides on its own sums: only a clear side of that bound is checked.
    const i128 n_d_ssr = e * d - num * num;
    if (count >= 3) {
        const long double s =
            std::sqrt(static_cast<long double>(n_d_ssr) / static_cast<long double>(n * d) /
                      static_cast<long double>(count - 2)) *
            scale;
        long double bound = 0.0L;
        for (std::size_t i = 0; i < count; ++i)
            bound = std::max(bound, std::abs(static_cast<long double>(cy[i])) +
                                        std::abs(m * static_cast<long double>(cx[i])));
        bound = std::ldexp(bound, -50);
        if (s > 2.0L * bound)
            check(!cal->rounding_only, "a real scatter counted as rounding");
        if (s < 0.5L * bound)
            check(cal->rounding_only, "rounding counted as a scatter");
    }
    long double r2 = 1.0L;
    if (e != 0 && !cal->rounding_only)
        r2 = static_cast<long double>(num) * static_cast<long double>(num) /
             (static_cast<long double>(d) * static_cast<long double>(e));
    check(cal->r2 >= 0.0 && cal->r2 <= 1.0, "R² outside [0, 1]");
    check(std::abs(cal->r2 - r2) <= 1e-13L, "R² off the exact one");
    if (num == 0 && e != 0 && !cal->rounding_only)
        check(cal->r2 == 0.0, "R² of a slope of exactly zero");
    // The rise across the standards, exactly: |num / d| · (largest k - smallest k) · scale.
    const auto [lo, hi] = std::minmax_element(k.begin(), k.end());
    const long double rise = std::abs(m) * static_cast<long double>(*hi - *lo);
    if (std::abs(rise - 1e-12L) > 1e-9L * 1e-12L) {
        check(cal->flat() == (rise < 1e-12L), "flat decided against the exact rise");
        ++(rise < 1e-12L ? flat_checked : rising_checked);
    }
}

// The sum of doubles rounded once (Shewchuk's partials, in long double, which holds any sum of 64
// doubles without overflow): a running sum would lose 2^-477 between 2^-31 and -2^-31.
long double exact_sum(const std::vector<double>& values)
{
    std::vector<long double> partials; // non-overlapping, increasing in magnitude
    for (double v : values) {
        long double x = v;
        std::size_t kept = 0;
        for (long double p : partials) {
            if (std::abs(x) < std::abs(p))
                std::swap(x, p);
            const long double hi = x + p;
            const long double lo = p - (hi - x);
            if (lo != 0.0L)
                partials[kept++] = lo;
            x = hi;
        }
        partials.resize(kept);
        partials.push_back(x);
    }
    long double sum = 0.0L;
    for (long double p : partials)
        sum += p;
    return sum;
}

bool readable(const QString& text)
{
    if (text.contains(QLatin1String("nan")) || text.contains(QLatin1String("inf")))
        return false;
    // A comma only ever separates ("t=4.303, 2 degrees"): one before a digit is a decimal comma.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char(',') && text[i + 1].isDigit())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    std::atexit([] {
        std::fprintf(stderr, "flatness checked: %lu flat lines, %lu rising lines\n", flat_checked,
                     rising_checked);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t count = std::min<std::size_t>(size > 8 ? (size - 8 + 15) / 16 : 0, 64);
    std::vector<unsigned char> bytes(8 + 16 * count, 0);
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    std::memcpy(&reading, bytes.data(), 8);
    xs.assign(count, 0.0);
    ys.assign(count, 0.0);
    bool finite = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&xs[i], bytes.data() + 8 + 16 * i, 8);
        std::memcpy(&ys[i], bytes.data() + 16 + 16 * i, 8);
        finite = finite && std::isfinite(xs[i]) && std::isfinite(ys[i]);
    }

    using namespace spectro;
    {
        std::vector<std::int16_t> k(count), y(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(&k[i], bytes.data() + 8 + 16 * i, 2);
            std::memcpy(&y[i], bytes.data() + 16 + 16 * i, 2);
        }
        const int power = bytes[0] % 53;
        // Rises of up to 2^31 and down to 2^-95 or so: both sides of 1e-12 (about 2^-40).
        const int shrink = bytes[2] % 64;
        check_exact_line(k, y, (bytes[1] & 1 ? -1.0 : 1.0) * std::ldexp(1.0, power), shrink);
    }
    const auto cal = calibrate(xs, ys);
    const auto line = cal ? std::optional<Line>(cal->line) : std::nullopt;
    const auto stats = cal ? cal->stats : std::nullopt;
    const auto e = cal ? unknown_estimate(*cal, reading) : std::nullopt;
    if (!finite) {
        check(!line && !stats && !e, "a result for a standard that is not finite");
        return 0;
    }
    if (!std::isfinite(reading)) {
        check(!e, "an estimate for a reading that is not finite");
        return 0;
    }
    if (!line) {
        check(!stats && !e, "a result without a line");
        return 0;
    }

    // The same standards backwards give the same bits.
    const std::vector<double> rx(xs.rbegin(), xs.rend());
    const std::vector<double> ry(ys.rbegin(), ys.rend());
    const auto r_cal = calibrate(rx, ry);
    const auto r_stats = r_cal ? r_cal->stats : std::nullopt;
    const auto r_e = r_cal ? unknown_estimate(*r_cal, reading) : std::nullopt;
    check(bool(r_stats) == bool(stats) && bool(r_e) == bool(e), "order changes what is given");

    if (stats) {
        check(count >= 3 && stats->n == count, "statistics for fewer than three standards");
        for (double v : {stats->s_m, stats->s_b, stats->s_yx})
            check(std::isfinite(v) && v >= 0.0, "a statistic not finite or negative");
        check(same_bits(stats->s_m, r_stats->s_m) && same_bits(stats->s_b, r_stats->s_b) &&
                  same_bits(stats->s_yx, r_stats->s_yx),
              "order changes a statistic");
        check(readable(stats_text(*stats)), "statistics text");
    }
    if (!e)
        return 0;

    // x0 is read off the scaled fit; (reading - b) / m from the rounded line agrees to the digits
    // it keeps, where the slope is a normal number. A subnormal intercept (or x0) keeps only its
    // spacing, denorm_min, of absolute precision: that bounds the difference too. So does the
    // same spacing in the fit's own units, 2^ey and 2^ex times it, where the standards span more
    // than the double range: absorbances of 2^897 and 2^-172 scale to 0.5 and a subnormal.
    const double plain = (reading - line->b) / line->m;
    if (std::isfinite(plain) && std::isfinite(e->x0) && std::abs(line->m) >= DBL_MIN) {
        const double reach =
            std::max({std::abs(plain), std::abs(cal->c_lo), std::abs(cal->c_hi),
                      (std::abs(reading) + std::abs(line->b)) / std::abs(line->m)});
        const double spacing = std::numeric_limits<double>::denorm_min();
        const double a_spacing = std::max(spacing, std::ldexp(spacing, cal->scaled.ey));
        const double c_spacing = std::max(spacing, std::ldexp(spacing, cal->scaled.ex));
        const double slack = 1e-9 * reach + 4.0 * a_spacing / std::abs(line->m) + 2.0 * c_spacing;
        check(std::abs(e->x0 - plain) <= slack, "x0 differs from (reading - b) / m");
    }
    check(std::isfinite(e->x0) || !e->interval, "an interval around an infinite x0");
    if (!std::isfinite(e->x0)) {
        check(readable(interval_text(*e)), "the interval text of an infinite x0");
        return 0;
    }
    check(e->df == count - 2, "degrees of freedom");
    check(same_bits(e->x0, r_e->x0) && bool(e->interval) == bool(r_e->interval),
          "order changes the estimate");
    const QString text = interval_text(*e);
    check(readable(text), "interval text");
    if (e->df == 0) {
        check(!e->interval, "an interval without a degree of freedom");
        return 0;
    }
    if (e->interval) {
        const Interval95& i = *e->interval;
        for (double v : {i.lo, i.hi, i.half_width, i.s_x0, i.t})
            check(std::isfinite(v), "an interval value not finite");
        check(i.half_width >= 0.0 && i.s_x0 >= 0.0 && i.t > 1.9, "negative width or small t");
        check(i.lo == e->x0 - i.half_width && i.hi == e->x0 + i.half_width, "bounds");
        check(i.lo <= e->x0 && e->x0 <= i.hi, "x0 outside its interval");
        check(same_bits(i.lo, r_e->interval->lo) && same_bits(i.hi, r_e->interval->hi),
              "order changes the interval");
        check(text.startsWith(QLatin1String("95 % confidence interval: ")), "interval text");
    }
    if (!stats)
        return 0;

    // A second computation, in long double, from the statistics: s(x0)^2 = (s(y/x)/m)^2 (1 + 1/n)
    // + ((reading - mean y) s(m) / m^2)^2, since s(m)^2 = s(y/x)^2 / Sxx. A subnormal statistic
    // or slope carries only a few digits: it bounds the result without estimating it.
    const long double y_sum = exact_sum(ys);
    const long double n = static_cast<long double>(count);
    const long double m = std::abs(static_cast<long double>(line->m));
    const long double root = std::sqrt(1.0L + 1.0L / n);
    if (e->interval) {
        const long double tiny = std::numeric_limits<double>::denorm_min();
        const long double floor = (stats->s_yx - tiny) / (m + tiny) * root;
        check(e->interval->s_x0 >= floor * (1.0L - 1e-12L) - tiny, // s(x0) may be subnormal too
              "s(x0) below the scatter of one reading");
        return 0;
    }
    const auto digits_kept = [](double v) { return v == 0.0 || std::abs(v) >= DBL_MIN; };
    // A slope that underflows to zero in the data's units keeps no digits at all, though x0,
    // read off the scaled fit, does.
    if (!digits_kept(stats->s_yx) || !digits_kept(stats->s_m) || !digits_kept(line->m) ||
        line->m == 0.0)
        return 0;
    const long double first = static_cast<long double>(stats->s_yx) / m;
    const long double second =
        (reading - y_sum / n) * static_cast<long double>(stats->s_m) / (m * m);
    const long double s_x0 = std::sqrt(first * first * root * root + second * second);
    const long double reach = std::abs(static_cast<long double>(e->x0)) + 13.0L * s_x0;
    check(reach >= std::ldexp(static_cast<long double>(DBL_MAX), -20),
          "no interval although its bounds are far inside the double range");
    check(text == QLatin1String("No 95 % interval: its bounds lie beyond the largest number"),
          "text without an interval");
    return 0;
}
