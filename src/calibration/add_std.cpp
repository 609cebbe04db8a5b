// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/number_syntax.h"
#include "app/app.h"

#include <QLineEdit>

#include <cmath>
#include <exception>

namespace spectro {

void add_std(App& app)
{
    const auto fail = [&app] {
        app.show_error(QStringLiteral("Error"), QStringLiteral("Invalid concentration"));
    };
    try {
        const QByteArray text = app.ui.entry->text().toUtf8();
        const std::optional<double> c =
            parse_number(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        // A standard can never be removed, so one that is not finite would spoil every later fit.
        if (!c || !std::isfinite(*c)) {
            fail();
            return;
        }
        const double a = latest_absorbance(app.state);
        app.state.concs.push_back(*c);
        app.state.absvals.push_back(a);

        app.ui.tree->add_row(*c, a);
        app.ui.entry->clear();

        if (!redraw(app))
            fail();
    } catch (const std::exception&) {
        fail();
    }
}

} // namespace spectro
