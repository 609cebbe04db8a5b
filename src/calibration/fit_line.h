// The least-squares calibration line A = m*C + b and what is shown of it.
#pragma once

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace spectro {

struct Line {
    double m; // slope
    double b; // intercept
};

// Ordinary least squares of absorbance on concentration by the centred two-pass method.
// Nothing when fewer than two standards are given, the lists differ in length, any value is not
// finite, all concentrations are equal, or the result overflows.
std::optional<Line> fit_line(std::span<const double> concs, std::span<const double> absvals);

// 1 - ssr/sst, or exactly 1.0 when all absorbances are equal.
double r_squared(std::span<const double> concs, std::span<const double> absvals, Line line);

// `count` evenly spaced values from the smallest to the largest concentration, both included.
std::vector<double> line_xs(std::span<const double> concs, int count);

// "A=0.200000C+0.000000"; a negative intercept reads "+-".
QString equation_text(Line line);
// "R²=1.00000"
QString r2_text(double r2);

} // namespace spectro
