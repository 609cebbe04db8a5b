// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/number_syntax.h"
#include "calibration/axis_ticks.h"

#include <QRegularExpression>
#include "comma_locale.h"

#include <QTest>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>

using namespace spectro;

namespace {

// The ends of what a double can hold. The width of -max to max overflows to infinity, and half of
// tiny rounds to zero.
constexpr double max = std::numeric_limits<double>::max();
constexpr double tiny = std::numeric_limits<double>::denorm_min();

// Reads a label with the program's own parser. Text that gives no number becomes NaN, which fails
// the comparisons in misnames().
double read(const QString& text)
{
    // The string_view below points into these bytes, so they need a name that outlives the call.
    const QByteArray bytes = text.toLatin1();
    return parse_number(std::string_view(bytes.constData(), std::size_t(bytes.size())))
        .value_or(std::nan(""));
}

// Why `label` does not name `tick` (in axis units) as the axis's labels must, or an empty text.
// Plain labels: fixed-point with `decimals` digits after the point. Exponent labels: "0" for
// zero, otherwise a mantissa in [1, 10) and a signed exponent of at least two digits, whose last
// digit stands for 10^-decimals axis units. Either way the label reads back as the tick to within
// half a unit of its last digit.
QString misnames(const QString& label, double tick, const AxisTicks& t)
{
    if (!t.scientific) {
        const QString shape = t.decimals == 0
                                  ? QStringLiteral("^-?[0-9]+$")
                                  : QStringLiteral("^-?[0-9]+\\.[0-9]{%1}$").arg(t.decimals);
        if (!QRegularExpression(shape).match(label).hasMatch())
            return QStringLiteral("not ") + shape;
        // With 2 decimals this is 0.005: "2.45" may stand for a tick from 2.445 to 2.455.
        const double half_unit = 0.5 * std::pow(10.0, -t.decimals);
        // Written as a negated <= so that NaN is refused too; a plain > would let it through. The
        // 1e-9 leaves room for rounding in the arithmetic.
        if (!(std::abs(read(label) - tick) <= half_unit * (1 + 1e-9)))
            return QStringLiteral("reads back as another value");
        return {};
    }
    // Zero has no mantissa in [1, 10), so it is settled before the pattern below would refuse it.
    if (tick == 0.0)
        return label == QLatin1String("0") ? QString() : QStringLiteral("zero is not \"0\"");
    // Captures the mantissa, the digits after its point (empty when there is no point) and the
    // signed exponent.
    static const QRegularExpression shape(
        QStringLiteral("^(-?[1-9](?:\\.([0-9]+))?)e([+-][0-9]{2,3})$"));
    const QRegularExpressionMatch m = shape.match(label);
    if (!m.hasMatch())
        return QStringLiteral("not a mantissa in [1, 10) with an exponent");
    const int exponent = m.captured(3).toInt();
    // "9.5e+09" gives 9 - 1 = 8 and "1.05e+10" gives 10 - 2 = 8: labels of one axis end at the
    // same power of ten, however many digits their mantissas have.
    const int last_digit = exponent - static_cast<int>(m.captured(2).size()); // in data units
    if (last_digit != t.exponent - t.decimals)
        return QStringLiteral("last digit at 10^%1").arg(last_digit);
    // In axis units, where the numbers are of moderate size.
    const double value = read(m.captured(1)) * std::pow(10.0, exponent - t.exponent);
    // Data units would not do here: 1e-324 rounds to zero as a double, and 1.8e+308 is above the
    // largest one.
    const double half_unit = 0.5 * std::pow(10.0, -t.decimals);
    if (!(std::abs(value - tick) <= half_unit * (1 + 1e-9)))
        return QStringLiteral("reads back as another value");
    return {};
}

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data. The rows of
// ranges() give exact labels, and its body also checks rules that hold for any range.
class TestAxisTicks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // setlocale() returns null when the system lacks the locale. The failure here then stops the
    // other tests, which would otherwise pass without having met a decimal comma.
    void initTestCase() { QVERIFY(std::setlocale(LC_ALL, comma_locale)); }

    void ranges_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("0 to 1") << 0.0 << 1.0
                                << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
        QTest::newRow("unit slip")
            << 0.0 << 100000.0 << QStringList{"0", "20000", "40000", "60000", "80000", "100000"};
        QTest::newRow("first plot in thousands")
            << 1000.0 << 5000.0 << QStringList{"1000", "2000", "3000", "4000", "5000"};
        // A range without width still needs an axis, so the ticks spread to both sides of the
        // value.
        QTest::newRow("equal values")
            << 2.5 << 2.5 << QStringList{"2.40", "2.45", "2.50", "2.55", "2.60"};
        QTest::newRow("millionths apart")
            << 0.5 << 0.500003 << QStringList{"0.500000", "0.500001", "0.500002", "0.500003"};
        // These labels have ten characters and stay plain; 10000000000 in the 1e10 row has eleven
        // and does not.
        QTest::newRow("large and close")
            << 1e9 + 1 << 1e9 + 4
            << QStringList{"1000000001", "1000000002", "1000000003", "1000000004"};
        QTest::newRow("negative") << -0.8 << -0.2 << QStringList{"-0.8", "-0.6", "-0.4", "-0.2"};
        QTest::newRow("zero") << 0.0 << 0.0
                              << QStringList{"-0.04", "-0.02", "0.00", "0.02", "0.04"};
        // The ends may come in either order; the ticks still ascend.
        QTest::newRow("reversed") << 3.0 << -3.0 << QStringList{"-2", "0", "2"};
        QTest::newRow("over ten characters: exponent form")
            << 0.0 << 1e10 << QStringList{"0", "2e+09", "4e+09", "6e+09", "8e+09", "1.0e+10"};
        QTest::newRow("across a power of ten")
            << 0.9e10 << 1.1e10
            << QStringList{"9.0e+09", "9.5e+09", "1.00e+10", "1.05e+10", "1.10e+10"};
        QTest::newRow("very large")
            << 1e300 << 3e300
            << QStringList{"1.0e+300", "1.5e+300", "2.0e+300", "2.5e+300", "3.0e+300"};
        QTest::newRow("small") << 2e-7 << 4e-7
                               << QStringList{"2.0e-07", "2.5e-07", "3.0e-07", "3.5e-07",
                                              "4.0e-07"};
        QTest::newRow("small around zero")
            << -1e-5 << 1e-5 << QStringList{"-1.0e-05", "-5e-06", "0", "5e-06", "1.0e-05"};
        QTest::newRow("width overflows") << -max << max << QStringList{"-1e+308", "0", "1e+308"};
        // The next tick, 2e+308, would lie beyond the largest double, about 1.797e+308.
        QTest::newRow("zero to the largest")
            << 0.0 << max << QStringList{"0", "5e+307", "1.0e+308", "1.5e+308"};
        QTest::newRow("the largest negative to zero")
            << -max << 0.0 << QStringList{"-1.5e+308", "-1.0e+308", "-5e+307", "0"};
        // The last label names a value just above the largest double, so such a tick can exist in
        // axis units only.
        QTest::newRow("top of the range")
            << 1e308 << max
            << QStringList{"1.0e+308", "1.2e+308", "1.4e+308", "1.6e+308", "1.8e+308"};
        QTest::newRow("equal, largest negative")
            << -max << -max << QStringList{"-1.85e+308", "-1.80e+308", "-1.75e+308", "-1.70e+308"};
        // The two ends are about 2.2e-16 apart, but the ticks are 2e-10 apart: the axis is far
        // wider than the data, so that ten decimals tell its labels apart.
        QTest::newRow("one ulp at 1")
            << 1.0 << std::nextafter(1.0, 2.0)
            << QStringList{"9.999999996e-01", "9.999999998e-01", "1.0000000000e+00",
                           "1.0000000002e+00", "1.0000000004e+00"};
        QTest::newRow("one ulp below 1")
            << std::nextafter(1.0, 0.0) << 1.0
            << QStringList{"9.999999996e-01", "9.999999998e-01", "1.0000000000e+00",
                           "1.0000000002e+00", "1.0000000004e+00"};
        QTest::newRow("one ulp at 1e300")
            << 1e300 << std::nextafter(1e300, max)
            << QStringList{"9.999999996e+299", "9.999999998e+299", "1.0000000000e+300",
                           "1.0000000002e+300", "1.0000000004e+300"};
        // The ticks are 1e-325 apart, less than any positive double, so in data units they would
        // all collapse onto a few values.
        QTest::newRow("equal subnormals")
            << tiny << tiny
            << QStringList{"4.7e-324", "4.8e-324", "4.9e-324", "5.0e-324", "5.1e-324", "5.2e-324"};
        QTest::newRow("zero and the smallest")
            << 0.0 << tiny << QStringList{"0", "1e-324", "2e-324", "3e-324", "4e-324", "5e-324"};
        QTest::newRow("subnormals around zero")
            << -1e-320 << 1e-320 << QStringList{"-1.0e-320", "-5e-321", "0", "5e-321", "1.0e-320"};
    }
    void ranges()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QStringList, labels);
        const AxisTicks t = axis_ticks(lo, hi);
        // These limits, like the ticks, are in axis units, so they stay finite even where the
        // data's width overflows.
        QVERIFY(std::isfinite(t.lo) && std::isfinite(t.hi) && t.lo < t.hi);
        QVERIFY(std::isfinite(t.interval) && t.interval > 0.0);
        for (double v : {lo, hi}) {
            const double on_axis = to_axis_units(v, t);
            QVERIFY2(t.lo <= on_axis && on_axis <= t.hi, qPrintable(QString::number(on_axis)));
        }
        // Must come before the next line, since front() and back() of an empty vector are
        // undefined.
        QVERIFY(t.ticks.size() >= 2 && t.ticks.size() <= 12);
        QVERIFY(t.lo <= t.ticks.front() && t.ticks.back() <= t.hi);
        // Evenly spaced, to within the rounding of each tick.
        for (std::size_t i = 1; i < t.ticks.size(); ++i) {
            const double step = t.ticks[i] - t.ticks[i - 1];
            // The allowance grows with the ticks: near 1e9 it is about 9e-7, against an interval
            // of 1.
            const double rounding = 4 * std::numeric_limits<double>::epsilon() *
                                    std::max(std::abs(t.ticks[i]), std::abs(t.ticks[i - 1]));
            QVERIFY2(std::abs(step - t.interval) <= rounding,
                     qPrintable(QString::number(step, 'g', 17)));
        }

        const QStringList shown = tick_labels(t);
        // Equal sizes make the indexing of both lists below valid.
        QCOMPARE(shown.size(), qsizetype(t.ticks.size()));
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QVERIFY2(!shown[i].contains(QLatin1Char(',')), qPrintable(shown[i]));
            const QString fault = misnames(shown[i], t.ticks[std::size_t(i)], t);
            QVERIFY2(fault.isEmpty(), qPrintable(shown[i] + ": " + fault));
            // Too few decimals would show here: with one decimal, 0.02 and 0.04 both read "0.0".
            // Comparing neighbours is enough because the ticks ascend.
            if (i > 0)
                QVERIFY2(shown[i] != shown[i - 1], qPrintable(shown.join(QLatin1Char(' '))));
        }
        // Compared last, so that a broken rule is reported by its own message first.
        QCOMPARE(shown, labels);
    }

    void labels_fit_flat_data()
    {
        using Places = std::vector<double>;
        QTest::addColumn<Places>("centres");
        QTest::addColumn<Places>("widths");
        QTest::addColumn<bool>("flat");
        // Room from 0 to 400 pixels; neighbours need 8 pixels between them, the ends 4.
        QTest::newRow("room to spare")
            << Places{50, 150, 250, 350} << Places{40, 40, 40, 40} << true;
        // Centres 100 apart less two halves of 92 leave 8, and the first label starts at 50 - 46 =
        // 4: both limits are themselves allowed.
        QTest::newRow("neighbours exactly 8 apart")
            << Places{50, 150, 250} << Places{92, 92, 92} << true;
        QTest::newRow("neighbours 7 apart") << Places{50, 150, 250} << Places{93, 93, 93} << false;
        // The widths add up to only 240 of 400 pixels, yet the wide label spans 160 to 340 and
        // touches both neighbours, so the gaps count and not the sum.
        QTest::newRow("one wide label among narrow ones")
            << Places{50, 150, 250, 350} << Places{20, 20, 180, 20} << false;
        QTest::newRow("first reaches past the left edge")
            << Places{10, 150, 250} << Places{20, 40, 40} << false;
        // The label starts at 14 - 10 = 4, just enough; in the row above it starts at 0.
        QTest::newRow("first 4 from the left edge")
            << Places{14, 150, 250} << Places{20, 40, 40} << true;
        QTest::newRow("last reaches past the right edge")
            << Places{50, 150, 390} << Places{40, 40, 20} << false;
        QTest::newRow("one label, room enough") << Places{200} << Places{100} << true;
        // It spans 0 to 400 exactly, which leaves nothing of the 4 pixels at either end.
        QTest::newRow("one label wider than the room") << Places{200} << Places{400} << false;
    }
    void labels_fit_flat()
    {
        QFETCH(std::vector<double>, centres);
        QFETCH(std::vector<double>, widths);
        QFETCH(bool, flat);
        // The qualifier is needed: inside the class the plain name means this slot, which hides
        // the function under test.
        QCOMPARE(spectro::labels_fit_flat(centres, widths, 0.0, 400.0), flat);
    }
};

// No window system is needed, as the tests handle only numbers and text.
QTEST_GUILESS_MAIN(TestAxisTicks)
#include "test_axis_ticks.moc"
