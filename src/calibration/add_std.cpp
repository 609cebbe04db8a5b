// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/number_syntax.h"
#include "app/app.h"
#include "calibration/calibration_text.h"
#include "photometry/reading_quality.h"

#include <QLineEdit>

#include <cmath>
#include <exception>

namespace spectro {

void add_std(App& app)
{
    const QString invalid = QStringLiteral("Invalid concentration");
    try {
        const QByteArray text = app.ui.entry->text().toUtf8();
        const std::optional<double> c =
            parse_number(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        // A standard can never be removed, so one that is not finite would spoil every later fit.
        if (!c || !std::isfinite(*c)) {
            app.show_error(QStringLiteral("Error"), invalid,
                           QStringLiteral("Type the concentration with a decimal point, such as "
                                          "0.25 or 2.5e-3: a decimal comma (0,25) or a unit "
                                          "(0.25 M) is not read."));
            return;
        }
        const LatestReading r = latest_reading(app.state);
        // A reading at a limit of the light has no absorbance to speak of, and a standard cannot
        // be taken back. Before the first reading there is none to judge: the standard is taken
        // as it stands.
        if (r.arrived) {
            const QString refusal = light_limit_refusal(r.voltage, true);
            if (!refusal.isEmpty()) {
                app.show_error(QStringLiteral("Error"), refusal);
                return;
            }
        }
        app.state.concs.push_back(*c);
        app.state.absvals.push_back(r.absorbance);
        app.state.std_blanks.push_back(r.blank_voltage);

        app.ui.tree->add_row(*c, r.absorbance);
        app.ui.entry->clear();
        show_blank_history(app);

        if (!redraw(app))
            app.show_error(QStringLiteral("Error"), invalid,
                           QStringLiteral("The standard is recorded, but no line can be fitted "
                                          "through the standards: ") +
                               no_fit_reason(app.state.concs, app.state.absvals) +
                               QLatin1Char('.'));
    } catch (const std::exception&) {
        app.show_error(QStringLiteral("Error"), invalid);
    }
}

} // namespace spectro
