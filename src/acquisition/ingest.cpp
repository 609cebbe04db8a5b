// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ingest.h"

namespace spectro {

Reading ingest_reading(AppState& state, double v, qint64 t_ms)
{
    std::optional<double> blank;
    std::optional<double> blank_voltage;
    {
        // Both blank values are copied under one lock, so no writer holding it can change one
        // between the reads; without a resistance the voltage stays empty.
        std::lock_guard guard(state.lock);
        blank = state.blank_resistance;
        if (blank)
            blank_voltage = state.blank_voltage;
    }
    const double a = absorbance_from_voltage(v, blank);
    {
        std::lock_guard guard(state.lock);
        state.current_voltage = v;
        state.current_absorbance = a;
        // Stores the blank copied above, not state.blank_voltage, which may have changed while the
        // lock was released.
        state.current_blank = blank_voltage;
        state.has_reading = true;
    }
    return {v, a, t_ms, blank_voltage};
}

double latest_absorbance(const AppState& state)
{
    std::lock_guard guard(state.lock);
    return state.current_absorbance;
}

LatestReading latest_reading(const AppState& state)
{
    // One lock covers all four values, so ingest_reading cannot replace some of them midway.
    std::lock_guard guard(state.lock);
    return {state.current_voltage, state.current_absorbance, state.current_blank,
            state.has_reading};
}

} // namespace spectro
