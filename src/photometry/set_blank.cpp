// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"
#include "app/number_text.h"
#include "calibration/calibration_text.h"
#include "photometry/blank.h"
#include "photometry/reading_quality.h"

#include <QLabel>

namespace spectro {

void set_blank(App& app)
{
    const std::optional<double> v = take_blank(app.state);
    // A refused blank has changed nothing in the state, so the label and the history mark are left
    // as they were.
    if (!v) {
        const LatestReading r = latest_reading(app.state);
        app.show_error(QStringLiteral("Error"), QStringLiteral("Invalid blank voltage"),
                       r.arrived ? light_limit_refusal(r.voltage, true)
                                 : QStringLiteral("No reading has arrived yet: connect the "
                                                  "instrument first."));
        return;
    }
    app.ui.blank_lbl->set_text(QStringLiteral("Blank: ") + format_fixed(*v, 4) +
                               QStringLiteral(" V"));
    // Comes after take_blank(), because it reads the new blank back from the state to compare it
    // with the standards' blanks.
    show_blank_history(app);
}

void show_blank_history(App& app)
{
    std::optional<double> blank_now;
    {
        // The lock is held only while the voltage is copied, not while the widgets are updated. A
        // set blank_resistance is the sign that a blank exists; otherwise blank_now stays empty.
        std::lock_guard guard(app.state.lock);
        if (app.state.blank_resistance)
            blank_now = app.state.blank_voltage;
    }
    const QString mismatch = blank_mismatch_text(app.state.std_blanks, blank_now);
    app.ui.blank_lbl->set_details(mismatch);
    // Runs for an empty mismatch too, so that a warning from an earlier blank is taken away.
    app.ui.blank_lbl->set_mark(mismatch.isEmpty() ? FittedLabel::Mark::none
                                                  : FittedLabel::Mark::warning);
}

} // namespace spectro
