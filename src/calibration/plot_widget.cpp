// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/plot_widget.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace spectro {

namespace {

// The usual first two plot colours: blue standards, an orange fitted line; a standard off the
// line differs by shape as well as colour.
const QColor standard_blue(0x1f, 0x77, 0xb4);
const QColor line_orange(0xff, 0x7f, 0x0e);
const QColor off_line_red(0xd6, 0x27, 0x28);
// The box: white at 80 % opacity, with a frame and text that stay dark on it whatever the palette.
const QColor box_white(255, 255, 255, 204);
const QColor box_frame(0, 0, 0, 204);

QColor mixed(const QColor& a, const QColor& b, double share_of_b)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share_of_b),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share_of_b),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share_of_b));
}

// An equilateral triangle, point up, `width` wide, whose centre (of its area, and of the circle
// within it) lies at `centre`: its inside, however thick its border, keeps that centre.
// The plot's least size whatever its labels; the window may ask for more height.
constexpr QSize least_size(200, 150);

QPolygonF triangle(QPointF centre, double width)
{
    const double h = width * std::sqrt(3.0) / 2;
    return QPolygonF({centre + QPointF(0, -2 * h / 3), centre + QPointF(width / 2, h / 3),
                      centre + QPointF(-width / 2, h / 3)});
}

void draw_circle(QPainter& p, QPointF centre, double diameter)
{
    p.setPen(Qt::NoPen);
    p.setBrush(standard_blue);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
}

void draw_triangle(QPainter& p, QPointF centre, double width)
{
    QPen pen(Qt::black, 1);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(off_line_red);
    p.drawPolygon(triangle(centre, width));
}

void draw_text(QPainter& p, const PlacedText& t, int flags = Qt::AlignCenter)
{
    if (t.text.isEmpty())
        return;
    if (!t.upright) {
        p.drawText(t.rect, flags, t.text);
        return;
    }
    p.save();
    p.translate(t.rect.bottomLeft());
    p.rotate(-90);
    p.drawText(QRectF(0, 0, t.rect.height(), t.rect.width()), flags, t.text);
    p.restore();
}

} // namespace

PlotWidget::PlotWidget(QWidget* parent)
    : QWidget(parent)
{
    // A click or Tab gives the plot the focus; the Copy key then puts it in the clipboard.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(least_size);
    lay_out();
}

void PlotWidget::set_title(const QString& title)
{
    if (title == title_)
        return;
    title_ = title;
    lay_out();
}

void PlotWidget::set_content(PlotContent content)
{
    content_ = std::move(content);
    lay_out();
}

void PlotWidget::set_least_height(int height)
{
    least_height_ = height;
    keep_least_size();
}

void PlotWidget::keep_least_size()
{
    const QSize least(std::max(least_size.width(), geometry_.least.width()),
                      std::max({least_size.height(), least_height_, geometry_.least.height()}));
    if (minimumSize() != least)
        setMinimumSize(least);
}

void PlotWidget::lay_out()
{
    geometry_ = lay_out_plot(content_, title_, size(), font());
    keep_least_size();
    update();
    Q_EMIT laid_out();
}

QImage PlotWidget::image()
{
    const double ratio = devicePixelRatioF();
    QImage out(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    render(&out, QPoint(), QRegion(), QWidget::DrawWindowBackground); // children: the focus frame
    return out;
}

bool PlotWidget::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        if (geometry_.box.contains(help->pos()) && !geometry_.box_tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), geometry_.box_tip, this,
                               geometry_.box.toAlignedRect());
        } else {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    return QWidget::event(e);
}

void PlotWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        lay_out();
    else if (e->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(e);
}

void PlotWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    lay_out();
}

void PlotWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setImage(image());
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PlotWidget::make_stamps(double scale, double marker, double off_marker)
{
    stamps_.scale = scale;
    stamps_.marker = marker;
    stamps_.off_marker = off_marker;
    // Room for the larger marker and its border at any offset, in whole device pixels.
    stamps_.size = 2 * static_cast<int>(std::ceil((off_marker / 2 + 2) * scale));
    const double half = stamps_.size / 2.0;
    for (int py = 0; py < Stamps::phases; ++py) {
        for (int px = 0; px < Stamps::phases; ++px) {
            const int i = py * Stamps::phases + px;
            const QPointF centre((half + double(px) / Stamps::phases) / scale,
                                 (half + double(py) / Stamps::phases) / scale);
            for (QImage* stamp :
                 {&stamps_.circle[std::size_t(i)], &stamps_.triangle[std::size_t(i)]}) {
                *stamp = QImage(stamps_.size, stamps_.size, QImage::Format_ARGB32_Premultiplied);
                stamp->setDevicePixelRatio(scale);
                stamp->fill(Qt::transparent);
                QPainter p(stamp);
                p.setRenderHint(QPainter::Antialiasing);
                if (stamp == &stamps_.circle[std::size_t(i)])
                    draw_circle(p, centre, marker);
                else
                    draw_triangle(p, centre, off_marker);
            }
        }
    }
}

void PlotWidget::paintEvent(QPaintEvent*)
{
    const PlotGeometry& g = geometry_;
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor background = pal.color(QPalette::Base);
    const QColor ink = pal.color(QPalette::Text);
    p.fillRect(rect(), background);

    p.setPen(ink);
    if (!g.title.text.isEmpty()) {
        p.setFont(plot_title_font(font()));
        draw_text(p, g.title, Qt::AlignCenter | Qt::TextWordWrap);
    }
    if (g.area.isEmpty())
        return;
    const QRectF& a = g.area;

    // Grid lines at the ticks, the frame just outside the plot, the ticks outside it: every line
    // one pixel wide, filling whole pixels (the ticks lie in the middle of theirs), so that it
    // stays sharp.
    const QColor grid = mixed(background, ink, 0.12);
    for (double x : g.x_ticks)
        p.fillRect(QRectF(x - 0.5, a.top(), 1, a.height()), grid);
    for (double y : g.y_ticks)
        p.fillRect(QRectF(a.left(), y - 0.5, a.width(), 1), grid);
    const QRectF frame = a.adjusted(-1, -1, 1, 1);
    p.fillRect(QRectF(frame.topLeft(), QSizeF(frame.width(), 1)), ink);
    p.fillRect(QRectF(frame.left(), a.bottom(), frame.width(), 1), ink);
    p.fillRect(QRectF(frame.left(), a.top(), 1, a.height()), ink);
    p.fillRect(QRectF(a.right(), a.top(), 1, a.height()), ink);
    for (double x : g.x_ticks)
        p.fillRect(QRectF(x - 0.5, a.bottom() + 1, 1, plot_tick_length), ink);
    for (double y : g.y_ticks)
        p.fillRect(QRectF(a.left() - 1 - plot_tick_length, y - 0.5, plot_tick_length, 1), ink);

    p.setFont(font());
    for (const PlacedText& t : g.x_labels)
        draw_text(p, t);
    for (const PlacedText& t : g.y_labels)
        draw_text(p, t, Qt::AlignRight | Qt::AlignVCenter);
    p.setFont(axis_title_font(font()));
    draw_text(p, g.x_title);
    draw_text(p, g.y_title);

    // Segment by segment: Qt strokes a line on a path of its own many times faster than a
    // polyline, even one of two points.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(line_orange, g.line_width, Qt::SolidLine, Qt::FlatCap));
    for (qsizetype i = 1; i < g.line.size(); ++i)
        p.drawLine(g.line[i - 1], g.line[i]);

    // Stamped at the device pixel nearest to a quarter pixel below each centre.
    const QTransform to_device = p.deviceTransform();
    const double scale = std::hypot(to_device.m11(), to_device.m12());
    if (stamps_.scale != scale || stamps_.marker != g.marker || stamps_.off_marker != g.off_marker)
        make_stamps(scale, g.marker, g.off_marker);
    const QTransform to_logical = to_device.inverted();
    const auto stamp = [&](const std::array<QImage, Stamps::phases * Stamps::phases>& images,
                           QPointF centre) {
        const QPointF d = to_device.map(centre) * double(Stamps::phases);
        const double qx = std::round(d.x()), qy = std::round(d.y());
        const double ix = std::floor(qx / Stamps::phases), iy = std::floor(qy / Stamps::phases);
        const int px = int(qx - ix * Stamps::phases), py = int(qy - iy * Stamps::phases);
        const QPointF corner(ix - stamps_.size / 2, iy - stamps_.size / 2);
        p.drawImage(to_logical.map(corner), images[std::size_t(py * Stamps::phases + px)]);
    };
    for (const QPointF& c : g.standards)
        stamp(stamps_.circle, c);
    for (const QPointF& c : g.off_line)
        stamp(stamps_.triangle, c);

    if (!g.box.isEmpty()) {
        const QRectF& b = g.box;
        p.fillRect(b.adjusted(1, 1, -1, -1), box_white);
        p.fillRect(QRectF(b.topLeft(), QSizeF(b.width(), 1)), box_frame);
        p.fillRect(QRectF(b.left(), b.bottom() - 1, b.width(), 1), box_frame);
        p.fillRect(QRectF(b.left(), b.top() + 1, 1, b.height() - 2), box_frame);
        p.fillRect(QRectF(b.right() - 1, b.top() + 1, 1, b.height() - 2), box_frame);
        p.setPen(Qt::black);
        p.setFont(font());
        for (const PlacedText& t : g.box_lines)
            draw_text(p, t, Qt::AlignLeft | Qt::AlignVCenter);
    }

    if (!g.legend.text.isEmpty()) {
        stamp(stamps_.triangle, g.legend_mark);
        p.setPen(ink);
        p.setFont(font());
        draw_text(p, g.legend, Qt::AlignCenter | Qt::TextWordWrap);
    }
}

} // namespace spectro
