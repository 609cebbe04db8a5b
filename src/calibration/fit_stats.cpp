#include "calibration/fit_stats.h"

#include "app/number_text.h"
#include "calibration/fit_line.h"
#include "calibration/scaled_fit.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>

namespace spectro {

namespace {

// A magnitude as f * 2^e with f in [0.5, 1) (or 0): products and quotients of numbers from both
// ends of the double range, and beyond, without overflow or underflow on the way.
struct Wide {
    double f = 0.0;
    int e = 0;
};

Wide wide(double v, int e = 0)
{
    int k = 0;
    const double f = std::frexp(std::abs(v), &k);
    return {f, f == 0.0 ? 0 : k + e};
}

Wide operator*(Wide a, Wide b)
{
    return wide(a.f * b.f, a.e + b.e);
}

Wide operator/(Wide a, Wide b)
{
    return wide(a.f / b.f, a.e - b.e);
}

// Infinity when it overflows a double.
double value(Wide w)
{
    return std::ldexp(w.f, w.e);
}

// sqrt(c² + w²) for a small c (about 1).
Wide hypot_with(double c, Wide w)
{
    // Past 2^600, c² is far below half an ulp of w².
    if (w.e > 600)
        return w;
    return wide(std::hypot(c, value(w)));
}

// The residual standard deviation in the fit's scaled absorbance units, from the residuals
// about the line. They are scaled by a power of two before squaring, so that residuals of any
// size give their true sum of squares.
Wide residual_sd(const ScaledFit& fit)
{
    const std::size_t n = fit.x.size();
    std::vector<double> r(n);
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = (fit.y[i] - fit.y_mean) - fit.m * (fit.x[i] - fit.x_mean);
        largest = std::max(largest, std::abs(r[i]));
    }
    if (largest == 0.0)
        return {};
    int er = 0;
    std::frexp(largest, &er);
    double ssr = 0.0;
    for (double ri : r) {
        const double s = std::ldexp(ri, -er);
        ssr += s * s;
    }
    return wide(std::sqrt(ssr / static_cast<double>(n - 2)), er);
}

// The decimal exponent of v's leading digit once v is rounded to two significant digits.
int leading_exponent_of_two_digits(double v)
{
    const QString text = format_exponent(v, 2);
    return text.mid(text.indexOf(QLatin1Char('e')) + 1).toInt();
}

} // namespace

std::optional<FitStats> fit_stats(std::span<const double> concs, std::span<const double> absvals)
{
    const std::optional<ScaledFit> fit = scaled_fit(concs, absvals);
    if (!fit || fit->x.size() < 3 || !unscaled_line(*fit))
        return std::nullopt;
    const std::size_t n = fit->x.size();
    double sum_x2 = 0.0;
    for (double x : fit->x)
        sum_x2 += x * x;

    const Wide s = residual_sd(*fit);
    FitStats stats;
    stats.n = n;
    stats.s_yx = value(s * wide(1.0, fit->ey));
    stats.s_m = value(s / wide(std::sqrt(fit->sxx), fit->ex - fit->ey));
    stats.s_b = value(s * wide(std::sqrt(sum_x2 / (static_cast<double>(n) * fit->sxx)), fit->ey));
    if (!std::isfinite(stats.s_yx) || !std::isfinite(stats.s_m) || !std::isfinite(stats.s_b))
        return std::nullopt;
    return stats;
}

std::optional<double> t95(std::size_t df)
{
    if (df == 0)
        return std::nullopt;
    namespace bp = boost::math::policies;
    // Errors come back as values, checked below; and the same double arithmetic on every
    // platform, whatever the width of long double.
    using Policy =
        bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
                   bp::overflow_error<bp::ignore_error>, bp::evaluation_error<bp::ignore_error>,
                   bp::rounding_error<bp::ignore_error>, bp::promote_double<false>>;
    const boost::math::students_t_distribution<double, Policy> dist(static_cast<double>(df));
    const double t = boost::math::quantile(boost::math::complement(dist, 0.025));
    if (!std::isfinite(t) || t <= 0.0)
        return std::nullopt;
    return t;
}

std::optional<UnknownEstimate> unknown_estimate(std::span<const double> concs,
                                                std::span<const double> absvals, double y0)
{
    const std::optional<ScaledFit> fit = scaled_fit(concs, absvals);
    if (!fit || !std::isfinite(y0))
        return std::nullopt;
    const std::optional<Line> line = unscaled_line(*fit);
    if (!line)
        return std::nullopt;
    UnknownEstimate estimate;
    estimate.x0 = (y0 - line->b) / line->m;
    if (!std::isfinite(estimate.x0))
        return std::nullopt;
    const std::size_t n = fit->x.size();
    estimate.df = n - 2;
    const std::optional<double> t = t95(estimate.df);
    if (!t)
        return estimate;

    // s(x0) = (s(y/x) / |m|) * sqrt(1 + 1/n + r²), r = (y0 - ȳ) / (m * sqrt(Sxx)). In the fit's
    // units s(y/x) / |m| is s / |m_scaled| * 2^ex, and r is (y0 - ȳ) / 2^ey / (m_scaled *
    // sqrt(sxx)), with y0 - ȳ taken at the scale of the larger of the two.
    int ey0 = 0;
    std::frexp(y0, &ey0);
    const int ed = y0 == 0.0 ? fit->ey : std::max(ey0, fit->ey);
    const double d = std::ldexp(y0, -ed) - std::ldexp(fit->y_mean, fit->ey - ed);
    const Wide r = wide(d, ed - fit->ey) / (wide(fit->m) * wide(std::sqrt(fit->sxx)));
    const Wide root = hypot_with(std::sqrt(1.0 + 1.0 / static_cast<double>(n)), r);
    const Wide s_x0 = residual_sd(*fit) * wide(1.0, fit->ex) / wide(fit->m) * root;

    Interval95 interval;
    interval.t = *t;
    interval.s_x0 = value(s_x0);
    interval.half_width = value(s_x0 * wide(*t));
    interval.lo = estimate.x0 - interval.half_width;
    interval.hi = estimate.x0 + interval.half_width;
    if (std::isfinite(interval.s_x0) && std::isfinite(interval.half_width) &&
        std::isfinite(interval.lo) && std::isfinite(interval.hi))
        estimate.interval = interval;
    return estimate;
}

QString stats_text(const FitStats& stats)
{
    // s(m) is written as the slope is, but without the slope's floor: a nonzero deviation of a
    // tiny slope must not read as zero either.
    return QStringLiteral("s(m)=") + format_nonzero(stats.s_m, 6, 7) + QStringLiteral("\ns(b)=") +
           format_fixed(stats.s_b, 6) + QStringLiteral("\ns(y/x)=") + format_fixed(stats.s_yx, 6) +
           QStringLiteral("\nn=") + QString::number(stats.n);
}

QString interval_text(const UnknownEstimate& estimate)
{
    if (estimate.df == 0)
        return QStringLiteral("No 95 % interval: two standards leave no degree of freedom");
    if (!estimate.interval)
        return QStringLiteral("No 95 % interval: its bounds lie beyond the largest number");
    const Interval95& i = *estimate.interval;
    QString lo;
    QString hi;
    // Two significant digits of the half width need its second digit's place; 4 decimals reach
    // down to 10^-4.
    const int place = i.half_width > 0.0 ? leading_exponent_of_two_digits(i.half_width) - 1 : 0;
    if (place >= -4) {
        lo = concentration_text(i.lo);
        hi = concentration_text(i.hi);
    } else {
        lo = format_exponent_at(i.lo, place, 5);
        hi = format_exponent_at(i.hi, place, 5);
    }
    const QString freedom = estimate.df == 1 ? QStringLiteral(" degree of freedom)")
                                             : QStringLiteral(" degrees of freedom)");
    return QStringLiteral("95 % interval: ") + lo + QStringLiteral(" to ") + hi +
           QStringLiteral(" (t=") + format_fixed(i.t, 3) + QStringLiteral(", ") +
           QString::number(estimate.df) + freedom;
}

} // namespace spectro
