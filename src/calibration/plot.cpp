#include "calibration/plot.h"

#include "app/app.h"
#include "app/number_text.h"
#include "calibration/fit_line.h"

#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace spectro {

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

struct Range {
    double lo;
    double hi;
};

// Data limits widened by 5 % on each side; a single value gets a range around it.
Range padded_range(double lo, double hi)
{
    if (lo == hi) {
        const double d = lo == 0.0 ? 0.05 : 0.05 * std::abs(lo);
        lo -= d;
        hi += d;
    }
    const double margin = 0.05 * (hi - lo);
    return {lo - margin, hi + margin};
}

// Ticks at round steps (1, 2, 2.5 or 5 times a power of ten), about five across the range.
void set_axis(QValueAxis* axis, Range r)
{
    axis->setRange(r.lo, r.hi);
    const double raw = (r.hi - r.lo) / 5.0;
    if (!(raw > 0.0) || !std::isfinite(raw)) {
        axis->setTickType(QValueAxis::TicksFixed);
        return;
    }
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    double factor = 10.0;
    for (double f : {1.0, 2.0, 2.5, 5.0}) {
        if (f * std::pow(10.0, exponent) >= raw) {
            factor = f;
            break;
        }
    }
    if (factor == 10.0) {
        factor = 1.0;
        ++exponent;
    }
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    axis->setTickInterval(factor * std::pow(10.0, exponent));
    const int decimals = std::clamp(-exponent + (factor == 2.5 ? 1 : 0), 0, 12);
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

} // namespace

std::unique_ptr<Plot> build_plot(QWidget* parent)
{
    auto plot = std::make_unique<Plot>();
    plot->chart = new QChart();
    plot->chart->legend()->hide();
    plot->chart->setBackgroundRoundness(0);
    plot->chart->setDropShadowEnabled(false);
    QFont title_font = plot->chart->titleFont();
    title_font.setPointSize(12);
    plot->chart->setTitleFont(title_font);

    plot->x_axis = new QValueAxis(plot->chart);
    plot->y_axis = new QValueAxis(plot->chart);
    plot->chart->addAxis(plot->x_axis, Qt::AlignBottom);
    plot->chart->addAxis(plot->y_axis, Qt::AlignLeft);

    // The usual first two plot colours: blue standards, an orange fitted line.
    plot->points = new QScatterSeries(plot->chart);
    plot->points->setMarkerSize(9);
    plot->points->setColor(QColor(0x1f, 0x77, 0xb4));
    plot->points->setBorderColor(QColor(0x1f, 0x77, 0xb4));
    plot->line = new QLineSeries(plot->chart);
    plot->line->setPen(QPen(QColor(0xff, 0x7f, 0x0e), 2));
    for (QXYSeries* s :
         {static_cast<QXYSeries*>(plot->line), static_cast<QXYSeries*>(plot->points)}) {
        plot->chart->addSeries(s);
        s->attachAxis(plot->x_axis);
        s->attachAxis(plot->y_axis);
    }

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
    QObject::connect(plot->chart, &QChart::plotAreaChanged, plot->view,
                     [raw] { raw->place_box(); });
    plot->show_request();
    return plot;
}

void Plot::show_request()
{
    points->clear();
    line->clear();
    points->setVisible(false);
    line->setVisible(false);
    box->setVisible(false);
    x_axis->setTitleText(QString());
    y_axis->setTitleText(QString());
    set_axis(x_axis, {0.0, 1.0});
    set_axis(y_axis, {0.0, 1.0});
    chart->setTitle(request_title);
}

void Plot::show_calibration(const QList<QPointF>& standards, const QList<QPointF>& fitted,
                            const QString& text)
{
    chart->setTitle(QString());
    points->replace(standards);
    line->replace(fitted);
    points->setVisible(true);
    line->setVisible(true);

    double x_lo = fitted.front().x(), x_hi = fitted.back().x();
    double y_lo = fitted.front().y(), y_hi = y_lo;
    for (const QList<QPointF>* list : {&standards, &fitted}) {
        for (const QPointF& p : *list) {
            x_lo = std::min(x_lo, p.x());
            x_hi = std::max(x_hi, p.x());
            y_lo = std::min(y_lo, p.y());
            y_hi = std::max(y_hi, p.y());
        }
    }
    set_axis(x_axis, padded_range(x_lo, x_hi));
    set_axis(y_axis, padded_range(y_lo, y_hi));
    x_axis->setTitleText(QStringLiteral("Concentration"));
    y_axis->setTitleText(QStringLiteral("Absorbance"));

    box_text->setText(text);
    const QRectF text_rect = box_text->boundingRect();
    constexpr double pad = 4.0;
    box_text->setPos(pad, pad);
    box->setRect(0, 0, text_rect.width() + 2 * pad, text_rect.height() + 2 * pad);
    box->setVisible(true);
    place_box();
}

void Plot::place_box()
{
    const QRectF area = chart->plotArea();
    box->setPos(area.left() + 0.02 * area.width(), area.top() + 0.02 * area.height());
}

bool redraw(App& app)
{
    const AppState& s = app.state;
    if (s.concs.size() < 3) {
        app.plot->show_request();
        return true;
    }
    const auto line = fit_line(s.concs, s.absvals);
    if (!line)
        return false;
    const double r2 = r_squared(s.concs, s.absvals, *line);

    QList<QPointF> standards;
    standards.reserve(static_cast<qsizetype>(s.concs.size()));
    for (std::size_t i = 0; i < s.concs.size(); ++i)
        standards.append(QPointF(s.concs[i], s.absvals[i]));
    QList<QPointF> fitted;
    fitted.reserve(line_points);
    for (double x : line_xs(s.concs, line_points))
        fitted.append(QPointF(x, line->m * x + line->b));

    const QString equation = equation_text(*line);
    const QString r2_line = r2_text(r2);
    app.plot->show_calibration(standards, fitted, equation + QLatin1Char('\n') + r2_line);
    app.ui.eq_lbl->setText(QStringLiteral("Equation:\n") + equation + QLatin1Char('\n') + r2_line);
    return true;
}

} // namespace spectro
