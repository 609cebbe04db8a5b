// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fitted_label.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace spectro {

// Shows a text that gives way to a narrow column, and tells assistive tools of its changes at a
// limited rate. is_cut() compares the preferred width with the present one; painting, shown_text()
// and the tool tip follow from it. set_text() changes the label at once, but the announcement goes
// out through announce_text(), either directly or from a single-shot timer. announced_text_ starts
// as the constructor's text, so that the first event names the right old text.
FittedLabel::FittedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , announced_text_(text)
{
    setTextFormat(Qt::PlainText);
}

void FittedLabel::set_text(const QString& text)
{
    if (this->text() == text)
        return;
    setText(text);
    // With no assistive tool active nothing is sent, yet announced_text_ keeps up: a tool started
    // later must not hear of a change from a text long gone.
    if (!QAccessible::isActive()) {
        announced_text_ = text;
        return;
    }
    if (pending_ && pending_->isActive())
        return; // the pending announcement takes the latest text
    // announced_ is invalid until the first event is sent; that counts as a whole interval gone
    // by, so the first change is told at once.
    const qint64 since = announced_.isValid() ? announced_.elapsed() : announce_ms_;
    if (announce_ms_ == 0 || since >= announce_ms_) {
        announce_text();
        return;
    }
    if (!pending_) {
        pending_ = new QTimer(this);
        pending_->setSingleShot(true);
        QObject::connect(pending_, &QTimer::timeout, this, [this] { announce_text(); });
    }
    // With an interval of 500 ms and the last event 120 ms ago, the timer runs for 380 ms. The
    // delay is above zero, as `since` is below the interval here.
    pending_->start(static_cast<int>(announce_ms_ - since));
}

void FittedLabel::set_announce_interval(int ms)
{
    announce_ms_ = ms;
}

void FittedLabel::announce_text()
{
    const QString now = text();
    // The text may have gone from A to B and back to A during the wait, which leaves nothing to
    // tell, or the tools may have gone.
    if (now == announced_text_ || !QAccessible::isActive()) {
        announced_text_ = now;
        return;
    }
    // Built before announced_text_ is overwritten, since the event carries both the old text and
    // the new one.
    QAccessibleTextUpdateEvent event(this, 0, announced_text_, now);
    announced_text_ = now;
    announced_.start();
    QAccessible::updateAccessibility(&event);
}

void FittedLabel::set_details(const QString& details)
{
    if (details == details_)
        return;
    details_ = details;
    // Tells assistive tools itself (Qt 6.4 and later): a second event would be heard twice.
    setAccessibleDescription(details);
}

QString FittedLabel::tip() const
{
    QStringList lines;
    if (is_cut())
        lines << text();
    if (!tip_details_.isEmpty())
        lines << tip_details_;
    else if (!details_.isEmpty())
        lines << details_;
    // Empty when the text fits and there are no details; Qt then shows no tool tip.
    return lines.join(QLatin1Char('\n'));
}

bool FittedLabel::is_cut() const
{
    // The column places the label at its preferred width when there is room, at the column's
    // width otherwise.
    return sizeHint().width() > width();
}

QString FittedLabel::shown_text() const
{
    if (!is_cut())
        return text();
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    // Split first, because elidedText() treats its text as one line. A line that fits comes back
    // unchanged.
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, room);
    return lines.join(QLatin1Char('\n'));
}

QSize FittedLabel::minimumSizeHint() const
{
    // Layouts take this as a lower bound, and QLabel's own minimum, as wide as the unwrapped text,
    // would keep the label from ever being cut.
    return {fontMetrics().horizontalAdvance(QChar(0x2026)), QLabel::minimumSizeHint().height()};
}

bool FittedLabel::event(QEvent* e)
{
    // Decided when asked, against the width the label has at that moment.
    if (e->type() == QEvent::ToolTip)
        setToolTip(tip());
    // The room is derived from the font's height, so a new font needs new margins.
    if (e->type() == QEvent::FontChange && mark_room_)
        update_mark_room();
    return QLabel::event(e);
}

void FittedLabel::set_mark(Mark mark)
{
    if (mark == mark_)
        return;
    mark_ = mark;
    update(mark_rect());
}

void FittedLabel::reserve_mark_room()
{
    mark_room_ = true;
    update_mark_room();
}

void FittedLabel::update_mark_room()
{
    // The mark is half a line high, a quarter line clear of the text.
    const int line = fontMetrics().height();
    const int room = line / 2 + line / 4;
    setContentsMargins(room, 0, room, 0);
}

QRect FittedLabel::mark_rect() const
{
    const int line = fontMetrics().height();
    const int size = line / 2;
    const QRect text = contentsRect();
    return {text.right() + 1 + line / 4, text.center().y() - size / 2, size, size};
}

namespace {

// A check mark, a wave or a warning triangle in `r`: shapes, not colours, tell them apart.
void paint_mark(QPainter& painter, FittedLabel::Mark mark, const QRectF& r, const QColor& colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, std::max(2.0, r.width() / 7), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double w = r.width(), h = r.height();
    // Maps the unit square to `r`, with y growing downwards: (0, 0) is the top left corner, (1, 1)
    // the bottom right.
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * w, r.top() + y * h); };
    QPainterPath path;
    switch (mark) {
    case FittedLabel::Mark::none:
        return;
    case FittedLabel::Mark::steady:
        path.moveTo(at(0.05, 0.55));
        path.lineTo(at(0.38, 0.88));
        path.lineTo(at(0.95, 0.12));
        break;
    case FittedLabel::Mark::changing:
        path.moveTo(at(0.0, 0.6));
        // The control points on either side of the middle, (0.35, 0.2) and (0.65, 0.8), mirror
        // each other about it, so the two halves join without a kink.
        path.cubicTo(at(0.15, 0.2), at(0.35, 0.2), at(0.5, 0.5));
        path.cubicTo(at(0.65, 0.8), at(0.85, 0.8), at(1.0, 0.4));
        break;
    case FittedLabel::Mark::warning:
        path.moveTo(at(0.5, 0.0));
        path.lineTo(at(1.0, 1.0));
        path.lineTo(at(0.0, 1.0));
        path.closeSubpath();
        path.moveTo(at(0.5, 0.35));
        path.lineTo(at(0.5, 0.65));
        path.moveTo(at(0.5, 0.84));
        // Almost no length: the pen's round caps make it the dot of the exclamation mark.
        path.lineTo(at(0.5, 0.85));
        break;
    }
    painter.drawPath(path);
}

} // namespace

void FittedLabel::paintEvent(QPaintEvent* e)
{
    // While text is selected QLabel draws the whole text, clipped, so that the selection shows.
    if (!is_cut() || hasSelectedText()) {
        QLabel::paintEvent(e);
    } else {
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(),
                              QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), shown_text(), foregroundRole());
    }
    // Without reserved margins mark_rect() would lie beyond the label's edge. The painter above
    // has ended by now, as a widget takes only one at a time.
    if (mark_ != Mark::none && mark_room_) {
        QPainter painter(this);
        paint_mark(painter, mark_, mark_rect(), palette().color(foregroundRole()));
    }
}

} // namespace spectro
