// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/number_text.h"
#include "calibration/calibration.h"
#include "calibration/calibration_text.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace spectro;

// A class of its own rather than std::vector, which Qt's metatype would register as a sequence
// with std::function converters: Debian's Qt cannot link those against libc++.
struct Values : std::vector<double> {
    using std::vector<double>::vector;
};
// Makes the type usable as a test table column and in QFETCH. The macro specialises a Qt template,
// so it has to stand outside any other namespace, after the type is complete and before its first
// use as a column.
Q_DECLARE_METATYPE(Values)

namespace {

// Both constants are shared by the table rows below: max is the largest finite double, tiny the
// smallest subnormal, so 2 * tiny and 3 * tiny are its direct successors.
constexpr double max = std::numeric_limits<double>::max();
constexpr double tiny = std::numeric_limits<double>::denorm_min();

// NIST StRD "Norris".
const Values norris_x{0.2,   337.4, 118.2, 884.6, 10.1,  226.5, 666.3, 996.3, 448.6,
                      777.0, 558.2, 0.4,   0.6,   775.5, 666.9, 338.0, 447.5, 11.6,
                      556.0, 228.1, 995.8, 887.6, 120.2, 0.3,   0.3,   556.8, 339.1,
                      887.2, 999.0, 779.0, 11.1,  118.3, 229.2, 669.1, 448.9, 0.5};
// The reading at each position belongs to the concentration at the same position, 36 pairs in all.
const Values norris_y{0.1,   338.8, 118.1, 888.0, 9.2,   228.1, 668.5, 998.5, 449.1,
                      778.9, 559.2, 0.3,   0.1,   778.1, 668.8, 339.3, 448.9, 10.8,
                      557.7, 228.3, 998.0, 888.8, 119.6, 0.3,   0.6,   557.6, 339.3,
                      888.0, 998.5, 778.9, 10.2,  117.6, 228.9, 668.4, 449.2, 0.2};

// True when a and b agree to `digits` significant digits.
bool agrees(double a, double b, int digits)
{
    return std::abs(a - b) <= std::abs(b) * std::pow(10.0, -digits);
}

// Seventeen significant digits tell any two doubles apart, so a failure message shows the value in
// full, even when it misses in the last place.
QByteArray exact(double v)
{
    return QByteArray::number(v, 'g', 17);
}

// The textbook formulas, evaluated directly in long double: a second opinion for ordinary data.
struct Reference {
    // All results are kept in long double and narrowed by the tests when they compare. The members
    // other than n are set in the constructor's body, in the order in which they depend on each
    // other.
    long double m, b, s_yx, s_m, s_b, x_mean, y_mean, sxx;
    std::size_t n;

    // Needs at least three points. The divisor n - 2 is unsigned: two points make it zero, and
    // fewer wrap round to a huge number. The concentrations must also differ, or sxx is zero.
    // Neither is checked here.
    Reference(const Values& x, const Values& y)
        : n(x.size())
    {
        // The means come first in a pass of their own, since the second pass works with deviations
        // from them. For the textbook data they are 42 / 7 = 6 and 91.7 / 7 = 13.1.
        long double sx = 0, sy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sx += x[i];
            sy += y[i];
        }
        x_mean = sx / n;
        y_mean = sy / n;
        long double sxy = 0, sum_x2 = 0;
        sxx = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sxx += (x[i] - x_mean) * (x[i] - x_mean);
            sxy += (x[i] - x_mean) * (y[i] - y_mean);
            // The cast makes the product long double; two plain doubles would be multiplied and
            // rounded as doubles before the sum. The deviations above need no cast because x_mean
            // is long double already.
            sum_x2 += static_cast<long double>(x[i]) * x[i];
        }
        // For the textbook data sxy = 216.2 and sxx = 112, so m is about 1.93036 and b = 13.1 -
        // 1.93036 · 6, about 1.51786.
        m = sxy / sxx;
        b = y_mean - m * x_mean;
        long double ssr = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const long double r = y[i] - (m * x[i] + b);
            ssr += r * r;
        }
        // Two degrees of freedom are spent on the slope and the intercept, hence n - 2. With the
        // textbook data s_yx is about 0.43285, s_m that over √112 = 0.0409, and s_b that times
        // √(364 / (7 · 112)) = 0.29494.
        s_yx = std::sqrt(ssr / (n - 2));
        s_m = s_yx / std::sqrt(sxx);
        s_b = s_yx * std::sqrt(sum_x2 / (n * sxx));
    }

    // Under the root, 1 stands for the scatter of the single reading, 1/n for that of the line's
    // centre, and the last term grows with the distance of the reading from the mean absorbance.
    // For y0 = 13.5, d is 0.4 and the root √(1 + 0.14286 + 0.00038) = 1.0692, giving 0.2242 ·
    // 1.0692 = 0.24. A slope of zero would divide by zero.
    long double s_x0(long double y0) const
    {
        const long double d = y0 - y_mean;
        return s_yx / std::abs(m) * std::sqrt(1.0L + 1.0L / n + d * d / (m * m * sxx));
    }
};

// A fluorescence calibration from a chemometrics textbook, with its published figures.
const Values textbook_x{0, 2, 4, 6, 8, 10, 12};
const Values textbook_y{2.1, 5.0, 9.0, 12.6, 17.3, 21.0, 24.7};

// Empty in two cases that the caller cannot tell apart: there is no calibration at all, or there
// is one without statistics, as with two standards.
std::optional<FitStats> stats_of(const Values& x, const Values& y)
{
    const std::optional<Calibration> cal = calibrate(x, y);
    return cal ? cal->stats : std::nullopt;
}

// Runs the whole path from standards to unknown: calibrate first, then the estimate read off that
// calibration. An empty result again covers both a failed calibration and a reading that gives no
// estimate.
std::optional<UnknownEstimate> estimate_of(const Values& x, const Values& y, double y0)
{
    const std::optional<Calibration> cal = calibrate(x, y);
    return cal ? unknown_estimate(*cal, y0) : std::nullopt;
}

} // namespace

// The numbers are checked against independent sources: certified or published figures, the
// Reference formulas, and data whose exact result is known beforehand. The texts are compared as
// whole strings, so a change of wording or rounding in the text functions shows up here as well.
class TestFitStats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // NIST StRD "Norris", certified to 15 digits.
    void certified_reference_norris()
    {
        const Values& x = norris_x;
        const Values& y = norris_y;
        const auto stats = stats_of(x, y);
        QVERIFY(stats);
        QVERIFY2(agrees(stats->s_m, 0.429796848199937e-03, 12), exact(stats->s_m));
        QVERIFY2(agrees(stats->s_b, 0.232818234301152, 12), exact(stats->s_b));
        QVERIFY2(agrees(stats->s_yx, 0.884796396144373, 12), exact(stats->s_yx));
        // The braces make the expected count a std::size_t, the same type as the member, which
        // QCOMPARE needs to compare them directly.
        QCOMPARE(stats->n, std::size_t{36});
        QCOMPARE(stats_text(*stats),
                 QStringLiteral("s(m)=0.000430\ns(b)=0.232818\ns(y/x)=0.884796\nn=36"));
    }
    void statistics_text_data()
    {
        QTest::addColumn<double>("s_m");
        QTest::addColumn<double>("s_b");
        QTest::addColumn<double>("s_yx");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << 0.00043 << 0.2328 << 0.5
                                  << "s(m)=0.000430\ns(b)=0.232800\ns(y/x)=0.500000";
        // No nonzero deviation reads as zero, however small.
        QTest::newRow("tiny s(m)")
            << 3e-13 << 0.0 << 0.5 << "s(m)=3.000000e-13\ns(b)=0.000000\ns(y/x)=0.500000";
        // The choice of form is made for each figure by itself: a zero keeps six decimals beside
        // neighbours in exponent form.
        QTest::newRow("tiny s(b) and s(y/x)")
            << 0.0 << 1e-9 << 4.08248e-8 << "s(m)=0.000000\ns(b)=1.000000e-09\ns(y/x)=4.082480e-08";
        QTest::newRow("subnormal")
            << 5e-324 << 5e-324 << 5e-324
            << "s(m)=4.940656e-324\ns(b)=4.940656e-324\ns(y/x)=4.940656e-324";
        // The double nearest 5e-7 lies just below half a unit of the sixth decimal, so fixed form
        // would print zero for it.
        QTest::newRow("half a unit in the sixth place")
            << 5e-7 << 5e-7 << 0.0 << "s(m)=5.000000e-07\ns(b)=5.000000e-07\ns(y/x)=0.000000";
        // 2^100 and 1e20 are both exact doubles, so every digit of the expected text is determined
        // and none is a product of rounding.
        QTest::newRow("huge") << 0x1p100 << 1e20 << 0.5
                              << "s(m)=1267650600228229401496703205376.000000\n"
                                 "s(b)=100000000000000000000.000000\ns(y/x)=0.500000";
    }
    void statistics_text()
    {
        QFETCH(double, s_m);
        QFETCH(double, s_b);
        QFETCH(double, s_yx);
        QFETCH(QString, text);
        // The members are filled by position, as s_m, s_b, s_yx and n. Swapping two of the doubles
        // would still compile, but would put the figures behind the wrong labels.
        const FitStats stats{s_m, s_b, s_yx, 3};
        QCOMPARE(stats_text(stats), text + QStringLiteral("\nn=3"));
    }

    // The quantile falls towards the normal distribution's value as the degrees of freedom grow:
    // 12.7 at 1, 4.3 at 2 and 1.96 in the limit. The rows cover both ends as well as ordinary
    // counts.
    void t_quantiles_data()
    {
        QTest::addColumn<qulonglong>("df");
        QTest::addColumn<double>("t");
        // Published two-sided 95 % quantiles.
        QTest::newRow("1") << 1ULL << 12.7062047;
        QTest::newRow("2") << 2ULL << 4.3026527;
        QTest::newRow("5") << 5ULL << 2.5705818;
        QTest::newRow("1000") << 1000ULL << 1.9623391;
        // The normal distribution's 1.959963985 in the limit.
        QTest::newRow("a billion") << 1000000000ULL << 1.959963985;
        // The largest count a size_t holds: adding even 1 to it in integer arithmetic would wrap
        // to zero, so the computation has to survive the very end of its argument's range.
        QTest::newRow("largest count")
            << qulonglong(std::numeric_limits<std::size_t>::max()) << 1.959963985;
    }
    void t_quantiles()
    {
        QFETCH(qulonglong, df);
        QFETCH(double, t);
        const auto computed = t95(static_cast<std::size_t>(df));
        QVERIFY(computed);
        // Seven digits is what the expected values can support, since they are themselves rounded
        // to eight or more digits.
        QVERIFY2(agrees(*computed, t, 7), exact(*computed));
    }

    // With zero degrees of freedom there is no t distribution, and the result is empty instead of
    // infinite. The two-standard case further down relies on the same rule.
    void no_t_without_freedom() { QVERIFY(!t95(0)); }

    void textbook_calibration()
    {
        const Reference ref(textbook_x, textbook_y);
        const auto stats = stats_of(textbook_x, textbook_y);
        QVERIFY(stats);
        // The reference is narrowed to double for the comparison; a relative margin of 1e-13
        // leaves room for the rounding of both computations.
        QVERIFY2(agrees(stats->s_yx, double(ref.s_yx), 13), exact(stats->s_yx));
        QVERIFY2(agrees(stats->s_m, double(ref.s_m), 13), exact(stats->s_m));
        QVERIFY2(agrees(stats->s_b, double(ref.s_b), 13), exact(stats->s_b));
        // As published: s(y/x) = 0.4329, s(m) = 0.0409, s(b) = 0.2950.
        QCOMPARE(stats_text(*stats),
                 QStringLiteral("s(m)=0.040900\ns(b)=0.294936\ns(y/x)=0.432848\nn=7"));
    }

    // Readings at the low end, the middle and the top of the range, with the published x0 and
    // s(x0) to two decimals.
    void textbook_unknowns_data()
    {
        // The expected x0 and s(x0) are texts, because they are known to two decimals and are
        // compared after rounding to as many.
        QTest::addColumn<double>("y0");
        QTest::addColumn<QString>("x0");
        QTest::addColumn<QString>("s_x0");
        QTest::addColumn<QString>("text");
        // The reading 2.9 gives x0 = (2.9 - 1.51786) / 1.93036 = 0.716. With t = 2.571 and s(x0) =
        // 0.2646 the half width is 0.680, so the interval runs from 0.036 to 1.396.
        QTest::newRow("low")
            << 2.9 << "0.72"
            << "0.26"
            << "95 % confidence interval: 0.0359 to 1.3961 (t=2.571, 5 degrees of freedom)";
        QTest::newRow("middle")
            << 13.5 << "6.21"
            << "0.24"
            << "95 % confidence interval: 5.5909 to 6.8235 (t=2.571, 5 degrees of "
               "freedom)";
        QTest::newRow("high")
            << 23.0 << "11.13"
            << "0.26"
            << "95 % confidence interval: 10.4520 to 11.8051 (t=2.571, 5 degrees of "
               "freedom)";
    }
    void textbook_unknowns()
    {
        QFETCH(double, y0);
        QFETCH(QString, x0);
        QFETCH(QString, s_x0);
        QFETCH(QString, text);
        const Reference ref(textbook_x, textbook_y);
        const auto e = estimate_of(textbook_x, textbook_y, y0);
        QVERIFY(e);
        const Line line = *fit_line(textbook_x, textbook_y);
        QCOMPARE(e->x0, (y0 - line.b) / line.m); // the very value Measure Unknown shows
        QCOMPARE(format_fixed(e->x0, 2), x0);
        // Seven standards less the two fitted parameters leave five degrees of freedom.
        QCOMPARE(e->df, std::size_t{5});
        QVERIFY(e->interval);
        const Interval95& i = *e->interval;
        QVERIFY2(agrees(i.s_x0, double(ref.s_x0(y0)), 13), exact(i.s_x0));
        QCOMPARE(format_fixed(i.s_x0, 2), s_x0);
        // These four checks tie the parts of the interval together: t belongs to df, the half
        // width is t times s(x0), and the bounds lie that far on either side of x0. The spread
        // itself is checked above against the Reference formula.
        QCOMPARE(i.t, *t95(5));
        QCOMPARE(i.half_width, i.t * i.s_x0);
        QCOMPARE(i.lo, e->x0 - i.half_width);
        QCOMPARE(i.hi, e->x0 + i.half_width);
        QCOMPARE(interval_text(*e), text);
    }

    // With two standards the line goes through both: nothing is left to estimate the scatter.
    void two_standards_give_no_interval()
    {
        // The line is y = 0.2 x, so the reading 0.3 gives x0 = 1.5. Losing the interval must not
        // cost the estimate: x0 is still there, and the text gives the reason for the missing
        // bounds.
        const Values x{1, 2}, y{0.2, 0.4};
        QVERIFY(!stats_of(x, y));
        const auto e = estimate_of(x, y, 0.3);
        QVERIFY(e);
        QCOMPARE(e->x0, 1.5);
        QCOMPARE(e->df, std::size_t{0});
        QVERIFY(!e->interval);
        QCOMPARE(interval_text(*e),
                 QStringLiteral("No 95 % interval: two standards leave no degree of freedom"));
    }

    // Standards exactly on the line: no scatter, so an interval of width zero.
    void exact_line()
    {
        // Multiples of 0.25 are exact in binary and lie on y = 0.25 x without any rounding, so the
        // deviations can be required to be exactly zero. QCOMPARE leaves no margin when it
        // compares with 0.0.
        const Values x{1, 2, 3}, y{0.25, 0.5, 0.75};
        const auto stats = stats_of(x, y);
        QVERIFY(stats);
        QCOMPARE(stats->s_yx, 0.0);
        QCOMPARE(stats->s_m, 0.0);
        QCOMPARE(stats->s_b, 0.0);
        // x0 = 0.625 / 0.25 = 2.5. With one degree of freedom t is as large as 12.706, but times a
        // spread of zero it still gives no width, and both bounds equal x0.
        const auto e = estimate_of(x, y, 0.625);
        QVERIFY(e && e->interval);
        QCOMPARE(e->interval->half_width, 0.0);
        QCOMPARE(interval_text(*e),
                 QStringLiteral(
                     "95 % confidence interval: 2.5000 to 2.5000 (t=12.706, 1 degree of freedom)"));
    }

    // Which standards lie off the line: the line through the others misses each by more than
    // its standard error allows, and by more than the rounding of the data.
    void off_the_line_data()
    {
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        // Held as doubles so that the expected list can use the same column type as the data.
        QTest::addColumn<Values>("off"); // 1-based, in order of entry
        QTest::addColumn<bool>("tested");
        const Values five{0.08, 0.16, 0.24, 0.32, 0.40};
        // The line through the other four is y = 2.5 x and reads 0.6 at 0.24, so the third
        // standard misses it by 0.05.
        QTest::newRow("five, one off by 0.05")
            << five << Values{0.2, 0.4, 0.65, 0.8, 1.0} << Values{3} << true;
        QTest::newRow("the same five on the line")
            << five << Values{0.2, 0.4, 0.6, 0.8, 1.0} << Values{} << true;
        // The readings stray from 2.5 x by at most 0.003, and their neighbours stray by similar
        // amounts, so no single one stands out.
        QTest::newRow("five with a lab's scatter")
            << five << Values{0.201, 0.398, 0.603, 0.797, 1.002} << Values{} << true;
        // The same kind of miss, but at the first position and at the end of the concentration
        // range: the numbers follow the order of entry, not the order of concentration.
        QTest::newRow("five, the last entered first, off by 0.05")
            << Values{0.40, 0.08, 0.16, 0.24, 0.32} << Values{1.05, 0.2, 0.4, 0.6, 0.8} << Values{1}
            << true;
        Values x8, y8;
        for (int k = 0; k < 8; ++k) {
            x8.push_back(k);
            y8.push_back(0.069 + 0.607 * k);
        }
        // On a line up to the rounding of their decimals.
        QTest::newRow("eight at 0.069 + 0.607 k") << x8 << y8 << Values{} << true;
        // Two equally bad standards mask each other: each drags the line of the others with it.
        Values two_bad = y8;
        // Indices 2 and 5 are standards 3 and 6. When either is left out, the line through the
        // remaining seven still contains the other one.
        two_bad[2] += 0.5;
        two_bad[5] += 0.5;
        QTest::newRow("two equally bad among eight") << x8 << two_bad << Values{} << true;
        // With four standards only a gross miss is named: the others' one degree of freedom
        // says little of their scatter.
        QTest::newRow("four, one grossly off")
            << Values{1, 2, 3, 4} << Values{0.1, 0.2, 0.6, 0.4} << Values{3} << true;
        // The other three lie on y = 0.1 x, which reads 0.3 at 3. The row above misses that by 0.3
        // and is named; this one misses by 0.05 and is not.
        QTest::newRow("four, one off by 0.05: too little to tell")
            << Values{1, 2, 3, 4} << Values{0.1, 0.2, 0.35, 0.4} << Values{} << true;
        // Tied concentrations read to the same converter step leave the others no scatter: a
        // miss of 0.0001, below one step, names nobody.
        QTest::newRow("tied standards, 0.0001 off")
            << Values{0, 0, 0.2, 0.4} << Values{0, 0, 0.5, 1.0001} << Values{} << true;
        QTest::newRow("tied standards of five, 0.0001 off")
            << Values{0.08, 0.08, 0.24, 0.24, 0.40} << Values{0.2, 0.2, 0.6, 0.6, 1.0001}
            << Values{} << true;
        // Standards 3 and 4 share the concentration 0.24, where the line reads 0.6. The one that
        // reads 0.65 is named, and its twin, which reads 0.6, is left alone.
        QTest::newRow("tied standards of five, one off by 0.05")
            << Values{0.08, 0.08, 0.24, 0.24, 0.40} << Values{0.2, 0.2, 0.65, 0.6, 1.0} << Values{3}
            << true;
        // The others lie exactly on a line: their scatter counts as the converter's.
        QTest::newRow("five on a line, one off by 0.05")
            << Values{0.08, 0.16, 0.24, 0.32, 0.40} << Values{0.2, 0.4, 0.65, 0.8, 1.0} << Values{3}
            << true;
        // Leaving one of three out leaves two, whose line passes through both and has no scatter
        // to judge by. The third reading is 0.3 above the line of the others, yet no test is
        // claimed.
        QTest::newRow("three: no test")
            << Values{0.1, 0.2, 0.3} << Values{0.2, 0.4, 0.9} << Values{} << false;
        // A standard the line must pass through (the only one away from the others'
        // concentration) cannot be tested.
        QTest::newRow("one away from the others")
            << Values{1, 1, 1, 2} << Values{0.1, 0.2, 0.15, 5.0} << Values{} << true;
        // Far from zero and close together: the others' rounding is no scatter to measure by.
        QTest::newRow("far from zero, one off")
            << Values{1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4, 1e9 + 5}
            << Values{0.25, 0.5, 0.75, 1.5, 1.25} << Values{4} << true;
        // The slope would be 1e-300 / 1e300 = 1e-600, which underflows to zero in a double. The
        // calibration must still exist, and the standards must not be taken for a miss because of
        // it.
        QTest::newRow("huge and tiny, on a line")
            << Values{1e300, 2e300, 3e300, 4e300} << Values{1e-300, 2e-300, 3e-300, 4e-300}
            << Values{} << true;
    }
    void off_the_line()
    {
        QFETCH(Values, x);
        QFETCH(Values, y);
        QFETCH(Values, off);
        QFETCH(bool, tested);
        const auto cal = calibrate(x, y);
        QVERIFY(cal);
        Values found;
        // off_line holds positions counted from 0; adding 1 gives the numbering of the expected
        // list. The two lists are compared in order, so the order of off_line matters too.
        for (std::size_t i : cal->off_line)
            found.push_back(static_cast<double>(i + 1));
        QCOMPARE(found, off);
        // An empty list can mean that none lies off the line or that no test was possible. This
        // flag tells the two apart.
        QCOMPARE(cal->off_line_tested, tested);
    }

    // NIST's Norris data scatter by about 0.9 about their line; none of the 36 lies off it.
    void norris_has_no_standard_off_the_line()
    {
        const auto cal = calibrate(norris_x, norris_y);
        QVERIFY(cal && cal->off_line_tested);
        QVERIFY(cal->off_line.empty());
        // The scatter is real, so the empty list has to come from the test itself and not from the
        // data counting as a rounded line.
        QVERIFY(!cal->rounding_only);
    }

    void off_the_line_texts_data()
    {
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        QTest::addColumn<QString>("text");
        const Values five{0.08, 0.16, 0.24, 0.32, 0.40};
        // The concentration and absorbance are quoted as entered, here with three decimals for
        // 0.651, so the user can find the standard again.
        QTest::newRow("one") << five << Values{0.2, 0.4, 0.651, 0.8, 1.0}
                             << "Standard 3 (0.24, 0.651) lies off the line: check it, or measure "
                                "it again";
        QTest::newRow("none") << five << Values{0.2, 0.4, 0.6, 0.8, 1.0}
                              << "No standard lies off the line";
        // No standard could be tested, so the text must not claim that none lies off the line,
        // even though off_line is empty here too.
        QTest::newRow("three") << Values{1, 2, 3} << Values{0.1, 0.2, 0.3}
                               << "With three standards none can be tested against the line: a "
                                  "fourth shows whether one lies off it";
        // Thirty standards with a lab's scatter, two of them 3 off the line.
        Values x, y;
        // (i * 7) % 5 - 2 runs through -2, 0, 2, -1 and 1, which imitates a scatter of up to 0.02
        // without any random numbers, so the readings are the same on every run.
        for (int i = 0; i < 30; ++i) {
            x.push_back(i);
            y.push_back(0.1 * i + ((i * 7) % 5 - 2) * 0.01);
        }
        // Indices 1 and 9 are standards 2 and 10: 0.1 + 3.0 = 3.1 and 0.9 + 0.01 - 3.0 = -2.09,
        // the values in the expected text. Among thirty standards two misses do not hide each
        // other as they do among eight.
        y[1] += 3.0;
        y[9] -= 3.0;
        QTest::newRow("two") << x << y
                             << "Standards 2 (1.0, 3.1) and 10 (9.0, -2.09) lie off the line: "
                                "check them, or measure them again";
    }
    void off_the_line_texts()
    {
        QFETCH(Values, x);
        QFETCH(Values, y);
        QFETCH(QString, text);
        const auto cal = calibrate(x, y);
        QVERIFY(cal);
        // The standards are passed along with the calibration because the text quotes the entered
        // values of those it names.
        QCOMPARE(off_line_text(x, y, *cal), text);
    }

    // Standards on a line up to the rounding of their doubles have no scatter: s(m), s(b) and
    // s(y/x) are zero and R² is 1. A real scatter, however small, keeps its digits.
    void rounding_is_no_scatter_data()
    {
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        QTest::addColumn<bool>("rounding");
        QTest::addColumn<QString>("text");
        Values x8, y8;
        // The products and sums are rounded to the nearest double, so the points lie next to the
        // line by a few units in the last place and not exactly on it.
        for (int k = 0; k < 8; ++k) {
            x8.push_back(k);
            y8.push_back(0.069 + 0.607 * k);
        }
        QTest::newRow("eight at 0.069 + 0.607 k")
            << x8 << y8 << true << "s(m)=0.000000\ns(b)=0.000000\ns(y/x)=0.000000\nn=8";
        QTest::newRow("five at 2.5 C")
            << Values{0.08, 0.16, 0.24, 0.32, 0.40} << Values{0.2, 0.4, 0.6, 0.8, 1.0} << true
            << "s(m)=0.000000\ns(b)=0.000000\ns(y/x)=0.000000\nn=5";
        // Doubles near 1e9 are about 1.2e-7 apart, so 1e9 + 0.1 may be off by 6e-8, which the
        // slope of 3 turns into almost 2e-7 of absorbance. That is more than the scatter in the
        // next row, yet it is rounding: the limit has to follow the size of the concentrations as
        // well as of the absorbances.
        QTest::newRow("far from zero")
            << Values{1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3} << Values{0.3, 0.6, 0.9} << true
            << "s(m)=0.000000\ns(b)=0.000000\ns(y/x)=0.000000\nn=3";
        // The third reading is 1e-7 too high, which leaves residuals of 1/6, -1/3 and 1/6 of that.
        // Their squares add up to 1e-14 / 6, and with one degree of freedom s(y/x) is 4.08e-8. The
        // concentrations are exact here, so rounding cannot explain it.
        QTest::newRow("a real scatter of 1e-7")
            << Values{1, 2, 3} << Values{0.1, 0.2, 0.3000001} << false
            << "s(m)=2.886751e-08\ns(b)=6.236096e-08\ns(y/x)=4.082483e-08\nn=3";
    }
    void rounding_is_no_scatter()
    {
        QFETCH(Values, x);
        QFETCH(Values, y);
        QFETCH(bool, rounding);
        QFETCH(QString, text);
        const auto cal = calibrate(x, y);
        QVERIFY(cal && cal->stats);
        QCOMPARE(cal->rounding_only, rounding);
        QCOMPARE(stats_text(*cal->stats), text);
        // Once the scatter counts as rounding, all results must agree on that: R² is 1, no
        // standard is named, and the interval has no width. A mixture, such as a zero s(y/x)
        // beside an R² below 1, would contradict itself.
        if (rounding) {
            QCOMPARE(cal->r2, 1.0);
            QVERIFY(cal->off_line.empty());
            // The unknown's interval is the line's own point.
            const auto e = unknown_estimate(*cal, y[1]);
            QVERIFY(e && e->interval);
            QCOMPARE(e->interval->half_width, 0.0);
        }
    }

    // R² lies in [0, 1]: a slope of exactly zero explains nothing, equal absorbances are
    // explained whole.
    void r2_bounds_data()
    {
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        QTest::addColumn<double>("r2");
        // The readings are symmetric about x = 2, so the products of the deviations cancel and the
        // slope is exactly zero. The line is then the mean, which explains none of the variation.
        QTest::newRow("slope exactly zero")
            << Values{1, 2, 3} << Values{0.135, 0.707, 0.135} << 0.0;
        QTest::newRow("symmetric, five")
            << Values{1, 2, 3, 4, 5} << Values{0.3, 0.1, 0.7, 0.1, 0.3} << 0.0;
        // The slope is zero here as well, but there is no variation left to explain, and R² is 1
        // by convention instead of 0 / 0.
        QTest::newRow("equal absorbances") << Values{1, 2, 3} << Values{0.5, 0.5, 0.5} << 1.0;
    }
    void r2_bounds()
    {
        QFETCH(Values, x);
        QFETCH(Values, y);
        QFETCH(double, r2);
        const auto cal = calibrate(x, y);
        QVERIFY(cal);
        QCOMPARE(cal->r2, r2);
        // QCOMPARE takes -0.0 and 0.0 as equal, so the sign is checked separately; a negative zero
        // could print as "-0.00000".
        QVERIFY(!std::signbit(cal->r2));
        QCOMPARE(r2_text(cal->r2),
                 r2 == 0.0 ? QStringLiteral("R\u00B2=0.00000") : QStringLiteral("R\u00B2=1.00000"));
    }

    // Only a concentration beyond the standards, by more than rounding, is extrapolated.
    void extrapolation_data()
    {
        QTest::addColumn<Values>("x");
        QTest::addColumn<double>("x0");
        QTest::addColumn<QString>("text");
        const Values five{0.08, 0.16, 0.24, 0.32, 0.40};
        const QString outside = QStringLiteral("Extrapolated: outside the standards (0.08 to 0.4)");
        // An empty text means that there is nothing to warn about.
        QTest::newRow("inside") << five << 0.2 << QString();
        // One step between doubles above 0.4: a reading equal to the top standard's can come back
        // like this after the division by the slope, and must not raise the warning.
        QTest::newRow("at the top, but for rounding")
            << five << std::nextafter(0.4, 1.0) << QString();
        QTest::newRow("above") << five << 0.41 << outside;
        QTest::newRow("below") << five << 0.07 << outside;
        QTest::newRow("negative") << five << -0.01 << outside;
        QTest::newRow("infinite") << five << std::numeric_limits<double>::infinity() << outside;
        // A not-a-number lies neither above nor below the standards, so it gives no warning of its
        // own.
        QTest::newRow("not a number")
            << five << std::numeric_limits<double>::quiet_NaN() << QString();
        // The distance between the outer standards overflows here, so a margin taken from a plain
        // difference would be infinite and hide every extrapolation. The row after it checks that
        // one beyond the range is still reported.
        QTest::newRow("whole range, inside") << Values{-max, 0, max} << 1e300 << QString();
        QTest::newRow("whole range, beyond")
            << Values{-max, 0, max} << -std::numeric_limits<double>::infinity()
            << QStringLiteral("Extrapolated: outside the standards (-1.7976931348623157e+308 to "
                              "1.7976931348623157e+308)");
        // The value is more than three times the top standard but tiny in absolute terms, so the
        // margin for rounding must scale with the standards; a fixed one such as 1e-12 would
        // swallow the difference.
        QTest::newRow("tiny standards, above")
            << Values{1e-300, 2e-300, 3e-300} << 1e-299
            << QStringLiteral("Extrapolated: outside the standards (1e-300 to 3e-300)");
    }
    void extrapolation()
    {
        QFETCH(Values, x);
        QFETCH(double, x0);
        QFETCH(QString, text);
        // The absorbances just count up from 0 so that a calibration exists; the concentration to
        // be judged is given directly and not read off the line.
        Values y;
        for (std::size_t i = 0; i < x.size(); ++i)
            y.push_back(static_cast<double>(i));
        const auto cal = calibrate(x, y);
        QVERIFY(cal);
        QCOMPARE(extrapolation_text(*cal, x0), text);
    }

    // A slope subnormal in the data's units: the concentration is read off the scaled fit and
    // comes back to within a few units in the last place.
    void subnormal_slope_reads_back()
    {
        const Values x{1e300, 2e300, 3e300};
        const Values y{1e-10, 2e-10, 3e-10};
        const auto cal = calibrate(x, y);
        QVERIFY(cal);
        // Confirms that the data really reach the case in question. The slope is about 1e-310,
        // some 2e13 steps of the smallest subnormal, so its rounding alone can cost 2.5e-14 in
        // relative terms, far more than the four units allowed below. Dividing by the rounded
        // slope would not do.
        QVERIFY(std::abs(cal->line.m) < std::numeric_limits<double>::min());
        const auto e = unknown_estimate(*cal, 2.5e-10);
        QVERIFY(e);
        const double ulp = std::nextafter(2.5e300, INFINITY) - 2.5e300;
        QVERIFY2(std::abs(e->x0 - 2.5e300) <= 4 * ulp, exact(e->x0));
    }

    void failures_data()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        QTest::newRow("none") << Values{} << Values{};
        // This pair does give a line; what is missing is a degree of freedom for the scatter.
        QTest::newRow("two") << Values{1, 2} << Values{0.1, 0.3};
        QTest::newRow("equal concentrations") << Values{2, 2, 2} << Values{0.1, 0.2, 0.3};
        QTest::newRow("lengths differ") << Values{1, 2, 3} << Values{0.1, 0.2};
        QTest::newRow("infinite absorbance") << Values{1, 2, 3} << Values{0.1, inf, 0.3};
        // All values are finite, but the slope is 1 / tiny, about 2e323, so there is no line to
        // take statistics from.
        QTest::newRow("slope beyond the largest double")
            << Values{0, tiny, 2 * tiny} << Values{0.0, 1.0, 2.0};
        // A flat line through wide scatter over a subnormal span: s(m) ~ 1 / 1e-323.
        QTest::newRow("s(m) beyond the largest double")
            << Values{0, tiny, 2 * tiny, 3 * tiny} << Values{1, -1, -1, 1};
    }
    // The last row does have a line, with slope 0 and s(y/x) = √(4 / 2) = 1.41. Its s(m) is that
    // over √5 · tiny, about 1.3e323, which does not fit a double, so the statistics are withheld
    // as a whole instead of carrying an infinity.
    void failures()
    {
        QFETCH(Values, x);
        QFETCH(Values, y);
        QVERIFY(!stats_of(x, y));
    }

    // The textbook data moved across the whole range of a double: the statistics follow the
    // units exactly as far as a double holds them.
    void statistics_over_the_range_data()
    {
        QTest::addColumn<double>("x_unit");
        QTest::addColumn<double>("y_unit");
        QTest::newRow("as published") << 1.0 << 1.0;
        QTest::newRow("concentrations 1e-300") << 1e-300 << 1.0;
        QTest::newRow("concentrations 1e300") << 1e300 << 1.0;
        QTest::newRow("absorbances 1e-300") << 1.0 << 1e-300;
        QTest::newRow("absorbances 1e300") << 1.0 << 1e300;
        QTest::newRow("both 1e-300") << 1e-300 << 1e-300;
        // The small absorbance unit keeps the slope in range: it is about 1.93 · 1e-20 / 1e-320 =
        // 1.9e300, whereas absorbances of ordinary size would push it past the largest double.
        QTest::newRow("subnormal concentrations") << 1e-320 << 1e-20;
        QTest::newRow("subnormal absorbances") << 1.0 << 1e-312;
        QTest::newRow("1e150 by 1e-150") << 1e150 << 1e-150;
    }
    void statistics_over_the_range()
    {
        QFETCH(double, x_unit);
        QFETCH(double, y_unit);
        Values x, y;
        // Each value is scaled separately, so the scaled data carry a rounding of their own, which
        // is why the comparison is by digits and not exact.
        for (double v : textbook_x)
            x.push_back(v * x_unit);
        for (double v : textbook_y)
            y.push_back(v * y_unit);
        const auto plain = stats_of(textbook_x, textbook_y);
        const auto stats = stats_of(x, y);
        QVERIFY(plain && stats);
        // Subnormal values keep fewer digits.
        const bool subnormal = x_unit < 1e-307 || y_unit < 1e-307;
        // 1e-320 is only about 2000 steps of the smallest subnormal, so the scaled concentrations
        // keep three or four digits and the results cannot be held to twelve.
        const int digits = subnormal ? 2 : 12;
        // s(y/x) and s(b) are absorbances and scale with their unit; s(m) is an absorbance per
        // concentration and scales with the quotient of the units.
        QVERIFY2(agrees(stats->s_yx, plain->s_yx * y_unit, digits), exact(stats->s_yx));
        QVERIFY2(agrees(stats->s_b, plain->s_b * y_unit, digits), exact(stats->s_b));
        QVERIFY2(agrees(stats->s_m, plain->s_m * (y_unit / x_unit), digits), exact(stats->s_m));

        const double y0 = 13.5 * y_unit;
        const auto e = estimate_of(x, y, y0);
        const auto plain_e = estimate_of(textbook_x, textbook_y, 13.5);
        QVERIFY(e && e->interval && plain_e);
        // s(x0) is a concentration, so it follows the concentration unit alone; the absorbance
        // unit cancels because the reading is scaled along with the standards.
        QVERIFY2(agrees(e->interval->s_x0, plain_e->interval->s_x0 * x_unit, digits),
                 exact(e->interval->s_x0));
        QVERIFY(e->interval->lo < e->x0 && e->x0 < e->interval->hi);
    }

    // Whatever finite standards and reading come in: an estimate or nothing, never a
    // not-a-number; an infinite x0 only with no interval, and a bounded interval around x0
    // whenever one is given.
    void unknown_over_the_range_data()
    {
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        QTest::addColumn<double>("y0");
        QTest::addColumn<bool>("estimate"); // an x0 is given
        QTest::addColumn<bool>("interval"); // and its interval
        const Values x{1, 2, 4}, y{0.26, 0.49, 1.01};
        QTest::newRow("ordinary") << x << y << 0.7 << true << true;
        QTest::newRow("reading 1e300") << x << y << 1e300 << true << true;
        QTest::newRow("reading -1e300") << x << y << -1e300 << true << true;
        // The slope is about 0.25, so x0 would be about four times the largest double. The
        // estimate is given with an infinite x0 and without an interval.
        QTest::newRow("reading largest: x0 overflows") << x << y << max << true << false;
        QTest::newRow("reading subnormal") << x << y << tiny << true << true;
        QTest::newRow("reading far from tiny standards")
            << Values{1e-300, 2e-300, 4e-300} << Values{1e-300, 2.1e-300, 3.9e-300} << 1.0 << true
            << true;
        QTest::newRow("tiny standards, huge reading: x0 overflows")
            << Values{1, 2, 4} << Values{1e-300, 2.1e-300, 3.9e-300} << 1e10 << true << false;
        // x0 = 1.1e308 fits, but not x0 plus 4.3 times its spread.
        QTest::newRow("bounds beyond the largest double")
            << Values{0, 1, 2, 3} << Values{0, 1, 1, 3} << 1e308 << true << false;
        // x0 itself is about 0.11 · max and fits. The slope is 0.75 / max and s(y/x) about 1.02,
        // so s(y/x) / |m| alone is already 1.36 · max: the spread overflows before t is even
        // applied.
        QTest::newRow("spread beyond the largest double")
            << Values{-max, 0, max} << Values{-1, 1, 0.5} << 0.25 << true << false;
        QTest::newRow("deviations overflow") << Values{-max, -max / 2, max / 2, max}
                                             << Values{-1, -0.5, 0.5, 1.01} << 0.0 << true << true;
        // The slope is of the order of 1 / tiny and overflows, so there is no calibration and
        // hence no estimate. The flat line below has none for another reason: a slope of zero
        // cannot be inverted.
        QTest::newRow("subnormal standards") << Values{tiny, 3 * tiny, 4 * tiny, 9 * tiny}
                                             << Values{1, 3, 4.5, 9} << 5.0 << false << false;
        QTest::newRow("flat line: slope zero")
            << Values{1, 2, 3} << Values{0.5, 0.5, 0.5} << 0.5 << false << false;
    }
    void unknown_over_the_range()
    {
        QFETCH(Values, x);
        QFETCH(Values, y);
        QFETCH(double, y0);
        QFETCH(bool, estimate);
        QFETCH(bool, interval);
        const auto e = estimate_of(x, y, y0);
        QCOMPARE(bool(e), estimate);
        // For the rows without an estimate the comparison above was the whole test, and nothing
        // below may dereference e.
        if (!e)
            return;
        QVERIFY(!std::isnan(e->x0));
        QVERIFY(std::isfinite(e->x0) || !interval);
        QCOMPARE(bool(e->interval), interval);
        const QString text = interval_text(*e);
        QVERIFY2(!text.contains(QLatin1String("nan")) && !text.contains(QLatin1String("inf")),
                 qPrintable(text));
        // Every row has three or more standards, so a missing interval cannot be due to the
        // degrees of freedom; the text has to name the overflow as the reason.
        if (!e->interval) {
            QCOMPARE(text,
                     QStringLiteral("No 95 % interval: its bounds lie beyond the largest number"));
            return;
        }
        const Interval95& i = *e->interval;
        for (double v : {i.lo, i.hi, i.half_width, i.s_x0, i.t})
            QVERIFY(std::isfinite(v));
        QVERIFY(i.lo <= e->x0 && e->x0 <= i.hi);
        QVERIFY(i.half_width >= 0.0 && i.s_x0 >= 0.0);
        // The root in the formula for s(x0) is at least 1, whatever the reading, which gives this
        // lower bound. It is checked where the data have statistics.
        if (const auto stats = stats_of(x, y)) {
            // Never narrower than the scatter of one reading allows: s(x0) >= s(y/x) / |m|.
            const Line line = *fit_line(x, y);
            // The quotient is formed in long double, and the factor 1 - 1e-12 below leaves room
            // for the rounding on both sides.
            const long double floor = static_cast<long double>(stats->s_yx) / std::abs(line.m);
            QVERIFY(i.s_x0 >= floor * (1 - 1e-12L));
        }
    }

    // How the bounds are written: 4 decimals while they show two digits of t·s(x0), else as many
    // decimals as reach that second digit, and in exponent form only for a concentration written
    // so itself (or past 17 digits).
    void interval_texts_data()
    {
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("h");
        QTest::addColumn<qulonglong>("df");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary")
            << 2.7 << 0.0588 << 2ULL
            << "95 % confidence interval: 2.6412 to 2.7588 (t=4.303, 2 degrees of freedom)";
        QTest::newRow("one degree")
            << 2.7 << 0.0588 << 1ULL
            << "95 % confidence interval: 2.6412 to 2.7588 (t=12.706, 1 degree of freedom)";
        // The first two digits of the half width 0.0010 end at the fourth decimal, so the usual
        // four decimals are enough.
        QTest::newRow("half width 0.001: 4 decimals do")
            << 1.0 << 0.001 << 3ULL
            << "95 % confidence interval: 0.9990 to 1.0010 (t=3.182, 3 degrees of freedom)";
        QTest::newRow("0.000996 rounds to 0.0010")
            << 1.0 << 0.000996 << 3ULL
            << "95 % confidence interval: 0.9990 to 1.0010 (t=3.182, 3 degrees of freedom)";
        // The second digit of 0.00095 is in the fifth decimal, so both bounds get five. The row
        // above has 0.000996, which rounds to 0.0010 at two digits and stays at four: the rounding
        // comes before the decimals are counted.
        QTest::newRow("0.00095 needs 5 decimals")
            << 1.0 << 0.00095 << 3ULL
            << "95 % confidence interval: 0.99905 to 1.00095 (t=3.182, 3 degrees of freedom)";
        QTest::newRow("half width 0.000125")
            << 0.599565 << 0.000125 << 3ULL
            << "95 % confidence interval: 0.59944 to 0.59969 (t=3.182, 3 degrees of freedom)";
        // The half width 1.2e-9 calls for ten decimals, which makes 14 digits with the four before
        // the point, still within 17.
        QTest::newRow("a long concentration, narrow: decimals while they stay within 17 digits")
            << 1234.5678 << 1.2e-9 << 3ULL
            << "95 % confidence interval: 1234.5677999988 to 1234.5678000012 (t=3.182, 3 "
               "degrees of freedom)";
        QTest::newRow("mol/L")
            << 2.9047e-05 << 3.1e-7 << 4ULL
            << "95 % confidence interval: 2.8737e-05 to 2.9357e-05 (t=2.776, 4 degrees of freedom)";
        // On the scale of 1e-05 the half width is 0.00031, whose second digit is the fifth
        // decimal, so the mantissas get five decimals instead of four.
        QTest::newRow("mol/L, narrow") << 2.9047123e-05 << 3.1e-9 << 4ULL
                                       << "95 % confidence interval: 2.90440e-05 to 2.90502e-05 "
                                          "(t=2.776, 4 degrees of freedom)";
        QTest::newRow("bound carries")
            << 9.99996e-05 - 3.0e-8 << 3.0e-8 << 4ULL
            << "95 % confidence interval: 0.000099940 to 0.000100000 (t=2.776, 4 degrees of "
               "freedom)";
        // x0 is written in exponent form, so both bounds are, including the negative one. The text
        // gives the bound as computed and does not cut it off at zero.
        QTest::newRow("bound across zero") << 1e-7 << 2e-7 << 4ULL
                                           << "95 % confidence interval: -1.0000e-07 to 3.0000e-07 "
                                              "(t=2.776, 4 degrees of freedom)";
        // x0 itself is written in fixed form, but four decimals would show the lower bound 1e-10
        // as zero, so that bound alone takes the exponent form.
        QTest::newRow("tiny bound, wide interval")
            << 0.0100000001 << 0.01 << 4ULL
            << "95 % confidence interval: 1.0000e-10 to 0.0200 (t=2.776, 4 degrees of freedom)";
        QTest::newRow("no width")
            << 2.5 << 0.0 << 1ULL
            << "95 % confidence interval: 2.5000 to 2.5000 (t=12.706, 1 degree of freedom)";
        // Two digits of 1e-12 would take 13 decimals, 19 digits with the six before the point and
        // more than a double holds. The bounds go to exponent form with 17 digits, where both read
        // the same.
        QTest::newRow("large, narrow: at most 17 digits")
            << 123456.789 << 1e-12 << 4ULL
            << "95 % confidence interval: 1.2345678900000000e+05 to 1.2345678900000000e+05 "
               "(t=2.776, 4 "
               "degrees of freedom)";
        // Doubles of this size are whole multiples of about 4.94e-324, so 9e-321 is stored as
        // 9.0019e-321, and the text shows the stored value.
        QTest::newRow("subnormal width") << 1e-320 << 1e-321 << 4ULL
                                         << "95 % confidence interval: 9.0019e-321 to 1.0998e-320 "
                                            "(t=2.776, 4 degrees of freedom)";
    }
    void interval_texts()
    {
        QFETCH(double, x0);
        QFETCH(double, h);
        QFETCH(qulonglong, df);
        QFETCH(QString, text);
        // The estimate is put together by hand, without any standards, so a row can pair any half
        // width with any concentration. s(x0) is worked back from h and t so that the parts still
        // agree as they would in a computed interval.
        UnknownEstimate e;
        e.x0 = x0;
        e.df = static_cast<std::size_t>(df);
        Interval95 i;
        // Dereferenced unchecked, so every row needs at least one degree of freedom; with zero t95
        // returns nothing.
        i.t = *t95(e.df);
        i.half_width = h;
        i.s_x0 = h / i.t;
        i.lo = x0 - h;
        i.hi = x0 + h;
        e.interval = i;
        QCOMPARE(interval_text(e), text);
    }
};

// Generates the main function for this test program, which needs no GUI. The moc output is
// included after it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFitStats)
#include "test_fit_stats.moc"
