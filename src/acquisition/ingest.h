// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "acquisition/stale_readout.h"
#include "app/app_state.h"

#include <optional>

namespace spectro {

struct Reading {
    double voltage;
    double absorbance;
    // When the reader received it, in steady_now_ms(): a window busy for a while must not take
    // its own delay for a pause of the device.
    qint64 t_ms;
    // The blank's voltage, if one was set when the reading was converted.
    std::optional<double> blank_voltage;
};

// Converts a reading received at `t_ms` against the blank in force and stores it as the latest
// reading.
Reading ingest_reading(AppState& state, double v, qint64 t_ms = steady_now_ms());

double latest_absorbance(const AppState& state);

// The latest reading as one consistent whole, taken under the state's lock once.
struct LatestReading {
    double voltage = 0.0;
    double absorbance = 0.0;
    std::optional<double> blank_voltage; // the blank it was converted against, if any
    bool arrived = false;                // false before the first reading: the rest is no reading
};
LatestReading latest_reading(const AppState& state);

} // namespace spectro
