// SPDX-License-Identifier: GPL-3.0-or-later
// Latency: lines at the 9600-baud link's own pace (about 120 per second); the time from a line
// written to the pseudo-terminal until the voltage readout has painted its value.
#include "app/app.h"
#include "app_fixture.h"
#include "bench_support.h"
#include "pty_device.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Sees the readout's paint events and the text they paint.
class PaintWatch : public QObject {
public:
    PaintWatch(QLabel* label, std::function<void(const QString&)> painted)
        : label_(label)
        , painted_(std::move(painted))
    {
    }
    // Runs before the label handles the event, so the callback reads the text this paint is about
    // to draw; returning false lets the label go on and draw it.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted_(label_->text());
        return false;
    }

private:
    QLabel* label_;
    std::function<void(const QString&)> painted_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int lines = argc > 1 ? atoi(argv[1]) : 1200;
    const double rate = 9600.0 / 10.0 / 8.0; // 8 bytes per line, 10 bits per byte: 120 lines/s

    spectro::App app;
    app.ui.root->show();
    MessageCatcher catcher;
    PtyDevice dev;
    if (!connect_port(app, catcher, dev.port_name())) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    // Indexed by line number, in nanoseconds on the shared clock; -1 marks a line not yet sent.
    std::vector<qint64> written(static_cast<std::size_t>(lines), -1);
    // Guards only the send times, which both threads touch; seen and latencies stay on the GUI
    // thread.
    std::mutex written_lock;
    std::vector<double> latencies;
    int seen = -1;
    PaintWatch watch(app.ui.vol_lbl, [&](const QString& text) {
        // "1.kkkk V" for line k
        const int k = qRound((text.left(text.size() - 2).toDouble() - 1.0) * 10000.0);
        // Repaints of a value already counted are dropped, and text that is no number parses as 0,
        // giving k = -10000.
        if (k <= seen || k < 0 || k >= lines)
            return;
        seen = k;
        std::lock_guard guard(written_lock);
        if (written[static_cast<std::size_t>(k)] >= 0)
            latencies.push_back(
                static_cast<double>(clock.nsecsElapsed() - written[static_cast<std::size_t>(k)]) *
                1e-6);
    });
    app.ui.vol_lbl->installEventFilter(&watch);

    std::atomic<bool> done{false};
    std::thread writer([&] {
        const auto period = std::chrono::duration<double>(1.0 / rate);
        // Each deadline is one period (about 8.33 ms) after the previous deadline, not after the
        // write, so slow writes do not lower the average rate.
        auto next = std::chrono::steady_clock::now();
        for (int k = 0; k < lines; ++k) {
            const QByteArray line = QByteArray::number(1.0 + k * 0.0001, 'f', 4) + "\r\n";
            {
                // Stamped before the write, so the paint cannot come ahead of its send time; the
                // lock is released before writing so that a slow write never holds up the paint
                // callback.
                std::lock_guard guard(written_lock);
                written[static_cast<std::size_t>(k)] = clock.nsecsElapsed();
            }
            dev.write(line);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        done = true;
    });
    while (!done || seen < lines - 1) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // A last line that is never painted would otherwise keep the loop going: 1200 lines give
        // 10 s of sending plus 5 s of grace.
        if (done && clock.elapsed() > (lines / rate + 5) * 1000)
            break;
    }
    writer.join();

    std::printf("latency, %d lines at %.0f lines/s, platform %s\n", lines, rate,
                qgetenv("QT_QPA_PLATFORM").constData());
    // Values replaced before a paint get no latency, so this can be below the number of lines
    // sent.
    std::printf("  %-44s %12zu\n", "lines painted", latencies.size());
    print_figure("line written to value painted, median", percentile(latencies, 50), "ms",
                 "<= 2 ms");
    print_figure("line written to value painted, 99th percentile", percentile(latencies, 99), "ms",
                 "<= 16 ms");
    print_figure("line written to value painted, worst", percentile(latencies, 100), "ms", "-");
    return 0;
}
