// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the window while its reader or its plot is still busy: nothing calls into what is gone.
// Its faults are uses of freed memory; the builds under AddressSanitizer and ThreadSanitizer see
// them.
#include "app_fixture.h"
#include "pty_device.h"

#include "acquisition/serial_reader.h"
#include "calibration/plot.h"
#include "calibration/plot_widget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <cerrno>
#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace spectro;

namespace {

// The id of this process's one thread named `name` (as in top); nothing unless exactly one.
std::optional<pid_t> thread_id(const QByteArray& name)
{
    std::optional<pid_t> found;
    int count = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) {
            found = static_cast<pid_t>(task.toInt());
            ++count;
        }
    }
    return count == 1 ? found : std::nullopt;
}

bool thread_exists(pid_t tid)
{
    return QFile::exists(QStringLiteral("/proc/self/task/%1").arg(tid));
}

// Holds one thread inside a system call that blocks (a read from a pipe, in a signal handler)
// until released or destroyed: a thread stuck in the operating system, wherever it was. The held
// thread says on one pipe that it is held and, once released, that it has left the release pipe:
// the pipes are closed only after that, so their close never races the held thread's read (as
// ThreadSanitizer sees a pipe: a write happens before the read that takes it).
class Freezer {
public:
    explicit Freezer(pid_t tid)
    {
        if (::pipe(held_) != 0 || ::pipe(release_) != 0)
            return;
        struct sigaction action {};
        action.sa_handler = &hold;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGUSR1, &action, nullptr) != 0 ||
            ::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR1) != 0)
            return;
        pollfd pfd{held_[0], POLLIN, 0};
        char c;
        holding_ = ::poll(&pfd, 1, 5000) == 1 && ::read(held_[0], &c, 1) == 1;
    }
    ~Freezer()
    {
        release();
        for (int* fd : {&held_[0], &held_[1], &release_[0], &release_[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
    Freezer(const Freezer&) = delete;
    Freezer& operator=(const Freezer&) = delete;

    // True while the thread is held.
    bool holding() const { return holding_; }

    // Lets the thread go, and waits until it has left its read of the release pipe.
    void release()
    {
        if (!holding_ || ::write(release_[1], "r", 1) != 1)
            return;
        holding_ = false;
        pollfd pfd{held_[0], POLLIN, 0};
        char c;
        if (::poll(&pfd, 1, 5000) != 1 || ::read(held_[0], &c, 1) != 1)
            QFAIL("the held thread did not say that it left its hold");
    }

private:
    static void hold(int)
    {
        const int saved = errno;
        char c = 'h';
        if (::write(held_[1], &c, 1) == 1) {
            while (::read(release_[0], &c, 1) < 0 && errno == EINTR) {
            }
            c = 'l';
            [[maybe_unused]] const ssize_t left = ::write(held_[1], &c, 1);
        }
        errno = saved;
    }

    static inline int held_[2] = {-1, -1};
    static inline int release_[2] = {-1, -1};
    bool holding_ = false;
};

} // namespace

class TestShutdown : public QObject, public WindowSession {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(open()); }

    void cleanup() { close(); }

    void stuck_reader_outlives_the_window_without_calling_it()
    {
        PtyDevice dev;
        QVERIFY(connect_port(*app, *catcher, dev.port_name()));
        QVERIFY(dev.write("1.5\n"));
        QTRY_COMPARE(app->ui.vol_lbl->text(), QStringLiteral("1.5000 V"));
        // Back in its wait for the device, where a read blocks.
        QTest::qWait(2 * int(SerialReader::poll_interval.count()));
        const std::optional<pid_t> reader = thread_id("serial reader");
        QVERIFY(reader);

        Freezer stuck(*reader);
        QVERIFY(stuck.holding());
        QElapsedTimer closing;
        closing.start();
        close(); // the reader's stop gives up after its bound; the window and its state go
        const qint64 closed_ms = closing.elapsed();
        QVERIFY2(closed_ms >= SerialReader::stop_bound.count(),
                 qPrintable(QString::number(closed_ms)));
        QVERIFY2(closed_ms < SerialReader::stop_bound.count() + 1500,
                 qPrintable(QString::number(closed_ms)));
        QVERIFY(thread_exists(*reader));

        // The read returns with a line; the reader, stopped, hands it to nobody and ends.
        QVERIFY(dev.write("2.5\n"));
        stuck.release();
        QTRY_VERIFY_WITH_TIMEOUT(!thread_exists(*reader), 5000);
        QTest::qWait(50); // its QThread's deferred deletion
    }

    void resize_while_closing_reaches_no_plot()
    {
        // Three standards: every change of the plot's size lays out the equation box and the
        // labels anew.
        QCOMPARE(add(QStringLiteral("1"), 0.25), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.5), QString());
        QCOMPARE(add(QStringLiteral("4"), 1.0), QString());
        QSignalSpy area_changed(app->ui.canvas, &PlotWidget::laid_out);
        QVERIFY(area_changed.isValid());

        // The window closes its plot before its widgets; the operator is still dragging its edge.
        app->plot.reset();
        app->ui.root->resize(app->ui.root->size() + QSize(160, 90));
        QTRY_VERIFY(area_changed.count() > 0);
        app->ui.root->resize(app->ui.root->size() - QSize(80, 45));
        QTRY_VERIFY(area_changed.count() > 1);
        close();
    }
};

QTEST_MAIN(TestShutdown)
#include "test_shutdown.moc"
