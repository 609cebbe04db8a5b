// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/number_text.h"
#include "calibration/calibration.h"
#include "calibration/calibration_text.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace spectro;

namespace {

// True when a and b agree to `digits` significant digits.
bool agrees(double a, double b, int digits)
{
    // The margin is relative to b, so b has to be the reference value: with b = 0.2 and 12 digits
    // a may differ by 2e-13. A b of zero accepts nothing but an exact match, and a not-a-number on
    // either side makes the comparison false, so the check fails.
    return std::abs(a - b) <= std::abs(b) * std::pow(10.0, -digits);
}

// Goes through calibrate rather than fit_line, because R² belongs to the calibration and a Line
// carries just m and b. The result is dereferenced unchecked, so the caller must pass data that
// gives a calibration; an empty optional here would be undefined behaviour.
double r2_of(const std::vector<double>& x, const std::vector<double>& y)
{
    return calibrate(x, y)->r2;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the ending then runs once per row, reading its columns
// with QFETCH by name and type. A failed QVERIFY or QCOMPARE returns from the slot, so a check
// such as QVERIFY(line) guards the dereferences after it.
class TestFitLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The smallest input that gives a line: the slope is (0.4 - 0.2) / (2 - 1) = 0.2 and the
    // intercept 0.2 - 0.2 · 1 = 0.
    void two_standards()
    {
        const std::vector<double> x{1, 2}, y{0.2, 0.4};
        const auto line = fit_line(x, y);
        QVERIFY(line);
        QCOMPARE(line->m, 0.2);
        // QCOMPARE allows doubles a relative difference of about 1e-12, but that margin shrinks to
        // nothing when one side is zero, so this asks for an intercept of exactly 0.
        QCOMPARE(line->b, 0.0);
        QCOMPARE(equation_text(*line), QStringLiteral("A=0.200000C+0.000000"));
    }

    // NIST StRD "Norris" (lower difficulty), certified to 15 digits.
    void certified_reference_norris()
    {
        // Readings are paired with y by position, so the two lists must keep the same order and
        // length. Several concentrations are close or equal, 0.3 twice for instance, which a fit
        // has to accept as long as they are not all the same.
        const std::vector<double> x{0.2,   337.4, 118.2, 884.6, 10.1,  226.5, 666.3, 996.3, 448.6,
                                    777.0, 558.2, 0.4,   0.6,   775.5, 666.9, 338.0, 447.5, 11.6,
                                    556.0, 228.1, 995.8, 887.6, 120.2, 0.3,   0.3,   556.8, 339.1,
                                    887.2, 999.0, 779.0, 11.1,  118.3, 229.2, 669.1, 448.9, 0.5};
        const std::vector<double> y{0.1,   338.8, 118.1, 888.0, 9.2,   228.1, 668.5, 998.5, 449.1,
                                    778.9, 559.2, 0.3,   0.1,   778.1, 668.8, 339.3, 448.9, 10.8,
                                    557.7, 228.3, 998.0, 888.8, 119.6, 0.3,   0.6,   557.6, 339.3,
                                    888.0, 998.5, 778.9, 10.2,  117.6, 228.9, 668.4, 449.2, 0.2};
        const auto line = fit_line(x, y);
        QVERIFY(line);
        QVERIFY2(agrees(line->m, 1.00211681802045, 12),
                 qPrintable(QString::number(line->m, 'g', 17)));
        QVERIFY2(agrees(line->b, -0.262323073774029, 12),
                 qPrintable(QString::number(line->b, 'g', 17)));
        QVERIFY(agrees(r2_of(x, y), 0.999993745883712, 12));
        // The plus sign is a fixed part of the equation and the intercept brings its own sign,
        // hence "+-" before a negative one.
        QCOMPARE(equation_text(*line), QStringLiteral("A=1.002117C+-0.262323"));
        QCOMPARE(r2_text(r2_of(x, y)), QStringLiteral("R\u00B2=0.99999"));
    }

    // Concentrations large and close together: a one-pass sum of squares (around 4e18, with a
    // spacing of 512 between doubles) loses every digit here; deviations from the mean do not.
    void large_close_concentrations()
    {
        // Near 1e9 these values are exact doubles. Their deviations from the mean are -1.5, -0.5,
        // 0.5 and 1.5 and those of y are -0.375, -0.125, 0.125 and 0.375, so the slope is 1.25 / 5
        // = 0.25 and the intercept 0.625 - 0.25 · (1e9 + 2.5) = -250000000.
        const std::vector<double> x{1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4};
        const std::vector<double> y{0.25, 0.5, 0.75, 1.0};
        const auto line = fit_line(x, y);
        QVERIFY(line);
        QCOMPARE(line->m, 0.25);
        QCOMPARE(line->b, -250000000.0);
        QCOMPARE(r2_of(x, y), 1.0);
    }

    // Standards far from zero and close together lie exactly on their line: the line comes out to
    // within a few units in the last place, and R² as 1, wherever the standards lie.
    void exact_at_any_offset_data()
    {
        constexpr double max = std::numeric_limits<double>::max();
        const double step_at_max = std::ldexp(1.0, 971); // the spacing of doubles near the largest
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("y");
        QTest::addColumn<double>("m");
        QTest::addColumn<double>("b");
        std::vector<double> x, y, y_exact;
        // Doubles between 2^53 and 2^54 are 2 apart, so 1e16 + 2i are ten neighbouring doubles,
        // none of them rounded. The absorbance rises by 0.1 for every 2, which gives the slope
        // 0.05 and the intercept -0.05 · 1e16 = -5e14.
        for (int i = 0; i < 10; ++i) {
            x.push_back(1e16 + 2 * i);
            y.push_back(i / 10.0);
        }
        // Their mean 1e16 + 9 is no double.
        QTest::newRow("1e16 + 2i") << x << y << 0.05 << -5e14;
        // The table row holds its own copy of the vectors, so x can be emptied and filled again
        // for the next one.
        x.clear();
        // Multiples of 0.25 are exact in binary, unlike the tenths of the row before, so here
        // neither coordinate carries any rounding.
        for (int i = 0; i < 7; ++i) {
            x.push_back(1e9 + i);
            y_exact.push_back(0.25 * i);
        }
        QTest::newRow("1e9 + i") << x << y_exact << 0.25 << -2.5e8;
        x.clear();
        // The five largest finite doubles in ascending order: i = 4 gives max itself and i = 0
        // lies four spacings below it. One more step upwards would overflow.
        for (int i = 0; i < 5; ++i)
            x.push_back(max - (4 - i) * step_at_max);
        // The absorbance rises by 1 per spacing, so the slope is 1 / step_at_max. At x = max the
        // line must read 4, and max / step_at_max is the whole number 2^53 - 1, so the intercept 4
        // - max / step_at_max is exact too.
        QTest::newRow("next to the largest double")
            << x << std::vector<double>{0, 1, 2, 3, 4} << 1 / step_at_max << 4 - max / step_at_max;
        std::vector<double> negative;
        // Turning the signs of both coordinates mirrors the line through the origin: the slope
        // stays and the intercept changes sign.
        for (double v : x)
            negative.push_back(-v);
        QTest::newRow("next to minus the largest double")
            << negative << std::vector<double>{0, -1, -2, -3, -4} << 1 / step_at_max
            << max / step_at_max - 4;
        x.clear();
        y.clear();
        const double smallest_normal = std::numeric_limits<double>::min();
        const double tiny = std::numeric_limits<double>::denorm_min();
        // Steps of 2^-60 in y over steps of 2^-1074 in x give the slope 2^1014, still below the
        // largest double. The first standard is (2^-1022, 0), so the intercept is -2^1014 ·
        // 2^-1022 = -2^-8.
        for (int i = 0; i < 5; ++i) {
            x.push_back(smallest_normal + i * tiny);
            y.push_back(std::ldexp(i, -60));
        }
        // Steps of the smallest subnormal on the smallest normal number.
        QTest::newRow("subnormal steps") << x << y << std::ldexp(1.0, 1014)
                                         << -std::ldexp(1.0, -8);
    }
    void exact_at_any_offset()
    {
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, y);
        QFETCH(double, m);
        QFETCH(double, b);
        const auto cal = calibrate(x, y);
        QVERIFY(cal);
        // Expresses an error as a multiple of the gap between size and the next double above it.
        // The size is passed separately from the exact value because an intercept is the small
        // difference of large terms and is judged by those. It must be non-negative and below the
        // largest double, or the gap is not a finite spacing.
        const auto ulps = [](double v, double exact, double size) {
            return std::abs(v - exact) / (std::nextafter(size, INFINITY) - size);
        };
        QVERIFY2(ulps(cal->line.m, m, std::abs(m)) <= 4,
                 qPrintable(QString::number(cal->line.m, 'g', 17)));
        // The intercept to within a few units in the last place of its largest term, m·x.
        const double term = std::max(std::abs(b), std::abs(m * x.front()));
        // In the first row the term is 5e14, where doubles are 0.0625 apart, so the intercept may
        // be off by 0.25.
        QVERIFY2(ulps(cal->line.b, b, term) <= 4, qPrintable(QString::number(cal->line.b, 'g', 17)));
        QVERIFY2(cal->r2 >= 1.0 - 1e-15, qPrintable(QString::number(cal->r2, 'g', 17)));
        QCOMPARE(r2_text(cal->r2), QStringLiteral("R\u00B2=1.00000"));
        // Every row has at least five standards, so statistics must exist, and since the points
        // lie on one line none may be singled out.
        QVERIFY(cal->stats);
        QVERIFY(cal->off_line.empty());
        // The plotted line keeps the standards' digits: at every standard it meets its absorbance.
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The absorbances run steadily in one direction in each row, so the larger of the two
            // ends is the largest in size. Evaluating m·x + b in plain doubles could not meet this
            // bound: in the first row both terms are near 5e14 and resolve steps of 0.0625, while
            // the standards differ by 0.1 and the margin is 9e-15.
            const double size = std::max(std::abs(y.front()), std::abs(y.back()));
            QVERIFY2(std::abs(cal->at(x[i]) - y[i]) <= 1e-14 * size,
                     qPrintable(QString::number(cal->at(x[i]), 'g', 17)));
        }
    }

    // Each row has one reason for there being no line, so a failing row points at the condition
    // that was let through.
    void failures_data()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("y");
        QTest::newRow("none") << std::vector<double>{} << std::vector<double>{};
        QTest::newRow("one") << std::vector<double>{1} << std::vector<double>{0.2};
        // With all concentrations equal the deviations from their mean are zero, and the slope
        // would be a quotient of zeros.
        QTest::newRow("equal concentrations")
            << std::vector<double>{2, 2, 2} << std::vector<double>{0.1, 0.2, 0.3};
        QTest::newRow("infinite concentration")
            << std::vector<double>{1, 2, inf} << std::vector<double>{0.1, 0.2, 0.3};
        QTest::newRow("nan concentration")
            << std::vector<double>{1, nan, 3} << std::vector<double>{0.1, 0.2, 0.3};
        QTest::newRow("infinite absorbance")
            << std::vector<double>{1, 2, 3} << std::vector<double>{0.1, inf, 0.3};
        QTest::newRow("nan absorbance")
            << std::vector<double>{1, 2, 3} << std::vector<double>{nan, 0.2, 0.3};
        // Both inputs are finite and distinct, yet the slope 1 / 5e-324 is about 2e323, beyond the
        // largest double of about 1.8e308. Checking the input alone does not catch this; the
        // result has to be checked too.
        QTest::newRow("slope beyond the largest double")
            << std::vector<double>{0, 5e-324} << std::vector<double>{0.0, 1.0};
        QTest::newRow("lengths differ")
            << std::vector<double>{1, 2, 3} << std::vector<double>{0.1, 0.2};
    }
    void failures()
    {
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, y);
        // The failure is reported as an empty optional, not as a Line holding infinities or
        // not-a-numbers.
        QVERIFY(!fit_line(x, y));
    }

    // Distinct finite concentrations always give the line, from subnormals to the largest doubles;
    // each row is an exact line y = m x + b.
    void extreme_magnitudes_data()
    {
        constexpr double max = std::numeric_limits<double>::max();
        constexpr double tiny = std::numeric_limits<double>::denorm_min();
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("y");
        QTest::addColumn<double>("m");
        QTest::addColumn<double>("b");
        // The deviations are ±1e-160 and their squares 1e-320, a subnormal with about three digits
        // left. The slope is 0.4 / 2e-160 = 2e159 and the intercept 0.5 - 2e159 · 1e-160 = 0.3.
        QTest::newRow("squares underflow")
            << std::vector<double>{1e-160, 3e-160} << std::vector<double>{0.5, 0.9} << 2e159 << 0.3;
        // Here the squares, around 1e-400, would be plain zero, and the concentrations would look
        // equal to a formula that squares them unscaled.
        QTest::newRow("far below 1e-154") << std::vector<double>{1e-200, 2e-200, 3e-200}
                                          << std::vector<double>{0.1, 0.2, 0.3} << 1e199 << 0.0;
        QTest::newRow("subnormal")
            << std::vector<double>{tiny, 2 * tiny, 3 * tiny}
            << std::vector<double>{1e-300, 2e-300, 3e-300} << 1e-300 / tiny << 0.0;
        // The distance between the two standards, 3e308, is no finite double, which is why the
        // expected slope is divided in two steps instead of by 3e308. The intercept is the value
        // halfway between them, 0.15.
        QTest::newRow("deviations overflow")
            << std::vector<double>{-1.5e308, 1.5e308} << std::vector<double>{0.1, 0.2}
            << 0.1 / 3.0 / 1e308 << 0.15;
        QTest::newRow("whole range, sums overflow")
            << std::vector<double>{-max, -max, max, max} << std::vector<double>{-1, -1, 1, 1}
            << 1 / max << 0.0;
        QTest::newRow("huge absorbances")
            << std::vector<double>{1, 2, 3} << std::vector<double>{1e300, 2e300, 3e300} << 1e300
            << 0.0;
    }
    void extreme_magnitudes()
    {
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, y);
        QFETCH(double, m);
        QFETCH(double, b);
        const auto line = fit_line(x, y);
        QVERIFY(line);
        QVERIFY2(agrees(line->m, m, 12), qPrintable(QString::number(line->m, 'g', 17)));
        // The intercept to within rounding of the absorbances' size.
        const double y_size = std::max(std::abs(y.front()), std::abs(y.back()));
        // Several rows have an intercept of zero, where a relative margin would allow no error at
        // all, so the margin follows the absorbances: 9e-13 in the first row.
        QVERIFY2(std::abs(line->b - b) <= 1e-12 * y_size,
                 qPrintable(QString::number(line->b, 'g', 17)));
        QVERIFY(std::abs(r2_of(x, y) - 1.0) < 1e-12);
        // The concentrations for drawing the line must stay finite as well, even where the span
        // from the first to the last standard overflows.
        for (double xs : line_xs(x, 300))
            QVERIFY(std::isfinite(xs));
    }

    // Absorbances whose squares underflow still give their true R².
    void r_squared_of_tiny_absorbances()
    {
        // In units of 1e-200 the y deviations are -1, 1 and 0, and those of x are -1, 0 and 1.
        // That gives the slope 1 / 2 and R² = 1² / (2 · 2) = 0.25, while the squares of the
        // absorbances themselves, near 1e-400, would vanish.
        const std::vector<double> x{1, 2, 3}, y{1e-200, 3e-200, 2e-200};
        const auto line = fit_line(x, y);
        QVERIFY(line);
        QVERIFY(agrees(line->m, 0.5e-200, 12));
        QVERIFY(agrees(r2_of(x, y), 0.25, 12));
    }

    // With no variation in y, R² as one minus a ratio of sums would be 0 / 0; the rule kept here
    // is that a flat line through equal absorbances explains them whole. The slope has to be
    // exactly 0, not a leftover of rounding.
    void equal_absorbances()
    {
        const std::vector<double> x{1, 2, 3, 5}, y{0.1, 0.1, 0.1, 0.1};
        const auto line = fit_line(x, y);
        QVERIFY(line);
        QCOMPARE(line->m, 0.0);
        QCOMPARE(line->b, 0.1);
        QCOMPARE(r2_of(x, y), 1.0); // sst is exactly 0
        QCOMPARE(r2_text(1.0), QStringLiteral("R\u00B2=1.00000"));
    }

    void any_order_same_line()
    {
        std::vector<double> x{0.5, 1.0, 2.0, 4.0, 8.0, 3.3};
        std::vector<double> y{0.061, 0.118, 0.262, 0.497, 1.013, 0.39};
        const Line first = *fit_line(x, y);
        const double first_r2 = r2_of(x, y);
        // The fixed seed makes the orders the same on every run with the same standard library, so
        // a failure can be repeated.
        std::mt19937 shuffle_rng(12345);
        std::vector<std::size_t> order{0, 1, 2, 3, 4, 5};
        for (int round = 0; round < 20; ++round) {
            std::shuffle(order.begin(), order.end(), shuffle_rng);
            std::vector<double> xs, ys;
            // One permutation is applied to both lists, which keeps each concentration with its
            // absorbance. The order is not reset between rounds, so each shuffle starts from the
            // previous one.
            for (std::size_t i : order) {
                xs.push_back(x[i]);
                ys.push_back(y[i]);
            }
            const Line line = *fit_line(xs, ys);
            QCOMPARE(line.m, first.m);
            QCOMPARE(line.b, first.b);
            QCOMPARE(r2_of(xs, ys), first_r2);
        }
    }

    void negative_intercept_text()
    {
        QCOMPARE(equation_text({0.5, -0.0123456}), QStringLiteral("A=0.500000C+-0.012346"));
        QCOMPARE(equation_text({-2.0, 1.0}), QStringLiteral("A=-2.000000C+1.000000"));
    }

    // A nonzero slope never reads 0.000000, whatever its size; zero keeps the fixed form, as do
    // the intercept and every other value.
    void slope_text_data()
    {
        constexpr double max = std::numeric_limits<double>::max();
        QTest::addColumn<double>("m");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << 0.25 << "0.250000";
        QTest::newRow("one digit shows") << 2.5e-6 << "0.000003";
        // The double nearest 5e-7 lies just below the halfway point, so six decimals would round
        // it to 0.000000 and the exponent form takes over. The next double above rounds to
        // 0.000001 and stays in fixed form: these two rows pin the switch to a single step between
        // doubles.
        QTest::newRow("5e-7, stored below the tie") << 5e-7 << "5.000000e-07";
        QTest::newRow("next above 5e-7") << std::nextafter(5e-7, 1.0) << "0.000001";
        QTest::newRow("-5e-7") << -5e-7 << "-5.000000e-07";
        QTest::newRow("next below -5e-7") << std::nextafter(-5e-7, -1.0) << "-0.000001";
        QTest::newRow("large units") << 1.7394951e-10 << "1.739495e-10";
        QTest::newRow("exactly 1e-12") << 1e-12 << "1.000000e-12";
        QTest::newRow("-1e-12") << -1e-12 << "-1.000000e-12";
        // One step below 1e-12 differs near the 17th digit, so the seven digits shown must match
        // those of 1e-12 itself. The form must not change between the two.
        QTest::newRow("just below 1e-12") << std::nextafter(1e-12, 0.0) << "1.000000e-12";
        QTest::newRow("just above -1e-12") << std::nextafter(-1e-12, 0.0) << "-1.000000e-12";
        QTest::newRow("molecules per litre") << 1e-21 << "1.000000e-21";
        QTest::newRow("subnormal") << std::numeric_limits<double>::denorm_min() << "4.940656e-324";
        QTest::newRow("zero") << 0.0 << "0.000000";
        QTest::newRow("negative zero") << -0.0 << "-0.000000";
        // The largest double has 309 digits before the point, so the expected text comes from
        // format_fixed instead of a literal.
        QTest::newRow("largest") << max << format_fixed(max, 6);
        QTest::newRow("-largest") << -max << format_fixed(-max, 6);
    }
    void slope_text()
    {
        QFETCH(double, m);
        QFETCH(QString, text);
        // The qualifier is needed because the test slot has the same name and would hide the free
        // function inside the class.
        QCOMPARE(spectro::slope_text(m), text);
        // The equation writes the slope so; the intercept keeps 6 decimals whatever its size.
        QCOMPARE(equation_text({m, 1e-9}), "A=" + text + "C+0.000000");
    }

    void concentration_text_data()
    {
        constexpr double max = std::numeric_limits<double>::max();
        // Concentrations show four decimals, so the switch lies at half a unit of the fourth,
        // 5e-5. That double is stored above the tie and rounds to 0.0001, and the one below it
        // would round to zero and therefore takes the exponent form.
        const double below_tie = std::nextafter(5e-5, 0.0);
        QTest::addColumn<double>("c");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << 1.5 << "1.5000";
        QTest::newRow("mol/L") << 2.9047e-05 << "2.9047e-05";
        QTest::newRow("5e-5, stored above the tie") << 5e-5 << "0.0001";
        QTest::newRow("next below 5e-5") << below_tie << "5.0000e-05";
        QTest::newRow("-5e-5") << -5e-5 << "-0.0001";
        QTest::newRow("next above -5e-5") << -below_tie << "-5.0000e-05";
        QTest::newRow("subnormal") << std::numeric_limits<double>::denorm_min() << "4.9407e-324";
        // numeric_limits::min() is the smallest positive normal number, not the most negative one,
        // hence the minus sign in front.
        QTest::newRow("-smallest normal") << -std::numeric_limits<double>::min() << "-2.2251e-308";
        QTest::newRow("zero") << 0.0 << "0.0000";
        QTest::newRow("negative zero") << -0.0 << "-0.0000";
        QTest::newRow("largest") << max << format_fixed(max, 4);
        QTest::newRow("-largest") << -max << format_fixed(-max, 4);
    }
    void concentration_text()
    {
        QFETCH(double, c);
        QFETCH(QString, text);
        QCOMPARE(spectro::concentration_text(c), text);
    }

    void line_spans_the_standards()
    {
        // The standards are out of order on purpose of the check: the ends of the drawn line have
        // to be the smallest and largest values, -1 and 7, not the first and last entered.
        const std::vector<double> x{3, -1, 7, 2};
        const auto xs = line_xs(x, 300);
        QCOMPARE(xs.size(), std::size_t{300});
        QCOMPARE(xs.front(), -1.0);
        QCOMPARE(xs.back(), 7.0);
        for (std::size_t k = 1; k < xs.size(); ++k)
            QVERIFY(xs[k] > xs[k - 1]);
        // 300 points leave 299 gaps, so neighbours are 8 / 299, about 0.0268, apart.
        QVERIFY(agrees(xs[150] - xs[149], 8.0 / 299.0, 12));

        // A span wider than the largest double is stepped through evenly, without overflowing.
        constexpr double max = std::numeric_limits<double>::max();
        const std::vector<double> wide{max, -max};
        const auto ws = line_xs(wide, 300);
        QCOMPARE(ws.front(), -max);
        QCOMPARE(ws.back(), max);
        for (std::size_t k = 1; k < ws.size(); ++k)
            QVERIFY(ws[k] > ws[k - 1]);
        // Dividing before doubling keeps the expected step finite; 2 · max would already be
        // infinite.
        QVERIFY(agrees(ws[150] - ws[149], max / 299.0 * 2.0, 12));
    }
};

// Supplies a main function that runs the class without a GUI application. The moc include after it
// is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFitLine)
#include "test_fit_line.moc"
