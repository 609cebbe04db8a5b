#include "photometry/photometry.h"

#include <cmath>

namespace spectro {

bool is_usable_reading(double v)
{
    return 0.0 < v && v < SUPPLY;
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
    const double factor = 1.0 / GAMMA;
    return factor * std::log10(rldr / *blank_resistance);
}

} // namespace spectro
