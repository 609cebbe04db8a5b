// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/plot.h"

#include "app/app.h"
#include "app/look.h"
#include "calibration/calibration_text.h"
#include "calibration/plot_widget.h"

#include <QLabel>

#include <algorithm>

namespace spectro {

namespace {

// What a screen reader reads of the plot. Qt tells assistive tools of a new description itself
// (6.4 and later): a second event would be heard twice.
void describe_plot(QWidget* canvas, const QString& description)
{
    if (canvas->accessibleDescription() != description)
        canvas->setAccessibleDescription(description);
}

// The equation label's two looks: the line of the standards now recorded, in black; or the last
// line that could be fitted, in grey, with what it stands for in its details.
void show_equation_details(FittedLabel* eq_lbl, bool current, const QString& details)
{
    QPalette p = eq_lbl->palette();
    p.setColor(QPalette::WindowText, current ? QColor(Qt::black) : old_value_grey);
    eq_lbl->setPalette(p);
    eq_lbl->set_details(details);
}

} // namespace

std::unique_ptr<Plot> build_plot(QWidget* parent)
{
    auto plot = std::make_unique<Plot>();
    plot->view = new PlotWidget(parent);
    plot->show_request();
    return plot;
}

void Plot::show_request()
{
    view->set_content({});
    view->set_title(request_title);
}

void Plot::show_nothing()
{
    PlotContent empty;
    empty.axes = true;
    view->set_title(QString());
    view->set_content(std::move(empty));
}

void Plot::show_calibration(const QList<QPointF>& standards, const QList<QPointF>& off_line,
                            const QList<QPointF>& fitted, const QString& box_text,
                            const QString& box_details)
{
    PlotContent c;
    c.axes = true;
    c.x_title = QStringLiteral("Concentration");
    c.y_title = QStringLiteral("Absorbance");
    c.standards = standards;
    c.off_line = off_line;
    c.fitted = fitted;
    fit_axes(c);
    c.box_text = box_text;
    c.box_details = box_details;
    view->set_title(QString());
    view->set_content(std::move(c));
}

bool redraw(App& app)
{
    const AppState& s = app.state;
    // The numbers first, then their texts, then the plot: each part is gone through once.
    const std::optional<Calibration> cal =
        s.concs.size() < 3 ? std::nullopt : calibrate(s.concs, s.absvals);
    const std::vector<double> xs = cal ? line_xs(s.concs, line_points) : std::vector<double>();
    const CalibrationTexts texts =
        calibration_texts(s.concs, s.absvals, cal, app.equation_standards);
    if (!cal) {
        if (s.concs.size() < 3) {
            app.plot->show_request();
        } else {
            app.plot->show_nothing();
            // The label keeps the last line that could be fitted, greyed, and says so.
            if (!texts.old_equation.isEmpty())
                show_equation_details(app.ui.eq_lbl, false, texts.old_equation);
        }
        describe_plot(app.ui.canvas, texts.description);
        return s.concs.size() < 3;
    }

    QList<QPointF> on_line;
    QList<QPointF> off_line;
    on_line.reserve(static_cast<qsizetype>(s.concs.size()));
    for (std::size_t i = 0; i < s.concs.size(); ++i) {
        const QPointF p(s.concs[i], s.absvals[i]);
        const bool off = std::binary_search(cal->off_line.begin(), cal->off_line.end(), i);
        (off ? off_line : on_line).append(p);
    }
    QList<QPointF> fitted;
    fitted.reserve(line_points);
    for (double x : xs)
        fitted.append(QPointF(x, cal->at(x)));

    app.plot->show_calibration(on_line, off_line, fitted, texts.box, texts.details);
    app.ui.eq_lbl->set_text(texts.equation_label);
    show_equation_details(app.ui.eq_lbl, true, texts.details);
    app.equation_standards = s.concs.size();
    describe_plot(app.ui.canvas, texts.description);
    return true;
}

} // namespace spectro
