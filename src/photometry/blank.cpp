// SPDX-License-Identifier: GPL-3.0-or-later
#include "photometry/blank.h"

namespace spectro {

std::optional<double> take_blank(AppState& state)
{
    std::lock_guard guard(state.lock);
    const double v = state.current_voltage;
    if (!is_usable_reading(v))
        return std::nullopt;
    // Both values are stored under one lock, so a reader holding it cannot pair one reading's
    // voltage with another's resistance.
    state.blank_voltage = v;
    state.blank_resistance = ldr_resistance(v);
    return v;
}

} // namespace spectro
