// SPDX-License-Identifier: GPL-3.0-or-later
#include "thread_cpu.h"

#include <QDir>
#include <QFile>

#include <ctime>
#include <unistd.h>

// Measures processor time, for the whole process from its CPU clock and for named threads by
// adding up their entries under /proc/self/task.
double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::optional<double> thread_cpu_seconds(const QString& name)
{
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::optional<double> seconds;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.toUtf8())
            continue;
        // A thread may end between the listing and this read; it is then skipped.
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the command's closing parenthesis: utime and stime are 12th and 13th.
        const QByteArray line = stat.readAll();
        // The command may itself contain spaces or parentheses, so the search runs from the end.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The first match turns nothing into a number; 30 + 20 ticks at 100 a second add 0.5.
        seconds = seconds.value_or(0) + (f.value(11).toDouble() + f.value(12).toDouble()) / tick;
    }
    return seconds;
}
