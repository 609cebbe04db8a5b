// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_fixture.h"
#include "message_catcher.h"
#include "pty_device.h"
#include "thread_cpu.h"

#include "app/app.h"
#include "app/task_queue.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

using namespace spectro;

#ifndef SPECTRO_TEST_SLOWDOWN
#define SPECTRO_TEST_SLOWDOWN 1
#endif
// How many times slower than the machine itself the test runs (under an emulator, for one).
constexpr int slowdown = SPECTRO_TEST_SLOWDOWN;

// A port that is not there.
#ifdef Q_OS_WIN
const QString missing_port = QStringLiteral("COM199");
#else
const QString missing_port = QStringLiteral("/dev/no-such-port-here");
#endif

class TestSerial : public QObject, public WindowSession {
    Q_OBJECT

    std::unique_ptr<TaskCounter> tasks;

    void connect_to(const QString& port) { press_connect(*app, port); }
    bool connect_ok(const QString& port) { return connect_port(*app, *catcher, port); }

    QString voltage() const { return app->ui.vol_lbl->text(); }
    QString absorbance() const { return app->ui.abs_lbl->text(); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(open());
        tasks = std::make_unique<TaskCounter>();
        app->ui_queue->installEventFilter(tasks.get());
    }

    void cleanup()
    {
        close();
        tasks.reset();
    }

    void readouts_follow_the_device()
    {
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        QVERIFY(app->ser && app->ser->running());
        // Nothing sent yet: the readouts stay as they were.
        QTest::qWait(300);
        QCOMPARE(voltage(), QStringLiteral("0.0000 V"));
        QCOMPARE(absorbance(), QStringLiteral("0.0000"));

        dev.write("2.5000\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.5000 V"));
        app->ui.blank_btn->click();
        QCOMPARE(app->ui.blank_lbl->text(), QStringLiteral("Blank: 2.5000 V"));
        dev.write("1.2500\r\n");
        QTRY_COMPARE(voltage(), QStringLiteral("1.2500 V"));
        QCOMPARE(absorbance(), QStringLiteral("0.5964"));
        QCOMPARE(app->state.current_voltage, 1.25);
        QCOMPARE(app->state.current_absorbance, 1.25 * std::log10(3.0));
    }

    void every_line_one_refresh_in_order()
    {
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        const long before = tasks->count;
        QByteArray burst;
        for (int i = 1; i <= 500; ++i)
            burst += QByteArray::number(i) + (i % 2 ? "\n" : "\r\n");
        dev.write(burst);
        QTRY_COMPARE(voltage(), QStringLiteral("500.0000 V"));
        QCOMPARE(tasks->count - before, 500);
    }

    void unusable_lines_change_nothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("letters") << QByteArray("hello\n");
        QTest::newRow("decimal comma") << QByteArray("1,5\n");
        QTest::newRow("not utf-8") << QByteArray("2.5\xff\xfe\n");
        QTest::newRow("over-long line") << (QByteArray(300, '7') + "\n");
        QTest::newRow("flood without line feed") << QByteArray(200000, '9') + "\n";
        QTest::newRow("empty lines and blanks") << QByteArray("\n\r\n   \n\t\r\n");
    }
    void unusable_lines_change_nothing()
    {
        QFETCH(QByteArray, bytes);
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        dev.write("3.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("3.0000 V"));
        const long before = tasks->count;
        dev.write(bytes);
        dev.write("4.0\n"); // the next good line shows, and is the only refresh
        QTRY_COMPARE(voltage(), QStringLiteral("4.0000 V"));
        QTest::qWait(50);
        QCOMPARE(tasks->count - before, 1);
        QCOMPARE(app->state.current_voltage, 4.0);
    }

    void silent_timeouts_queue_nothing()
    {
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        const long before = tasks->count;
        QTest::qWait(1300);
        QCOMPARE(tasks->count, before);
    }

    void line_cut_by_timeout_is_two_lines()
    {
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        const long before = tasks->count;
        dev.write("1.2");
        QTRY_COMPARE_WITH_TIMEOUT(voltage(), QStringLiteral("1.2000 V"), 3000);
        dev.write("34\n");
        QTRY_COMPARE(voltage(), QStringLiteral("34.0000 V"));
        QCOMPARE(tasks->count - before, 2);
    }

    void out_of_range_voltages_show_with_zero_absorbance_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("supply") << QByteArray("5\n") << "5.0000 V";
        QTest::newRow("above supply") << QByteArray("7.25\n") << "7.2500 V";
        QTest::newRow("zero") << QByteArray("0.0\n") << "0.0000 V";
        QTest::newRow("negative") << QByteArray("-1.5\n") << "-1.5000 V";
        QTest::newRow("nan") << QByteArray("NaN\n") << "nan V";
        QTest::newRow("infinity") << QByteArray("-inf\n") << "-inf V";
    }
    void out_of_range_voltages_show_with_zero_absorbance()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        dev.write("2.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.0000 V"));
        app->ui.blank_btn->click();
        dev.write("1.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("1.0000 V"));
        QVERIFY(absorbance() != QLatin1String("0.0000"));
        dev.write(line);
        QTRY_COMPARE(voltage(), shown);
        QCOMPARE(absorbance(), QStringLiteral("0.0000"));
    }

    void missing_port_reports_and_changes_nothing()
    {
        const QString missing = missing_port;
        connect_to(missing);
        QCOMPARE(catcher->messages.size(), 1);
        const CaughtMessage m = catcher->messages.takeFirst();
        QCOMPARE(m.title, QStringLiteral("Connection error"));
#ifdef Q_OS_WIN
        // Windows words its errors in the user's language (Wine in its own); the advice is ours.
        QVERIFY(!m.text.isEmpty());
        QVERIFY2(m.informative.startsWith(QLatin1String("No port of that name")),
                 qPrintable(m.informative));
#else
        QCOMPARE(m.text, QStringLiteral("No such file or directory"));
#endif
        QCOMPARE(m.icon, QMessageBox::Critical);
        QCOMPARE(app->ui.port->currentText(), missing);
        QVERIFY(!app->ser);

        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        dev.write("1.5\n");
        QTRY_COMPARE(voltage(), QStringLiteral("1.5000 V"));
    }

    void failed_connect_keeps_the_reader_going()
    {
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        connect_to(missing_port);
        QCOMPARE(catcher->messages.size(), 1);
        QCOMPARE(catcher->messages.takeFirst().title, QStringLiteral("Connection error"));
        dev.write("2.25\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.2500 V"));
    }

    void reconnect_moves_reading_to_the_new_port()
    {
        PtyDevice first;
        PtyDevice second;
        QVERIFY(connect_ok(first.port_name()));
        first.write("1.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("1.0000 V"));

        QVERIFY(connect_ok(second.port_name()));
        first.write("7.0\n"); // the old port is no longer read
        second.write("2.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.0000 V"));
        QTest::qWait(200);
        QCOMPARE(voltage(), QStringLiteral("2.0000 V"));

        // The same port again reconnects it, without an error.
        QVERIFY(connect_ok(second.port_name()));
        second.write("3.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("3.0000 V"));
    }

    // A readout that no reading refreshes turns grey and says for how long, keeping its text; the
    // next reading makes it black at once. One whose device is gone turns grey at once.
    void stale_readouts_turn_grey()
    {
        const auto colour = [](QLabel* l) { return l->palette().color(QPalette::WindowText); };
        const QColor white(Qt::white);
        QVERIFY(!app->readout_timer->isActive()); // nothing to watch before Connect
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        QVERIFY(app->readout_timer->isActive());
        for (int i = 0; i < 5; ++i) {
            dev.write("2.5000\n");
            QTest::qWait(100);
        }
        QTRY_COMPARE(voltage(), QStringLiteral("2.5000 V"));
        QCOMPARE(colour(app->ui.vol_lbl), QColor(Qt::black));

        // Readings came every 0.1 s, so the 2 s floor applies.
        QElapsedTimer quiet;
        quiet.start();
        QTRY_VERIFY_WITH_TIMEOUT(colour(app->ui.vol_lbl) != QColor(Qt::black), 4000);
        QVERIFY2(quiet.elapsed() >= 1900, qPrintable(QString::number(quiet.elapsed())));
        for (FittedLabel* readout : {app->ui.vol_lbl, app->ui.abs_lbl}) {
            QVERIFY(contrast_ratio(colour(readout), white) >= 4.5);
            QCOMPARE(readout->details(), QStringLiteral("No reading for 2 s"));
            QCOMPARE(readout->tip(), QStringLiteral("No reading for 2 s"));
        }
        QCOMPARE(voltage(), QStringLiteral("2.5000 V"));
        QTRY_COMPARE_WITH_TIMEOUT(app->ui.vol_lbl->details(), QStringLiteral("No reading for 3 s"),
                                  2000);

        dev.write("2.6000\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.6000 V"));
        for (FittedLabel* readout : {app->ui.vol_lbl, app->ui.abs_lbl}) {
            QCOMPARE(colour(readout), QColor(Qt::black));
            QCOMPARE(readout->tip(), QString());
        }

        // Unplugged right after a reading: grey well before the 2 s.
        dev.write("2.7000\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.7000 V"));
        QElapsedTimer gone;
        gone.start();
        dev.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(colour(app->ui.vol_lbl) != QColor(Qt::black), 1500);
        QVERIFY2(gone.elapsed() < 1900, qPrintable(QString::number(gone.elapsed())));
        QCOMPARE(app->ui.vol_lbl->details(), QStringLiteral("No reading for 1 s"));
    }

    // A value read from the old port stays old after Connect to a silent new one: grey, counted
    // from when it was read, until the new port sends.
    void stale_value_stays_stale_across_a_reconnect()
    {
        const auto black = [](QLabel* l) {
            return l->palette().color(QPalette::WindowText) == QColor(Qt::black);
        };
        PtyDevice first;
        QVERIFY(connect_ok(first.port_name()));
        first.write("2.5000\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.5000 V"));
        QTRY_VERIFY_WITH_TIMEOUT(!black(app->ui.vol_lbl), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(app->ui.vol_lbl->details(), QStringLiteral("No reading for 3 s"),
                                  2000);

        PtyDevice second;
        QVERIFY(connect_ok(second.port_name()));
        for (int i = 0; i < 6; ++i) { // never black again while the new port is silent
            QVERIFY(!black(app->ui.vol_lbl) && !black(app->ui.abs_lbl));
            QTest::qWait(250);
        }
        const QString details = app->ui.vol_lbl->details();
        // Counted from the reading shown, about 4.5 s ago, not from the Connect 1.5 s ago.
        QVERIFY2(QRegularExpression(QStringLiteral("^No reading for [4-6] s$"))
                     .match(details)
                     .hasMatch(),
                 qPrintable(details));
        second.write("2.6000\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.6000 V"));
        QVERIFY(black(app->ui.vol_lbl) && black(app->ui.abs_lbl));
    }

    // A line the old port sent just before Connect, read and stored but not yet shown when the
    // new port takes over, is the latest value; it is shown, but as old: it does not make the
    // readouts live for the silent new port.
    void late_reading_from_the_old_port_stays_old()
    {
        const auto black = [](QLabel* l) {
            return l->palette().color(QPalette::WindowText) == QColor(Qt::black);
        };
        const auto stored_voltage = [this] {
            std::lock_guard guard(app->state.lock);
            return app->state.current_voltage;
        };
        PtyDevice first;
        QVERIFY(connect_ok(first.port_name()));
        first.write("2.5000\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.5000 V"));
        QTRY_VERIFY_WITH_TIMEOUT(!black(app->ui.vol_lbl), 4000);

        // Without the event loop, the reading is stored and its refresh waits in the queue.
        first.write("3.5000\n");
        QElapsedTimer waited;
        waited.start();
        while (stored_voltage() != 3.5 && waited.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCOMPARE(stored_voltage(), 3.5);
        QCOMPARE(voltage(), QStringLiteral("2.5000 V"));

        PtyDevice second;
        QVERIFY(connect_ok(second.port_name()));
        QTRY_COMPARE(voltage(), QStringLiteral("3.5000 V"));
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!black(app->ui.vol_lbl) && !black(app->ui.abs_lbl));
            QTest::qWait(250);
        }
        second.write("2.6000\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.6000 V"));
        QVERIFY(black(app->ui.vol_lbl) && black(app->ui.abs_lbl));
    }

    // Unplugged for a few seconds and back: grey from going until the device sends again, and the
    // outage does not become its pace, so it turns grey soon when it then falls silent.
    void outage_is_no_pace()
    {
        const auto black = [](QLabel* l) {
            return l->palette().color(QPalette::WindowText) == QColor(Qt::black);
        };
        QTemporaryDir dir;
        PtyDevice dev(dir.filePath(QStringLiteral("ttyBOARD")));
        QVERIFY(connect_ok(dev.port_name()));
        for (int i = 0; i < 4; ++i) {
            dev.write("2.5000\n");
            QTest::qWait(300);
        }
        QTRY_COMPARE(voltage(), QStringLiteral("2.5000 V"));
        QVERIFY(black(app->ui.vol_lbl));
        dev.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!black(app->ui.vol_lbl) && !black(app->ui.abs_lbl), 2000);
        QTest::qWait(4000);
        dev.replug();
        for (int i = 0; i < 6; ++i) { // back, and still grey: its value is from before
            QVERIFY(!black(app->ui.vol_lbl) && !black(app->ui.abs_lbl));
            QCOMPARE(app->ui.vol_lbl->mark(), FittedLabel::Mark::none);
            QTest::qWait(250);
        }
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, &sender, [&dev] { dev.write("2.6000\n"); });
        sender.start(300);
        QTRY_COMPARE_WITH_TIMEOUT(voltage(), QStringLiteral("2.6000 V"), 5000);
        QVERIFY(black(app->ui.vol_lbl) && black(app->ui.abs_lbl));
        QTest::qWait(1000);
        sender.stop();
        // Patience for readings 0.3 s apart is the 2 s floor; with the outage of over 4 s as a
        // pace it would be three times that, over 12 s.
        QTRY_VERIFY_WITH_TIMEOUT(!black(app->ui.vol_lbl), 8000);
    }

    // A device that sends ten a second and stalls once (a busy hub, a loose wire) keeps its pace:
    // once it falls silent the readouts turn grey after the 2 s floor, not three times the stall.
    void one_stall_is_no_pace()
    {
        const auto black = [](QLabel* l) {
            return l->palette().color(QPalette::WindowText) == QColor(Qt::black);
        };
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        const auto send_for = [&](int ms, const QByteArray& line) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms) {
                QVERIFY(dev.write(line));
                QTest::qWait(100);
            }
        };
        send_for(1000, "2.5000\n");
        QTest::qWait(5000); // the stall: grey meanwhile
        QVERIFY(!black(app->ui.vol_lbl));
        send_for(1500, "2.6000\n");
        QTRY_COMPARE(voltage(), QStringLiteral("2.6000 V"));
        QVERIFY(black(app->ui.vol_lbl) && black(app->ui.abs_lbl));
        QElapsedTimer quiet;
        quiet.start();
        // With the stall as the pace the patience would be 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(!black(app->ui.vol_lbl) && !black(app->ui.abs_lbl), 5000);
        QVERIFY2(quiet.elapsed() >= 1800, qPrintable(QString::number(quiet.elapsed())));
    }

    // A window busy for seconds is no pause of the device: the readings that waited keep the
    // times the reader received them at.
    void busy_window_is_no_pause()
    {
        const auto black = [](QLabel* l) {
            return l->palette().color(QPalette::WindowText) == QColor(Qt::black);
        };
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        std::atomic<bool> sending{true};
        std::thread board([&] {
            while (sending) {
                dev.write("2.5000\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        QTRY_COMPARE(voltage(), QStringLiteral("2.5000 V"));
        QTest::qWait(500);
        std::this_thread::sleep_for(std::chrono::seconds(4)); // the window does not answer
        QTest::qWait(500);
        sending = false;
        board.join();
        QVERIFY(black(app->ui.vol_lbl));
        // 2 s after the last reading; the 4 s as a pace would keep it black for 12 s.
        QTRY_VERIFY_WITH_TIMEOUT(!black(app->ui.vol_lbl), 8000);
    }

    // The readouts' mark, from lines a board sends ten times a second: a ramp changes, then
    // settles; light at the limits is flagged. Their texts stay the readings'.
    void unplug_then_replug_resumes()
    {
        QTemporaryDir dir;
        PtyDevice dev(dir.filePath(QStringLiteral("ttyBOARD")));
        QVERIFY(connect_ok(dev.port_name()));
        dev.write("1.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("1.0000 V"));

        dev.unplug();
        const double cpu_before = process_cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(1500);
        const double cpu_share = (process_cpu_seconds() - cpu_before) / (wall.elapsed() / 1000.0);
        QCOMPARE(voltage(), QStringLiteral("1.0000 V"));
        // A reader spinning on the dead port would take a whole core.
        QVERIFY2(cpu_share < 0.2, qPrintable(QString::number(cpu_share)));

        dev.replug();
        // Lines sent before the reader has reopened the port are flushed; keep sending.
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, &sender, [&dev] { dev.write("2.0\n"); });
        sender.start(50);
        QTRY_COMPARE_WITH_TIMEOUT(voltage(), QStringLiteral("2.0000 V"), 5000);
    }

#ifdef SPECTRO_CAN_HANG_UP
    void hang_up_then_return_resumes()
    {
        QTemporaryDir dir;
        PtyDevice dev(dir.filePath(QStringLiteral("ttyACM")));
        QVERIFY(connect_ok(dev.port_name()));
        dev.write("1.0\n");
        QTRY_COMPARE(voltage(), QStringLiteral("1.0000 V"));

        const QString reader = QStringLiteral("serial reader");
        const std::optional<double> cpu_before = thread_cpu_seconds(reader);
        QVERIFY(cpu_before);
        if (const QString failure = dev.hangup(); !failure.isEmpty())
            QFAIL(qPrintable(failure));
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(1500);
        const double cpu_share = (thread_cpu_seconds(reader).value_or(0) - *cpu_before) /
                                 (static_cast<double>(wall.elapsed()) / 1000.0);
        QCOMPARE(voltage(), QStringLiteral("1.0000 V"));
        // A reader that takes the hung-up line for a quiet one waits again at once, for ever.
        QVERIFY2(cpu_share < 0.05, qPrintable(QString::number(cpu_share)));

        dev.replug();
        QTimer sender;
        QObject::connect(&sender, &QTimer::timeout, &sender, [&dev] { dev.write("2.0\n"); });
        sender.start(50);
        QTRY_COMPARE_WITH_TIMEOUT(voltage(), QStringLiteral("2.0000 V"), 5000);
    }
#endif

    void closing_while_flooding_exits_promptly()
    {
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        std::atomic<bool> flooding{true};
        std::thread flood([&] {
            const QByteArray lines = QByteArray("2.5\n").repeated(256);
            while (flooding)
                dev.write(lines, 20);
        });
        QTRY_COMPARE(voltage(), QStringLiteral("2.5000 V"));
        QElapsedTimer t;
        t.start();
        QTimer::singleShot(0, app->ui.root, [this] { app->ui.root->close(); });
        const int status = QApplication::exec();
        app.reset(); // stops and joins the reader
        const qint64 elapsed = t.elapsed();
        flooding = false;
        flood.join();
        QCOMPARE(status, 0);
        // Natively about a tenth of a second; a reader that drained the flood first would never
        // end.
        QVERIFY2(elapsed < 3000 * slowdown, qPrintable(QString::number(elapsed)));
    }
};

QTEST_MAIN(TestSerial)
#include "test_serial.moc"
