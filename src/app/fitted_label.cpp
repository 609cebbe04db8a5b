#include "app/fitted_label.h"

#include "app/accessibility.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace spectro {

FittedLabel::FittedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

void FittedLabel::set_text(const QString& text)
{
    const QString old = this->text();
    if (old == text)
        return;
    setText(text);
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent event(this, 0, old, text);
        QAccessible::updateAccessibility(&event);
    }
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
