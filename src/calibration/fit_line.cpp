/*
 * Spaces x values evenly over the range of the concentrations and turns the line's figures into
 * text, the equation taking its slope from slope_text() so that both read alike.
 */
#include "calibration/fit_line.h"

#include "app/number_text.h"

#include <algorithm>
#include <cmath>

namespace spectro {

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
    // For concentrations 2, 0, 10 and a count of 5 the step is 2.5, giving 0, 2.5, 5, 7.5 and then
    // 10.
    const double step = (hi - lo) / n;
    for (int k = 0; k < count - 1; ++k) {
        const double t = static_cast<double>(k);
        // A span wider than the largest double is stepped through from both ends instead.
        xs.push_back(std::isfinite(step) ? lo + t * step : lo * ((n - t) / n) + hi * (t / n));
    }
    // Pushed as it is: lo + n * step could round to just beside the largest concentration.
    xs.push_back(hi);
    return xs;
}

QString slope_text(double m)
{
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
