// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"
#include "app/number_text.h"
#include "photometry/blank.h"

#include <QLabel>

namespace spectro {

void set_blank(App& app)
{
    const std::optional<double> v = take_blank(app.state);
    if (!v) {
        app.show_error(QStringLiteral("Error"), QStringLiteral("Invalid blank voltage"));
        return;
    }
    app.ui.blank_lbl->set_text(QStringLiteral("Blank: ") + format_fixed(*v, 4) +
                               QStringLiteral(" V"));
}

} // namespace spectro
