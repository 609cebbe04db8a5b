// SPDX-License-Identifier: GPL-3.0-or-later
// Tells bench_startup when a window is first mapped on screen (exposed), and the process's
// resident memory then, through the pipe whose descriptor the bench passes as the last argument.
#pragma once

#include "bench_support.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

inline double monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

class MappedProbe : public QObject {
public:
    explicit MappedProbe(int fd)
        : fd_(fd)
    {
    }

    // Watches the widget's native window, made here as show() would make it.
    void watch(QWidget* w)
    {
        w->winId(); // makes the native window, as show() would first
        w->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Expose && !seen_ && static_cast<QWindow*>(o)->isExposed()) {
            seen_ = true;
            const double mapped = monotonic_ms();
            dprintf(fd_, "%.6f %.3f\n", mapped, resident_mib());
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
    int fd_;
    bool seen_ = false;
};

// The pipe's descriptor, the last argument.
inline int probe_fd(int argc, char* argv[])
{
    return argc > 1 ? std::atoi(argv[argc - 1]) : -1;
}
