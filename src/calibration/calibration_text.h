// SPDX-License-Identifier: GPL-3.0-or-later
// What is written of the calibration: texts, each a function of the values alone.
#pragma once

#include "calibration/calibration.h"

#include <QString>

#include <optional>
#include <span>

namespace spectro {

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

// One line each: "s(m)=", "s(b)=" and "s(y/x)=" written like the slope (6 decimals, and a
// nonzero value never reads as zero), "n=".
QString stats_text(const FitStats& stats);

// "95 % confidence interval: 2.6412 to 2.7588 (t=4.303, 2 degrees of freedom)". The bounds are
// written like the concentration, unless 4 decimals would not show two significant digits of
// t·s(x0): then with as many decimals as reach that second digit (0.59944 to 0.59969), or, for
// a concentration written in exponent notation or past 17 digits, in exponent notation down to
// that digit (at least 5 significant digits).
QString interval_text(const UnknownEstimate& estimate);

// What the interval counts and what it cannot, for the unknown's tool tip.
inline const QString interval_scope =
    QStringLiteral("It counts the scatter of the standards about the line and one reading of the "
                   "unknown; it cannot count a reading still drifting or a wrong standard.");

// A blank set again counts as the same blank while the two read within this absorbance of each
// other: about two steps of the converter at mid-scale (0.0021 each), what setting the blank
// again with the same cuvette gives.
inline constexpr double same_blank_absorbance = 0.005;

// Whether the standards' absorbances were converted against the blank now in force
// (`blank_now`, empty while none is set), given the blank voltage of each (empty: none then):
// how many were not, against which blank, and what to do. Empty when all were, to within
// same_blank_absorbance.
QString blank_mismatch_text(std::span<const std::optional<double>> std_blanks,
                            std::optional<double> blank_now);

// "Standard 5 (0.8, 0.512) carries the line almost alone (leverage 0.93): add standards between
// it and the others", a line for each standard of Calibration::high_leverage; empty for none.
QString leverage_text(std::span<const double> concs, std::span<const double> absvals,
                      const Calibration& cal);

// That every standard has the same absorbance, and what that usually means (no blank, no
// light); empty otherwise.
QString equal_absorbance_text(std::span<const double> absvals);

inline const QString request_title = QStringLiteral("Add at least three standards");

// Which standards lie off the line, in a chemist's words: "Standard 3 (0.24, 0.651) lies off the
// line: check it, or measure it again"; that none does; or, with three standards, that none can be
// tested. Empty below three standards.
QString off_line_text(std::span<const double> concs, std::span<const double> absvals,
                      const Calibration& cal);

// Why no line can be fitted through these standards, as the end of a sentence: "their
// concentrations are all equal".
QString no_fit_reason(std::span<const double> concs, std::span<const double> absvals);

// What the equation label says of its line once the standards can no longer be fitted: that it
// is the line of the first `fitted` standards, and why the `recorded` ones cannot be fitted.
QString old_equation_text(std::size_t fitted, std::size_t recorded, const QString& reason);

// "Extrapolated: outside the standards (0.08 to 0.4)" when x0 lies outside the standards'
// concentrations; empty inside them, at their ends, or for a not-a-number.
QString extrapolation_text(const Calibration& cal, double x0);

// The plot's request while fewer than three standards are recorded; why there is no line when it
// cannot be fitted (`cal` empty). Otherwise the number of standards, the ranges of concentration
// and absorbance (written as the table writes them), the equation and R² as the plot's box writes
// them, and off_line_text().
QString plot_description(std::span<const double> concs, std::span<const double> absvals,
                         const std::optional<Calibration>& cal);

// Everything the window writes after a redraw, from one calibration.
struct CalibrationTexts {
    QString box;            // the plot's box: the equation and R²
    QString equation_label; // "Equation:", the equation, R²
    // The statistics, off_line_text(), leverage_text() and equal_absorbance_text(), for the tool
    // tips; empty below three standards.
    QString details;
    QString description; // plot_description()
    // With no calibration for three or more standards, after a line of the first fitted_before:
    // old_equation_text() with no_fit_reason().
    QString old_equation;
};
// The texts for the standards and their calibration (nothing when it failed), each number
// written once; with fewer than three standards or no calibration only the description (and the
// old equation's note) is written.
CalibrationTexts calibration_texts(std::span<const double> concs, std::span<const double> absvals,
                                   const std::optional<Calibration>& cal,
                                   std::size_t fitted_before = 0);

} // namespace spectro
