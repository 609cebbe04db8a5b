// Numbers as the program writes them: always with a decimal point, whatever the locale.
#pragma once

#include <QString>

namespace spectro {

// Fixed-point notation with `decimals` digits after the point, correctly rounded from the exact
// binary value (ties to even). Not-a-number is written "nan", infinities "inf" and "-inf".
QString format_fixed(double v, int decimals);

// The shortest text that reads back as the same double: 2.0, 0.12, 0.0001, 1e-05,
// 1000000000000000.0, 1e+16, -0.0, inf, nan.
QString format_shortest(double v);

// v rounded to `decimals` places from its exact binary value, ties to even: 0.00035 (stored as
// slightly less) gives 0.0003, the exact tie 0.03125 gives 0.0312.
double round_to_decimals(double v, int decimals);

} // namespace spectro
