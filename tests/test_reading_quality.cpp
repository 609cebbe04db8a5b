// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/number_text.h"
#include "photometry/photometry.h"
#include "photometry/reading_quality.h"

#include <QTest>

#include <cfloat>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace spectro;

namespace {

// NaN marks "none" in the data tables below: no slope to compare, no blank set. It is unequal even
// to itself, so the test functions look for it with std::isnan() and not with ==.
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The most negative double is -big; numeric_limits<double>::min() is the smallest positive normal
// number, which has a row of its own in light_notes_data().
constexpr double big = std::numeric_limits<double>::max();
constexpr double tiny = std::numeric_limits<double>::denorm_min();
constexpr qint64 lowest = std::numeric_limits<qint64>::min();
constexpr qint64 highest = std::numeric_limits<qint64>::max();

// The voltage whose light_level() is `level`.
double voltage_for_level(double level)
{
    // Level 0 gives half of SUPPLY. The level rises as the voltage falls, which is why the voltage
    // readout's wording is reversed in trend_texts_data().
    return SUPPLY / (1.0 + std::pow(10.0, GAMMA * level));
}

} // namespace

// Classes of their own rather than containers, which Qt's metatype would register as sequences
// with std::function converters: Debian's Qt cannot link those against libc++.
struct Series {
    // Times in milliseconds, parallel to v: the tests index both by t.size(), so every push to one
    // needs a push to the other.
    std::vector<qint64> t;
    std::vector<double> v;
};
// The macro has to stand at global scope, outside any namespace, and before the first addColumn()
// or QFETCH of the type, or the tables cannot carry it.
Q_DECLARE_METATYPE(Series)
Q_DECLARE_METATYPE(Trend)
Q_DECLARE_METATYPE(LightLimit)
Q_DECLARE_METATYPE(Readout)

namespace {

// `count` readings `step_ms` apart from `start`, their level rising by `per_second` from `level`,
// with `jitter` added and taken away in turn, as converter noise does.
void append(Series& s, qint64 start, qint64 step_ms, int count, double level, double per_second,
            double jitter = 0.0)
{
    for (int i = 0; i < count; ++i) {
        // Time is counted from the series' own start, not from the clock: at a start near the
        // limits of qint64, converting the full timestamp to double would lose the milliseconds.
        // With 100 ms steps, i = 29 gives 2.9 s.
        const double seconds = static_cast<double>(i) * static_cast<double>(step_ms) / 1000.0;
        const double noise = i % 2 == 0 ? jitter : -jitter;
        // i is widened to qint64 by step_ms before multiplying. The caller must keep the last time
        // in range: highest - 5000 with 51 readings of 100 ms ends at exactly highest.
        s.t.push_back(start + i * step_ms);
        s.v.push_back(voltage_for_level(level + per_second * seconds + noise));
    }
}

// Starts a series of one slope. Tests that need several phases go on with append(), giving it the
// next free time and the level where the last phase ended.
Series series(qint64 start, qint64 step_ms, int count, double level, double per_second,
              double jitter = 0.0)
{
    Series s;
    append(s, start, step_ms, count, level, per_second, jitter);
    return s;
}

} // namespace

// Qt Test runs the private slots in order of declaration, and calls a slot named with _data first
// to fill the table for the test of the same name. Column names and types must match the QFETCH
// lines there.
class TestReadingQuality : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void light_level_matches_absorbance()
    {
        // Against a blank, the absorbance is the difference of the two levels.
        for (double v : {0.3, 1.25, 2.5, 3.6111, 4.7}) {
            // The list of voltages includes the blank itself, where the absorbance must come out
            // as 0.
            const double blank = 3.6111;
            const double a = absorbance_from_voltage(v, ldr_resistance(blank));
            QVERIFY(std::abs(light_level(v) - light_level(blank) - a) < 1e-12);
        }
        // At and beyond both ends of the divider there is no finite level. The smallest subnormal
        // lies inside the range but must give NaN too: SUPPLY divided by it overflows.
        for (double v : {no_value, inf, -inf, big, -big, 0.0, -0.0, tiny, -tiny, SUPPLY})
            QVERIFY(std::isnan(light_level(v)));
    }

    void steadiness_data()
    {
        QTest::addColumn<Series>("readings");
        QTest::addColumn<Trend>("trend");
        QTest::addColumn<double>("slope"); // NaN: none
        const double blank = light_level(3.6111);
        // 51 readings make 50 intervals of 100 ms, so they span 0 to 5000 ms, both ends included.
        QTest::newRow("still, 5 s at 10 a second")
            << series(0, 100, 51, blank, 0) << Trend::steady << 0.0;
        // The jitter leaves a small slope that depends on the alternation, so no value is given;
        // steadiness() then checks just that there is a slope.
        QTest::newRow("still with 3 sigma of converter noise")
            << series(0, 100, 51, blank, 0, 0.0018) << Trend::steady << no_value;
        // The last of 30 readings is at 2.9 s. steadiness_holds_near_the_threshold() shows that
        // one more, at 3.0 s, is enough for a verdict.
        QTest::newRow("too short a time to tell")
            << series(0, 100, 30, blank, 0) << Trend::unknown << no_value;
        // These span 3 s, which is long enough, but four readings are one short of the five
        // needed. It is not yet too_slow, as 10 s have not passed.
        QTest::newRow("too few readings to tell")
            << series(0, 1000, 4, blank, 0) << Trend::unknown << no_value;
        // 0.38 a second: never five within 10 s.
        QTest::newRow("too slow: four within 10 s")
            << series(0, 2600, 5, blank, 0) << Trend::too_slow << no_value;
        // The last reading is at 101.4 s, so the last 10 s begin at 91.4 s and hold those at 93.6,
        // 96.2, 98.8 and 101.4 s: four again, however long the series runs.
        QTest::newRow("too slow, for as long as it lasts")
            << series(0, 2600, 40, blank, 0) << Trend::too_slow << no_value;
        // Readings run from 0 to 8 s; the last 5 s, from 3 to 8 s inclusive, hold six of them.
        QTest::newRow("one a second: the last six")
            << series(0, 1000, 9, blank, 0) << Trend::steady << 0.0;
        QTest::newRow("rising by 0.012 a second")
            << series(0, 100, 51, 0.2, 0.012) << Trend::changing << 0.012;
        QTest::newRow("falling by 0.5 a second")
            << series(0, 100, 40, 0.8, -0.5) << Trend::changing << -0.5;
        // This row and the next lie on either side of 0.0005 a second, the limit for becoming
        // steady. The next one falls instead of rising, so the size of the slope must decide and
        // not its sign.
        QTest::newRow("drifting by 0.00049 a second: steady")
            << series(0, 100, 51, 0.3, 0.00049) << Trend::steady << 0.00049;
        QTest::newRow("drifting by 0.00051 a second: changing")
            << series(0, 100, 51, 0.3, -0.00051) << Trend::changing << -0.00051;
        // 600 readings span just 599 ms, and the latest 256 only 255 ms. A trend is still
        // expected, so the 3 s needed at slower rates must not hold back a source this fast.
        QTest::newRow("a thousand a second: the latest 256 readings")
            << series(0, 1, 600, 0.3, 0.2) << Trend::changing << 0.2;
        QTest::newRow("at the end of the clock")
            << series(highest - 5000, 100, 51, 0.3, 0.05) << Trend::changing << 0.05;
        // No time before the first reading can be represented here, so taking a window's length
        // from an early timestamp would overflow.
        QTest::newRow("at the start of the clock")
            << series(lowest, 100, 51, 0.3, 0) << Trend::steady << 0.0;
        // The window is the last 5 s: what went before is forgotten.
        Series settled = series(0, 100, 30, 0.9, -0.3);
        // Goes on one step after the last reading at 2900 ms, from the level reached there: 0.9 -
        // 0.3 * 2.9 = 0.03. The flat part runs from 3000 to 8000 ms and so fills the 5 s window
        // exactly.
        append(settled, 3000, 100, 51, 0.9 - 0.3 * 2.9, 0);
        QTest::newRow("fell, then settled for 5 s") << settled << Trend::steady << 0.0;
        Series stepped = series(0, 100, 30, 0.3, 0);
        // The series ends at 3.9 s, so the window still holds both the 0.3 and the 0.6 level. The
        // slope across a step is no steady rate, so the row names none.
        append(stepped, 3000, 100, 10, 0.6, 0);
        QTest::newRow("a new sample set down 1 s ago") << stepped << Trend::changing << no_value;
        // One voltage without a light level, after 5 s of steady readings, must take back the
        // verdict, the slope and the steady time together.
        for (double v : {no_value, inf, -inf, big, -big, 0.0, -0.0, tiny, -tiny, SUPPLY}) {
            Series s = series(0, 100, 51, blank, 0);
            s.t.push_back(5100);
            s.v.push_back(v);
            QTest::addRow("still, then %g V", v) << s << Trend::unknown << no_value;
        }
        Series backwards = series(0, 100, 51, blank, 0);
        // The reading before this one is at 5000 ms. Time going backwards must not leave the
        // earlier verdict standing, even though the voltage is unchanged.
        backwards.t.push_back(1000);
        backwards.v.push_back(3.6111);
        QTest::newRow("a reading earlier than the last") << backwards << Trend::unknown << no_value;
        Series same_time;
        // With no spread in time a slope would divide by zero. 300 readings exceed the 256 of the
        // fast row above, so a large count alone must not bring a verdict.
        for (int i = 0; i < 300; ++i) {
            same_time.t.push_back(5000);
            same_time.v.push_back(2.5);
        }
        QTest::newRow("all at one time") << same_time << Trend::unknown << no_value;
    }
    void steadiness()
    {
        QFETCH(Series, readings);
        QFETCH(Trend, trend);
        QFETCH(double, slope);
        SteadinessTracker tracker;
        // Readings go in one by one because the verdict depends on the one before it as well as on
        // the slope; only the state after the last reading is compared.
        for (std::size_t i = 0; i < readings.t.size(); ++i)
            tracker.add(readings.t[i], readings.v[i]);
        QCOMPARE(tracker.trend(), trend);
        // Without an expected value the slope must be NaN exactly when there is no verdict, and a
        // number when the trend is steady or changing.
        if (std::isnan(slope)) {
            QCOMPARE(std::isnan(tracker.slope()),
                     trend == Trend::unknown || trend == Trend::too_slow);
        } else {
            QVERIFY2(std::abs(tracker.slope() - slope) < 1e-9,
                     qPrintable(QString::number(tracker.slope(), 'g', 17)));
        }
        QCOMPARE(tracker.steady_since().has_value(), trend == Trend::steady);
    }

    // Once steady, a slope between the two thresholds does not flip the state back and forth.
    void steadiness_holds_near_the_threshold()
    {
        SteadinessTracker tracker;
        Series s = series(0, 100, 51, 0.3, 0);
        // 0.0008 a second would count as changing from a fresh start, as the 0.00051 row of
        // steadiness_data() shows. Here it follows a steady stretch, which must hold. These
        // readings take indices 51 to 110.
        append(s, 5100, 100, 60, 0.3, 0.0008);
        std::vector<Trend> seen;
        for (std::size_t i = 0; i < s.t.size(); ++i) {
            tracker.add(s.t[i], s.v[i]);
            seen.push_back(tracker.trend());
        }
        QCOMPARE(seen[29], Trend::unknown); // 2.9 s of readings: too short to tell
        QCOMPARE(seen[30], Trend::steady);
        // Steadiness is dated from the first reading at 0 ms, not from 3000 ms, when it could
        // first be told, and the date survives the slow drift that follows.
        QCOMPARE(tracker.steady_since(), std::optional<qint64>(0));
        QVERIFY(
            std::all_of(seen.begin() + 30, seen.end(), [](Trend t) { return t == Trend::steady; }));
        // Faster: changing; then only a slope at or below steady_slope makes it steady again.
        append(s, 11100, 100, 60, 0.3 + 0.0008 * 5.9, 0.0015);
        // The start level adds up both earlier ramps, 5.9 s each: 0.3 + 0.00472 + 0.00885 =
        // 0.31357. Without that the join would be a step, and the step rather than the slope would
        // decide the trend.
        append(s, 17100, 100, 60, 0.3 + 0.0008 * 5.9 + 0.0015 * 5.9, 0.0008);
        for (std::size_t i = 111; i < 171; ++i)
            tracker.add(s.t[i], s.v[i]);
        QCOMPARE(tracker.trend(), Trend::changing);
        // By the end, at 23000 ms, the last 5 s hold nothing but the 0.0008 slope. The same slope
        // that kept the state steady before must now leave it changing.
        for (std::size_t i = 171; i < s.t.size(); ++i)
            tracker.add(s.t[i], s.v[i]);
        QCOMPARE(tracker.trend(), Trend::changing);
        QVERIFY(!tracker.steady_since());
    }

    void trend_texts_data()
    {
        QTest::addColumn<Trend>("trend");
        QTest::addColumn<double>("slope");
        QTest::addColumn<qint64>("steady_seconds");
        QTest::addColumn<bool>("blank_set");
        QTest::addColumn<Readout>("readout");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("state");
        const Readout a = Readout::absorbance;
        const Readout v = Readout::voltage;
        QTest::newRow("steady") << Trend::steady << 0.0001 << qint64(4) << true << a
                                << "Steady for 4 s"
                                << "Steady";
        QTest::newRow("steady, voltage, no blank")
            << Trend::steady << -0.0001 << qint64(0) << false << v << "Steady for 0 s"
            << "Steady";
        QTest::newRow("rising") << Trend::changing << 0.0123 << qint64(0) << true << a
                                << "Changing by +0.012 per second"
                                << "Changing, rising";
        // The tip keeps the sign and names absorbance, while the state follows the number on
        // display: more absorbance means less voltage, so "falling".
        QTest::newRow("rising: the voltage falls")
            << Trend::changing << 0.0123 << qint64(0) << true << v
            << "Changing by +0.012 per second in absorbance"
            << "Changing, falling";
        // The double nearest to 0.0455 is slightly smaller than it, so rounding to three places
        // gives 0.045 and not 0.046.
        QTest::newRow("falling, rounded") << Trend::changing << -0.0455 << qint64(0) << true << a
                                          << "Changing by -0.045 per second"
                                          << "Changing, falling";
        QTest::newRow("falling: the voltage rises")
            << Trend::changing << -0.0455 << qint64(0) << true << v
            << "Changing by -0.045 per second in absorbance"
            << "Changing, rising";
        // Even with absorbance chosen as the readout, the tip must name the quantity while no
        // blank is set. The state text takes no blank and stays the same.
        QTest::newRow("rising, no blank")
            << Trend::changing << 0.5 << qint64(0) << false << a
            << "Changing by +0.500 per second in absorbance; no blank set yet"
            << "Changing, rising";
        QTest::newRow("rising, no blank, voltage")
            << Trend::changing << 0.5 << qint64(0) << false << v
            << "Changing by +0.500 per second in absorbance; no blank set yet"
            << "Changing, falling";
        QTest::newRow("unknown") << Trend::unknown << no_value << qint64(0) << true << a << ""
                                 << "";
        QTest::newRow("too slow") << Trend::too_slow << no_value << qint64(0) << true << a
                                  << "Readings come too slowly to judge whether they are steady: "
                                     "4 in the last 10 s, and it takes 5"
                                  << "Too few readings to judge";
        // This number has 309 digits before the point, so the expected text is built with
        // format_fixed() rather than written out.
        QTest::newRow("largest") << Trend::changing << -big << qint64(0) << true << a
                                 << "Changing by " + format_fixed(-big, 3) + " per second"
                                 << "Changing, falling";
        QTest::newRow("infinite") << Trend::changing << inf << qint64(0) << true << a
                                  << "Changing by +inf per second"
                                  << "Changing, rising";
    }
    void trend_texts()
    {
        QFETCH(Trend, trend);
        QFETCH(double, slope);
        QFETCH(qint64, steady_seconds);
        QFETCH(bool, blank_set);
        QFETCH(Readout, readout);
        QFETCH(QString, tip);
        QFETCH(QString, state);
        // The closing 4 is the count of recent readings; it supplies the "4 in the last 10 s" of
        // the too-slow row.
        QCOMPARE(trend_text(trend, slope, steady_seconds, blank_set, readout, 4), tip);
        QCOMPARE(trend_state_text(trend, slope, readout), state);
    }

    // One converter step's absorbance, against the absorbance across one step computed from the
    // divider itself.
    void absorbance_per_step_data()
    {
        QTest::addColumn<double>("v");
        for (double v : {0.05, 0.28, 1.0, 2.5, 3.6111, 4.72, 4.95})
            QTest::addRow("%g V", v) << v;
    }
    void absorbance_per_step()
    {
        QFETCH(double, v);
        const double half = converter_step / 2;
        // Taking the upper edge of the step as the blank and the lower edge as the reading gives
        // the absorbance across one whole step centred on v.
        const double across = std::abs(absorbance_from_voltage(v - half, ldr_resistance(v + half)));
        // The tolerance is 1 % of the value, since the step's effect grows severalfold towards
        // both ends of the range. The spectro:: prefix is needed because this test function has
        // the same name and hides the free one.
        QVERIFY2(std::abs(spectro::absorbance_per_step(v) - across) < 1e-2 * across,
                 qPrintable(QString::number(spectro::absorbance_per_step(v), 'g', 17)));
    }

    void light_notes_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("blank"); // NaN: none set
        QTest::addColumn<LightLimit>("limit");
        QTest::addColumn<bool>("of_blank");
        const auto row = [](const char* name, double v, double blank, LightLimit limit,
                            bool of_blank = false) {
            QTest::newRow(name) << v << blank << limit << of_blank;
        };
        // A missing voltage says nothing about the light, so it must not be reported as a limit.
        row("NaN", no_value, no_value, LightLimit::none);
        row("+inf", inf, no_value, LightLimit::saturated);
        row("-inf", -inf, no_value, LightLimit::no_light);
        row("largest", big, no_value, LightLimit::saturated);
        row("most negative", -big, no_value, LightLimit::no_light);
        row("+0", 0.0, no_value, LightLimit::no_light);
        row("-0", -0.0, no_value, LightLimit::no_light);
        // Anything above 0 V, however small, is too_dark; no_light begins at exactly 0, of either
        // sign.
        row("smallest subnormal", tiny, no_value, LightLimit::too_dark);
        row("negative subnormal", -tiny, no_value, LightLimit::no_light);
        row("smallest normal", std::numeric_limits<double>::min(), no_value, LightLimit::too_dark);
        // The limit of 0.01 per step is crossed between 0.2808 and 0.2809 V. The bright side
        // mirrors it about 2.5 V: 5 - 0.2809 = 4.7191 is fine and 5 - 0.2808 = 4.7192 is not.
        row("0.2808 V: too dark", 0.2808, no_value, LightLimit::too_dark);
        row("0.2809 V: dark but fine", 0.2809, no_value, LightLimit::none);
        row("2.5 V", 2.5, no_value, LightLimit::none);
        row("4.7191 V: bright but fine", 4.7191, no_value, LightLimit::none);
        row("4.7192 V: too bright", 4.7192, no_value, LightLimit::too_bright);
        row("just below 5 V", std::nextafter(SUPPLY, 0.0), no_value, LightLimit::too_bright);
        row("5 V", SUPPLY, no_value, LightLimit::saturated);
        // The reading is good here, so the note falls to the blank and of_blank is set.
        row("a dark blank", 2.5, 0.1, LightLimit::too_dark, true);
        row("a bright blank", 2.5, 4.9, LightLimit::too_bright, true);
        row("a good blank", 2.5, 3.6111, LightLimit::none);
        // Reading and blank are both at fault; the reading wins and of_blank stays false.
        row("the reading first", 0.0, 0.1, LightLimit::no_light);
        row("a NaN blank", 2.5, no_value, LightLimit::none);
        row("an infinite blank", 2.5, inf, LightLimit::saturated, true);
        row("a subnormal blank", 2.5, tiny, LightLimit::too_dark, true);
    }
    void light_notes()
    {
        QFETCH(double, v);
        QFETCH(double, blank);
        QFETCH(LightLimit, limit);
        QFETCH(bool, of_blank);
        // Only NaN becomes "no blank". An infinite or subnormal blank is passed on as it is and
        // must be judged like a reading.
        const LightNote note =
            light_note(v, std::isnan(blank) ? std::nullopt : std::optional<double>(blank));
        QCOMPARE(note.limit, limit);
        QCOMPARE(note.of_blank, of_blank);
        // Too dark or too bright exactly when a step moves the absorbance by more than 0.01.
        const double at_fault = of_blank ? blank : v;
        // At 0 V, at SUPPLY and beyond, the limit is no_light or saturated and not a matter of
        // step size, so those rows are left out of the comparison.
        if (std::isfinite(at_fault) && at_fault > 0 && at_fault < SUPPLY)
            QCOMPARE(limit != LightLimit::none,
                     spectro::absorbance_per_step(at_fault) > max_absorbance_per_step);
    }

    void light_texts_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("blank");
        QTest::addColumn<QString>("exact");
        QTest::addColumn<QString>("general");
        const QString dark_general = QStringLiteral(
            "Too dark to measure well: one step of the converter changes the absorbance by more "
            "than 0.01");
        QTest::newRow("0 V") << 0.0 << no_value
                             << "No light reaches the sensor, or it is disconnected"
                             << "No light reaches the sensor, or it is disconnected";
        QTest::newRow("5 V") << 5.0 << no_value << "The sensor is saturated: too much light"
                             << "The sensor is saturated: too much light";
        // 0.1 V and 4.9 V lie equally far from the ends of the range, so both give 0.027. The
        // general text leaves the figure out and so stays the same while the voltage wavers.
        QTest::newRow("0.1 V")
            << 0.1 << no_value
            << "Too dark to measure well: one step of the converter changes the absorbance by "
               "0.027"
            << dark_general;
        QTest::newRow("4.9 V")
            << 4.9 << no_value
            << "Too bright to measure well: one step of the converter changes the absorbance by "
               "0.027"
            << "Too bright to measure well: one step of the converter changes the absorbance by "
               "more than 0.01";
        // Near the dark end the step's effect grows roughly as 1/v: half of 0.1 V gives about
        // twice 0.027, hence 0.054.
        QTest::newRow("dark blank")
            << 2.5 << 0.05
            << "The blank is too dark to measure well: one step of the converter changes the "
               "absorbance by 0.054"
            << "The blank is too dark to measure well: one step of the converter changes the "
               "absorbance by more than 0.01";
        QTest::newRow("fine") << 2.5 << 3.6 << ""
                              << "";
    }
    void light_texts()
    {
        QFETCH(double, v);
        QFETCH(double, blank);
        QFETCH(QString, exact);
        QFETCH(QString, general);
        const LightNote note =
            light_note(v, std::isnan(blank) ? std::nullopt : std::optional<double>(blank));
        QCOMPARE(light_text(note, true), exact);
        QCOMPARE(light_text(note, false), general);
    }

    // A reading at a limit of the light, anywhere in the range of a double, is refused with the
    // limit it lies at; a usable one is not.
    void light_limit_refusals_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("starts");
        // An empty expected text marks a voltage that must not be refused.
        const QString none;
        const QString dark = QStringLiteral("The light is at its limit: the sensor reads 0 V");
        const QString bright = QStringLiteral("The light is at its limit: the sensor reads 5 V");
        const double inf = std::numeric_limits<double>::infinity();
        const double tiny = std::numeric_limits<double>::denorm_min();
        QTest::newRow("0 V") << 0.0 << dark;
        QTest::newRow("-0 V") << -0.0 << dark;
        QTest::newRow("subnormal") << tiny << dark; // its LDR resistance is beyond the doubles
        QTest::newRow("-DBL_MAX") << -DBL_MAX << dark;
        QTest::newRow("-inf") << -inf << dark;
        QTest::newRow("5 V") << 5.0 << bright;
        QTest::newRow("DBL_MAX") << DBL_MAX << bright;
        QTest::newRow("inf") << inf << bright;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN()
                             << "The instrument sent no voltage (nan)";
        // light_note() calls voltages this low too dark, but that is a warning; a refusal starts
        // only where no finite LDR resistance can be had. Just below 5 V it is the same on the
        // bright side.
        QTest::newRow("1e-300 V, usable") << 1e-300 << none;
        QTest::newRow("2.5 V") << 2.5 << none;
        QTest::newRow("just below 5 V") << std::nextafter(5.0, 0.0) << none;
    }
    void light_limit_refusals()
    {
        QFETCH(double, v);
        QFETCH(QString, starts);
        const QString recording = light_limit_refusal(v, true);
        const QString measuring = light_limit_refusal(v, false);
        // A usable reading must give an empty text for both values of the flag; the checks further
        // down apply to refusals only.
        if (starts.isEmpty()) {
            QVERIFY2(recording.isEmpty() && measuring.isEmpty(), qPrintable(recording));
            return;
        }
        QVERIFY2(recording.startsWith(starts), qPrintable(recording));
        // The flag chooses the closing sentence, recorded or measured. The NaN row must carry it
        // too, though its opening differs from the limit messages.
        QVERIFY(recording.contains(QLatin1String("Nothing was recorded.")));
        QVERIFY(measuring.contains(QLatin1String("Nothing was measured.")));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include has to follow
// the class, as Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReadingQuality)
#include "test_reading_quality.moc"
