#include "calibration/fit_line.h"

#include "app/number_text.h"
#include "calibration/scaled_fit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace spectro {

namespace {

// Mean as the first value plus the mean deviation from it: exact when all values are equal,
// and no large sum is formed when the values are large and close together.
double mean(const std::vector<double>& v)
{
    const double origin = v.front();
    double sum = 0.0;
    for (double x : v)
        sum += x - origin;
    return origin + sum / static_cast<double>(v.size());
}

bool all_finite(std::span<const double> v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// The standards sorted by concentration, then absorbance: every sum is then formed in the same
// order, so the standards give the same results to the last bit in any order of entry.
struct Sorted {
    std::vector<double> x;
    std::vector<double> y;
};

Sorted sorted(std::span<const double> concs, std::span<const double> absvals)
{
    std::vector<std::pair<double, double>> points(concs.size());
    for (std::size_t i = 0; i < concs.size(); ++i)
        points[i] = {concs[i], absvals[i]};
    std::sort(points.begin(), points.end());
    Sorted s;
    s.x.reserve(points.size());
    s.y.reserve(points.size());
    for (const auto& [x, y] : points) {
        s.x.push_back(x);
        s.y.push_back(y);
    }
    return s;
}

// The binary exponent that brings the largest magnitude into [0.5, 1); 0 when all are zero.
int scale_exponent(const std::vector<double>& v)
{
    double largest = 0.0;
    for (double x : v)
        largest = std::max(largest, std::abs(x));
    if (largest == 0.0)
        return 0;
    int exponent = 0;
    std::frexp(largest, &exponent);
    return exponent;
}

} // namespace

std::optional<ScaledFit> scaled_fit(std::span<const double> concs, std::span<const double> absvals)
{
    if (concs.size() < 2 || concs.size() != absvals.size())
        return std::nullopt;
    if (!all_finite(concs) || !all_finite(absvals))
        return std::nullopt;

    // The fit runs on the values scaled by powers of two to a largest magnitude near 1: exact, so
    // ordinary data give the same bits as unscaled, while deviations of values near the ends of
    // the double range neither overflow nor underflow when summed or squared.
    Sorted s = sorted(concs, absvals);
    ScaledFit f;
    f.ex = scale_exponent(s.x);
    f.ey = scale_exponent(s.y);
    for (double& x : s.x)
        x = std::ldexp(x, -f.ex);
    for (double& y : s.y)
        y = std::ldexp(y, -f.ey);

    // Two passes: the means first, then sums of products of deviations from them.
    f.x_mean = mean(s.x);
    f.y_mean = mean(s.y);
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        const double dx = s.x[i] - f.x_mean;
        const double dy = s.y[i] - f.y_mean;
        f.sxy += dx * dy;
        f.sxx += dx * dx;
    }
    if (f.sxx == 0.0)
        return std::nullopt; // all concentrations equal: no unique line
    f.m = f.sxy / f.sxx;
    f.b = f.y_mean - f.m * f.x_mean;
    f.x = std::move(s.x);
    f.y = std::move(s.y);
    return f;
}

std::optional<Line> unscaled_line(const ScaledFit& fit)
{
    // y = m_scaled * 2^(ey - ex) * x + b_scaled * 2^ey.
    const double m = std::ldexp(fit.m, fit.ey - fit.ex);
    const double b = std::ldexp(fit.b, fit.ey);
    if (!std::isfinite(m) || !std::isfinite(b))
        return std::nullopt;
    return Line{m, b};
}

std::optional<Line> fit_line(std::span<const double> concs, std::span<const double> absvals)
{
    const std::optional<ScaledFit> fit = scaled_fit(concs, absvals);
    if (!fit)
        return std::nullopt;
    return unscaled_line(*fit);
}

double r_squared(std::span<const double> concs, std::span<const double> absvals, Line line)
{
    if (concs.empty() || concs.size() != absvals.size())
        return 1.0;
    Sorted s = sorted(concs, absvals);
    // Absorbances, residuals and the line are scaled like in the fit, so that squares of tiny or
    // huge values neither underflow nor overflow; the ratio does not change.
    const int ey = scale_exponent(s.y);
    for (double& y : s.y)
        y = std::ldexp(y, -ey);
    const double b = std::ldexp(line.b, -ey);
    const double y_mean = mean(s.y);
    double ssr = 0.0;
    double sst = 0.0;
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        const double r = s.y[i] - (std::ldexp(line.m * s.x[i], -ey) + b);
        const double d = s.y[i] - y_mean;
        ssr += r * r;
        sst += d * d;
    }
    if (sst == 0.0)
        return 1.0;
    return 1.0 - ssr / sst;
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

QString slope_text(double m)
{
    if (std::abs(m) < zero_slope)
        return format_fixed(m, 6);
    return format_nonzero(m, 6, 7);
}

QString concentration_text(double c)
{
    return format_nonzero(c, 4, 5);
}

QString equation_text(Line line)
{
    return QStringLiteral("A=") + slope_text(line.m) + QStringLiteral("C+") +
           format_fixed(line.b, 6);
}

QString r2_text(double r2)
{
    return QStringLiteral("R\u00B2=") + format_fixed(r2, 5);
}

} // namespace spectro
