// Axis ranges, ticks and tick labels for the calibration plot, for any finite data.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace spectro {

// One axis as the chart shows it. Plain axes run in data units and are labelled in fixed-point
// notation ("0.25", "100000"). Scientific axes run in units of 10^exponent (axis value = data *
// 10^-exponent), and every label is a fixed-point mantissa followed by that common exponent
// ("1.5e+10", "2.5e-07").
struct AxisTicks {
    double lo = 0.0; // the axis range, in axis units
    double hi = 1.0;
    double first = 0.0;    // the first tick, which is also the chart's tick anchor
    double interval = 1.0; // distance between ticks
    int count = 0;         // ticks from `first` on, `interval` apart, up to `hi`
    bool scientific = false;
    int exponent = 0; // scientific axes: axis units are data * 10^-exponent
    int decimals = 0; // digits after the point in every label
};

// The axis for data from lo to hi (finite; either order), widened by `margin` of the width on each
// side. The result is finite, of positive width, holds every data value (in axis units), and has
// from 2 to 12 ticks inside the range whose neighbouring labels differ.
AxisTicks axis_ticks(double lo, double hi, double margin = 0.05);

// v in axis units: v * 10^-exponent, without overflowing on the way.
double to_axis_units(double v, const AxisTicks& t);

// The tick values as the chart computes them for a dynamic-tick axis: from the anchor back to the
// first tick at or after lo, then adding the interval while at or below hi. At most `limit`.
std::vector<double> chart_tick_values(double lo, double hi, double anchor, double interval,
                                      int limit = 64);

// The printf-style label format the chart applies to each tick: "%.2f" or "%.1fe+09".
QString label_format(const AxisTicks& t);

// The labels of the ticks, as label_format() writes them, always with a decimal point.
QStringList tick_labels(const AxisTicks& t);

} // namespace spectro
