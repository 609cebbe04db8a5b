// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/plot_layout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace spectro {

namespace {

// Between a text and what it belongs to.
constexpr double gap = 3.0;
// Upright x labels keep this many lines of the axis title's height for the plot below and
// beside them, however small the window (a small screen shrinks the plot otherwise).
constexpr int upright_plot_lines = 24;

constexpr int text_wrap = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// A value's share of its axis, from 0 at the range's start to 1 at its end; a tick is in axis
// units already, a data value not.
double tick_share(double tick, const AxisTicks& t)
{
    return (tick - t.lo) / (t.hi - t.lo);
}
double share(double v, const AxisTicks& t)
{
    return tick_share(to_axis_units(v, t), t);
}

// The middle of the pixel a line of one pixel covers there, so that it is drawn sharp.
double on_pixel(double v)
{
    return std::floor(v) + 0.5;
}

QRectF whole_pixels(const QRectF& r)
{
    return {std::round(r.left()), std::round(r.top()), r.width(), r.height()};
}

// The points of a polyline that a pen shows: those that lie within a hundredth of a pixel of
// the segment between the points kept around them are left out (Douglas and Peucker's rule),
// so that a straight line of many points is stroked as one segment.
QPolygonF drawn_polyline(const QPolygonF& points)
{
    if (points.size() < 3)
        return points;
    std::vector<char> keep(std::size_t(points.size()), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<qsizetype, qsizetype>> spans{{0, points.size() - 1}};
    while (!spans.empty()) {
        const auto [from, to] = spans.back();
        spans.pop_back();
        const QPointF a = points[from], d = points[to] - a;
        const double length = std::hypot(d.x(), d.y());
        double farthest = 0.0;
        qsizetype at = -1;
        for (qsizetype i = from + 1; i < to; ++i) {
            const QPointF v = points[i] - a;
            const double off = length > 0 ? std::abs(d.x() * v.y() - d.y() * v.x()) / length
                                          : std::hypot(v.x(), v.y());
            if (!(off <= farthest)) { // a not-a-number is kept
                farthest = off;
                at = i;
            }
        }
        if (at >= 0 && !(farthest <= 0.01)) {
            keep[std::size_t(at)] = 1;
            spans.push_back({from, at});
            spans.push_back({at, to});
        }
    }
    QPolygonF kept;
    for (qsizetype i = 0; i < points.size(); ++i)
        if (keep[std::size_t(i)])
            kept.append(points[i]);
    return kept;
}

} // namespace

void fit_axes(PlotContent& content)
{
    if (content.fitted.isEmpty() && content.standards.isEmpty() && content.off_line.isEmpty())
        return;
    const QPointF& first = !content.fitted.isEmpty()      ? content.fitted.front()
                           : !content.standards.isEmpty() ? content.standards.front()
                                                          : content.off_line.front();
    double x_lo = first.x(), x_hi = x_lo;
    double y_lo = first.y(), y_hi = y_lo;
    for (const QList<QPointF>* list : {&content.standards, &content.off_line, &content.fitted}) {
        for (const QPointF& p : *list) {
            x_lo = std::min(x_lo, p.x());
            x_hi = std::max(x_hi, p.x());
            y_lo = std::min(y_lo, p.y());
            y_hi = std::max(y_hi, p.y());
        }
    }
    content.x_ticks = axis_ticks(x_lo, x_hi);
    content.y_ticks = axis_ticks(y_lo, y_hi);
}

QFont plot_title_font(const QFont& font)
{
    QFont f = font;
    f.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 4 / 3 : 12.0);
    f.setBold(true);
    return f;
}

QFont axis_title_font(const QFont& font)
{
    QFont f = font;
    f.setBold(true);
    return f;
}

PlotGeometry lay_out_plot(const PlotContent& content, const QString& title, QSizeF size,
                          const QFont& font)
{
    PlotGeometry g;
    g.size = size;
    const double width = size.width();
    const double height = size.height();
    const QFontMetricsF text(font);
    const QFontMetricsF bold(axis_title_font(font));
    const QFontMetricsF heading(plot_title_font(font));
    const double line = text.height();
    const double pad = std::ceil(0.6 * line);
    // The usual sizes with the usual text (about 14 pixels a line), in proportion with larger.
    g.marker = std::max(standard_marker_size, std::round(0.65 * line));
    g.off_marker = std::round(g.marker * off_line_marker_size / standard_marker_size);
    g.line_width = g.marker * fitted_line_width / standard_marker_size;

    double top = pad;
    if (!title.isEmpty()) {
        // Wrapped rather than cut: a request has to be read whole.
        const QRectF room(pad, top, std::max(1.0, width - 2 * pad), height);
        g.title = {title, whole_pixels(heading.boundingRect(room, text_wrap, title))};
        top = g.title.rect.bottom() + gap;
    }
    if (!content.axes)
        return g;

    // Left to right: the y title, the y labels against their ticks, the plot.
    const QStringList y_texts = tick_labels(content.y_ticks);
    double y_label_width = 0.0;
    for (const QString& s : y_texts)
        y_label_width = std::max(y_label_width, text.horizontalAdvance(s));
    const double title_column = content.y_title.isEmpty() ? 0.0 : bold.height() + gap;
    const double label_right = pad + title_column + y_label_width; // the labels' right edge
    const double left = std::ceil(label_right + gap + plot_tick_length);
    const double right = std::max(left + 1, std::floor(width - pad));

    // The x labels lie flat when they can stand side by side; the first and the last may reach
    // beside the plot, up to the widget's edges. Only widths count here, and turning the labels
    // changes only heights, so turning them never undoes the choice that turned them.
    const QStringList x_texts = tick_labels(content.x_ticks);
    std::vector<double> x_at, x_widths;
    for (qsizetype i = 0; i < x_texts.size(); ++i) {
        const double at =
            left +
            tick_share(content.x_ticks.ticks[std::size_t(i)], content.x_ticks) * (right - left);
        x_at.push_back(on_pixel(at));
        x_widths.push_back(text.horizontalAdvance(x_texts[i]));
    }
    const bool flat = labels_fit_flat(x_at, x_widths, 0.0, width);
    g.x_labels_upright = !flat;
    const double longest =
        x_widths.empty() ? 0.0 : *std::max_element(x_widths.begin(), x_widths.end());

    // Top to bottom: half a label above the plot for the top y label; below it the ticks, the x
    // labels, the x title and the legend. The lowest y label reaches half a line below the plot:
    // where the first x label comes under it, the x labels move down to clear it.
    const double first_x_left =
        x_at.empty() ? right : x_at.front() - (flat ? x_widths.front() : line) / 2;
    double labels_below = plot_tick_length + gap;
    if (first_x_left < label_right + gap)
        labels_below = std::max(labels_below, std::ceil(line / 2) + gap);
    const double band = flat ? line : std::ceil(longest);
    const bool legend = !content.off_line.isEmpty();
    const double mark_room = g.off_marker + 2 * gap;
    const QRectF legend_text =
        legend ? text.boundingRect(QRectF(0, 0, std::max(1.0, width - 2 * pad - mark_room), height),
                                   text_wrap, off_line_legend)
               : QRectF();
    const double legend_height = std::max(legend_text.height(), g.off_marker);
    double below = labels_below + band + pad;
    if (!content.x_title.isEmpty())
        below += gap + bold.height();
    if (legend)
        below += gap + legend_height;
    const double area_top = std::ceil(top + line / 2);
    const double area_bottom = std::max(area_top + 1, std::floor(height - below));
    g.area = QRectF(QPointF(left, area_top), QPointF(right, area_bottom));
    const QRectF& a = g.area;
    const auto steps = [](const AxisTicks& t) { return (t.hi - t.lo) / t.interval; };
    const double apart = line + gap;
    const double least_height = std::max(area_top + steps(content.y_ticks) * apart + below,
                                         flat ? 0.0 : longest + bold.height() * upright_plot_lines);
    g.least = QSize(static_cast<int>(std::ceil(left + steps(content.x_ticks) * apart + pad)),
                    static_cast<int>(std::ceil(least_height)));

    const auto x_of = [&](double v) { return a.left() + share(v, content.x_ticks) * a.width(); };
    const auto y_of = [&](double v) { return a.bottom() - share(v, content.y_ticks) * a.height(); };
    const auto y_tick_at = [&](double tick) {
        return a.bottom() - tick_share(tick, content.y_ticks) * a.height();
    };

    g.x_ticks = x_at;
    const double band_top = a.bottom() + labels_below;
    for (qsizetype i = 0; i < x_texts.size(); ++i) {
        const double at = x_at[std::size_t(i)];
        const double w = x_widths[std::size_t(i)];
        if (flat)
            g.x_labels.append({x_texts[i], whole_pixels({at - w / 2, band_top, w, line})});
        else
            g.x_labels.append({x_texts[i], whole_pixels({at - line / 2, band_top, line, w}), true});
    }
    for (qsizetype i = 0; i < y_texts.size(); ++i) {
        const double at = on_pixel(y_tick_at(content.y_ticks.ticks[std::size_t(i)]));
        g.y_ticks.push_back(at);
        const double w = text.horizontalAdvance(y_texts[i]);
        g.y_labels.append({y_texts[i], whole_pixels({label_right - w, at - line / 2, w, line})});
    }

    double next = band_top + band + gap;
    if (!content.x_title.isEmpty()) {
        const QString shown = bold.elidedText(content.x_title, Qt::ElideRight, width - 2 * pad);
        const double w = bold.horizontalAdvance(shown);
        const double x = std::clamp(a.center().x() - w / 2, pad, std::max(pad, width - pad - w));
        g.x_title = {shown, whole_pixels({x, next, w, bold.height()})};
        next += bold.height() + gap;
    }
    if (!content.y_title.isEmpty()) {
        const QString shown = bold.elidedText(content.y_title, Qt::ElideRight, a.height());
        const double w = bold.horizontalAdvance(shown);
        g.y_title = {shown, whole_pixels({pad, a.center().y() - w / 2, bold.height(), w}), true};
    }
    if (legend) {
        const double w = mark_room + legend_text.width();
        const double x =
            std::round(std::clamp(a.center().x() - w / 2, pad, std::max(pad, width - pad - w)));
        const double y = std::round(next);
        g.legend_mark = QPointF(x + g.off_marker / 2, y + legend_height / 2);
        g.legend = {off_line_legend,
                    QRectF(x + mark_room, y + (legend_height - legend_text.height()) / 2,
                           legend_text.width(), legend_text.height())};
    }

    for (const QPointF& p : content.standards)
        g.standards.append(QPointF(x_of(p.x()), y_of(p.y())));
    for (const QPointF& p : content.off_line)
        g.off_line.append(QPointF(x_of(p.x()), y_of(p.y())));
    QPolygonF fitted;
    fitted.reserve(content.fitted.size());
    for (const QPointF& p : content.fitted)
        fitted.append(QPointF(x_of(p.x()), y_of(p.y())));
    g.line = drawn_polyline(fitted);

    // The box's top-left corner at 2 % of the plot from its left and top edges. A line wider than
    // the plot (the slope of a unit slip can have hundreds of digits) is cut at its end; the box
    // then offers the whole text as its tool tip.
    if (!content.box_text.isEmpty()) {
        const double room = std::max(0.96 * a.width() - 2 * box_padding, 0.0);
        const QPointF corner(std::round(a.left() + 0.02 * a.width()),
                             std::round(a.top() + 0.02 * a.height()));
        bool cut = false;
        double widest = 0.0;
        double y = corner.y() + box_padding;
        for (const QString& whole : content.box_text.split(QLatin1Char('\n'))) {
            const QString shown = text.elidedText(whole, Qt::ElideRight, room);
            cut = cut || shown != whole;
            const double w = text.horizontalAdvance(shown);
            widest = std::max(widest, w);
            g.box_lines.append({shown, QRectF(corner.x() + box_padding, y, w, line)});
            y += text.lineSpacing();
        }
        y += line - text.lineSpacing(); // the last line's full height
        g.box = QRectF(corner, QPointF(corner.x() + std::ceil(widest) + 2 * box_padding,
                                       std::ceil(y + box_padding)));
        QStringList tip;
        if (cut)
            tip << content.box_text;
        if (!content.box_details.isEmpty())
            tip << content.box_details;
        g.box_tip = tip.join(QLatin1Char('\n'));
    }
    return g;
}

} // namespace spectro
