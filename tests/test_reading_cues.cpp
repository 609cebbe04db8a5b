// SPDX-License-Identifier: GPL-3.0-or-later
// The readouts' marks on a real pseudo-terminal and with the virtual instrument: a reading that
// changes, then settles; the light at its limits. Apart from the other serial tests, which they
// would double in length, so that CTest runs both at once.
#include "app_fixture.h"
#include "message_catcher.h"
#include "pty_device.h"
#include "virtual_instrument.h"

#include "app/app.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <QImage>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <utility>

using namespace spectro;

class TestReadingCues : public QObject, public WindowSession {
    Q_OBJECT

    bool connect_ok(const QString& port) { return connect_port(*app, *catcher, port); }

    // The readouts are compared as shown text, so the number of decimals and the unit are checked
    // too, as in "2.5000 V".
    QString voltage() const { return app->ui.vol_lbl->text(); }
    QString absorbance() const { return app->ui.abs_lbl->text(); }

private Q_SLOTS:
    void init() { QVERIFY(open()); }
    void cleanup() { close(); }

    void readout_marks_data()
    {
        QTest::addColumn<double>("from");    // the ramp's start; NaN: no ramp
        QTest::addColumn<double>("to");      // then held
        QTest::addColumn<QString>("change"); // the state while the ramp runs
        QTest::addColumn<int>("mark");       // the mark when held
        QTest::addColumn<QString>("details");
        // NaN can't be mistaken for a real starting voltage, but it equals nothing, itself
        // included, so the test has to ask with std::isnan.
        const double no_ramp = std::numeric_limits<double>::quiet_NaN();
        // The mark travels through the table as an int, so the label's enum needs no metatype
        // declaration.
        const int steady = int(FittedLabel::Mark::steady);
        const int warning = int(FittedLabel::Mark::warning);
        // The change column is the state of the absorbance, which moves against the voltage: from
        // 2.0 V up to 2.5 V it reads "Changing, falling".
        QTest::newRow("voltage rising") << 2.0 << 2.5 << "Changing, falling" << steady << "Steady";
        QTest::newRow("voltage falling") << 3.0 << 2.5 << "Changing, rising" << steady << "Steady";
        QTest::newRow("0 V") << no_ramp << 0.0 << QString() << warning
                             << "No light reaches the sensor, or it is disconnected";
        QTest::newRow("5 V") << no_ramp << 5.0 << QString() << warning
                             << "The sensor is saturated: too much light";
        // A reading well inside the limits can warn as well: 0.1 V is neither 0 V nor 5 V.
        QTest::newRow("too dark")
            << no_ramp << 0.1 << QString() << warning
            << "Too dark to measure well: one step of the converter changes the absorbance by "
               "more than 0.01";
    }
    void readout_marks()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, change);
        QFETCH(int, mark);
        QFETCH(QString, details);
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        // Written by the test and read by the board's thread, hence atomic; it is declared before
        // the thread so that it outlives it.
        std::atomic<bool> sending{true};
        std::thread board([&] {
            const int ramp = std::isnan(from) ? 0 : 40;
            for (int i = 0; sending; ++i) {
                const double v = i < ramp ? from + (to - from) * i / ramp : to;
                dev.write(QByteArray::number(v, 'f', 4) + "\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // A failed check returns from the method at once, and destroying a thread that was not
        // joined ends the whole program. Declared last, this guard runs first and joins the thread
        // while dev and sending still exist.
        const auto stop = qScopeGuard([&] {
            sending = false;
            board.join();
        });
        // A voltage rising means less light: the absorbance falls.
        if (!change.isEmpty()) {
            // The checks after this wait read the labels at once, so they must be reached while
            // the ramp still runs.
            QTRY_COMPARE_WITH_TIMEOUT(app->ui.abs_lbl->details(), change, 10000);
            QCOMPARE(app->ui.vol_lbl->mark(), FittedLabel::Mark::changing);
            QCOMPARE(app->ui.vol_lbl->details(),
                     QStringLiteral("Changing, ") + (to > from ? "rising" : "falling"));
            // The rate is that of the absorbance, so its sign is opposite to the voltage's: minus
            // for 2.0 to 2.5 V. The "0." also requires it to be below one per second.
            QVERIFY2(app->ui.abs_lbl->tip().startsWith(QStringLiteral("Changing by ") +
                                                       (to > from ? "-0." : "+0.")),
                     qPrintable(app->ui.abs_lbl->tip()));
            QVERIFY(app->ui.abs_lbl->tip().endsWith(
                QStringLiteral(" per second in absorbance; no blank set yet")));
        }
        // The limit has to cover what is left of the ramp and the time the reading then needs to
        // count as steady.
        QTRY_COMPARE_WITH_TIMEOUT(int(app->ui.abs_lbl->mark()), mark, 15000);
        const QString held = QString::number(to, 'f', 4);
        for (FittedLabel* readout : {app->ui.vol_lbl, app->ui.abs_lbl}) {
            QTRY_COMPARE(int(readout->mark()), mark);
            QCOMPARE(readout->details(), details);
            // The mark alone carries the state; the text stays black even with a warning.
            QVERIFY(readout->palette().color(QPalette::WindowText) == QColor(Qt::black));
            // Painted inside the readout, right of its text: dark pixels where the mark goes.
            const QImage image = readout->grab().toImage();
            // The mark's rectangle is in widget coordinates, while the grabbed image can have more
            // pixels on a scaled screen. With a scale of 2, a label 100 wide gives an image 200
            // wide, and x = 30 is looked up at pixel 60. QRect's bottom and right are the last
            // pixels inside, so the loops include them.
            const QRect r = readout->mark_rect();
            int dark = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    dark += qGray(image.pixel(x * image.width() / readout->width(),
                                              y * image.height() / readout->height())) < 128;
            // More dark pixels than one row of the rectangle holds, so a single thin line across
            // it is not enough.
            QVERIFY2(dark > r.width(), qPrintable(QString::number(dark)));
        }
        QCOMPARE(voltage(), held + QStringLiteral(" V"));
        // With no blank set the shown absorbance stays at 0.0000, although its marks and rates
        // followed the voltage.
        QCOMPARE(absorbance(), QStringLiteral("0.0000"));
        // The steady tip tells a duration and may come a little later, so it is waited for. A
        // warning's tip has to share just the first 20 characters of the details, such as "No
        // light reaches the".
        if (mark == int(FittedLabel::Mark::steady))
            QTRY_VERIFY(app->ui.vol_lbl->tip().startsWith(QStringLiteral("Steady for ")));
        else
            QVERIFY(app->ui.vol_lbl->tip().startsWith(details.left(20)));
    }

    // A reading at a limit of the light is no absorbance: once readings arrive, Add Standard and
    // Measure Unknown refuse it with what to do, and record or change nothing.
    void light_limit_is_refused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("says");
        QTest::newRow("0 V") << QByteArray("0.0000\n") << "the sensor reads 0 V";
        QTest::newRow("5 V") << QByteArray("5.0000\n") << "the sensor reads 5 V";
        // A reading outside the range is reported as the nearer limit: 5.2 as 5 V, and -0.1 below
        // as 0 V.
        QTest::newRow("beyond the supply") << QByteArray("5.2\n") << "the sensor reads 5 V";
        QTest::newRow("below zero") << QByteArray("-0.1\n") << "the sensor reads 0 V";
    }
    void light_limit_is_refused()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, says);
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        // Sends one line and waits until the window shows it, so that a button pressed next uses
        // this reading. The lambda must return void, because QTRY_COMPARE leaves it with a plain
        // return.
        const auto reading = [&](const QByteArray& text, const QString& shown) {
            dev.write(text);
            QTRY_COMPARE(voltage(), shown);
        };
        // A working calibration comes first, so that a refusal can be seen to leave it alone:
        // blank 2.5 V, standard 0.1 at 2.0 V and standard 0.2 at 1.5 V.
        reading("2.5\n", QStringLiteral("2.5000 V"));
        app->ui.blank_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        reading("2.0\n", QStringLiteral("2.0000 V"));
        app->ui.entry->setText(QStringLiteral("0.1"));
        app->ui.std_btn->click();
        reading("1.5\n", QStringLiteral("1.5000 V"));
        app->ui.entry->setText(QStringLiteral("0.2"));
        app->ui.std_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        app->ui.measure_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        const QString unknown = app->ui.unk_lbl->text();
        // The unknown is measured at the same 1.5 V as the second standard, so it gets that
        // standard's concentration back.
        QCOMPARE(unknown, QStringLiteral("Unknown: 0.2000"));

        // Wait until the reader has stored the reading at the limit, not only shown it.
        dev.write(line);
        // The stored voltage is the number as sent, 5.2 or -0.1 included; the limits come in
        // later, in the message. Both sides are read from the same digits, so an exact comparison
        // holds.
        QTRY_VERIFY(latest_reading(app->state).voltage == QByteArray(line).trimmed().toDouble());
        app->ui.entry->setText(QStringLiteral("0.3"));
        app->ui.std_btn->click();
        CaughtMessage m = catcher->take_one();
        QCOMPARE(m.title, QStringLiteral("Error"));
        QVERIFY2(m.text.contains(says) && m.text.contains(QLatin1String("Nothing was recorded.")),
                 qPrintable(m.text));
        QCOMPARE(m.icon, QMessageBox::Critical);
        // The recorded standards and the rows of the table are separate, so both are checked for
        // the refused third one.
        QCOMPARE(app->state.concs.size(), std::size_t(2));
        QCOMPARE(app->ui.tree->topLevelItemCount(), 2);
        QCOMPARE(app->ui.entry->text(), QStringLiteral("0.3")); // kept, to press again
        app->ui.measure_btn->click();
        m = catcher->take_one();
        QCOMPARE(m.title, QStringLiteral("Error"));
        QVERIFY2(m.text.contains(says) && m.text.contains(QLatin1String("Nothing was measured.")),
                 qPrintable(m.text));
        QCOMPARE(app->ui.unk_lbl->text(), unknown);

        // Light again: both work.
        reading("1.25\n", QStringLiteral("1.2500 V"));
        // The entry still holds 0.3 from the refused press, so the same click now records the
        // third standard.
        app->ui.std_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        QCOMPARE(app->state.concs.size(), std::size_t(3));
    }

    // Set Blank pressed again once standards are recorded: the blank label warns, and so does
    // every later unknown, naming the standards' blank; a blank set back leaves no warning.
    // Standards with no blank at all all read 0.0: the equation says what that means.
    void changed_or_missing_blank_is_shown()
    {
        PtyDevice dev;
        QVERIFY(connect_ok(dev.port_name()));
        const auto reading = [&](const QByteArray& text, const QString& shown) {
            dev.write(text);
            QTRY_COMPARE(voltage(), shown);
        };
        const auto press = [&](QPushButton* button, const QString& typed = {}) {
            if (!typed.isEmpty())
                app->ui.entry->setText(typed);
            button->click();
            QVERIFY(catcher->messages.isEmpty());
        };
        // No blank: every standard reads 0.0.
        for (const char* c : {"0.1", "0.2", "0.3"}) {
            reading(QByteArray::number(3.0 - std::atof(c) * 5, 'f', 4) + "\n",
                    QString::number(3.0 - std::atof(c) * 5, 'f', 4) + QStringLiteral(" V"));
            press(app->ui.std_btn, QLatin1String(c));
        }
        QCOMPARE(app->ui.eq_lbl->text().section(QLatin1Char('\n'), 2),
                 QStringLiteral("R²=1.00000"));
        QVERIFY2(app->ui.eq_lbl->details().contains(QLatin1String(
                     "Every standard has the same absorbance (0.0): was the blank set, and does "
                     "light reach the sensor?")),
                 qPrintable(app->ui.eq_lbl->details()));
        QCOMPARE(app->ui.blank_lbl->mark(), FittedLabel::Mark::none);
        reading("2.5\n", QStringLiteral("2.5000 V"));
        press(app->ui.blank_btn);
        QCOMPARE(app->ui.blank_lbl->mark(), FittedLabel::Mark::warning);
        QVERIFY2(
            app->ui.blank_lbl->details().startsWith(QLatin1String(
                "The 3 standards were measured with no blank set; the blank now is 2.5000 V.")),
            qPrintable(app->ui.blank_lbl->details()));

        // A fresh start: the blank, then the standards against it.
        cleanup();
        QVERIFY(open());
        QVERIFY(connect_ok(dev.port_name()));
        reading("2.5\n", QStringLiteral("2.5000 V"));
        press(app->ui.blank_btn);
        QCOMPARE(app->ui.blank_lbl->mark(), FittedLabel::Mark::none);
        for (const auto& [v, c] : {std::pair{"2.0", "0.1"}, {"1.6", "0.2"}, {"1.3", "0.3"}}) {
            reading(QByteArray(v) + "\n",
                    QString::number(std::atof(v), 'f', 4) + QStringLiteral(" V"));
            press(app->ui.std_btn, QLatin1String(c));
        }
        reading("1.8\n", QStringLiteral("1.8000 V"));
        press(app->ui.measure_btn);
        QCOMPARE(app->ui.unk_lbl->mark(), FittedLabel::Mark::none);
        QVERIFY(!app->ui.unk_lbl->details().contains(QLatin1String("blank")));

        // Set Blank by mistake with the last standard in the holder.
        reading("1.3\n", QStringLiteral("1.3000 V"));
        press(app->ui.blank_btn);
        const QString earlier = QStringLiteral(
            "The 3 standards were measured against an earlier blank of 2.5000 V; the blank now is "
            "1.3000 V.");
        QCOMPARE(app->ui.blank_lbl->mark(), FittedLabel::Mark::warning);
        QVERIFY2(app->ui.blank_lbl->details().startsWith(earlier),
                 qPrintable(app->ui.blank_lbl->details()));
        QCOMPARE(app->ui.blank_lbl->accessibleDescription(), app->ui.blank_lbl->details());
        reading("1.8\n", QStringLiteral("1.8000 V"));
        press(app->ui.measure_btn);
        QCOMPARE(app->ui.unk_lbl->mark(), FittedLabel::Mark::warning);
        QVERIFY2(app->ui.unk_lbl->details().startsWith(earlier),
                 qPrintable(app->ui.unk_lbl->details()));
        QVERIFY(app->ui.unk_lbl->accessibleDescription().startsWith(earlier));

        // The blank cuvette back in the holder, a couple of millivolts off the first blank: the
        // same blank, nothing to warn of.
        reading("2.502\n", QStringLiteral("2.5020 V"));
        press(app->ui.blank_btn);
        QCOMPARE(app->ui.blank_lbl->mark(), FittedLabel::Mark::none);
        QCOMPARE(app->ui.blank_lbl->details(), QString());
        reading("1.8\n", QStringLiteral("1.8000 V"));
        press(app->ui.measure_btn);
        QCOMPARE(app->ui.unk_lbl->mark(), FittedLabel::Mark::none);
    }

#ifdef SPECTRO_HAS_VIRTUAL_INSTRUMENT
    // A new sample in the virtual instrument: the readouts say it is changing, then steady. With
    // the sensor's lag the absorbance passes through the values between; without, it jumps.
    void new_sample_settles_data()
    {
        QTest::addColumn<QString>("lag");
        QTest::addColumn<bool>("gradual");
        QTest::newRow("the default lag") << QString() << true;
        QTest::newRow("a slow sensor") << QStringLiteral("1.5") << true;
        QTest::newRow("no lag") << QStringLiteral("0") << false;
    }
    void new_sample_settles()
    {
        QFETCH(QString, lag);
        QFETCH(bool, gradual);
        QStringList arguments;
        if (!lag.isEmpty())
            arguments << QStringLiteral("--lag") << lag;
        VirtualInstrument instrument(arguments);
        QVERIFY(!instrument.port_name().isEmpty());
        QVERIFY(connect_ok(instrument.port_name()));
        QTRY_COMPARE_WITH_TIMEOUT(app->ui.abs_lbl->details(), QStringLiteral("Steady"), 15000);
        app->ui.blank_btn->click();
        QCOMPARE(app->ui.blank_lbl->text().left(9), QStringLiteral("Blank: 3."));

        instrument.type("4\n");
        QTRY_COMPARE_WITH_TIMEOUT(app->ui.abs_lbl->details(), QStringLiteral("Changing, rising"),
                                  10000);
        QCOMPARE(app->ui.vol_lbl->mark(), FittedLabel::Mark::changing);
        QVERIFY2(app->ui.abs_lbl->tip().startsWith(QStringLiteral("Changing by +")),
                 qPrintable(app->ui.abs_lbl->tip()));
        int between = 0; // readings shown on the way from 0 to 1
        QString last;
        QVERIFY(run_until(
            [&] {
                const QString shown = absorbance();
                if (shown != last) {
                    last = shown;
                    const double a = shown.toDouble();
                    between += a > 0.05 && a < 0.95;
                }
                return app->ui.abs_lbl->details() == QLatin1String("Steady");
            },
            60000)); // a slow sensor in the dark takes about half a minute
        QCOMPARE(app->ui.abs_lbl->mark(), FittedLabel::Mark::steady);
        QVERIFY2(std::abs(absorbance().toDouble() - 1.0) < 0.02, qPrintable(absorbance()));
        if (gradual)
            QVERIFY2(between >= 3, qPrintable(QString::number(between)));
        else
            QVERIFY2(between <= 1, qPrintable(QString::number(between)));
    }
#endif
};

QTEST_MAIN(TestReadingCues)
#include "test_reading_cues.moc"
