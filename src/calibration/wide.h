// SPDX-License-Identifier: GPL-3.0-or-later
// Magnitudes beyond the range of a double, for products and quotients on the way to a result.
#pragma once

#include <cmath>

namespace spectro {

// |v| as f * 2^e with f in [0.5, 1) (or 0): products and quotients of numbers from both ends of
// the double range, and beyond, without overflow or underflow on the way.
struct Wide {
    double f = 0.0;
    int e = 0;
};

inline Wide wide(double v, int e = 0)
{
    int k = 0;
    const double f = std::frexp(std::abs(v), &k);
    return {f, f == 0.0 ? 0 : k + e};
}

inline Wide operator*(Wide a, Wide b)
{
    return wide(a.f * b.f, a.e + b.e);
}

inline Wide operator/(Wide a, Wide b)
{
    return wide(a.f / b.f, a.e - b.e);
}

// Infinity when it overflows a double.
inline double value(Wide w)
{
    return std::ldexp(w.f, w.e);
}

} // namespace spectro
