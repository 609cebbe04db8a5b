// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calibration.h"

#include "calibration/wide.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace spectro {

namespace {

// Neumaier's compensated sum: the rounding error of every addition is carried along and added
// back at the end; products are added with their own rounding error (from a fused multiply-add).
class Sum {
public:
    void add(double v)
    {
        const double t = sum_ + v;
        if (std::abs(sum_) >= std::abs(v))
            carry_ += (sum_ - t) + v;
        else
            carry_ += (v - t) + sum_;
        sum_ = t;
    }
    void add_product(double a, double b)
    {
        const double p = a * b;
        add(p);
        carry_ += std::fma(a, b, -p);
    }
    double value() const { return sum_ + carry_; }
    // The sum before its last rounding, as two parts.
    double high() const { return sum_; }
    double low() const { return carry_; }

private:
    double sum_ = 0.0;
    double carry_ = 0.0;
};

bool all_finite(std::span<const double> v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// The binary exponent that brings the largest magnitude into [0.5, 1); 0 when all are zero.
int scale_exponent(std::span<const double> v)
{
    double largest = 0.0;
    for (double x : v)
        largest = std::max(largest, std::abs(x));
    int exponent = 0;
    if (largest > 0.0)
        std::frexp(largest, &exponent);
    return exponent;
}

// n Σ u[i]·v[i] - (Σ u)(Σ v): n times the sum of products of the deviations from the means,
// without forming the means. Every part is carried in two doubles, so the one rounding comes at
// the end: exact for data such as small integers, and within a few units in the last place of
// the result unless the terms cancel to far below it.
double n_centred_products(const std::vector<double>& u, const std::vector<double>& v)
{
    Sum uv, su, sv;
    for (std::size_t i = 0; i < u.size(); ++i) {
        uv.add_product(u[i], v[i]);
        su.add(u[i]);
        sv.add(v[i]);
    }
    const auto n = static_cast<double>(u.size());
    Sum total;
    total.add_product(n, uv.high());
    total.add_product(n, uv.low());
    total.add_product(-su.high(), sv.high());
    total.add_product(-su.high(), sv.low());
    total.add_product(-su.low(), sv.high());
    return total.value();
}

// sqrt(c² + w²) for a small c (about 1).
Wide hypot_with(double c, Wide w)
{
    // Past 2^600, c² is far below half an ulp of w².
    if (w.e > 600)
        return w;
    return wide(std::hypot(c, value(w)));
}

} // namespace

namespace {

// The standards in the fit's own units, and what each step of calibrate() hands on to the next.
struct Work {
    std::vector<std::size_t> order; // the standards sorted by concentration, then absorbance
    std::vector<double> x, y;       // in that order, scaled by 2^-ex and 2^-ey
    std::vector<double> du, dv;     // their deviations from the means
    double n_sxy = 0.0;             // n times the sum of products of the deviations
    double syy = 0.0;               // the sum of squares of the absorbances' deviations
    std::vector<double> r;          // the residuals, scaled by 2^-er
    int er = 0;
    double ssr = 0.0;           // their sum of squares, in that scale
    double rounding = 0.0;      // the rounding of the data, in the absorbances' scale
    double rounding_here = 0.0; // the same in the residuals' scale
    std::vector<double> leverage;
};

// The standards sorted by concentration, then absorbance: every sum is then formed in the same
// order, so the standards give the same results to the last bit in any order of entry. Scaled by
// powers of two to a largest magnitude near 1: exact for ordinary data, while deviations of
// values near the ends of the double range neither overflow nor underflow.
void sort_and_scale(std::span<const double> concs, std::span<const double> absvals,
                    Calibration& cal, Work& w)
{
    const std::size_t n = concs.size();
    w.order.resize(n);
    std::iota(w.order.begin(), w.order.end(), std::size_t{0});
    std::sort(w.order.begin(), w.order.end(), [&](std::size_t a, std::size_t b) {
        return concs[a] != concs[b] ? concs[a] < concs[b] : absvals[a] < absvals[b];
    });
    Calibration::Scaled& f = cal.scaled;
    f.ex = scale_exponent(concs);
    f.ey = scale_exponent(absvals);
    w.x.resize(n);
    w.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        w.x[i] = std::ldexp(concs[w.order[i]], -f.ex);
        w.y[i] = std::ldexp(absvals[w.order[i]], -f.ey);
    }
}

// The least-squares line. Deviations from the middle standard are exact whenever they are
// representable at all, however far from zero the standards lie; a mean of the values would not
// be (1e16 + 9 is no double). The sums of products are formed from them, without a rounded
// mean. False when all concentrations are equal (no unique line) or the line overflows.
bool fit_through_means(Calibration& cal, Work& w)
{
    Calibration::Scaled& f = cal.scaled;
    const std::size_t n = w.x.size();
    const std::size_t mid = n / 2;
    const double x0 = w.x[mid];
    const double y0 = w.y[mid];
    w.du.resize(n);
    w.dv.resize(n);
    Sum su, sv;
    for (std::size_t i = 0; i < n; ++i) {
        w.du[i] = w.x[i] - x0;
        w.dv[i] = w.y[i] - y0;
        su.add(w.du[i]);
        sv.add(w.dv[i]);
    }
    const double nd = static_cast<double>(n);
    const double n_sxx = n_centred_products(w.du, w.du);
    if (!(n_sxx > 0.0))
        return false;
    w.n_sxy = n_centred_products(w.du, w.dv);
    const double n_syy = n_centred_products(w.dv, w.dv);
    f.m = w.n_sxy / n_sxx;
    f.sxx = n_sxx / nd;
    w.syy = n_syy / nd;
    const double u_mean = su.value() / nd;
    const double v_mean = sv.value() / nd;
    f.x_mean = x0 + u_mean;
    f.y_mean = y0 + v_mean;
    // Deviations from the means, for the residuals.
    for (std::size_t i = 0; i < n; ++i) {
        w.du[i] -= u_mean;
        w.dv[i] -= v_mean;
    }

    // The line through the means, written from the middle standard: its absorbance there, and
    // the intercept as the compensated sum of that and -m·x0.
    f.x_ref = x0;
    f.y_ref = y0 + (v_mean - f.m * u_mean);
    Sum b;
    b.add(y0);
    b.add(v_mean - f.m * u_mean);
    b.add_product(-f.m, x0);
    cal.line = {std::ldexp(f.m, f.ey - f.ex), std::ldexp(b.value(), f.ey)};
    return std::isfinite(cal.line.m) && std::isfinite(cal.line.b);
}

// Residuals about the line, scaled by a power of two before squaring, so that residuals of any
// size give their true sum of squares.
void residuals(const Calibration& cal, Work& w)
{
    const std::size_t n = w.x.size();
    w.r.resize(n);
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        w.r[i] = w.dv[i] - cal.scaled.m * w.du[i];
        largest = std::max(largest, std::abs(w.r[i]));
    }
    if (largest > 0.0)
        std::frexp(largest, &w.er);
    Sum ssr_sum;
    for (double& ri : w.r) {
        ri = std::ldexp(ri, -w.er);
        ssr_sum.add_product(ri, ri);
    }
    w.ssr = ssr_sum.value();
}

// The rounding of the data: standards that lie exactly on a line in decimals lie off it as
// doubles by up to u·(|y| + |m·x|) each (u = 2^-53), and the residuals, a projection of those
// errors, have a standard deviation of at most sqrt(n / (n - 2))·u·max(|y| + |m·x|), below
// sqrt(3)·u·max(...) from three standards on. The fit's own arithmetic adds a few u more; 8·u
// covers both. A measured absorbance scatters by orders of magnitude more.
void rounding_as_no_scatter(Calibration& cal, Work& w)
{
    const std::size_t n = w.x.size();
    double size = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        size = std::max(size, std::abs(w.y[i]) + std::abs(cal.scaled.m * w.x[i]));
    w.rounding = std::ldexp(size, -50);
    w.rounding_here = std::ldexp(w.rounding, -w.er);
    const double s_all = n >= 3 ? std::sqrt(w.ssr / (static_cast<double>(n) - 2.0)) : 0.0;
    if (n >= 3 && s_all <= w.rounding_here) {
        cal.rounding_only = true;
        w.ssr = 0.0;
        // Such standards lie on a line through zero when the intercept is no more than their
        // rounding: 0.1, 0.2, 0.3, 0.4 give +0.000000, not -1.4e-17.
        if (std::abs(cal.line.b) <= std::ldexp(w.rounding, cal.scaled.ey))
            cal.line.b = 0.0;
    }
}

// A slope of exactly zero explains nothing; otherwise 1 - ssr/syy, held within [0, 1] where
// rounding would step outside. Equal absorbances, and rounding alone, keep 1.
void r_squared(Calibration& cal, const Work& w)
{
    if (w.syy > 0.0 && !cal.rounding_only)
        cal.r2 = w.n_sxy == 0.0
                     ? 0.0
                     : std::clamp(1.0 - value(wide(w.ssr, 2 * w.er) / wide(w.syy)), 0.0, 1.0);
}

// s(y/x), s(m) and s(b), from three standards on.
void fit_stats(Calibration& cal, const Work& w)
{
    Calibration::Scaled& f = cal.scaled;
    const double nd = static_cast<double>(cal.n);
    const double s = std::sqrt(w.ssr / (nd - 2.0));
    f.s = s;
    f.es = w.er;
    const Wide sd = wide(s, w.er);
    FitStats stats;
    stats.n = cal.n;
    stats.s_yx = value(sd * wide(1.0, f.ey));
    stats.s_m = value(sd / wide(std::sqrt(f.sxx), f.ex - f.ey));
    stats.s_b = value(sd * wide(std::sqrt(1.0 / nd + f.x_mean * (f.x_mean / f.sxx)), f.ey));
    if (std::isfinite(stats.s_yx) && std::isfinite(stats.s_m) && std::isfinite(stats.s_b))
        cal.stats = stats;
}

// The leverage of each standard, h = 1/n + (x - x̄)² / Sxx: how much of the line's place at its
// concentration it decides itself; those above high_leverage from four standards on.
void leverages(Calibration& cal, Work& w)
{
    const std::size_t n = w.x.size();
    const double nd = static_cast<double>(n);
    w.leverage.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        w.leverage[i] = 1.0 / nd + w.du[i] * (w.du[i] / cal.scaled.sxx);
        if (n >= 4 && w.leverage[i] > high_leverage)
            cal.high_leverage.push_back({w.order[i], w.leverage[i]});
    }
    std::sort(cal.high_leverage.begin(), cal.high_leverage.end(),
              [](const Calibration::Leverage& a, const Calibration::Leverage& b) {
                  return a.index < b.index;
              });
}

// Each standard against the line through the others, from four standards on: its residual over
// its standard error, e / (s_(i) · sqrt(1 - h)), with s_(i)² = (ssr - e² / (1 - h)) / (n - 3) the
// scatter of the others about their own line, never taken below what the converter resolves.
void off_line_standards(Calibration& cal, const Work& w)
{
    const std::size_t n = w.x.size();
    const double nd = static_cast<double>(n);
    cal.off_line_tested = true;
    const std::optional<double> t = t_upper(n - 3, off_line_false_alarms / (2.0 * nd));
    const double floor_here = std::ldexp(converter_scatter_floor, -cal.scaled.ey - w.er);
    if (!t || cal.rounding_only)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const double e = std::abs(w.r[i]);
        const double free = 1.0 - w.leverage[i];
        if (!(free > 0x1p-40) || e <= w.rounding_here)
            continue; // a standard the line must pass through says nothing of it
        const double others = std::max(0.0, w.ssr - e * (e / free));
        const double s_others = std::max(std::sqrt(others / (nd - 3.0)), floor_here);
        if (e > *t * s_others * std::sqrt(free))
            cal.off_line.push_back(w.order[i]);
    }
    std::sort(cal.off_line.begin(), cal.off_line.end());
}

} // namespace

std::optional<Calibration> calibrate(std::span<const double> concs, std::span<const double> absvals)
{
    const std::size_t n = concs.size();
    if (n < 2 || n != absvals.size() || !all_finite(concs) || !all_finite(absvals))
        return std::nullopt;
    Calibration cal;
    Work w;
    sort_and_scale(concs, absvals, cal, w);
    if (!fit_through_means(cal, w))
        return std::nullopt;
    cal.n = n;
    cal.c_lo = concs[w.order.front()];
    cal.c_hi = concs[w.order.back()];
    const auto [a_lo, a_hi] = std::minmax_element(absvals.begin(), absvals.end());
    cal.a_lo = *a_lo;
    cal.a_hi = *a_hi;
    residuals(cal, w);
    rounding_as_no_scatter(cal, w);
    r_squared(cal, w);
    if (n >= 3)
        fit_stats(cal, w);
    leverages(cal, w);
    if (n >= 4)
        off_line_standards(cal, w);
    return cal;
}

double Calibration::at(double c) const
{
    const double x_ref = std::ldexp(scaled.x_ref, scaled.ex);
    const double d = c - x_ref;
    const double a = std::ldexp(scaled.y_ref, scaled.ey) + line.m * d;
    // Across a span wider than the largest double, from zero instead.
    return std::isfinite(a) ? a : line.m * c + line.b;
}

bool Calibration::flat() const
{
    // In halves, so that a span beyond the largest double does not overflow.
    return std::abs(line.m) * (c_hi * 0.5 - c_lo * 0.5) * 2.0 < zero_rise;
}

std::optional<Line> fit_line(std::span<const double> concs, std::span<const double> absvals)
{
    const std::optional<Calibration> cal = calibrate(concs, absvals);
    if (!cal)
        return std::nullopt;
    return cal->line;
}

std::vector<double> line_xs(std::span<const double> concs, int count)
{
    std::vector<double> xs;
    if (concs.empty() || count <= 0)
        return xs;
    const auto [lo_it, hi_it] = std::minmax_element(concs.begin(), concs.end());
    const double lo = *lo_it;
    const double hi = *hi_it;
    xs.reserve(static_cast<std::size_t>(count));
    if (count == 1) {
        xs.push_back(lo);
        return xs;
    }
    const double n = static_cast<double>(count - 1);
    const double step = (hi - lo) / n;
    for (int k = 0; k < count - 1; ++k) {
        const double t = static_cast<double>(k);
        // A span wider than the largest double is stepped through from both ends instead.
        xs.push_back(std::isfinite(step) ? lo + t * step : lo * ((n - t) / n) + hi * (t / n));
    }
    xs.push_back(hi);
    return xs;
}

std::optional<double> t95(std::size_t df)
{
    return t_upper(df, 0.025);
}

std::optional<double> t_upper(std::size_t df, double tail)
{
    if (df == 0 || !(tail > 0.0 && tail < 1.0))
        return std::nullopt;
    namespace bp = boost::math::policies;
    // Errors come back as values, checked below; and the same double arithmetic on every
    // platform, whatever the width of long double.
    using Policy =
        bp::policy<bp::domain_error<bp::ignore_error>, bp::pole_error<bp::ignore_error>,
                   bp::overflow_error<bp::ignore_error>, bp::evaluation_error<bp::ignore_error>,
                   bp::rounding_error<bp::ignore_error>, bp::promote_double<false>>;
    const boost::math::students_t_distribution<double, Policy> dist(static_cast<double>(df));
    const double t = boost::math::quantile(boost::math::complement(dist, tail));
    if (!std::isfinite(t) || t <= 0.0)
        return std::nullopt;
    return t;
}

std::optional<UnknownEstimate> unknown_estimate(const Calibration& cal, double y0)
{
    const Calibration::Scaled& fit = cal.scaled;
    if (!std::isfinite(y0) || fit.m == 0.0)
        return std::nullopt;
    // y0 - ȳ and y0 less the line's absorbance at the reference standard, taken at the scale of
    // the larger of y0 and the standards.
    int ey0 = 0;
    std::frexp(y0, &ey0);
    const int ed = y0 == 0.0 ? fit.ey : std::max(ey0, fit.ey);
    const double d_ref = std::ldexp(y0, -ed) - std::ldexp(fit.y_ref, fit.ey - ed);
    const double d = std::ldexp(y0, -ed) - std::ldexp(fit.y_mean, fit.ey - ed);

    // x0 = x_ref + (y0 - y_ref) / m, with the slope of the fit's own units: a slope that is
    // subnormal in the data's units keeps all its digits there.
    UnknownEstimate estimate;
    const Wide step = wide(d_ref, ed - fit.ey + fit.ex) / wide(fit.m);
    const bool down = (d_ref < 0.0) != (fit.m < 0.0);
    estimate.x0 = std::ldexp(fit.x_ref, fit.ex) + (down ? -value(step) : value(step));
    if (std::isnan(estimate.x0))
        return std::nullopt;
    // A concentration of zero is +0, whichever standard was the reference: -0 + -0 gave -0.
    if (estimate.x0 == 0.0)
        estimate.x0 = 0.0;
    const std::size_t n = cal.n;
    estimate.df = n - 2;
    const std::optional<double> t = t95(estimate.df);
    // An x0 beyond the largest double is shown as such, with no interval.
    if (!t || !std::isfinite(estimate.x0))
        return estimate;

    // s(x0) = (s(y/x) / |m|) * sqrt(1 + 1/n + r²), r = (y0 - ȳ) / (m * sqrt(Sxx)). In the fit's
    // units s(y/x) / |m| is s / |m_scaled| * 2^ex, and r is (y0 - ȳ) / 2^ey / (m_scaled *
    // sqrt(sxx)).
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

} // namespace spectro
