// A vanished device: the processor time the program spends while the reader keeps trying to
// reopen a port that is gone (the window idle, offscreen).
#include "app/app.h"
#include "app_fixture.h"
#include "bench_support.h"
#include "pty_device.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <unistd.h>

namespace {

// Runs the event loop for a while, as the program does when idle.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct CpuTimes {
    double process = 0; // seconds
    double reader = 0;  // seconds, the thread named "serial reader"
};

CpuTimes cpu_seconds()
{
    CpuTimes t;
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    t.process = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "serial reader")
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the command's closing parenthesis: utime and stime are 12th and 13th.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        t.reader += (f.value(11).toDouble() + f.value(12).toDouble()) / tick;
    }
    return t;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 10;
    spectro::App app;
    app.ui.root->show();
    MessageCatcher catcher;
    QTemporaryDir dir;
    PtyDevice dev(dir.filePath(QStringLiteral("ttyGONE")));
    if (!connect_port(app, catcher, dev.port_name())) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }
    // The same idle window with the device present and silent, for comparison.
    const auto cpu_share = [](int ms) {
        const CpuTimes before = cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        idle(ms);
        const CpuTimes after = cpu_seconds();
        const double seconds = static_cast<double>(wall.elapsed()) / 1e3;
        return CpuTimes{(after.process - before.process) / seconds,
                        (after.reader - before.reader) / seconds};
    };
    idle(500);
    const CpuTimes silent = cpu_share(seconds * 1000);
    dev.unplug();
    idle(500); // let the reader notice
    const CpuTimes gone = cpu_share(seconds * 1000);

    std::printf("device unplugged, %d s each, platform %s\n", seconds,
                qgetenv("QT_QPA_PLATFORM").constData());
    print_figure("reader thread, device present and silent", silent.reader * 100.0, "%", "-");
    print_figure("reader thread, device gone (retrying)", gone.reader * 100.0, "%",
                 "< 2 % of a core");
    print_figure("whole program, device present and silent", silent.process * 100.0, "%", "-");
    print_figure("whole program, device gone", gone.process * 100.0, "%", "-");
    return 0;
}
