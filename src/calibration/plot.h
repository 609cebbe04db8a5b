// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration plot: one chart whose parts are kept and refilled at every redraw.
#pragma once

#include "calibration/axis_ticks.h"
#include "calibration/calibration_text.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>

class QCategoryAxis;
class QChart;
class QChartView;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QScatterSeries;
class QWidget;

namespace spectro {

inline constexpr int line_points = 300;

struct Plot {
    QChartView* view = nullptr;
    // The view's least height while the x labels lie flat; upright ones ask for more.
    int min_height = 0;
    QChart* chart = nullptr;
    QCategoryAxis* x_axis = nullptr; // a label of our own at each tick
    QCategoryAxis* y_axis = nullptr;
    QScatterSeries* points = nullptr;     // the standards on the line
    QScatterSeries* off_points = nullptr; // those that lie off it: red triangles, in the legend
    QLineSeries* line = nullptr;
    QGraphicsRectItem* box = nullptr; // the equation box in the plot
    QGraphicsSimpleTextItem* box_text = nullptr;
    QString box_full_text; // box_text shows it, each line cut to the plot's width if need be
    QString box_details;   // follows in the box's tool tip: how far the line can be trusted
    // The ticks in force. The series hold their points in these axes' units.
    AxisTicks x_ticks;
    AxisTicks y_ticks;
    // The context of the chart's connections to this Plot: they end with it, not with the widgets.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    // Request state: the title only, on empty axes.
    void show_request();
    // Empty axes: no title, points, line, axis titles or box.
    void show_nothing();
    // Calibration state: standards on and off the line, fitted line (all in data units), axis
    // titles and the box.
    void show_calibration(const QList<QPointF>& standards, const QList<QPointF>& off_line,
                          const QList<QPointF>& fitted, const QString& box_text);
    // Turns the x labels upright when they cannot stand side by side in the plot's width, and
    // back when they can.
    void fit_x_labels();
    // Keeps the box's top-left corner at 2 % from the left and 2 % from the top of the plot area,
    // and its lines within the plot area's width.
    void place_box();
};

// A 6 x 5 inch (at 100 dpi) chart view, in the request state.
std::unique_ptr<Plot> build_plot(QWidget* parent);

} // namespace spectro
