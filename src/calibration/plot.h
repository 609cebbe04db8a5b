// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration plot's three states, shown by the plot widget.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

class QWidget;

namespace spectro {

class PlotWidget;

inline constexpr int line_points = 300;

struct Plot {
    PlotWidget* view = nullptr;

    // Request state: the title only.
    void show_request();
    // Empty axes: no title, points, line, axis titles or box.
    void show_nothing();
    // Calibration state: standards on and off the line and the fitted line (all in data units) on
    // axes that hold them, the axis titles, and the box with its text and, in its tool tip, the
    // details.
    void show_calibration(const QList<QPointF>& standards, const QList<QPointF>& off_line,
                          const QList<QPointF>& fitted, const QString& box_text,
                          const QString& box_details);
};

// A 6 x 5 inch (at 100 dpi) plot, in the request state.
std::unique_ptr<Plot> build_plot(QWidget* parent);

} // namespace spectro
