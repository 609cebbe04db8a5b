#include "app/app.h"
#include "calibration/fit_line.h"
#include "calibration/fit_stats.h"

#include <QLabel>

#include <cmath>

namespace spectro {

void measure_unknown(App& app)
{
    const AppState& s = app.state;
    if (s.concs.size() < 2) {
        app.show_error(QStringLiteral("Error"), QStringLiteral("Need at least two standards"));
        return;
    }
    const std::optional<Line> line = fit_line(s.concs, s.absvals);
    if (!line)
        return;
    if (std::abs(line->m) < zero_slope) {
        app.show_error(QStringLiteral("Error"), QStringLiteral("Calibration slope is zero"));
        return;
    }
    const double a = latest_absorbance(app.state);
    const double concentration = (a - line->b) / line->m;
    app.ui.unk_lbl->set_text(QStringLiteral("Unknown: ") + concentration_text(concentration));
    const std::optional<UnknownEstimate> estimate = unknown_estimate(s.concs, s.absvals, a);
    app.ui.unk_lbl->set_details(estimate ? interval_text(*estimate) : QString());
}

} // namespace spectro
