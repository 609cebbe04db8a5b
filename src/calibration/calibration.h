// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration computed once from the standards: the line A = m*C + b, R², the statistics,
// the residuals, and a concentration read off the line with its interval.
#pragma once

#include <cstddef>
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

// The value of Student's t with `df` degrees of freedom that is exceeded with probability `tail`
// (0 < tail < 1). Nothing for 0 degrees of freedom or a tail outside (0, 1).
std::optional<double> t_upper(std::size_t df, double tail);

// How often a standard that lies on the line is named as lying off it: 1 % of sets of clean
// standards, split over the standards and the two sides.
inline constexpr double off_line_false_alarms = 0.01;

// The smallest scatter of absorbances that the instrument can tell from none: the standard
// deviation of rounding to one step of its 10-bit converter, step / sqrt(12), where that step is
// finest in absorbance. One step is 5 V / 1024, and the absorbance moves by
// 5 V / (v (5 V - v)) / (0.8 ln 10) per volt, least at mid-scale (v = 2.5 V): 0.4343 per volt, so
// 0.00212 per step and 0.00061 as a standard deviation. Elsewhere a step is coarser, so this
// floor never claims more than the converter resolves. Standards that agree more closely than
// this (ties read to the same step) say nothing of how far a standard may miss the line.
inline constexpr double converter_scatter_floor =
    5.0 / 1024 * 0.4342944819032518 / 3.4641016151377544;

// Above this leverage a standard carries the line almost alone: the line passes close to it
// whatever its absorbance, and the others cannot check it.
inline constexpr double high_leverage = 0.8;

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
    double x0 = 0.0;    // (y0 - b) / m; infinite beyond the largest double
    std::size_t df = 0; // degrees of freedom: standards less two
    // Nothing with no degree of freedom (two standards), or when s(x0) or a bound overflows.
    std::optional<Interval95> interval;
};

// Below this rise of absorbance across the standards (absorbance has no unit) the line counts as
// flat: no concentration can be read off it.
inline constexpr double zero_rise = 1e-12;

// What the standards give, in one pass. The sums are formed on deviations from one of the
// standards, with compensated accumulation, so that standards far from zero and close together
// give their line to within a few units in the last place.
struct Calibration {
    std::size_t n = 0;
    Line line; // in the data's units
    // In [0, 1]: 0 for a slope of exactly zero, 1 when the absorbances are equal or every
    // residual is rounding.
    double r2 = 1.0;
    std::optional<FitStats> stats; // three or more standards
    // The residuals are no larger than the rounding of the data themselves (the standards lie on
    // a line but for the last digits of their doubles): the scatter counts as exactly zero, and
    // an intercept no larger than that rounding is zero.
    bool rounding_only = false;
    // Standards (0-based, in order of entry) that lie off the line: the line through the other
    // standards misses each by more than Student's t at a two-sided off_line_false_alarms / n,
    // with n - 3 degrees of freedom, times its own standard error (an externally studentized
    // residual), and by more than the rounding of the data. The others' scatter counts as at
    // least converter_scatter_floor. Tested from four standards on.
    std::vector<std::size_t> off_line;
    bool off_line_tested = false;
    // Standards (0-based, in order of entry) whose leverage exceeds high_leverage, with it; from
    // four standards on (the ends of three evenly spaced ones already have 0.83).
    struct Leverage {
        std::size_t index;
        double h;
    };
    std::vector<Leverage> high_leverage;
    double c_lo = 0.0, c_hi = 0.0; // smallest and largest concentration
    double a_lo = 0.0, a_hi = 0.0; // smallest and largest absorbance

    // The line's absorbance at concentration c, taken from a point of the line at one of the
    // standards, so that it keeps its digits far from zero.
    double at(double c) const;
    // True when the line rises less than zero_rise across the standards.
    bool flat() const;

    // The fit in its own units, for the statistics of a concentration read off the line: values
    // scaled by 2^-ex (concentration) and 2^-ey (absorbance).
    struct Scaled {
        int ex = 0;
        int ey = 0;
        double m = 0.0;      // slope
        double x_mean = 0.0; // mean concentration
        double y_mean = 0.0; // mean absorbance
        double sxx = 0.0;    // sum of squared deviations of the concentrations, never 0
        double s = 0.0;      // residual standard deviation is s * 2^es (0 with two standards)
        int es = 0;
        double x_ref = 0.0; // a standard's concentration and the line's absorbance there
        double y_ref = 0.0;
    } scaled;
};

// Nothing when fewer than two standards are given, the lists differ in length, any value is not
// finite, all concentrations are equal, or the slope or the intercept overflows.
std::optional<Calibration> calibrate(std::span<const double> concs,
                                     std::span<const double> absvals);

// The concentration for absorbance y0, (y0 - b) / m, read off the line in the fit's own units so
// that it keeps its digits however small or large the slope, and its interval. An x0 beyond the
// largest double is infinite, with no interval. Nothing when y0 is not finite or the slope is
// zero.
std::optional<UnknownEstimate> unknown_estimate(const Calibration& cal, double y0);

} // namespace spectro
