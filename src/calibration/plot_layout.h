// SPDX-License-Identifier: GPL-3.0-or-later
// Where every part of the calibration plot goes, for given content, size and font: a plain
// computation that the plot widget paints and the tests measure.
#pragma once

#include "calibration/axis_ticks.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace spectro {

// What the plot shows, in data units.
struct PlotContent {
    bool axes = false; // the frame with its ticks and labels; without, the title alone
    AxisTicks x_ticks = axis_ticks(0.0, 1.0, 0.0);
    AxisTicks y_ticks = axis_ticks(0.0, 1.0, 0.0);
    QString x_title;
    QString y_title;
    QList<QPointF> standards; // on the line: blue circles
    QList<QPointF> off_line;  // off it: red triangles, named in the legend
    QList<QPointF> fitted;    // the line, a polyline
    QString box_text;         // the box in the plot, one or more lines; none when empty
    QString box_details;      // follows the box's text in its tool tip
};

// The axes that hold every point of these lists, with the usual margin; as they were for none.
void fit_axes(PlotContent& content);

inline const QString off_line_legend = QStringLiteral("Off the line: check or measure again");

// Lengths of the plot's furniture, in pixels. The markers and the line grow with large text.
inline constexpr double plot_tick_length = 5.0;
inline constexpr double standard_marker_size = 9.0;  // circle's diameter, at least
inline constexpr double off_line_marker_size = 13.0; // triangle's width, at least
inline constexpr double fitted_line_width = 2.0;     // at least
inline constexpr double box_padding = 4.0;

// A text and the rectangle it is drawn in; an upright text reads from bottom to top. The title and
// the legend wrap at spaces, centred, within their rectangles.
struct PlacedText {
    QString text;
    QRectF rect;
    bool upright = false;
};

// The plot's parts in pixels of the widget, origin at its top-left corner.
struct PlotGeometry {
    QSizeF size;
    PlacedText title; // none when its text is empty
    // The axes' inside: the frame's lines lie just outside it. Empty without axes. Its edges lie
    // on whole pixels; the range of each axis runs from one edge to the other.
    QRectF area;
    std::vector<double> x_ticks; // the ticks' places along the x axis, and up the y axis
    std::vector<double> y_ticks;
    QList<PlacedText> x_labels;
    QList<PlacedText> y_labels;
    bool x_labels_upright = false;
    PlacedText x_title;
    PlacedText y_title;
    QList<QPointF> standards; // marker centres
    QList<QPointF> off_line;
    QPolygonF line; // the fitted line's points, less those that lie on it between their neighbours
    QRectF box;     // empty: no box
    QList<PlacedText> box_lines;
    QString box_tip;     // the box's whole text if a line had to be cut, then its details
    QPointF legend_mark; // centre of the legend's triangle
    double marker = standard_marker_size;
    double off_marker = off_line_marker_size;
    double line_width = fitted_line_width;
    PlacedText legend; // none when its text is empty
    // The least size at which the labels keep apart, a line's height between neighbours up each
    // axis and across upright x labels, and upright labels leave room for the axis title and some
    // plot. Empty without axes.
    QSize least;
};

// The fonts of the plot's texts, from the widget's font: the tick labels, the box and the
// legend in it; the axis titles in bold; the title larger.
QFont plot_title_font(const QFont& font);
QFont axis_title_font(const QFont& font);

// Lays the plot out in a widget of `size` whose font is `font`.
PlotGeometry lay_out_plot(const PlotContent& content, const QString& title, QSizeF size,
                          const QFont& font);

} // namespace spectro
