// SPDX-License-Identifier: GPL-3.0-or-later
// The window's colours and fonts.
#pragma once

#include <QFont>
#include <QPalette>

namespace spectro {

// "Segoe UI" where it exists, the system's sans-serif otherwise, at the same size and weight.
QFont ui_font(int point_size, bool bold);

// Fusion's light colours.
QPalette light_palette();

} // namespace spectro
