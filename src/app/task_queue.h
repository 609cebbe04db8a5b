// SPDX-License-Identifier: GPL-3.0-or-later
// Tasks queued from any thread to run on the GUI thread, one queued call per task, in order.
#pragma once

#include <QMetaMethod>
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace spectro {

class TaskQueue : public QObject {
    Q_OBJECT

public:
    // Lives on the GUI thread; pending tasks are dropped with it.
    explicit TaskQueue(QObject* parent);

    // Callable from any thread; returns without waiting.
    void post(std::function<void()> task);

private Q_SLOTS:
    void run_next();

private:
    // The task itself passes through this queue, under our own lock, rather than inside Qt's
    // event: the hand-over is then visible to the thread sanitizer too.
    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
    QMetaMethod run_next_;
};

} // namespace spectro
