// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calibration_text.h"

#include "app/number_text.h"
#include "photometry/photometry.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace spectro {

namespace {

// The decimal exponent of v's leading digit once v is rounded to two significant digits.
int leading_exponent_of_two_digits(double v)
{
    // Reading the exponent from the rounded text takes in a carry that log10 would miss: 0.0996
    // becomes 0.10 at two digits, so the result is -1 and not -2.
    const QString text = format_exponent(v, 2);
    return text.mid(text.indexOf(QLatin1Char('e')) + 1).toInt();
}

// Standards beyond this many are not listed singly but counted as "N more".
constexpr qsizetype max_listed = 5;

// Two blanks whose absorbance against each other is within what a blank set again with the same
// cuvette gives: a couple of converter steps and a little drift.
bool same_blank(double earlier, double now)
{
    // Equality comes first, so a blank matches itself even when its voltage is no usable reading
    // and no absorbance can be formed from it.
    if (earlier == now)
        return true;
    if (!is_usable_reading(earlier) || !is_usable_reading(now))
        return false;
    // The blank now serves as the reference and the earlier one as the reading. The sign only
    // tells which of the two was darker, so the size alone is compared.
    return std::abs(absorbance_from_voltage(earlier, ldr_resistance(now))) <= same_blank_absorbance;
}

bool all_equal(std::span<const double> v)
{
    // The empty test guards front() and makes an empty list count as not equal. A list that begins
    // with a not-a-number is not equal either, since that value differs from itself.
    return !v.empty() && std::all_of(v.begin(), v.end(), [&](double d) { return d == v.front(); });
}

// Where the smallest and the largest of v stand (the first of equal ones); v not empty.
std::pair<std::size_t, std::size_t> ends_of(std::span<const double> v)
{
    // Positions are returned rather than values, so that the caller can pick the matching text of
    // the table instead of formatting the number again.
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return {static_cast<std::size_t>(lo - v.begin()), static_cast<std::size_t>(hi - v.begin())};
}

// The texts below, from the standards' texts as the table writes them (standard_texts()), so
// that each number is written once for all of them.

QString off_line_of(const StandardTexts& shown, const Calibration& cal);

QString description_of(std::span<const double> concs, std::span<const double> absvals,
                       const StandardTexts& shown, const std::optional<Calibration>& cal)
{
    // This test comes before the one for a missing calibration: with two standards a line may well
    // exist, yet the request is still what is shown.
    if (concs.size() < 3 || concs.size() != absvals.size())
        return request_title;
    if (!cal) {
        if (all_equal(concs))
            return QStringLiteral(
                "The standards' concentrations are all equal: no line can be fitted");
        return QStringLiteral("No line can be fitted through these standards: ") +
               no_fit_reason(concs, absvals);
    }
    // A calibration exists only for finite values, so the search for the ends never meets a
    // not-a-number, which has no place in an order.
    const auto [c_lo, c_hi] = ends_of(concs);
    const auto [a_lo, a_hi] = ends_of(absvals);
    QString text = QStringLiteral("%1 standards. Concentration from %2 to %3, absorbance from %4 "
                                  "to %5. %6, %7. ")
                       .arg(cal->n)
                       .arg(shown.concs[qsizetype(c_lo)], shown.concs[qsizetype(c_hi)],
                            shown.absvals[qsizetype(a_lo)], shown.absvals[qsizetype(a_hi)],
                            equation_text(cal->line), r2_text(cal->r2));
    // off_line_of() returns its sentence without a full stop, because the details use it as a line
    // of its own; here it closes the description.
    return text + off_line_of(shown, *cal) + QLatin1Char('.');
}

QString off_line_of(const StandardTexts& shown, const Calibration& cal)
{
    if (cal.n < 3)
        return {};
    // Leaving out one of three standards leaves two, which any line fits exactly: n - 3 is 0
    // degrees of freedom, and there is no scatter to judge the third by.
    if (!cal.off_line_tested)
        return QStringLiteral("With three standards none can be tested against the line: a "
                              "fourth shows whether one lies off it");
    const std::vector<std::size_t>& off = cal.off_line;
    // With four standards the test has 1 degree of freedom and a tail of 0.01 / 4 / 2 = 0.00125,
    // so Student's t is about 255; a fifth standard brings it down to about 22.
    if (off.empty() && cal.n == 4)
        return QStringLiteral("No standard lies off the line, though with four standards the "
                              "test finds only a gross error: a fifth makes it sharper");
    if (off.empty())
        return QStringLiteral("No standard lies off the line");

    QStringList listed;
    for (std::size_t i : off) {
        if (listed.size() == max_listed)
            break;
        // The indices come from the calibration and the texts from the caller's lists; the check
        // keeps a shorter list from being read past its end.
        if (qsizetype(i) >= shown.concs.size() || qsizetype(i) >= shown.absvals.size())
            break;
        // Indices count from 0, the standards on screen from 1.
        listed << QStringLiteral("%1 (%2, %3)")
                      .arg(i + 1)
                      .arg(shown.concs[qsizetype(i)], shown.absvals[qsizetype(i)]);
    }
    // Counted from what was really listed, so it covers standards left out by either break: seven
    // off the line give five entries and "2 more". It also means the list is never empty when
    // front() is taken below.
    const auto more = static_cast<qsizetype>(off.size()) - listed.size();
    if (more > 0)
        listed << QStringLiteral("%1 more").arg(more);
    QString list = listed.front();
    for (qsizetype i = 1; i < listed.size(); ++i)
        list +=
            (i + 1 == listed.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + listed[i];
    // The number of standards off the line decides between singular and plural, not the number of
    // entries listed.
    if (off.size() == 1)
        return QStringLiteral("Standard ") + list +
               QStringLiteral(" lies off the line: check it, or measure it again");
    return QStringLiteral("Standards ") + list +
           QStringLiteral(" lie off the line: check them, or measure them again");
}

QString leverage_of(const StandardTexts& shown, const Calibration& cal)
{
    QStringList notes;
    for (const Calibration::Leverage& l : cal.high_leverage) {
        const auto i = qsizetype(l.index);
        if (i >= shown.concs.size() || i >= shown.absvals.size())
            break;
        notes << QStringLiteral("Standard %1 (%2, %3) carries the line almost alone (leverage "
                                "%4): add standards between it and the others")
                     .arg(i + 1)
                     .arg(shown.concs[i], shown.absvals[i], format_fixed(l.h, 2));
    }
    // Joining no notes gives an empty text, which callers take as nothing to say.
    return notes.join(QLatin1Char('\n'));
}

QString equal_absorbance_of(std::span<const double> absvals, const StandardTexts& shown)
{
    // A single absorbance is trivially equal to itself and says nothing of the blank or the light,
    // so at least two are needed.
    if (absvals.size() < 2 || !all_equal(absvals) || shown.absvals.isEmpty())
        return {};
    return QStringLiteral("Every standard has the same absorbance (%1): was the blank set, and "
                          "does light reach the sensor?")
        .arg(shown.absvals.front());
}

} // namespace

QString slope_text(double m)
{
    return format_nonzero(m, 6, 7);
}

QString concentration_text(double c)
{
    return format_nonzero(c, 4, 5);
}

QString equation_text(Line line)
{
    return QStringLiteral("A=") + slope_text(line.m) + QStringLiteral("C+") +
           format_fixed(line.b, 6);
}

QString r2_text(double r2)
{
    return QStringLiteral("R\u00B2=") + format_fixed(r2, 5);
}

QString stats_text(const FitStats& stats)
{
    // Written as the slope is: a nonzero deviation never reads as zero.
    return QStringLiteral("s(m)=") + format_nonzero(stats.s_m, 6, 7) + QStringLiteral("\ns(b)=") +
           format_nonzero(stats.s_b, 6, 7) + QStringLiteral("\ns(y/x)=") +
           format_nonzero(stats.s_yx, 6, 7) + QStringLiteral("\nn=") + QString::number(stats.n);
}

QString interval_text(const UnknownEstimate& estimate)
{
    // Must come before the test of the interval: with two standards the interval is missing too,
    // and the overflow message would give the wrong reason.
    if (estimate.df == 0)
        return QStringLiteral("No 95 % interval: two standards leave no degree of freedom");
    if (!estimate.interval)
        return QStringLiteral("No 95 % interval: its bounds lie beyond the largest number");
    const Interval95& i = *estimate.interval;
    QString lo;
    QString hi;
    // Two significant digits of the half width need its second digit's place; 4 decimals reach
    // down to 10^-4, more decimals below that while the concentration itself is written in
    // decimals and they stay within the 17 digits that tell doubles apart.
    const int place = i.half_width > 0.0 ? leading_exponent_of_two_digits(i.half_width) - 1 : 0;
    // The decimal exponent of the larger bound, or 0 below 1, so that size - place tells how many
    // digits lie between the leading digit and the last one needed.
    const int size = std::max(std::abs(i.lo), std::abs(i.hi)) >= 1.0
                         ? leading_exponent_of_two_digits(std::max(std::abs(i.lo), std::abs(i.hi)))
                         : 0;
    // The concentration's own text decides, so that the bounds appear in the same notation as the
    // value they enclose.
    const bool decimals = !concentration_text(estimate.x0).contains(QLatin1Char('e'));
    // A half width of 0.0234 has its second digit at 10^-3, within the usual 4 decimals. A half
    // width of zero has place 0 and also ends here.
    if (place >= -4) {
        lo = concentration_text(i.lo);
        hi = concentration_text(i.hi);
    } else if (decimals && size - place < 17) {
        // For a half width of 0.000123 the place is -5, so the bounds get 5 decimals. With bounds
        // near 10^12 and a place of -6 the difference would be 18, and the exponent form is used
        // instead.
        lo = format_fixed(i.lo, -place);
        hi = format_fixed(i.hi, -place);
    } else {
        lo = format_exponent_at(i.lo, place, 5);
        hi = format_exponent_at(i.hi, place, 5);
    }
    const QString freedom = estimate.df == 1 ? QStringLiteral(" degree of freedom)")
                                             : QStringLiteral(" degrees of freedom)");
    return QStringLiteral("95 % confidence interval: ") + lo + QStringLiteral(" to ") + hi +
           QStringLiteral(" (t=") + format_fixed(i.t, 3) + QStringLiteral(", ") +
           QString::number(estimate.df) + freedom;
}

QString blank_mismatch_text(std::span<const std::optional<double>> std_blanks,
                            std::optional<double> blank_now)
{
    std::size_t without = 0;
    std::vector<double> earlier; // the other blanks, each once, in order of first use
    std::size_t against_earlier = 0;
    // A standard matches when it had no blank and none is set now, or when its blank agrees with
    // the present one. With no blank set now, every standard that had one counts as measured
    // against an earlier blank.
    for (const std::optional<double>& b : std_blanks) {
        if (!b) {
            without += blank_now ? 1 : 0;
        } else if (!blank_now || !same_blank(*b, *blank_now)) {
            ++against_earlier;
            // Compared exactly, without the tolerance of same_blank(): two earlier blanks that
            // differ slightly are both kept.
            if (std::find(earlier.begin(), earlier.end(), *b) == earlier.end())
                earlier.push_back(*b);
        }
    }
    // An empty list of standards also returns here, so the total is at least 1 in the phrases
    // below.
    if (without == 0 && against_earlier == 0)
        return {};
    const std::size_t total = std_blanks.size();
    // Chooses the wording by count: all 5 of 5 gives "The 5 standards were", 2 of 5 gives "2 of
    // the 5 standards were", and 1 of 5 takes "was".
    const auto standards = [total](std::size_t count) {
        if (count == total)
            return total == 1 ? QStringLiteral("The standard was")
                              : QStringLiteral("The %1 standards were").arg(total);
        return QStringLiteral("%1 of the %2 standards %3")
            .arg(count)
            .arg(total)
            .arg(count == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    };
    QStringList parts;
    if (against_earlier > 0) {
        QStringList volts;
        // At most three voltages are written; a fourth and further ones become "others", which
        // ends the list as in "a, b, c and others".
        for (std::size_t k = 0; k < earlier.size() && k < 3; ++k)
            volts << format_fixed(earlier[k], 4) + QStringLiteral(" V");
        if (earlier.size() > 3)
            volts << QStringLiteral("others");
        QString list = volts.front();
        for (qsizetype k = 1; k < volts.size(); ++k)
            list +=
                (k + 1 == volts.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + volts[k];
        parts << standards(against_earlier) +
                     (earlier.size() == 1
                          ? QStringLiteral(" measured against an earlier blank of ")
                          : QStringLiteral(" measured against earlier blanks of ")) +
                     list;
    }
    // This count rises only while a blank is set, so the voltage of the blank now always follows
    // this part.
    if (without > 0)
        parts << standards(without) + QStringLiteral(" measured with no blank set");
    QString text = parts.join(QStringLiteral("; "));
    if (blank_now)
        text += QStringLiteral("; the blank now is ") + format_fixed(*blank_now, 4) +
                QStringLiteral(" V");
    return text + QStringLiteral(". Their absorbances are not against this blank: set the blank "
                                 "again with the blank cuvette, or record the standards again.");
}

QString plot_description(std::span<const double> concs, std::span<const double> absvals,
                         const std::optional<Calibration>& cal)
{
    // The public functions from here on build the table's texts for themselves;
    // calibration_texts() calls the inner ones directly and shares one set among them.
    return description_of(concs, absvals, standard_texts(concs, absvals), cal);
}

QString off_line_text(std::span<const double> concs, std::span<const double> absvals,
                      const Calibration& cal)
{
    return off_line_of(standard_texts(concs, absvals), cal);
}

QString leverage_text(std::span<const double> concs, std::span<const double> absvals,
                      const Calibration& cal)
{
    return leverage_of(standard_texts(concs, absvals), cal);
}

QString equal_absorbance_text(std::span<const double> absvals)
{
    // Only the absorbance texts are read by the inner function, so the concentrations are left
    // empty.
    return equal_absorbance_of(absvals, standard_texts({}, absvals));
}

QString no_fit_reason(std::span<const double> concs, std::span<const double> absvals)
{
    const auto finite = [](std::span<const double> v) {
        return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
    };
    // Tested before equality, so that concentrations that are all infinite are reported as not
    // finite rather than as equal.
    if (!finite(concs) || !finite(absvals))
        return QStringLiteral("a concentration or absorbance is not a finite number");
    if (all_equal(concs))
        return QStringLiteral("their concentrations are all equal");
    // Reached by elimination: it holds for two or more standards in lists of equal length, which
    // the callers here check through their count of three or see to by the lists they pass.
    return QStringLiteral("the line's slope or intercept lies beyond the largest number");
}

QString old_equation_text(std::size_t fitted, std::size_t recorded, const QString& reason)
{
    return QStringLiteral("This is the line of the first %1 standards, the last that could be "
                          "fitted. The %2 standards now recorded cannot be fitted: %3.")
        .arg(fitted)
        .arg(recorded)
        .arg(reason);
}

QString extrapolation_text(const Calibration& cal, double x0)
{
    // A reading at an end standard comes back within rounding of its concentration, on either
    // side: only beyond a billionth of the span, and beyond a few units in the last place, is
    // it outside.
    const double span = cal.c_hi * 0.5 - cal.c_lo * 0.5; // halved: never overflows
    const double size = std::max(std::abs(cal.c_lo), std::abs(cal.c_hi));
    // The span is already halved, so 2e-9 of it is a billionth of the whole: for standards from
    // 0.08 to 0.4 the slack is 3.2e-10. The second term, eight steps between neighbouring doubles,
    // takes over for standards far from zero and close together: at 1e9 and 1e9 + 1 it is about
    // 9.5e-7 against 1e-9.
    const double slack = std::max(span * 2e-9, 8.0 * (size - std::nextafter(size, 0.0)));
    // Every comparison with a not-a-number is false, so such an x0 falls through to the empty
    // text, while an infinite one counts as outside.
    const bool below = x0 < cal.c_lo && cal.c_lo - x0 > slack;
    const bool above = x0 > cal.c_hi && x0 - cal.c_hi > slack;
    if (!below && !above)
        return {};
    return QStringLiteral("Extrapolated: outside the standards (%1 to %2)")
        .arg(format_shortest(cal.c_lo), format_shortest(cal.c_hi));
}

CalibrationTexts calibration_texts(std::span<const double> concs, std::span<const double> absvals,
                                   const std::optional<Calibration>& cal, std::size_t fitted_before)
{
    CalibrationTexts texts;
    const StandardTexts shown = standard_texts(concs, absvals);
    texts.description = description_of(concs, absvals, shown, cal);
    // A fitted_before of 0 means that no earlier line is on show, so there is none to explain.
    if (!cal && concs.size() >= 3 && fitted_before > 0)
        texts.old_equation =
            old_equation_text(fitted_before, concs.size(), no_fit_reason(concs, absvals));
    // The description and the old equation's note are set before this return because they are
    // needed just when there is no line; the rest stays empty.
    if (!cal || cal->n < 3)
        return texts;
    texts.box = equation_text(cal->line) + QLatin1Char('\n') + r2_text(cal->r2);
    texts.equation_label = QStringLiteral("Equation:\n") + texts.box;
    if (cal->stats)
        texts.details = stats_text(*cal->stats) + QLatin1Char('\n');
    // From three standards on this text is never empty, so the statistics' closing line break is
    // always followed by a line.
    texts.details += off_line_of(shown, *cal);
    // Each note brings its own line break in front, and an empty one is skipped, so the tool tip
    // gets no blank lines.
    for (const QString& note : {leverage_of(shown, *cal), equal_absorbance_of(absvals, shown)})
        if (!note.isEmpty())
            texts.details += QLatin1Char('\n') + note;
    return texts;
}

} // namespace spectro
