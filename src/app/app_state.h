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
    // Whether any reading has arrived: before it, current_voltage's 0.0 says nothing of the light.
    bool has_reading = false;
    // The blank voltage current_absorbance was converted against; empty when no blank was set.
    std::optional<double> current_blank;

    // The standards, in order of entry. GUI thread only.
    std::vector<double> concs;
    std::vector<double> absvals;
    // The blank voltage each standard's absorbance was converted against (empty: no blank set
    // then), parallel to absvals. GUI thread only.
    std::vector<std::optional<double>> std_blanks;
};

} // namespace spectro
