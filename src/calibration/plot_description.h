// What the calibration plot shows, in words, for an operator who cannot see it.
#pragma once

#include "calibration/calibration.h"

#include <QString>

#include <optional>
#include <span>

namespace spectro {

inline const QString request_title = QStringLiteral("Add at least three standards");

// The plot's request while fewer than three standards are recorded; why there is no line when it
// cannot be fitted (`cal` empty). Otherwise the number of standards, the ranges of concentration
// and absorbance (written as the table writes them), the equation and R² as the plot's box writes
// them, and which standards, if any, lie more than twice the residual standard deviation off the
// line.
QString plot_description(std::span<const double> concs, std::span<const double> absvals,
                         const std::optional<Calibration>& cal);

} // namespace spectro
