// A vanished device: the processor time the program spends while the reader keeps trying to
// reopen a port that is gone (the window idle, offscreen).
#include "app/app.h"
#include "app_fixture.h"
#include "bench_support.h"
#include "pty_device.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

namespace {

// Runs the event loop for a while, as the program does when idle.
void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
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
        const double cpu_before = cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        idle(ms);
        return (cpu_seconds() - cpu_before) / (static_cast<double>(wall.elapsed()) / 1e3);
    };
    idle(500);
    const double silent = cpu_share(seconds * 1000);
    dev.unplug();
    idle(500); // let the reader notice
    const double gone = cpu_share(seconds * 1000);

    std::printf("device unplugged, %d s each, platform %s\n", seconds,
                qgetenv("QT_QPA_PLATFORM").constData());
    print_figure("processor time, device present and silent", silent * 100.0, "%", "-");
    print_figure("processor time, device gone (reader retrying)", gone * 100.0, "%",
                 "< 2 % of a core");
    return 0;
}
