#include "calibration/plot_description.h"

#include "app/number_text.h"
#include "calibration/fit_line.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace spectro {

namespace {

constexpr qsizetype max_listed = 5;

QString absorbance_text(double a)
{
    return format_shortest(round_to_decimals(a, 4));
}

// The standards (0-based, in order of entry) whose residual is more than twice the residual
// standard deviation sqrt(ssr / (n - 2)). Residuals are formed on absorbances scaled by a power
// of two, as R² is, so that their squares neither overflow nor underflow.
std::vector<std::size_t> off_the_line(std::span<const double> x, std::span<const double> y,
                                      Line line)
{
    double largest = 0.0;
    for (double v : y)
        largest = std::max(largest, std::abs(v));
    int ey = 0;
    if (largest > 0.0)
        std::frexp(largest, &ey);
    const double b = std::ldexp(line.b, -ey);
    std::vector<double> r(x.size());
    double ssr = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        r[i] = std::ldexp(y[i], -ey) - (std::ldexp(line.m * x[i], -ey) + b);
        ssr += r[i] * r[i];
    }
    std::vector<std::size_t> off;
    const double s = std::sqrt(ssr / static_cast<double>(x.size() - 2));
    if (!std::isfinite(s))
        return off;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::abs(r[i]) > 2.0 * s)
            off.push_back(i);
    return off;
}

} // namespace

QString plot_description(std::span<const double> concs, std::span<const double> absvals)
{
    if (concs.size() < 3 || concs.size() != absvals.size())
        return request_title;
    const std::optional<Line> line = fit_line(concs, absvals);
    if (!line)
        return {};

    const auto [c_lo, c_hi] = std::minmax_element(concs.begin(), concs.end());
    const auto [a_lo, a_hi] = std::minmax_element(absvals.begin(), absvals.end());
    QString text = QStringLiteral("%1 standards. Concentration from %2 to %3, absorbance from %4 "
                                  "to %5. %6, %7. ")
                       .arg(concs.size())
                       .arg(format_shortest(*c_lo), format_shortest(*c_hi), absorbance_text(*a_lo),
                            absorbance_text(*a_hi), equation_text(*line),
                            r2_text(r_squared(concs, absvals, *line)));

    const std::vector<std::size_t> off = off_the_line(concs, absvals, *line);
    const QLatin1String rest(" more than twice the residual standard deviation off the line.");
    if (off.empty())
        return text + QStringLiteral("No standard lies") + rest;

    QStringList listed;
    for (std::size_t i : off) {
        if (listed.size() == max_listed)
            break;
        listed << QStringLiteral("%1 (concentration %2, absorbance %3)")
                      .arg(i + 1)
                      .arg(format_shortest(concs[i]), absorbance_text(absvals[i]));
    }
    const auto more = static_cast<qsizetype>(off.size()) - listed.size();
    if (more > 0)
        listed << QStringLiteral("%1 more").arg(more);
    QString list = listed.front();
    for (qsizetype i = 1; i < listed.size(); ++i)
        list +=
            (i + 1 == listed.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + listed[i];
    if (off.size() == 1)
        return text + QStringLiteral("Standard ") + list + QStringLiteral(" lies") + rest;
    return text + QStringLiteral("Standards ") + list + QStringLiteral(" lie") + rest;
}

} // namespace spectro
