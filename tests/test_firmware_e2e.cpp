// SPDX-License-Identifier: GPL-3.0-or-later
// The board's firmware on an emulated Uno, its serial port a real pseudo-terminal: first what the
// board sends on its own, then the program connected to it doing an operator's whole measurement.
#include "firmware_emulator.h"
#include "message_catcher.h"

#include "app/app.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace spectro;

namespace {

// The circuit, written out here rather than taken from the program, so that a wrong constant in
// the program cannot pass by agreeing with itself.
constexpr double supply = 5.0;      // volts: the LDR's supply and the converter's reference
constexpr double r_fixed = 39000.0; // ohms, from A0 to ground
constexpr double ldr_gamma = 0.8;

// The samples: absorbance k per unit of concentration (A = k*c); the LDR has r_light ohms in the
// blank's light and R = r_light * 10^(gamma*A) behind a sample.
constexpr double k = 0.25;
constexpr double r_light = 15000.0;

double ldr_ohms(double v)
{
    return r_fixed * (supply - v) / v;
}

// The voltage on A0 with a sample of concentration c in the beam.
double divider_volts(double c)
{
    const double r = r_light * std::pow(10.0, ldr_gamma * k * c);
    return supply * r_fixed / (r_fixed + r);
}

// What the 10-bit converter allows.
//
// A step is q = 5 V / 1024 = 4.88 mV. The firmware reports the middle of the step the voltage
// falls in, so a reading is off by at most q/2 = 2.44 mV; printing it with four decimals adds at
// most 0.05 mV, doubled here for the single-precision arithmetic of Arduino's float printing.
constexpr double reading_slack = supply / 1024.0 / 2.0 + 0.0001;

// The largest absorbance error a reading error within reading_slack causes at v:
// (1/gamma) |log10(R(v +- dv) / R(v))|, at one end or the other as R falls with v.
double absorbance_slack(double v)
{
    const double below = std::log10(ldr_ohms(v - reading_slack) / ldr_ohms(v));
    const double above = std::log10(ldr_ohms(v + reading_slack) / ldr_ohms(v));
    return std::max(std::abs(below), std::abs(above)) / ldr_gamma;
}

// The largest error of the unknown's concentration c.
//
// A measured absorbance is A_i = k c_i + e_i - e_b, with |e_i| <= E_i = absorbance_slack(v_i)
// and e_b the blank's error. e_b shifts every absorbance alike, and the fitted intercept takes it
// up whole. With the least-squares line through the n standards (mean concentration cm,
// Sxx = sum (c_i - cm)^2):
//   m_hat = k + sum (c_i - cm) e_i / Sxx
//   c_hat - c = (e_u - sum w_i e_i) / m_hat,  w_i = 1/n + (c - cm)(c_i - cm) / Sxx
// so |c_hat - c| <= (E_u + sum |w_i| E_i) / (k - sum |c_i - cm| E_i / Sxx), plus 0.00005 for the
// readout's four decimals. For the standards 1, 2, 4 and the unknown 2.7 below: 0.0095.
double concentration_slack(const std::vector<double>& standards, double c)
{
    const double n = static_cast<double>(standards.size());
    double cm = 0;
    for (double ci : standards)
        cm += ci / n;
    double sxx = 0;
    for (double ci : standards)
        sxx += (ci - cm) * (ci - cm);
    double numerator = absorbance_slack(divider_volts(c));
    double slope_loss = 0;
    for (double ci : standards) {
        const double ei = absorbance_slack(divider_volts(ci));
        numerator += std::abs(1.0 / n + (c - cm) * (ci - cm) / sxx) * ei;
        slope_loss += std::abs(ci - cm) * ei / sxx;
    }
    return numerator / (k - slope_loss) + 0.00005;
}

// The number in a readout such as "Blank: 3.6108 V", between `prefix` and `suffix`.
double readout(const QLabel* label, const QString& prefix, const QString& suffix = QString())
{
    const QString text = label->text();
    if (!text.startsWith(prefix) || !text.endsWith(suffix))
        return std::numeric_limits<double>::quiet_NaN();
    bool ok = false;
    const double v =
        text.mid(prefix.size(), text.size() - prefix.size() - suffix.size()).toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::quiet_NaN();
}

double shown_volts(const App& app)
{
    return readout(app.ui.vol_lbl, QString(), QStringLiteral(" V"));
}

} // namespace

class TestFirmwareE2e : public QObject {
    Q_OBJECT

    // Puts the sample in the beam and waits for the voltage readout to show it. The samples'
    // voltages lie 0.4 V or more apart, and a burst of 32 conversions straddling the change is
    // off by 1/32 of that (12 mV) at least: a readout within reading_slack is the sample's own.
    void expose(FirmwareEmulator& board, const App& app, double c)
    {
        const double v = divider_volts(c);
        board.set_a0(v);
        QTRY_VERIFY2_WITH_TIMEOUT(
            std::abs(shown_volts(app) - v) <= reading_slack,
            qPrintable(QStringLiteral("sample %1: A0 at %2 V, the readout says %3")
                           .arg(c)
                           .arg(v, 0, 'f', 5)
                           .arg(app.ui.vol_lbl->text())),
            10000);
    }

private Q_SLOTS:
    // What is no firmware for the board is refused as such, before anything runs.
    void no_firmware_is_refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("0.5000\r\n");
        QTest::newRow("HEX with a bad checksum")
            << QByteArray(":100000000C945C000C946E000C946E000C946E00FF\n:00000001FF\n");
        QTest::newRow("HEX with no program") << QByteArray(":00000001FF\n");
        QTest::newRow("HEX beyond the flash")
            << QByteArray(":020000040001F9\n:0400000001020304F2\n:00000001FF\n");
        QTest::newRow("ELF of another machine")
            << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0", 20);
    }
    void no_firmware_is_refused()
    {
        QFETCH(QByteArray, content);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write(content);
        file.close();
        QVERIFY_THROWS_EXCEPTION(FirmwareRefused,
                                 FirmwareEmulator(file.fileName().toStdString(), 1.0));
    }

    // The ELF the build links, and the Intel HEX file that is flashed to a real board.
    void board_sends_only_readings_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::newRow("ELF") << QStringLiteral(SPECTRO_FIRMWARE_ELF);
        QTest::newRow("Intel HEX") << QStringLiteral(SPECTRO_FIRMWARE_HEX);
    }
    void board_sends_only_readings()
    {
        QFETCH(QString, firmware);
        const double first = divider_volts(0.0);
        const double second = divider_volts(4.0);
        QElapsedTimer wall;
        wall.start();
        FirmwareEmulator board(firmware.toStdString(), first);

        // Ten lines a second of the board's own time: line n starts 0.1 n s after reset, and its
        // line feed leaves 10 to 12 ms later (the burst, then 7 bytes at 9600 baud); 20 ms are
        // allowed. Watched all along, so that a board whose period drifts (a delay() in place of
        // the clock, a period of 101 ms) falls out of step within 20 lines.
        bool switched = false;
        while (board.emulated_seconds() < 2.05) {
            QVERIFY(board.running());
            QVERIFY2(wall.elapsed() < 30000, "the emulation does not advance");
            QTest::qWait(2);
            const double t_before = board.emulated_seconds();
            const std::string sent = board.transcript();
            const double t_after = board.emulated_seconds();
            const auto count = static_cast<double>(std::count(sent.begin(), sent.end(), '\n'));
            QVERIFY2(count >= std::floor((t_before - 0.02) * 10.0) &&
                         count <= std::floor(t_after * 10.0),
                     qPrintable(QStringLiteral("%1 lines at %2 s").arg(count).arg(t_after)));
            if (!switched && t_after >= 1.05) {
                board.set_a0(second);
                switched = true;
            }
        }
        // Held to the wall clock, so that the program sees the board's real pace.
        const double emulated = board.emulated_seconds();
        const double wall_seconds = static_cast<double>(wall.elapsed()) / 1000.0;
        QVERIFY2(
            emulated <= wall_seconds + 0.01,
            qPrintable(QStringLiteral("%1 s emulated in %2 s").arg(emulated).arg(wall_seconds)));
        const QByteArray sent = QByteArray::fromStdString(board.transcript());

        // Every line from reset on is a reading; the last piece is the line under way, if any.
        QList<QByteArray> lines = sent.split('\n');
        const QString under_way = QString::fromLatin1(lines.takeLast());
        static const QRegularExpression line_syntax(QStringLiteral("^\\d\\.\\d{4}\\r$"));
        static const QRegularExpression prefix_syntax(
            QStringLiteral("^(|\\d|\\d\\.\\d{0,3}|\\d\\.\\d{4}\\r?)$"));
        QVERIFY2(prefix_syntax.match(under_way).hasMatch(), qPrintable(under_way));

        int of_first = 0;
        int of_second = 0;
        int mixed = 0;
        for (const QByteArray& raw : lines) {
            const QString line = QString::fromLatin1(raw);
            QVERIFY2(line_syntax.match(line).hasMatch(), qPrintable("not a reading: " + line));
            const double v = line.chopped(1).toDouble();
            if (std::abs(v - first) <= reading_slack) {
                QVERIFY2(of_second == 0 && mixed == 0, "the first sample again after the second");
                ++of_first;
            } else if (std::abs(v - second) <= reading_slack) {
                ++of_second;
            } else {
                // Only the burst that straddles the change may read neither sample.
                QVERIFY2(of_second == 0 && mixed == 0, qPrintable("a stray reading: " + line));
                ++mixed;
            }
        }
        QVERIFY(of_first >= 9);
        QVERIFY(of_second >= 9);
    }

    void operator_measures_an_unknown()
    {
        const std::vector<double> standards = {1.0, 2.0, 4.0};
        const double unknown = 2.7;

        FirmwareEmulator board(SPECTRO_FIRMWARE_ELF, divider_volts(0.0));
        App app;
        app.ui.root->show();
        MessageCatcher catcher;

        app.ui.port->lineEdit()->clear();
        QTest::keyClicks(app.ui.port->lineEdit(), QString::fromStdString(board.port_name()));
        spectro::connect(app);
        QCOMPARE(catcher.take_one().title, QStringLiteral("Connected"));

        expose(board, app, 0.0);
        if (QTest::currentTestFailed())
            return;
        spectro::set_blank(app);
        QVERIFY(catcher.messages.isEmpty());
        const double blank =
            readout(app.ui.blank_lbl, QStringLiteral("Blank: "), QStringLiteral(" V"));
        QVERIFY2(std::abs(blank - divider_volts(0.0)) <= reading_slack,
                 qPrintable(app.ui.blank_lbl->text()));

        for (double c : standards) {
            expose(board, app, c);
            if (QTest::currentTestFailed())
                return;
            QTest::keyClicks(app.ui.entry, QString::number(c));
            spectro::add_std(app);
            QVERIFY(catcher.messages.isEmpty());
            QTreeWidgetItem* row = app.ui.tree->topLevelItem(app.ui.tree->topLevelItemCount() - 1);
            QVERIFY(row);
            QCOMPARE(row->text(0).toDouble(), c);
            const double a = row->text(1).toDouble();
            const double allowed =
                absorbance_slack(divider_volts(c)) + absorbance_slack(divider_volts(0.0)) + 0.00005;
            QVERIFY2(std::abs(a - k * c) <= allowed,
                     qPrintable(QStringLiteral("standard %1: absorbance %2, true %3 +- %4")
                                    .arg(c)
                                    .arg(row->text(1))
                                    .arg(k * c)
                                    .arg(allowed)));
        }
        QCOMPARE(app.ui.tree->topLevelItemCount(), static_cast<int>(standards.size()));

        expose(board, app, unknown);
        if (QTest::currentTestFailed())
            return;
        spectro::measure_unknown(app);
        QVERIFY(catcher.messages.isEmpty());
        const double reported = readout(app.ui.unk_lbl, QStringLiteral("Unknown: "));
        const double allowed = concentration_slack(standards, unknown);
        qInfo("unknown %.4f reported as %.4f; the converter allows +-%.4f", unknown, reported,
              allowed);
        QVERIFY2(std::abs(reported - unknown) <= allowed, qPrintable(app.ui.unk_lbl->text()));
        QVERIFY(board.running());
    }
};

QTEST_MAIN(TestFirmwareE2e)
#include "test_firmware_e2e.moc"
