// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_catcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

MessageCatcher::MessageCatcher()
{
    timer_.setInterval(5);
    // A modal box runs its own event loop, in which this timer still fires, so the box is answered
    // while the code that opened it waits.
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Recorded before the click, which closes the box and lets its opener carry on.
        messages.append({box->windowTitle(), box->text(), box->icon(), box->parentWidget(),
                         box->isModal(), box->informativeText()});
        box->button(QMessageBox::Ok)->click();
    });
    timer_.start();
}

CaughtMessage MessageCatcher::take_one()
{
    if (messages.size() != 1) {
        QTest::qFail(
            qPrintable(QStringLiteral("expected one message box, got %1").arg(messages.size())),
            __FILE__, __LINE__);
        // qFail() does not leave this function, so the leftovers are dropped here.
        messages.clear();
        return {};
    }
    return messages.takeFirst();
}
