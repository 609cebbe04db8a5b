// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/fitted_label.h"

#include "app/accessibility.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace spectro {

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
    if (!QAccessible::isActive()) {
        announced_text_ = text;
        return;
    }
    if (pending_ && pending_->isActive())
        return; // the pending announcement takes the latest text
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
    pending_->start(static_cast<int>(announce_ms_ - since));
}

void FittedLabel::set_announce_interval(int ms)
{
    announce_ms_ = ms;
}

void FittedLabel::announce_text()
{
    const QString now = text();
    if (now == announced_text_ || !QAccessible::isActive()) {
        announced_text_ = now;
        return;
    }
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
    setAccessibleDescription(details);
    announce_description(this);
}

QString FittedLabel::tip() const
{
    QStringList lines;
    if (is_cut())
        lines << text();
    if (!details_.isEmpty())
        lines << details_;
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
    QStringList lines = text().split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, room);
    return lines.join(QLatin1Char('\n'));
}

QSize FittedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QChar(0x2026)), QLabel::minimumSizeHint().height()};
}

bool FittedLabel::event(QEvent* e)
{
    // Decided when asked, against the width the label has at that moment.
    if (e->type() == QEvent::ToolTip)
        setToolTip(tip());
    return QLabel::event(e);
}

void FittedLabel::paintEvent(QPaintEvent* e)
{
    // While text is selected QLabel draws the whole text, clipped, so that the selection shows.
    if (!is_cut() || hasSelectedText()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

} // namespace spectro
