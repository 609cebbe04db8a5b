// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_press.h"

#include <QKeyEvent>
#include <QWidget>

namespace spectro {

namespace {

// An event filter on a widget swallows the automatic repeats of Return and Enter before the widget
// sees them, and lets every other event through.
class HeldReturnFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        return key->isAutoRepeat() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    }
};

} // namespace

void ignore_held_return(QWidget* w)
{
    // The widget becomes the filter's parent, so the filter is destroyed with it.
    w->installEventFilter(new HeldReturnFilter(w));
}

} // namespace spectro
