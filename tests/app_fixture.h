// Helpers shared by the window tests.
#pragma once

#include "app/app.h"

#include <QApplication>
#include <QTest>

#include <clocale>
#include <cstdio>

// True when the C library writes numbers with a decimal comma, as the tests' locale asks.
inline bool c_library_uses_decimal_comma()
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    return QLatin1String(buf) == QLatin1String("2,5");
}

// Runs the event loop until `done` or the timeout; true when done.
template <class Done> bool run_until(Done done, int timeout_ms = 5000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
