// SPDX-License-Identifier: GPL-3.0-or-later
#include "photometry/photometry.h"

#include <cmath>

namespace spectro {

bool is_usable_reading(double v)
{
    // Below about 1e-303 V the resistance overflows: such a reading says no more than zero does.
    return 0.0 < v && v < SUPPLY && std::isfinite(ldr_resistance(v));
}

double ldr_resistance(double v)
{
    // Subtraction and division first, the product last: a reading equal to the blank's voltage
    // then gives exactly the blank's resistance.
    const double ratio = (SUPPLY - v) / v;
    return R_FIXED * ratio;
}

double absorbance_from_voltage(double v, std::optional<double> blank_resistance)
{
    if (!is_usable_reading(v) || !blank_resistance)
        return 0.0;
    const double rldr = ldr_resistance(v);
    const double ratio = rldr / *blank_resistance;
    if (!std::isfinite(ratio))
        return 0.0; // too dark against a blank near the supply: an infinite absorbance means
                    // nothing
    const double factor = 1.0 / GAMMA;
    return factor * std::log10(ratio);
}

} // namespace spectro
