// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from process start to the first painted main window, and resident memory then.
// The parent starts a fresh process per run (the program's own start-up sequence, as in main)
// and takes its clock just before exec.
#include "app/app.h"
#include "bench_support.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// Reports once the window's first paint has been flushed.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(int fd)
        : fd_(fd)
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Runs after the painting pass that this event belongs to has finished.
            QTimer::singleShot(0, this, [this] {
                const double painted = now_ms();
                const double rss = resident_mib();
                dprintf(fd_, "%.6f %.3f\n", painted, rss);
                QApplication::quit();
            });
        }
        return false;
    }

private:
    int fd_;
    bool seen_ = false;
};

int child(int argc, char* argv[], int fd)
{
    QApplication application(argc, argv);
    spectro::App app;
    FirstPaint probe(fd);
    app.ui.root->installEventFilter(&probe);
    app.ui.root->show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 2 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, atoi(argv[2]));

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    std::vector<double> times;
    std::vector<double> rss;
    for (int i = 0; i < runs; ++i) {
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        const double start = now_ms();
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execl("/proc/self/exe", argv[0], "--child", fd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[128] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        double painted = 0;
        double mib = 0;
        if (n <= 0 || sscanf(buf, "%lf %lf", &painted, &mib) != 2) {
            std::fprintf(stderr, "run %d: no report from the child\n", i);
            return 1;
        }
        times.push_back(painted - start);
        rss.push_back(mib);
    }
    std::printf("start-up, %d runs, platform %s\n", runs, qgetenv("QT_QPA_PLATFORM").constData());
    print_figure("process start to first painted window, median", percentile(times, 50), "ms",
                 "<= 250 ms");
    print_figure("process start to first painted window, worst", percentile(times, 100), "ms",
                 "<= 250 ms");
    print_figure("resident memory after start-up, median", percentile(rss, 50), "MiB", "<= 40 MiB");
    return 0;
}
