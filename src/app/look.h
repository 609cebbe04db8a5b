// SPDX-License-Identifier: GPL-3.0-or-later
// The window's colours and fonts.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace spectro {

// "Segoe UI" where it exists, the system's sans-serif otherwise, at the same size and weight.
QFont ui_font(int point_size, bool bold);

// A value that is no longer current (a reading the device no longer sends, a line of fewer
// standards than recorded): grey, and still 4.5:1 against white.
inline const QColor old_value_grey(0x76, 0x76, 0x76);

// Fusion's light colours.
QPalette light_palette();

} // namespace spectro
