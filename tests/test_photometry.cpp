// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/ingest.h"
#include "photometry/blank.h"
#include "photometry/photometry.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace spectro;

// Checks the way from a sensor voltage to an absorbance, and the rules for the blank it is
// measured against. The first tests call the pure functions ldr_resistance and
// absorbance_from_voltage, up to the limits of a double. The later ones go through AppState: a
// reading is put in, take_blank turns the current voltage into the blank, and ingest_reading uses
// that blank for the readings after it.
class TestPhotometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resistance_of_blank_at_half_supply()
    {
        QCOMPARE(ldr_resistance(2.5), 39000.0);
        // Just below the supply the resistance is almost nothing but must stay above zero, because
        // a blank's resistance serves as a divisor.
        QVERIFY(ldr_resistance(std::nextafter(SUPPLY, 0.0)) < 1.0);
        QVERIFY(ldr_resistance(std::nextafter(SUPPLY, 0.0)) > 0.0);
    }

    void absorbance_data()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::optional<double> blank = ldr_resistance(2.5);
        QTest::addColumn<double>("voltage");
        QTest::addColumn<std::optional<double>>("blank");
        QTest::addColumn<double>("expected");
        // The expected values fit a resistance proportional to (5 - V) / V. At 1.25 V that is 3.75
        // / 1.25 = 3 times the blank's, and at 3.75 V a third of it, which turns the sign of the
        // logarithm.
        QTest::newRow("less light: 3x resistance") << 1.25 << blank << 1.25 * std::log10(3.0);
        QTest::newRow("more light: negative") << 3.75 << blank << -(1.25 * std::log10(3.0));
        QTest::newRow("equal to blank") << 2.5 << blank << 0.0;
        // From here on the rows hold readings or blanks that cannot be used: the result is plain
        // zero, not a NaN or an infinity.
        QTest::newRow("zero volts") << 0.0 << blank << 0.0;
        QTest::newRow("negative volts") << -1.0 << blank << 0.0;
        QTest::newRow("supply") << 5.0 << blank << 0.0;
        QTest::newRow("above supply") << 7.5 << blank << 0.0;
        QTest::newRow("nan") << nan << blank << 0.0;
        QTest::newRow("+inf") << inf << blank << 0.0;
        QTest::newRow("-inf") << -inf << blank << 0.0;
        QTest::newRow("no blank") << 1.25 << std::optional<double>() << 0.0;
        // So dark that the resistance, or its ratio to the blank's, overflows: unusable.
        QTest::newRow("resistance overflows") << 1e-305 << blank << 0.0;
        QTest::newRow("subnormal") << 5e-324 << blank << 0.0;
        // Both resistances are finite here, about 2e305 and 7e-12 ohms, but their quotient is
        // beyond the largest double.
        QTest::newRow("ratio overflows")
            << 1e-300 << std::optional<double>(ldr_resistance(std::nextafter(SUPPLY, 0.0))) << 0.0;
    }
    void absorbance()
    {
        QFETCH(double, voltage);
        QFETCH(std::optional<double>, blank);
        QFETCH(double, expected);
        const double a = absorbance_from_voltage(voltage, blank);
        QCOMPARE(a, expected);
        QVERIFY(!std::signbit(a) || expected < 0); // 0 means +0.0, shown as "0.0000"
    }

    // Every reading against every possible blank, over the whole range of a double, gives a
    // finite absorbance: readings at every power of two and just below the supply.
    void absorbance_is_finite_over_the_whole_range()
    {
        std::vector<double> readings;
        // From the smallest subnormal, 2^-1074, to the largest power of two, 2^1023.
        for (int e = -1074; e <= 1023; ++e) {
            readings.push_back(std::ldexp(1.0, e));
            readings.push_back(-std::ldexp(1.0, e));
            // Capping the exponent at 1 keeps these readings between 3 V and the supply. For very
            // small e the difference rounds to the supply itself, which is worth testing too.
            readings.push_back(SUPPLY - std::ldexp(1.0, std::min(e, 1)));
        }
        readings.push_back(std::numeric_limits<double>::max());
        readings.push_back(std::nextafter(SUPPLY, 0.0));
        std::vector<double> blanks;
        // ldr_resistance is called only for voltages that is_usable_reading accepts, the same
        // condition a blank has to meet.
        for (double v : readings)
            if (is_usable_reading(v))
                blanks.push_back(ldr_resistance(v));
        // Guards against an empty run: if the filter let almost nothing through, the loops below
        // would pass without testing much.
        QVERIFY(blanks.size() > 1000);
        for (double blank : blanks) {
            QVERIFY(std::isfinite(blank) && blank > 0.0);
            for (double v : readings)
                if (!std::isfinite(absorbance_from_voltage(v, blank)))
                    QFAIL(qPrintable(QString::number(v, 'g', 17)));
        }
    }

    // The same voltage gives the same resistance, so the ratio is exactly 1 and its logarithm
    // exactly 0. QCOMPARE's tolerance is relative, so against 0.0 nothing but a zero passes.
    void equal_to_blank_is_exactly_zero_everywhere()
    {
        for (double v = 0.01; v < SUPPLY; v += 0.0137)
            QCOMPARE(absorbance_from_voltage(v, ldr_resistance(v)), 0.0);
    }

    void take_blank_data()
    {
        QTest::addColumn<double>("reading");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no reading yet") << 0.0 << false;
        QTest::newRow("supply") << 5.0 << false;
        QTest::newRow("negative") << -0.5 << false;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("resistance overflows") << 1e-305 << false;
        QTest::newRow("subnormal") << 5e-324 << false;
        // The limit is whether the resistance is finite, not how small the voltage is: 1e-300 V
        // still gives about 2e305 ohms, while 1e-305 V overflows.
        QTest::newRow("tiny but finite resistance") << 1e-300 << true;
        QTest::newRow("half supply") << 2.5 << true;
        QTest::newRow("just below supply") << std::nextafter(5.0, 0.0) << true;
    }
    void take_blank()
    {
        QFETCH(double, reading);
        QFETCH(bool, accepted);
        AppState state;
        // A blank already in force must survive a refused one.
        state.current_voltage = 1.0;
        // The namespace is needed because the test method of the same name hides the function
        // inside this class.
        QCOMPARE(spectro::take_blank(state), std::optional<double>(1.0));
        state.current_voltage = reading;
        const auto result = spectro::take_blank(state);
        QCOMPARE(result.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*result, reading);
            QCOMPARE(state.blank_voltage, reading);
            QCOMPARE(*state.blank_resistance, ldr_resistance(reading));
        } else {
            // Voltage and resistance must both stay at the earlier blank; changing just one would
            // leave the pair inconsistent.
            QCOMPARE(state.blank_voltage, 1.0);
            QCOMPARE(*state.blank_resistance, ldr_resistance(1.0));
        }
    }

    void ingest_uses_blank_in_force()
    {
        AppState state;
        // Without a blank the reading is still stored, with an absorbance of 0.
        QCOMPARE(ingest_reading(state, 1.25).absorbance, 0.0); // no blank yet
        QCOMPARE(state.current_voltage, 1.25);
        state.current_voltage = 2.5;
        QVERIFY(spectro::take_blank(state));
        // The blank does not recompute the latest absorbance.
        QCOMPARE(state.current_absorbance, 0.0);
        // The same 1.25 V as before now gives about 0.596, because the blank at 2.5 V has a third
        // of its resistance.
        const Reading r = ingest_reading(state, 1.25);
        QCOMPARE(r.voltage, 1.25);
        QCOMPARE(r.absorbance, 1.25 * std::log10(3.0));
        QCOMPARE(latest_absorbance(state), r.absorbance);
    }
};

QTEST_GUILESS_MAIN(TestPhotometry)
#include "test_photometry.moc"
