// SPDX-License-Identifier: GPL-3.0-or-later
// What a faulty cable or device may send, against the real reader and window.
#include "app_fixture.h"
#include "message_catcher.h"
#include "pty_device.h"

#include "app/app.h"
#include "app/task_queue.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

using namespace spectro;

namespace {

// Resident memory, from /proc (Linux only); -1 without it.
qint64 resident_bytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// Sees every refresh of the readouts: at the start of each queued task the voltage readout still
// shows what the previous refresh wrote.
class RefreshRecorder : public QObject {
public:
    explicit RefreshRecorder(QLabel* label)
        : label_(label)
    {
    }
    QStringList shown;
    int refreshes = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall) {
            if (refreshes > 0)
                shown << label_->text();
            ++refreshes;
        }
        return false;
    }
    // Everything shown, the latest included.
    QStringList all() const { return refreshes > 0 ? shown + QStringList{label_->text()} : shown; }

private:
    QLabel* label_;
};

} // namespace

class TestRobustness : public QObject, public WindowSession {
    Q_OBJECT

    bool connect_to(const QString& port) { return connect_port(*app, *catcher, port); }

    QString voltage() const { return app->ui.vol_lbl->text(); }

private Q_SLOTS:
    void init() { QVERIFY(open()); }

    void cleanup() { close(); }

    void flood_without_line_feed_keeps_memory_bounded()
    {
        PtyDevice dev;
        QVERIFY(connect_to(dev.port_name()));
        dev.write("1.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("1.0000 V"));
        const qint64 before = resident_bytes();

        // 64 MiB without a single line feed, written while the window keeps running.
        std::atomic<bool> done{false};
        std::thread flood([&] {
            const QByteArray junk(64 * 1024, '8');
            for (int i = 0; i < 1024; ++i)
                dev.write(junk);
            done = true;
        });
        QVERIFY(run_until([&] { return done.load(); }, 120000));
        flood.join();
        const qint64 growth = resident_bytes() - before;
        QCOMPARE(voltage(), QStringLiteral("1.0000 V"));
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer holds freed memory back in quarantine, so only the normal build can
        // tell from resident memory; only Linux shows it in /proc.
        QVERIFY(before > 0);
        QVERIFY2(growth < 8 * 1024 * 1024, qPrintable(QString::number(growth)));
#else
        Q_UNUSED(growth);
#endif

        // The over-long line ends at its line feed; the next line reads normally.
        dev.write("\n2.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.0000 V"));
    }

    void random_bytes_between_valid_lines()
    {
        PtyDevice dev;
        QVERIFY(connect_to(dev.port_name()));
        RefreshRecorder recorder(app->ui.vol_lbl);
        app->ui_queue->installEventFilter(&recorder);

        std::mt19937 rng(20261215);
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_int_distribution<int> length(0, 400);
        QStringList expected;
        QByteArray stream;
        for (int i = 0; i < 2000; ++i) {
            if (i % 4 == 0) {
                const double v = 0.001 * i;
                stream += QByteArray::number(v, 'f', 3) + (i % 8 ? "\r\n" : "\n");
                expected << QString::number(v, 'f', 4) + QStringLiteral(" V");
                continue;
            }
            // A line of random bytes that can never be a number: it holds an 'x' somewhere.
            QByteArray junk;
            const int n = length(rng);
            for (int k = 0; k < n; ++k) {
                const char c = static_cast<char>(byte(rng));
                junk += c == '\n' ? 'x' : c;
            }
            junk.insert(n ? byte(rng) % n : 0, 'x');
            stream += junk + "\n";
        }
        dev.write(stream);
        QTRY_COMPARE(recorder.refreshes, expected.size());
        QTest::qWait(100);
        QCOMPARE(recorder.refreshes, expected.size());
        QCOMPARE(recorder.all(), expected);
    }

    void unplug_while_flooding()
    {
        QTemporaryDir dir;
        PtyDevice dev(dir.filePath(QStringLiteral("ttyFLOOD")));
        QVERIFY(connect_to(dev.port_name()));
        std::atomic<bool> unplugged{false};
        std::thread flood([&] {
            const QByteArray lines = QByteArray("3.3\n").repeated(512);
            for (int i = 0; i < 200; ++i)
                dev.write(lines, 100);
            dev.unplug();
            unplugged = true;
        });
        QVERIFY(run_until([&] { return unplugged.load(); }, 60000));
        flood.join();
        QTRY_COMPARE(voltage(), QStringLiteral("3.3000 V"));
        QTest::qWait(500);
        QCOMPARE(voltage(), QStringLiteral("3.3000 V"));

        dev.replug();
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, &sender, [&dev] { dev.write("4.4\n"); });
        sender.start(50);
        QTRY_COMPARE_WITH_TIMEOUT(voltage(), QStringLiteral("4.4000 V"), 5000);
    }
};

QTEST_MAIN(TestRobustness)
#include "test_robustness.moc"
