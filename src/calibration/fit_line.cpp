#include "calibration/fit_line.h"

#include "app/number_text.h"

#include <algorithm>
#include <cmath>

namespace spectro {

namespace {

// Mean as the first value plus the mean deviation from it: exact when all values are equal,
// and no large sum is formed when the values are large and close together.
double mean(std::span<const double> v) {
    const double origin = v.front();
    double sum = 0.0;
    for (double x : v)
        sum += x - origin;
    return origin + sum / static_cast<double>(v.size());
}

bool all_finite(std::span<const double> v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

} // namespace

std::optional<Line> fit_line(std::span<const double> concs, std::span<const double> absvals) {
    if (concs.size() < 2 || concs.size() != absvals.size())
        return std::nullopt;
    if (!all_finite(concs) || !all_finite(absvals))
        return std::nullopt;

    const double x_mean = mean(concs);
    const double y_mean = mean(absvals);
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = 0; i < concs.size(); ++i) {
        const double dx = concs[i] - x_mean;
        const double dy = absvals[i] - y_mean;
        sxy += dx * dy;
        sxx += dx * dx;
    }
    if (sxx == 0.0)
        return std::nullopt; // all concentrations equal: no unique line
    const double m = sxy / sxx;
    const double b = y_mean - m * x_mean;
    if (!std::isfinite(m) || !std::isfinite(b))
        return std::nullopt;
    return Line{m, b};
}

double r_squared(std::span<const double> concs, std::span<const double> absvals, Line line) {
    const double y_mean = mean(absvals);
    double ssr = 0.0;
    double sst = 0.0;
    for (std::size_t i = 0; i < concs.size(); ++i) {
        const double yp = line.m * concs[i] + line.b;
        const double r = absvals[i] - yp;
        const double d = absvals[i] - y_mean;
        ssr += r * r;
        sst += d * d;
    }
    if (sst == 0.0)
        return 1.0;
    return 1.0 - ssr / sst;
}

std::vector<double> line_xs(std::span<const double> concs, int count) {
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
    const double step = (hi - lo) / static_cast<double>(count - 1);
    for (int k = 0; k < count - 1; ++k)
        xs.push_back(lo + static_cast<double>(k) * step);
    xs.push_back(hi);
    return xs;
}

QString equation_text(Line line) {
    return QStringLiteral("A=") + format_fixed(line.m, 6) + QStringLiteral("C+") +
           format_fixed(line.b, 6);
}

QString r2_text(double r2) {
    return QStringLiteral("R\u00B2=") + format_fixed(r2, 5);
}

} // namespace spectro
