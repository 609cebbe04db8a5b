// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive tools (screen readers, AT-SPI clients) read of the window, beyond Qt's defaults.
#pragma once

#include <QAccessible>

namespace spectro {

// Installs, once per process, the accessible interfaces of the readout labels (their text as
// readable text, under their accessible name) and of the plot (a chart with its description).
void install_accessibility();

} // namespace spectro
