#include "acquisition/number_syntax.h"
#include "app/app.h"
#include "app/number_text.h"

#include <QLineEdit>
#include <QTreeWidget>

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

        auto* row = new QTreeWidgetItem(
            app.ui.tree, {format_shortest(*c), format_shortest(round_to_decimals(a, 4))});
        // The columns may be too narrow for a cell; its tool tip shows it whole.
        row->setToolTip(0, row->text(0));
        row->setToolTip(1, row->text(1));
        app.ui.tree->scrollToItem(row);
        app.ui.entry->clear();

        if (!redraw(app))
            fail();
    } catch (const std::exception&) {
        fail();
    }
}

} // namespace spectro
