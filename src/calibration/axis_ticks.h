// SPDX-License-Identifier: GPL-3.0-or-later
// Axis ranges, ticks and tick labels for the calibration plot, for any finite data.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace spectro {

// One axis as the chart shows it, with a label of its own at each tick. Plain axes run in data
// units and are labelled in fixed-point notation ("0.25", "100000"). Scientific axes run in units
// of 10^exponent (axis value = data * 10^-exponent), so that no width or step overflows; each of
// their labels is a mantissa in [1, 10) with its own exponent ("5e+307", "1.5e+308", "2.5e-07"),
// and zero is "0".
struct AxisTicks {
    double lo = 0.0; // the axis range, in axis units
    double hi = 1.0;
    std::vector<double> ticks; // in axis units: ascending, inside the range, 2 to 12 of them
    double interval = 1.0;     // distance between ticks
    bool scientific = false;
    int exponent = 0; // scientific axes: axis units are data * 10^-exponent
    // The last digit of every label stands for 10^-decimals in axis units: the digits after the
    // point on a plain axis.
    int decimals = 0;
};

// The axis for data from lo to hi (finite; either order), widened by `margin` of the width on each
// side. The result is finite, of positive width, holds every data value (in axis units), and has
// from 2 to 12 ticks inside the range whose neighbouring labels differ.
AxisTicks axis_ticks(double lo, double hi, double margin = 0.05);

// v in axis units: v * 10^-exponent, without overflowing on the way.
double to_axis_units(double v, const AxisTicks& t);

// One label a tick, always with a decimal point (never a comma), correctly rounded from the
// tick's exact binary value.
QStringList tick_labels(const AxisTicks& t);

// Whether labels `widths` wide, centred at `centres` (ascending) along an axis, can stand flat side
// by side: a gap between neighbours, and the first and the last within [left, right]. All in
// pixels.
bool labels_fit_flat(const std::vector<double>& centres, const std::vector<double>& widths,
                     double left, double right);

} // namespace spectro
