// The calibration computed once from the standards: the line, R², the statistics, the residuals.
#pragma once

#include "calibration/fit_line.h"
#include "calibration/fit_stats.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace spectro {

// Below this rise of absorbance across the standards (absorbance has no unit) the line counts as
// flat: no concentration can be read off it.
inline constexpr double zero_rise = 1e-12;

// What the standards give, in one pass. The sums are formed on deviations from one of the
// standards, with compensated accumulation, so that standards far from zero and close together
// give their line to within a few units in the last place.
struct Calibration {
    std::size_t n = 0;
    Line line;  // in the data's units
    double r2 = 1.0;
    std::optional<FitStats> stats; // three or more standards
    // Standards (0-based, in order of entry) whose residual exceeds twice the residual standard
    // deviation; only with three or more standards.
    std::vector<std::size_t> off_line;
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

// The concentration for absorbance y0 and its interval. Nothing when the concentration is not
// finite (a zero slope, or overflow).
std::optional<UnknownEstimate> unknown_estimate(const Calibration& cal, double y0);

// The equation box's two lines: the equation and R².
QString box_text(const Calibration& cal);
// The three lines of the equation label.
QString equation_label_text(const Calibration& cal);
// The statistics for the tool tips, empty with fewer than three standards.
QString details_text(const Calibration& cal);

} // namespace spectro
