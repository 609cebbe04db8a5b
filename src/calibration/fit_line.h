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

// Ordinary least squares of absorbance on concentration: the line of calibrate(). Nothing when
// fewer than two standards are given, the lists differ in length, any value is not finite, all
// concentrations are equal, or the result overflows.
std::optional<Line> fit_line(std::span<const double> concs, std::span<const double> absvals);

// `count` evenly spaced values from the smallest to the largest concentration, both included.
std::vector<double> line_xs(std::span<const double> concs, int count);

// The slope with 6 decimals; a nonzero one that would read 0.000000 is written with 7
// significant digits instead (1.739495e-10).
QString slope_text(double m);
// A concentration with 4 decimals; a nonzero one that would read 0.0000 is written with 5
// significant digits instead (2.9047e-05).
QString concentration_text(double c);

// "A=0.200000C+0.000000", the slope as slope_text() writes it; a negative intercept reads "+-".
QString equation_text(Line line);
// "R²=1.00000"
QString r2_text(double r2);

} // namespace spectro
