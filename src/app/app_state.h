// SPDX-License-Identifier: GPL-3.0-or-later
// The one record of program state, shared by the GUI thread and the reader thread.
#pragma once

#include "photometry/photometry.h"

#include <mutex>
#include <optional>
#include <vector>

namespace spectro {

struct AppState {
    // Guards blank_voltage, blank_resistance and the pair current_voltage/current_absorbance.
    mutable std::mutex lock;

    double blank_voltage = SUPPLY;
    std::optional<double> blank_resistance; // empty: no blank set
    double current_voltage = 0.0;
    double current_absorbance = 0.0;

    // The standards, in order of entry. GUI thread only.
    std::vector<double> concs;
    std::vector<double> absvals;
};

} // namespace spectro
