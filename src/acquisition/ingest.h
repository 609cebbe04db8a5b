// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/app_state.h"

namespace spectro {

struct Reading {
    double voltage;
    double absorbance;
};

// Converts a reading against the blank in force and stores it as the latest reading.
Reading ingest_reading(AppState& state, double v);

double latest_absorbance(const AppState& state);

} // namespace spectro
