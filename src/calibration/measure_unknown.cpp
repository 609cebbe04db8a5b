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
    const std::optional<UnknownEstimate> estimate =
        unknown_estimate(*cal, latest_absorbance(app.state));
    if (!estimate)
        return;
    app.ui.unk_lbl->set_text(QStringLiteral("Unknown: ") + concentration_text(estimate->x0));
    QString details = interval_text(*estimate);
    const QString outside = extrapolation_text(*cal, estimate->x0);
    if (!outside.isEmpty())
        details = outside + QLatin1Char('\n') + details;
    app.ui.unk_lbl->set_details(details);
    app.ui.unk_lbl->set_mark(outside.isEmpty() ? FittedLabel::Mark::none
                                               : FittedLabel::Mark::warning);
}

} // namespace spectro
