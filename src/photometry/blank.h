// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/app_state.h"

#include <optional>

namespace spectro {

// Takes the latest reading as the blank, all under the state's lock. Returns the blank voltage,
// or nothing (and changes nothing) when the latest reading is not usable.
std::optional<double> take_blank(AppState& state);

} // namespace spectro
