#include "acquisition/number_syntax.h"
#include "calibration/axis_ticks.h"

#include <QTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace spectro;

namespace {

constexpr double max = std::numeric_limits<double>::max();
constexpr double tiny = std::numeric_limits<double>::denorm_min();

} // namespace

class TestAxisTicks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(std::setlocale(LC_ALL, "de_DE.UTF-8")); }

    void ranges_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QStringList>("labels"); // empty: only the invariants are checked
        QTest::newRow("0 to 1") << 0.0 << 1.0
                                << QStringList{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
        QTest::newRow("unit slip")
            << 0.0 << 100000.0 << QStringList{"0", "20000", "40000", "60000", "80000", "100000"};
        QTest::newRow("first plot in thousands")
            << 1000.0 << 5000.0 << QStringList{"1000", "2000", "3000", "4000", "5000"};
        QTest::newRow("equal values")
            << 2.5 << 2.5 << QStringList{"2.40", "2.45", "2.50", "2.55", "2.60"};
        QTest::newRow("millionths apart")
            << 0.5 << 0.500003 << QStringList{"0.500000", "0.500001", "0.500002", "0.500003"};
        QTest::newRow("large and close")
            << 1e9 + 1 << 1e9 + 4
            << QStringList{"1000000001", "1000000002", "1000000003", "1000000004"};
        QTest::newRow("negative") << -0.8 << -0.2 << QStringList{"-0.8", "-0.6", "-0.4", "-0.2"};
        QTest::newRow("very large")
            << 1e300 << 3e300
            << QStringList{"1.0e+300", "1.5e+300", "2.0e+300", "2.5e+300", "3.0e+300"};
        QTest::newRow("small") << 2e-7 << 4e-7
                               << QStringList{"2.0e-07", "2.5e-07", "3.0e-07", "3.5e-07",
                                              "4.0e-07"};
        QTest::newRow("width overflows")
            << -max << max << QStringList{"-1e+308", "0e+308", "1e+308"};
        QTest::newRow("equal subnormals")
            << tiny << tiny
            << QStringList{"4.7e-324", "4.8e-324", "4.9e-324", "5.0e-324", "5.1e-324", "5.2e-324"};
        QTest::newRow("zero") << 0.0 << 0.0 << QStringList();
        QTest::newRow("subnormals around zero") << -1e-320 << 1e-320 << QStringList();
        QTest::newRow("zero and the smallest") << 0.0 << tiny << QStringList();
        QTest::newRow("top of the range") << 1e308 << max << QStringList();
        QTest::newRow("equal, largest negative") << -max << -max << QStringList();
        QTest::newRow("one ulp at 1e300") << 1e300 << std::nextafter(1e300, max) << QStringList();
        QTest::newRow("one ulp at 1") << 1.0 << std::nextafter(1.0, 2.0) << QStringList();
        QTest::newRow("reversed") << 3.0 << -3.0 << QStringList();
    }
    void ranges()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QStringList, labels);
        const AxisTicks t = axis_ticks(lo, hi);
        QVERIFY(std::isfinite(t.lo) && std::isfinite(t.hi) && t.lo < t.hi);
        QVERIFY(std::isfinite(t.interval) && t.interval > 0.0);
        for (double v : {lo, hi}) {
            const double on_axis = to_axis_units(v, t);
            QVERIFY2(t.lo <= on_axis && on_axis <= t.hi, qPrintable(QString::number(on_axis)));
        }
        const std::vector<double> ticks = chart_tick_values(t.lo, t.hi, t.first, t.interval);
        QCOMPARE(static_cast<int>(ticks.size()), t.count);
        QVERIFY(t.count >= 2 && t.count <= 12);
        QCOMPARE(ticks.front(), t.first);
        QVERIFY(t.lo <= ticks.front() && ticks.back() <= t.hi);

        const QStringList shown = tick_labels(t);
        QCOMPARE(shown.size(), t.count);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QVERIFY2(!shown[i].contains(QLatin1Char(',')), qPrintable(shown[i]));
            // Each label names its tick: the number (the mantissa, before a common exponent)
            // reads back as the tick's value on the axis.
            const QString suffix = QString::asprintf("e%+03d", t.exponent);
            QCOMPARE(shown[i].endsWith(suffix), t.scientific);
            const QByteArray text = shown[i].chopped(t.scientific ? suffix.size() : 0).toLatin1();
            const auto value = parse_number(std::string_view(text.constData(), text.size()));
            QVERIFY2(value, qPrintable(shown[i]));
            QVERIFY2(std::abs(*value - ticks[i]) <= 0.01 * t.interval, qPrintable(shown[i]));
            if (i > 0)
                QVERIFY2(shown[i] != shown[i - 1], qPrintable(shown.join(QLatin1Char(' '))));
        }
        if (!labels.isEmpty())
            QCOMPARE(shown, labels);
    }

    void format_is_what_the_labels_use()
    {
        QCOMPARE(label_format(axis_ticks(0.0, 100000.0)), QStringLiteral("%.0f"));
        QCOMPARE(label_format(axis_ticks(0.5, 0.500003)), QStringLiteral("%.6f"));
        QCOMPARE(label_format(axis_ticks(1e300, 3e300)), QStringLiteral("%.1fe+300"));
        QCOMPARE(label_format(axis_ticks(2e-7, 4e-7)), QStringLiteral("%.1fe-07"));
        QCOMPARE(label_format(axis_ticks(0.0, 1.0, 0.0)), QStringLiteral("%.1f"));
    }
};

QTEST_GUILESS_MAIN(TestAxisTicks)
#include "test_axis_ticks.moc"
