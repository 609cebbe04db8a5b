#include "calibration/calibration.h"

#include "calibration/wide.h"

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

} // namespace

std::optional<Calibration> calibrate(std::span<const double> concs,
                                     std::span<const double> absvals)
{
    const std::size_t n = concs.size();
    if (n < 2 || n != absvals.size() || !all_finite(concs) || !all_finite(absvals))
        return std::nullopt;

    // The standards sorted by concentration, then absorbance: every sum is then formed in the
    // same order, so the standards give the same results to the last bit in any order of entry.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return concs[a] != concs[b] ? concs[a] < concs[b] : absvals[a] < absvals[b];
    });

    // Scaled by powers of two to a largest magnitude near 1: exact for ordinary data, while
    // deviations of values near the ends of the double range neither overflow nor underflow.
    Calibration cal;
    Calibration::Scaled& f = cal.scaled;
    f.ex = scale_exponent(concs);
    f.ey = scale_exponent(absvals);
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = std::ldexp(concs[order[i]], -f.ex);
        y[i] = std::ldexp(absvals[order[i]], -f.ey);
    }

    // Deviations from the middle standard are exact whenever they are representable at all,
    // however far from zero the standards lie; a mean of the values would not be (1e16 + 9 is no
    // double). The sums of products are formed from them, without a rounded mean.
    const std::size_t mid = n / 2;
    const double x0 = x[mid];
    const double y0 = y[mid];
    std::vector<double> du(n), dv(n);
    Sum su, sv;
    for (std::size_t i = 0; i < n; ++i) {
        du[i] = x[i] - x0;
        dv[i] = y[i] - y0;
        su.add(du[i]);
        sv.add(dv[i]);
    }
    const double nd = static_cast<double>(n);
    const double n_sxx = n_centred_products(du, du);
    if (!(n_sxx > 0.0))
        return std::nullopt; // all concentrations equal: no unique line
    const double n_sxy = n_centred_products(du, dv);
    const double n_syy = n_centred_products(dv, dv);
    f.m = n_sxy / n_sxx;
    f.sxx = n_sxx / nd;
    const double syy = n_syy / nd;
    const double u_mean = su.value() / nd;
    const double v_mean = sv.value() / nd;
    f.x_mean = x0 + u_mean;
    f.y_mean = y0 + v_mean;
    // Deviations from the means, for the residuals.
    for (std::size_t i = 0; i < n; ++i) {
        du[i] -= u_mean;
        dv[i] -= v_mean;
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
    if (!std::isfinite(cal.line.m) || !std::isfinite(cal.line.b))
        return std::nullopt;
    cal.n = n;
    cal.c_lo = concs[order.front()];
    cal.c_hi = concs[order.back()];
    const auto [a_lo, a_hi] = std::minmax_element(absvals.begin(), absvals.end());
    cal.a_lo = *a_lo;
    cal.a_hi = *a_hi;

    // Residuals about the line, scaled by a power of two before squaring, so that residuals of
    // any size give their true sum of squares.
    std::vector<double> r(n);
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = dv[i] - f.m * du[i];
        largest = std::max(largest, std::abs(r[i]));
    }
    int er = 0;
    if (largest > 0.0)
        std::frexp(largest, &er);
    Sum ssr;
    for (double& ri : r) {
        ri = std::ldexp(ri, -er);
        ssr.add_product(ri, ri);
    }
    if (syy > 0.0)
        cal.r2 = 1.0 - value(wide(ssr.value(), 2 * er) / wide(syy));

    if (n >= 3) {
        const double s = std::sqrt(ssr.value() / (nd - 2.0));
        f.s = s;
        f.es = er;
        const Wide sd = wide(s, er);
        FitStats stats;
        stats.n = n;
        stats.s_yx = value(sd * wide(1.0, f.ey));
        stats.s_m = value(sd / wide(std::sqrt(f.sxx), f.ex - f.ey));
        stats.s_b = value(sd * wide(std::sqrt(1.0 / nd + f.x_mean * (f.x_mean / f.sxx)), f.ey));
        if (std::isfinite(stats.s_yx) && std::isfinite(stats.s_m) && std::isfinite(stats.s_b))
            cal.stats = stats;
        for (std::size_t i = 0; i < n; ++i)
            if (std::abs(r[i]) > 2.0 * s)
                cal.off_line.push_back(order[i]);
        std::sort(cal.off_line.begin(), cal.off_line.end());
    }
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

QString box_text(const Calibration& cal)
{
    return equation_text(cal.line) + QLatin1Char('\n') + r2_text(cal.r2);
}

QString equation_label_text(const Calibration& cal)
{
    return QStringLiteral("Equation:\n") + box_text(cal);
}

QString details_text(const Calibration& cal)
{
    return cal.stats ? stats_text(*cal.stats) : QString();
}

} // namespace spectro
