// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"
#include "calibration/calibration_text.h"
#include "photometry/reading_quality.h"

#include <QStringList>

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
    const LatestReading r = latest_reading(app.state);
    // A reading at a limit of the light has no absorbance: it would read as the blank's.
    if (r.arrived) {
        const QString refusal = light_limit_refusal(r.voltage, false);
        if (!refusal.isEmpty()) {
            app.show_error(QStringLiteral("Error"), refusal);
            return;
        }
    }
    const std::optional<UnknownEstimate> estimate = unknown_estimate(*cal, r.absorbance);
    if (!estimate)
        return;
    app.ui.unk_lbl->set_text(QStringLiteral("Unknown: ") + concentration_text(estimate->x0));
    // The warnings first, each a reason to doubt the figure; then the interval and its reach.
    const QString other_blank = blank_mismatch_text(s.std_blanks, r.blank_voltage);
    const QString outside = extrapolation_text(*cal, estimate->x0);
    QStringList details;
    for (const QString& warning : {other_blank, outside})
        if (!warning.isEmpty())
            details << warning;
    const bool warned = !details.isEmpty();
    details << interval_text(*estimate);
    if (estimate->interval)
        details << interval_scope;
    app.ui.unk_lbl->set_details(details.join(QLatin1Char('\n')));
    app.ui.unk_lbl->set_mark(warned ? FittedLabel::Mark::warning : FittedLabel::Mark::none);
}

} // namespace spectro
