// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the window tests and the benchmarks.
#pragma once

#include "app/app.h"
#include "message_catcher.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

// True when the C library writes numbers with a decimal comma, as the tests' locale asks.
inline bool c_library_uses_decimal_comma()
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    return QLatin1String(buf) == QLatin1String("2,5");
}

// WCAG's contrast ratio of two colours: 4.5 or more is readable as normal text.
inline double contrast_ratio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Runs the event loop until `done` or the timeout; true when done.
template <class Done> bool run_until(Done done, int timeout_ms = 5000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5); // handles events meanwhile, and sleeps rather than spins
    }
    return true;
}

// Types `port` into the selector and presses Connect, as the operator does.
inline void press_connect(spectro::App& app, const QString& port)
{
    app.ui.port->setCurrentText(port);
    app.ui.connect_btn->click();
}

// press_connect(), and true when exactly the confirmation "Arduino connected" was shown.
inline bool connect_port(spectro::App& app, MessageCatcher& catcher, const QString& port)
{
    press_connect(app, port);
    if (catcher.messages.size() != 1)
        return false;
    const CaughtMessage m = catcher.messages.takeFirst();
    return m.title == QLatin1String("Connected") && m.text == QLatin1String("Arduino connected") &&
           m.icon == QMessageBox::Information;
}

// Counts the tasks the GUI thread runs from the program's queue: one per refresh of the readouts.
// Install it on app.ui_queue.
class TaskCounter : public QObject {
public:
    long count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

// One program window per test function, shown, with its message boxes answered. A test class
// derives from it and calls open() in init() and close() in cleanup().
struct WindowSession {
    std::unique_ptr<spectro::App> app;
    std::unique_ptr<MessageCatcher> catcher;

    bool open()
    {
        app = std::make_unique<spectro::App>();
        app->ui.root->show();
        catcher = std::make_unique<MessageCatcher>();
        return QTest::qWaitForWindowExposed(app->ui.root);
    }

    void close()
    {
        catcher.reset();
        app.reset();
    }

    // Makes `a` the latest absorbance, as a reading would.
    void set_absorbance(double a)
    {
        std::lock_guard guard(app->state.lock);
        app->state.current_absorbance = a;
    }

    // Adds a standard through the entry and the button; returns the message shown, if any.
    QString add(const QString& typed, double absorbance)
    {
        set_absorbance(absorbance);
        app->ui.entry->setText(typed);
        app->ui.std_btn->click();
        return catcher->messages.isEmpty() ? QString() : catcher->messages.takeFirst().text;
    }
};
