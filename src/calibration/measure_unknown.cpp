// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"
#include "calibration/calibration_text.h"

namespace spectro {

void measure_unknown(App& app)
{
    const AppState& s = app.state;
    if (s.concs.size() < 2) {
        app.show_error(QStringLiteral("Error"), QStringLiteral("Need at least two standards"));
        return;
    }
    const std::optional<Calibration> cal = calibrate(s.concs, s.absvals);
    if (!cal)
        return;
    // The rise across the standards, not the slope, decides: absorbance has no unit, while the
    // slope changes with the unit of concentration the operator types in.
    if (cal->flat()) {
        app.show_error(QStringLiteral("Error"), QStringLiteral("Calibration slope is zero"));
        return;
    }
    const double a = latest_absorbance(app.state);
    const std::optional<UnknownEstimate> estimate = unknown_estimate(*cal, a);
    const double concentration = (a - cal->line.b) / cal->line.m;
    app.ui.unk_lbl->set_text(QStringLiteral("Unknown: ") + concentration_text(concentration));
    app.ui.unk_lbl->set_details(estimate ? interval_text(*estimate) : QString());
}

} // namespace spectro
