// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/plot.h"

#include "app/app.h"
#include "app/look.h"
#include "app/number_text.h"
#include "calibration/axis_ticks.h"
#include "calibration/calibration_text.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>

namespace spectro {

// Lines of text that the plot area and the axis title keep below and beside upright x labels.
constexpr int upright_plot_lines = 24;

namespace {

// A click or Tab gives the plot the focus; the Copy key then puts the plot in the clipboard as an
// image.
class CanvasView : public QChartView {
public:
    CanvasView(QChart* chart, QWidget* parent)
        : QChartView(chart, parent)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return {600, 500}; } // 6 x 5 inches at 100 dpi

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setImage(grab().toImage());
            e->accept();
            return;
        }
        QChartView::keyPressEvent(e);
    }
};

// Each tick is the end of a category labelled on its value. The first category starts at the
// first tick too, so that the axis draws no tick mark or grid line of its own at its start.
// A change of categories only asks for a layout later, while a change of range lays the axis out
// at once (and the whole chart, if the axis's size hint then differs), so the range changes last,
// when the new ticks are in place: that one layout pairs the new range with the new ticks.
void apply_ticks(QCategoryAxis* axis, const AxisTicks& t)
{
    const QStringList labels = tick_labels(t);
    const QStringList old = axis->categoriesLabels();
    bool same = old == labels && axis->startValue() == t.ticks.front();
    for (qsizetype i = 0; same && i < labels.size(); ++i)
        same = axis->endValue(labels[i]) == t.ticks[std::size_t(i)];
    if (!same) {
        for (qsizetype i = old.size(); i-- > 0;)
            axis->remove(old[i]);
        axis->setStartValue(t.ticks.front());
        for (qsizetype i = 0; i < labels.size(); ++i)
            axis->append(labels[i], t.ticks[std::size_t(i)]);
    }
    axis->setRange(t.lo, t.hi);
}

QList<QPointF> in_axis_units(const QList<QPointF>& points, const AxisTicks& x, const AxisTicks& y)
{
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points)
        out.append(QPointF(to_axis_units(p.x(), x), to_axis_units(p.y(), y)));
    return out;
}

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
    plot->chart = new QChart();
    plot->chart->setBackgroundRoundness(0);
    plot->chart->setDropShadowEnabled(false);
    QFont title_font = plot->chart->titleFont();
    title_font.setPointSize(12);
    plot->chart->setTitleFont(title_font);

    plot->x_axis = new QCategoryAxis(plot->chart);
    plot->y_axis = new QCategoryAxis(plot->chart);
    for (QCategoryAxis* axis : {plot->x_axis, plot->y_axis})
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Labels that do not fit side by side are turned upright (fit_x_labels), never cut.
    plot->x_axis->setTruncateLabels(false);
    plot->chart->addAxis(plot->x_axis, Qt::AlignBottom);
    plot->chart->addAxis(plot->y_axis, Qt::AlignLeft);

    // The usual first two plot colours: blue standards, an orange fitted line.
    plot->points = new QScatterSeries(plot->chart);
    plot->points->setMarkerSize(9);
    plot->points->setColor(QColor(0x1f, 0x77, 0xb4));
    plot->points->setBorderColor(QColor(0x1f, 0x77, 0xb4));
    plot->line = new QLineSeries(plot->chart);
    plot->line->setPen(QPen(QColor(0xff, 0x7f, 0x0e), 2));
    // A standard off the line differs by shape as well as colour, and the legend names it.
    plot->off_points = new QScatterSeries(plot->chart);
    plot->off_points->setName(QStringLiteral("Off the line: check or measure again"));
    plot->off_points->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    plot->off_points->setMarkerSize(13);
    plot->off_points->setColor(QColor(0xd6, 0x27, 0x28));
    plot->off_points->setBorderColor(Qt::black);
    for (QXYSeries* s : {static_cast<QXYSeries*>(plot->line), static_cast<QXYSeries*>(plot->points),
                         static_cast<QXYSeries*>(plot->off_points)}) {
        plot->chart->addSeries(s);
        s->attachAxis(plot->x_axis);
        s->attachAxis(plot->y_axis);
    }
    QLegend* legend = plot->chart->legend();
    legend->setAlignment(Qt::AlignBottom);
    for (QXYSeries* s :
         {static_cast<QXYSeries*>(plot->line), static_cast<QXYSeries*>(plot->points)})
        for (QLegendMarker* marker : legend->markers(s))
            marker->setVisible(false);

    // The equation box: white at 80 % opacity, its text fully opaque.
    plot->box = new QGraphicsRectItem(plot->chart);
    plot->box->setBrush(QColor(255, 255, 255, 204));
    plot->box->setPen(QPen(QColor(0, 0, 0, 204), 1));
    plot->box->setZValue(10);
    plot->box_text = new QGraphicsSimpleTextItem(plot->box);

    plot->view = new CanvasView(plot->chart, parent);
    plot->view->setRenderHint(QPainter::Antialiasing);
    plot->view->setMinimumSize(200, 150);

    Plot* raw = plot.get();
    QObject::connect(plot->chart, &QChart::plotAreaChanged, plot->context.get(), [raw] {
        raw->fit_x_labels();
        raw->place_box();
    });
    plot->show_request();
    return plot;
}

void Plot::show_request()
{
    show_nothing();
    chart->setTitle(request_title);
}

void Plot::show_nothing()
{
    chart->setTitle(QString());
    points->clear();
    off_points->clear();
    line->clear();
    points->setVisible(false);
    off_points->setVisible(false);
    line->setVisible(false);
    chart->legend()->setVisible(false);
    box->setVisible(false);
    x_axis->setTitleText(QString());
    y_axis->setTitleText(QString());
    x_ticks = y_ticks = axis_ticks(0.0, 1.0, 0.0);
    apply_ticks(x_axis, x_ticks);
    apply_ticks(y_axis, y_ticks);
    fit_x_labels();
}

void Plot::show_calibration(const QList<QPointF>& standards, const QList<QPointF>& off_line,
                            const QList<QPointF>& fitted, const QString& text)
{
    chart->setTitle(QString());
    double x_lo = fitted.front().x(), x_hi = fitted.back().x();
    double y_lo = fitted.front().y(), y_hi = y_lo;
    for (const QList<QPointF>* list : {&standards, &off_line, &fitted}) {
        for (const QPointF& p : *list) {
            x_lo = std::min(x_lo, p.x());
            x_hi = std::max(x_hi, p.x());
            y_lo = std::min(y_lo, p.y());
            y_hi = std::max(y_hi, p.y());
        }
    }
    x_ticks = axis_ticks(x_lo, x_hi);
    y_ticks = axis_ticks(y_lo, y_hi);
    apply_ticks(x_axis, x_ticks);
    apply_ticks(y_axis, y_ticks);
    fit_x_labels();
    points->replace(in_axis_units(standards, x_ticks, y_ticks));
    off_points->replace(in_axis_units(off_line, x_ticks, y_ticks));
    line->replace(in_axis_units(fitted, x_ticks, y_ticks));
    points->setVisible(true);
    off_points->setVisible(!off_line.isEmpty());
    line->setVisible(true);
    chart->legend()->setVisible(!off_line.isEmpty());
    x_axis->setTitleText(QStringLiteral("Concentration"));
    y_axis->setTitleText(QStringLiteral("Absorbance"));

    box_full_text = text;
    box->setVisible(true);
    place_box();
}

void Plot::fit_x_labels()
{
    // Flat labels are centred on their ticks; the first and the last may reach beside the plot
    // area up to the chart's edges. Only widths count, and the labels' angle changes only the
    // height of the plot area (a category axis asks for no width), so turning them never undoes
    // the choice that turned them.
    const QRectF area = chart->plotArea();
    const QStringList labels = tick_labels(x_ticks);
    const QFontMetricsF metrics(x_axis->labelsFont());
    std::vector<double> centres, widths;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const double share =
            (x_ticks.ticks[std::size_t(i)] - x_ticks.lo) / (x_ticks.hi - x_ticks.lo);
        centres.push_back(area.left() + share * area.width());
        widths.push_back(metrics.horizontalAdvance(labels[i]));
    }
    const bool flat = labels_fit_flat(centres, widths, 0.0, chart->size().width());
    x_axis->setLabelsAngle(flat ? 0 : -90);
    // Upright labels stand on the axis title: the plot keeps room for the longest of them, the
    // title and some plot area, however small the window (a small screen shrinks it otherwise).
    double longest = 0.0;
    for (double w : widths)
        longest = std::max(longest, w);
    const int lines = QFontMetrics(x_axis->titleFont()).height();
    const int upright =
        flat ? 0 : static_cast<int>(std::ceil(longest)) + lines * upright_plot_lines;
    view->setMinimumHeight(std::max(min_height, upright));
}

void Plot::place_box()
{
    const QRectF area = chart->plotArea();
    // A line wider than the plot (the slope of a unit slip can have hundreds of digits) is cut at
    // its end; the box then offers the whole text as its tool tip.
    constexpr double pad = 4.0;
    const double room = std::max(0.96 * area.width() - 2 * pad, 0.0);
    const QFontMetricsF metrics(box_text->font());
    QStringList lines = box_full_text.split(QLatin1Char('\n'));
    bool cut = false;
    for (QString& line : lines) {
        const QString shown = metrics.elidedText(line, Qt::ElideRight, room);
        cut = cut || shown != line;
        line = shown;
    }
    box_text->setText(lines.join(QLatin1Char('\n')));
    QStringList tip;
    if (cut)
        tip << box_full_text;
    if (!box_details.isEmpty())
        tip << box_details;
    box->setToolTip(tip.join(QLatin1Char('\n')));
    const QRectF text_rect = box_text->boundingRect();
    box_text->setPos(pad, pad);
    box->setRect(0, 0, text_rect.width() + 2 * pad, text_rect.height() + 2 * pad);
    box->setPos(area.left() + 0.02 * area.width(), area.top() + 0.02 * area.height());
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

    app.plot->box_details = texts.details;
    app.plot->show_calibration(on_line, off_line, fitted, texts.box);
    app.ui.eq_lbl->set_text(texts.equation_label);
    show_equation_details(app.ui.eq_lbl, true, texts.details);
    app.equation_standards = s.concs.size();
    describe_plot(app.ui.canvas, texts.description);
    return true;
}

} // namespace spectro
