// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/task_queue.h"

namespace spectro {

TaskQueue::TaskQueue(QObject* parent)
    : QObject(parent)
    , run_next_(staticMetaObject.method(staticMetaObject.indexOfSlot("run_next()")))
{
    setObjectName(QStringLiteral("ui_queue"));
}

void TaskQueue::post(std::function<void()> task)
{
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    // Events to one receiver are delivered in the order posted: each runs the oldest task.
    run_next_.invoke(this, Qt::QueuedConnection);
}

void TaskQueue::run_next()
{
    std::function<void()> task;
    {
        std::lock_guard guard(lock_);
        if (tasks_.empty())
            return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    task();
}

} // namespace spectro
