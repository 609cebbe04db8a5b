// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/focus_ring.h"

#include <QEvent>
#include <QPainter>

namespace spectro {

// Draws a frame over its target, as a child widget that takes neither clicks nor focus. As the
// target's event filter it shows, hides and resizes itself, and returns false so that the target
// still gets its events.
FocusRing::FocusRing(QWidget* target)
    : QWidget(target)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* e)
{
    auto* target = static_cast<QWidget*>(watched);
    switch (e->type()) {
    case QEvent::FocusIn:
        setGeometry(target->rect());
        raise();
        show();
        break;
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::Resize:
        setGeometry(target->rect());
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The 2-wide pen straddles its path; 1 pixel inwards, the whole stroke stays inside the
    // widget.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace spectro
