// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument's physical model: a voltage divider of a fixed resistor and a light-dependent
// resistor, read across the fixed resistor.
#pragma once

#include <optional>

namespace spectro {

inline constexpr double SUPPLY = 5.0;      // volts; also the exclusive upper bound of a reading
inline constexpr double R_FIXED = 39000.0; // ohms
inline constexpr double GAMMA = 0.8;       // exponent of the LDR's resistance-to-illuminance law

// 0 < v < SUPPLY, with a finite LDR resistance (so not below about 1e-303 V). Written so that NaN
// is not usable either.
bool is_usable_reading(double v);

// LDR resistance in ohms for a usable reading.
double ldr_resistance(double v);

// Absorbance of reading v against the blank's LDR resistance; 0.0 when the reading is unusable,
// no blank is set, or the ratio of the two resistances overflows. Never infinite.
double absorbance_from_voltage(double v, std::optional<double> blank_resistance);

} // namespace spectro
