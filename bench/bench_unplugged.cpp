// SPDX-License-Identifier: GPL-3.0-or-later
// A vanished device: the processor time the program spends while the reader keeps trying to
// reopen a port that is gone (the window idle, offscreen).
#include "app/app.h"
#include "app_fixture.h"
#include "bench_support.h"
#include "pty_device.h"
#include "thread_cpu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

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
    return {process_cpu_seconds(), thread_cpu_seconds(QStringLiteral("serial reader")).value_or(0)};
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
