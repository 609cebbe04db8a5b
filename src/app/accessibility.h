// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive tools (screen readers, AT-SPI clients) read of the window, beyond Qt's defaults.
#pragma once

#include <QAccessible>

class QWidget;

namespace spectro {

// Installs, once per process, the accessible interfaces of the readout labels (their text as
// readable text, under their accessible name) and of the plot (a chart with its description).
void install_accessibility();

// Tells assistive tools that the accessible description of `w` changed.
void announce_description(QWidget* w);

} // namespace spectro
