// How far the calibration line and a concentration read off it can be trusted.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace spectro {

// Standard deviations of the least-squares line's results.
struct FitStats {
    double s_m = 0.0;  // of the slope
    double s_b = 0.0;  // of the intercept
    double s_yx = 0.0; // of the absorbances about the line: sqrt(ssr / (n - 2))
    std::size_t n = 0; // standards
};

// The two-sided 95 % quantile of Student's t with `df` degrees of freedom: 12.706 for 1, 2.571
// for 5, towards 1.960 for many. Nothing for 0.
std::optional<double> t95(std::size_t df);

// x0 ± t·s(x0), the range that holds the true concentration with 95 % confidence.
struct Interval95 {
    double lo = 0.0;
    double hi = 0.0;
    double half_width = 0.0; // t * s(x0)
    double s_x0 = 0.0;       // standard deviation of x0 for one reading
    double t = 0.0;
};

// A concentration read off the line from one absorbance.
struct UnknownEstimate {
    double x0 = 0.0;    // (y0 - b) / m
    std::size_t df = 0; // degrees of freedom: standards less two
    // Nothing with no degree of freedom (two standards), or when s(x0) or a bound overflows.
    std::optional<Interval95> interval;
};

// One line each: "s(m)=", "s(b)=" and "s(y/x)=" written like the slope (6 decimals, and a
// nonzero value never reads as zero), "n=".
QString stats_text(const FitStats& stats);

// "95 % interval: 2.6412 to 2.7588 (t=4.303, 2 degrees of freedom)". The bounds are written like
// the concentration, unless 4 decimals would not show two significant digits of t·s(x0): then
// in exponent notation down to that second digit (at least 5 significant digits).
QString interval_text(const UnknownEstimate& estimate);

} // namespace spectro
