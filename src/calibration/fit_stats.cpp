#include "calibration/fit_stats.h"

#include "app/number_text.h"
#include "calibration/calibration.h"
#include "calibration/fit_line.h"
#include "calibration/wide.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>

namespace spectro {

namespace {

// sqrt(c² + w²) for a small c (about 1).
Wide hypot_with(double c, Wide w)
{
    // Past 2^600, c² is far below half an ulp of w².
    if (w.e > 600)
        return w;
    return wide(std::hypot(c, value(w)));
}

// The decimal exponent of v's leading digit once v is rounded to two significant digits.
int leading_exponent_of_two_digits(double v)
{
    const QString text = format_exponent(v, 2);
    return text.mid(text.indexOf(QLatin1Char('e')) + 1).toInt();
}

} // namespace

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

std::optional<UnknownEstimate> unknown_estimate(const Calibration& cal, double y0)
{
    if (!std::isfinite(y0))
        return std::nullopt;
    UnknownEstimate estimate;
    estimate.x0 = (y0 - cal.line.b) / cal.line.m;
    if (!std::isfinite(estimate.x0))
        return std::nullopt;
    const Calibration::Scaled& fit = cal.scaled;
    const std::size_t n = cal.n;
    estimate.df = n - 2;
    const std::optional<double> t = t95(estimate.df);
    if (!t)
        return estimate;

    // s(x0) = (s(y/x) / |m|) * sqrt(1 + 1/n + r²), r = (y0 - ȳ) / (m * sqrt(Sxx)). In the fit's
    // units s(y/x) / |m| is s / |m_scaled| * 2^ex, and r is (y0 - ȳ) / 2^ey / (m_scaled *
    // sqrt(sxx)), with y0 - ȳ taken at the scale of the larger of the two.
    int ey0 = 0;
    std::frexp(y0, &ey0);
    const int ed = y0 == 0.0 ? fit.ey : std::max(ey0, fit.ey);
    const double d = std::ldexp(y0, -ed) - std::ldexp(fit.y_mean, fit.ey - ed);
    const Wide r = wide(d, ed - fit.ey) / (wide(fit.m) * wide(std::sqrt(fit.sxx)));
    const Wide root = hypot_with(std::sqrt(1.0 + 1.0 / static_cast<double>(n)), r);
    const Wide s_x0 = wide(fit.s, fit.es) * wide(1.0, fit.ex) / wide(fit.m) * root;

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
    // Written as the slope is: a nonzero deviation never reads as zero.
    return QStringLiteral("s(m)=") + format_nonzero(stats.s_m, 6, 7) + QStringLiteral("\ns(b)=") +
           format_nonzero(stats.s_b, 6, 7) + QStringLiteral("\ns(y/x)=") +
           format_nonzero(stats.s_yx, 6, 7) +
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
