/*
 * Puts the calibration plot into words: the request title, why no line was fitted, or the ranges,
 * equation, R² and standards off the line. The cases are tried in that order and each returns at
 * once. The later steps therefore rely on a fitted line and on lists of equal length.
 */
#include "calibration/plot_description.h"

#include "app/number_text.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace spectro {

namespace {

constexpr qsizetype max_listed = 5;

QString absorbance_text(double a)
{
    return format_shortest(round_to_decimals(a, 4));
}

} // namespace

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

    // The first arg() fills %1; the call with six strings then fills %2 to %7 in one pass.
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
        // With seven standards off the line, five are listed and "2 more" ends the list.
        if (listed.size() == max_listed)
            break;
        // off_line holds indices from zero, while the text counts standards from one.
        listed << QStringLiteral("%1 (concentration %2, absorbance %3)")
                      .arg(i + 1)
                      .arg(format_shortest(concs[i]), absorbance_text(absvals[i]));
    }
    const auto more = static_cast<qsizetype>(off.size()) - listed.size();
    if (more > 0)
        listed << QStringLiteral("%1 more").arg(more);
    // A first entry exists, since an empty off has already returned.
    QString list = listed.front();
    // Only the last entry follows "and", be it a standard or the count of the rest.
    for (qsizetype i = 1; i < listed.size(); ++i)
        list +=
            (i + 1 == listed.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + listed[i];
    if (off.size() == 1)
        return text + QStringLiteral("Standard ") + list + QStringLiteral(" lies") + rest;
    return text + QStringLiteral("Standards ") + list + QStringLiteral(" lie") + rest;
}

} // namespace spectro
