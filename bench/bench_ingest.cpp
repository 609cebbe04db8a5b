// SPDX-License-Identifier: GPL-3.0-or-later
// Ingest: a pseudo-terminal floods numeric lines into the real reader and the real window
// (offscreen). Prints the lines per second end to end, whether every line was stored and
// refreshed, the longest time the GUI thread was kept from its timers, and resident memory.
#include "app/app.h"
#include "app/task_queue.h"
#include "app_fixture.h"
#include "bench_support.h"
#include "pty_device.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// Writes lines first..last (the line's number is its text) as fast as the reader takes them.
void flood(PtyDevice& dev, long first, long last)
{
    QByteArray chunk;
    for (long k = first; k <= last; ++k) {
        chunk += QByteArray::number(static_cast<qlonglong>(k));
        chunk += '\n';
        if (chunk.size() > 4000 || k == last) {
            dev.write(chunk);
            chunk.clear();
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const long lines = argc > 1 ? atol(argv[1]) : 1'000'000;
    constexpr long warm_up = 20'000;

    spectro::App app;
    app.ui.root->show();
    MessageCatcher catcher;
    PtyDevice dev;
    if (!connect_port(app, catcher, dev.port_name())) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }
    TaskCounter refreshes;
    app.ui_queue->installEventFilter(&refreshes);

    // The GUI thread's longest absence from a 1 ms timer.
    QElapsedTimer since_tick;
    qint64 longest_gap = 0;
    bool measuring = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        if (measuring)
            longest_gap = std::max(longest_gap, since_tick.nsecsElapsed());
        since_tick.restart();
    });
    ticker.start(1);

    const auto run = [&](long first, long last) {
        const long target = refreshes.count + (last - first + 1);
        std::thread writer([&] { flood(dev, first, last); });
        while (refreshes.count < target)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        writer.join();
    };

    run(1, warm_up);
    QApplication::processEvents();
    const double rss_before = resident_mib();

    since_tick.restart();
    measuring = true;
    QElapsedTimer clock;
    clock.start();
    run(warm_up + 1, warm_up + lines);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    measuring = false;
    QApplication::processEvents();
    const double rss_after = resident_mib();

    const QString expected = QString::number(warm_up + lines) + QStringLiteral(".0000 V");
    const bool all_shown = refreshes.count == warm_up + lines && app.ui.vol_lbl->text() == expected;
    double stored = 0;
    {
        std::lock_guard guard(app.state.lock);
        stored = app.state.current_voltage;
    }

    std::printf("ingest, %ld lines through a pseudo-terminal, platform %s\n", lines,
                qgetenv("QT_QPA_PLATFORM").constData());
    print_figure("lines per second, end to end", lines / seconds, "1/s", ">= 20000");
    std::printf("  %-44s %12s\n", "every line stored and refreshed",
                all_shown && stored == warm_up + lines ? "yes" : "NO");
    print_figure("longest GUI thread block", static_cast<double>(longest_gap) * 1e-6, "ms",
                 "<= 50 ms");
    print_figure("resident memory after warm-up", rss_before, "MiB", "-");
    print_figure("resident memory growth over the run", rss_after - rss_before, "MiB",
                 "<= 1 MiB per million lines");

    // Closing the window in the middle of a flood: until the event loop has returned and the
    // reader has stopped and closed its port.
    std::atomic<bool> flooding{true};
    std::thread writer([&] {
        const QByteArray lines = QByteArray("2.5\n").repeated(256);
        while (flooding)
            dev.write(lines, 20);
    });
    QTimer::singleShot(200, app.ui.root, [&] {
        clock.restart();
        app.ui.root->close();
    });
    const int status = QApplication::exec();
    app.ser->stop();
    const double closing_ms = static_cast<double>(clock.nsecsElapsed()) * 1e-6;
    flooding = false;
    writer.join();
    print_figure("closing the window during a flood", closing_ms, "ms", "about 1 s");
    std::printf("  %-44s %12d\n", "exit status of the event loop", status);
    return all_shown && status == 0 ? 0 : 1;
}
