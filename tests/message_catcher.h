// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the program's modal message boxes the way an operator would, and remembers them.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

struct CaughtMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QWidget* parent;
    bool modal;
    QString informative; // the smaller text under the text, if any
};

class MessageCatcher : public QObject {
public:
    MessageCatcher();
    QList<CaughtMessage> messages;

    // The one message caught since the last take(); fails the test otherwise.
    CaughtMessage take_one();

private:
    QTimer timer_;
};
