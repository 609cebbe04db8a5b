// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as the program writes them: always with a decimal point, whatever the locale.
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace spectro {

// Fixed-point notation with `decimals` digits after the point, correctly rounded from the exact
// binary value (ties to even). Not-a-number is written "nan", infinities "inf" and "-inf".
QString format_fixed(double v, int decimals);

// Exponent notation with `significant` digits (1 to 40), correctly rounded from the exact binary
// value: a mantissa from 1 to below 10 and a signed exponent of at least two digits (2.9047e-05,
// 1.0000e+00, -1.797693e+308).
QString format_exponent(double v, int significant);

// Exponent notation rounded at the decimal place 10^place (place from -400 to 0), as the
// uncertainty of a value asks: 2.904731e-05 for place -11. Never fewer than `min_significant`
// digits, and never more than 17, which tell any two doubles apart.
QString format_exponent_at(double v, int place, int min_significant);

// Fixed-point with `decimals` digits, except that a nonzero value whose fixed text shows only
// zeros (0.0000, -0.0000) is written in exponent notation with `significant` digits instead.
QString format_nonzero(double v, int decimals, int significant);

// The shortest text that reads back as the same double: 2.0, 0.12, 0.0001, 1e-05,
// 1000000000000000.0, 1e+16, -0.0, inf, nan.
QString format_shortest(double v);

// v rounded to `decimals` places from its exact binary value, ties to even: 0.00035 (stored as
// slightly less) gives 0.0003, the exact tie 0.03125 gives 0.0312.
double round_to_decimals(double v, int decimals);

// The standards as the table writes them: each concentration's shortest text, and each
// absorbance's once rounded to 4 decimals (0.6509 for 0.65087).
struct StandardTexts {
    QStringList concs;
    QStringList absvals;
};
StandardTexts standard_texts(std::span<const double> concs, std::span<const double> absvals);

} // namespace spectro
