// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calibration_text.h"

#include "app/number_text.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace spectro {

namespace {

// The decimal exponent of v's leading digit once v is rounded to two significant digits.
int leading_exponent_of_two_digits(double v)
{
    const QString text = format_exponent(v, 2);
    return text.mid(text.indexOf(QLatin1Char('e')) + 1).toInt();
}

constexpr qsizetype max_listed = 5;

QString absorbance_text(double a)
{
    return format_shortest(round_to_decimals(a, 4));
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
           format_nonzero(stats.s_yx, 6, 7) +
           QStringLiteral("\nn=") + QString::number(stats.n);
}

QString interval_text(const UnknownEstimate& estimate)
{
    if (estimate.df == 0)
        return QStringLiteral("No 95 % interval: two standards leave no degree of freedom");
    if (!estimate.interval)
        return QStringLiteral("No 95 % interval: its bounds lie beyond the largest number");
    const Interval95& i = *estimate.interval;
    QString lo;
    QString hi;
    // Two significant digits of the half width need its second digit's place; 4 decimals reach
    // down to 10^-4.
    const int place = i.half_width > 0.0 ? leading_exponent_of_two_digits(i.half_width) - 1 : 0;
    if (place >= -4) {
        lo = concentration_text(i.lo);
        hi = concentration_text(i.hi);
    } else {
        lo = format_exponent_at(i.lo, place, 5);
        hi = format_exponent_at(i.hi, place, 5);
    }
    const QString freedom = estimate.df == 1 ? QStringLiteral(" degree of freedom)")
                                             : QStringLiteral(" degrees of freedom)");
    return QStringLiteral("95 % interval: ") + lo + QStringLiteral(" to ") + hi +
           QStringLiteral(" (t=") + format_fixed(i.t, 3) + QStringLiteral(", ") +
           QString::number(estimate.df) + freedom;
}

QString plot_description(std::span<const double> concs, std::span<const double> absvals,
                         const std::optional<Calibration>& cal)
{
    if (concs.size() < 3 || concs.size() != absvals.size())
        return request_title;
    if (!cal) {
        if (std::all_of(concs.begin(), concs.end(), [&](double c) { return c == concs.front(); }))
            return QStringLiteral(
                "The standards' concentrations are all equal: no line can be fitted");
        return QStringLiteral("No line can be fitted through these standards");
    }

    QString text = QStringLiteral("%1 standards. Concentration from %2 to %3, absorbance from %4 "
                                  "to %5. %6, %7. ")
                       .arg(cal->n)
                       .arg(format_shortest(cal->c_lo), format_shortest(cal->c_hi),
                            absorbance_text(cal->a_lo), absorbance_text(cal->a_hi),
                            equation_text(cal->line), r2_text(cal->r2));

    const std::vector<std::size_t>& off = cal->off_line;
    const QLatin1String rest(" more than twice the residual standard deviation off the line.");
    if (off.empty())
        return text + QStringLiteral("No standard lies") + rest;

    QStringList listed;
    for (std::size_t i : off) {
        if (listed.size() == max_listed)
            break;
        listed << QStringLiteral("%1 (concentration %2, absorbance %3)")
                      .arg(i + 1)
                      .arg(format_shortest(concs[i]), absorbance_text(absvals[i]));
    }
    const auto more = static_cast<qsizetype>(off.size()) - listed.size();
    if (more > 0)
        listed << QStringLiteral("%1 more").arg(more);
    QString list = listed.front();
    for (qsizetype i = 1; i < listed.size(); ++i)
        list +=
            (i + 1 == listed.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + listed[i];
    if (off.size() == 1)
        return text + QStringLiteral("Standard ") + list + QStringLiteral(" lies") + rest;
    return text + QStringLiteral("Standards ") + list + QStringLiteral(" lie") + rest;
}

CalibrationTexts calibration_texts(std::span<const double> concs, std::span<const double> absvals,
                                   const std::optional<Calibration>& cal)
{
    CalibrationTexts texts;
    texts.description = plot_description(concs, absvals, cal);
    if (!cal || cal->n < 3)
        return texts;
    texts.box = equation_text(cal->line) + QLatin1Char('\n') + r2_text(cal->r2);
    texts.equation_label = QStringLiteral("Equation:\n") + texts.box;
    if (cal->stats)
        texts.details = stats_text(*cal->stats);
    return texts;
}

} // namespace spectro
