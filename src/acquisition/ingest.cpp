// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ingest.h"

namespace spectro {

Reading ingest_reading(AppState& state, double v)
{
    std::optional<double> blank;
    {
        std::lock_guard guard(state.lock);
        blank = state.blank_resistance;
    }
    const double a = absorbance_from_voltage(v, blank);
    {
        std::lock_guard guard(state.lock);
        state.current_voltage = v;
        state.current_absorbance = a;
    }
    return {v, a};
}

double latest_absorbance(const AppState& state)
{
    std::lock_guard guard(state.lock);
    return state.current_absorbance;
}

} // namespace spectro
