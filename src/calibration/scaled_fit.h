// The least-squares sums that the line and its statistics share, on values scaled into range.
#pragma once

#include "calibration/fit_line.h"

#include <optional>
#include <span>
#include <vector>

namespace spectro {

// The standards sorted by concentration, then absorbance, and scaled by powers of two so that
// the largest magnitude of each lies in [0.5, 1): concentration = x * 2^ex, absorbance = y * 2^ey.
// Sums and the line are in those scaled units.
struct ScaledFit {
    std::vector<double> x;
    std::vector<double> y;
    int ex = 0;
    int ey = 0;
    double x_mean = 0.0;
    double y_mean = 0.0;
    double sxx = 0.0; // sum of squared deviations of x from its mean, never 0
    double sxy = 0.0; // sum of products of the deviations of x and y
    double m = 0.0;   // slope, sxy / sxx
    double b = 0.0;   // intercept
};

// Nothing when fewer than two standards are given, the lists differ in length, any value is not
// finite, or all concentrations are equal.
std::optional<ScaledFit> scaled_fit(std::span<const double> concs, std::span<const double> absvals);

// The line in the data's units; nothing when the slope or the intercept overflows.
std::optional<Line> unscaled_line(const ScaledFit& fit);

} // namespace spectro
