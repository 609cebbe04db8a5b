// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calibration_text.h"

#include <QTest>

#include <cfloat>
#include <limits>
#include <optional>
#include <vector>

using namespace spectro;

namespace {

// Expected after the equation wherever exactly three standards give a line.
const QString untested = QStringLiteral("With three standards none can be tested against the "
                                        "line: a fourth shows whether one lies off it.");

} // namespace

// Checks the sentences that put a calibration into words. Most tests pass standards as x and y
// lists through calibrate and hand the result, which may be empty, to the text functions; the
// blank tests need just the voltages. Texts are compared in full where possible, so a change of
// wording, rounding or plural shows up here. Standards are numbered from 1 in the order of entry.
class TestPlotDescription : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void describes_what_the_plot_shows_data()
    {
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("y");
        QTest::addColumn<QString>("description");
        using V = std::vector<double>;
        // With fewer than three standards the whole description is this request, without a full
        // stop.
        const QString request = QStringLiteral("Add at least three standards");
        QTest::newRow("none") << V{} << V{} << request;
        QTest::newRow("two") << V{1, 2} << V{0.2, 0.4} << request;
        QTest::newRow("three on a line")
            << V{1, 2, 4} << V{0.25, 0.5, 1.0}
            << QStringLiteral("3 standards. Concentration from 1.0 to 4.0, absorbance from 0.25 to "
                              "1.0. A=0.250000C+0.000000, R\u00B2=1.00000. ") +
                   untested;
        // Entered out of order, negative values, a negative intercept; the absorbances as the
        // table rounds them.
        QTest::newRow("order, signs and rounding")
            << V{0.5, -1, 2} << V{0.00035, -0.3, 0.41}
            << QStringLiteral(
                   "3 standards. Concentration from -1.0 to 2.0, absorbance from -0.3 to "
                   "0.41. A=0.236667C+-0.081550, R\u00B2=0.99216. ") +
                   untested;
        // Nine standards on A = 0.1 C and one a whole unit above it.
        V x{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, y;
        for (double c : x)
            y.push_back(0.1 * c);
        V one_off = y;
        // Index 4 is standard 5: at concentration 5 its absorbance goes from 0.5 to 1.5. That
        // pulls the slope from 0.1 down to 0.093939, yet the standard is still singled out.
        one_off[4] += 1.0;
        QTest::newRow("one off the line")
            << x << one_off
            << QStringLiteral(
                   "10 standards. Concentration from 1.0 to 10.0, absorbance from 0.1 to "
                   "1.5. A=0.093939C+0.133333, R\u00B2=0.44802. Standard 5 (5.0, 1.5) lies off "
                   "the line: check it, or measure it again.");
        // Forty standards, seven of them equally far off in alternating directions: each drags
        // the line of the others with it, and none stands out.
        V many_x, many_y;
        for (int i = 0; i < 40; ++i) {
            many_x.push_back(i);
            // Multiples of 12 (0, 12, 24, 36) get +50 and the other multiples of 6 (6, 18, 30) get
            // -50; the rest are 0.
            many_y.push_back(i % 6 == 0 ? (i % 12 == 0 ? 50.0 : -50.0) : 0.0);
        }
        QTest::newRow("many equally off the line")
            << many_x << many_y
            << QStringLiteral("40 standards. Concentration from 0.0 to 39.0, absorbance from -50.0 "
                              "to 50.0. A=-0.014071C+1.524390, R\u00B2=0.00006. No standard lies "
                              "off the line.");
        // Four standards are enough for the test, but the text has to say how little it can find
        // with so few.
        QTest::newRow("four on a line")
            << V{1, 2, 3, 4} << V{0.1, 0.2, 0.3, 0.4}
            << QStringLiteral("4 standards. Concentration from 1.0 to 4.0, absorbance from 0.1 to "
                              "0.4. A=0.100000C+0.000000, R\u00B2=1.00000. No standard lies off "
                              "the line, though with four standards the test finds only a gross "
                              "error: a fifth makes it sharper.");
        // With no spread in concentration the slope would be a division by zero.
        QTest::newRow("equal concentrations: no line")
            << V{2, 2, 2} << V{0.1, 0.2, 0.3}
            << QStringLiteral("The standards' concentrations are all equal: no line can be fitted");
        // A slope near 2e323 absorbance per unit: beyond the largest double.
        QTest::newRow("slope beyond the largest double: no line")
            << V{0, 5e-324, 1e-323} << V{0, 1, 2}
            << QStringLiteral("No line can be fitted through these standards: the line's slope or "
                              "intercept lies beyond the largest number");
        // The absorbances do not vary, so R² as a ratio of variations would be 0/0; the flat line
        // fits exactly and 1 is expected.
        QTest::newRow("equal absorbances")
            << V{1, 2, 3} << V{0.5, 0.5, 0.5}
            << QStringLiteral("3 standards. Concentration from 1.0 to 3.0, absorbance from 0.5 to "
                              "0.5. A=0.000000C+0.500000, R\u00B2=1.00000. ") +
                   untested;
    }
    void describes_what_the_plot_shows()
    {
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, y);
        QFETCH(QString, description);
        // The result of calibrate is passed on unchecked, so plot_description must also find words
        // for the case without a line.
        QCOMPARE(plot_description(x, y, calibrate(x, y)), description);
    }

    // The list names five standards and counts the rest.
    void off_the_line_list_stops_at_five()
    {
        std::vector<double> x, y;
        for (int i = 0; i < 40; ++i) {
            x.push_back(i);
            y.push_back(0.1 * i);
        }
        Calibration cal = *calibrate(x, y);
        // Set by hand, since points exactly on a line would mark none. The entries are indices
        // from 0, so 0 and 6 are written as standards 1 and 7. Of the seven, five are named and "2
        // more" counts the rest.
        cal.off_line = {0, 6, 12, 18, 24, 30, 36};
        QCOMPARE(off_line_text(x, y, cal),
                 QStringLiteral("Standards 1 (0.0, 0.0), 7 (6.0, 0.6), 13 (12.0, 1.2), 19 (18.0, "
                                "1.8), 25 (24.0, 2.4) and 2 more lie off the line: check them, or "
                                "measure them again"));
    }

    // Any finite standards give a finite description or say that no line fits, never "nan".
    void whole_range_of_a_double_data()
    {
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("y");
        using V = std::vector<double>;
        const double tiny = std::numeric_limits<double>::denorm_min();
        QTest::newRow("subnormal") << V{tiny, 2 * tiny, 3 * tiny} << V{tiny, 3 * tiny, 2 * tiny};
        // Squares of these absorbances would be near 1e600, far beyond a double, though the line
        // itself can be written down.
        QTest::newRow("huge") << V{1e300, 2e300, 3e300} << V{1e300, -1e300, 1e299};
        // Even the difference of two values overflows here: DBL_MAX - (-DBL_MAX) is infinite.
        QTest::newRow("whole range") << V{-DBL_MAX, 0, DBL_MAX} << V{DBL_MAX, -DBL_MAX, DBL_MAX};
        // The opposite danger: squares near 1e-600 underflow to zero and would make the
        // absorbances look all equal.
        QTest::newRow("tiny absorbances") << V{1, 2, 3, 4} << V{1e-300, 3e-300, 2e-300, 5e-300};
        // The slope would be about -1e599, so no double can hold it.
        QTest::newRow("huge absorbances, tiny concentrations")
            << V{1e-300, 2e-300, 3e-300, 4e-300} << V{1e300, -1e300, 1e300, 0};
    }
    void whole_range_of_a_double()
    {
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, y);
        const QString d = plot_description(x, y, calibrate(x, y));
        QVERIFY2(!d.contains(QLatin1String("nan")), qPrintable(d));
        // Either outcome will do, but nothing else: the exact sentence for no line, or a
        // description that opens with the right count.
        QVERIFY2(d == QLatin1String("No line can be fitted through these standards: the line's "
                                    "slope or intercept lies beyond the largest number") ||
                     d.startsWith(QStringLiteral("%1 standards.").arg(x.size())),
                 qPrintable(d));
    }

    // Which blank the standards were measured against, as the blank label and the unknown say.
    // Which blank the standards were measured against, as the blank label and the unknown say.
    // Blanks are written as voltages, "-" for none.
    void blank_mismatches_data()
    {
        QTest::addColumn<QString>("blanks");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("text");
        // Ends each text that reports a mismatch; where the blanks agree, the whole text is empty.
        const QString cure = QStringLiteral(
            " Their absorbances are not against this blank: set the blank again with the blank "
            "cuvette, or record the standards again.");
        QTest::newRow("no standards") << ""
                                      << "2.5" << QString();
        QTest::newRow("all against this blank") << "2.5 2.5"
                                                << "2.5" << QString();
        // No blank then and no blank now counts as agreement.
        QTest::newRow("none set, none now") << "- -"
                                            << "-" << QString();
        // A difference of 0.002 V is tolerated, so a blank set again with a slightly different
        // reading raises no warning.
        QTest::newRow("within two converter steps") << "2.5 2.5"
                                                    << "2.502" << QString();
        QTest::newRow("all against an earlier blank")
            << "2.5 2.5 2.5 2.5 2.5"
            << "1.25"
            << "The 5 standards were measured against an earlier blank of 2.5000 V; the blank now "
               "is 1.2500 V." +
                   cure;
        // The second standard has the present blank and is left out, hence "1 of the 2" and a
        // singular verb.
        QTest::newRow("one of two")
            << "2.5 1.25"
            << "1.25"
            << "1 of the 2 standards was measured against an earlier blank of 2.5000 V; the blank "
               "now is 1.2500 V." +
                   cure;
        // Three kinds at once: 2.5 and 3.0 are earlier blanks, "-" had none, and 1.25 matches.
        // Each kind gets its own count out of all four.
        QTest::newRow("two earlier blanks and none")
            << "- 2.5 3.0 1.25"
            << "1.25"
            << "2 of the 4 standards were measured against earlier blanks of 2.5000 V and "
               "3.0000 V; 1 of the 4 standards was measured with no blank set; the blank now is "
               "1.2500 V." +
                   cure;
        QTest::newRow("one standard, no blank then")
            << "-"
            << "2.5"
            << "The standard was measured with no blank set; the blank now is 2.5000 V." + cure;
    }
    void blank_mismatches_at_the_limits_of_a_double()
    {
        const double tiny = std::numeric_limits<double>::denorm_min();
        const std::vector<std::optional<double>> blanks{tiny, DBL_MAX, 2.5};
        // The distance from DBL_MAX to -DBL_MAX overflows to infinity and must still count as a
        // mismatch, so all three standards are reported.
        const QString text = blank_mismatch_text(blanks, -DBL_MAX);
        // Only the first digits are compared, because the number is written out in full with 309
        // digits before the point. The tiny blank shows as 0.0000 V.
        QVERIFY2(text.startsWith(QLatin1String("The 3 standards were measured against earlier "
                                               "blanks of 0.0000 V, 179769313486231570")),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String(" and 2.5000 V; the blank now is -1797693134862315")),
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("nan")));
    }
    void blank_mismatches()
    {
        QFETCH(QString, blanks);
        QFETCH(QString, now);
        QFETCH(QString, text);
        const auto blank = [](const QString& v) {
            return v == QLatin1String("-") ? std::nullopt : std::optional<double>(v.toDouble());
        };
        std::vector<std::optional<double>> list;
        for (const QString& v : blanks.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            list.push_back(blank(v));
        QCOMPARE(blank_mismatch_text(list, blank(now)), text);
    }

    // What the equation's tool tip adds: a standard that carries the line alone, and absorbances
    // that are all one.
    void equation_notes_data()
    {
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<std::vector<double>>("y");
        QTest::addColumn<QString>("leverage");
        QTest::addColumn<QString>("equal");
        using V = std::vector<double>;
        // The leverage of an end point is 1/5 + 0.16²/0.064 = 0.6, which is not enough for a note.
        QTest::newRow("five evenly spaced") << V{0.08, 0.16, 0.24, 0.32, 0.40}
                                            << V{0.2, 0.4, 0.6, 0.8, 1.0} << QString() << QString();
        QTest::newRow("three: leverage not judged")
            << V{0.1, 0.2, 0.3} << V{0.2, 0.4, 0.6} << QString() << QString();
        // The mean concentration is 0.184, so standard 5 lies 0.216 away. Its leverage is 1/5 +
        // 0.216²/0.06032 = 0.97, where 0.06032 is the sum of all squared distances. Its absorbance
        // fits the line, so the note is about its position and not about an error.
        QTest::newRow("one far from four")
            << V{0.1, 0.12, 0.14, 0.16, 0.4} << V{0.25, 0.3, 0.35, 0.4, 1.0}
            << "Standard 5 (0.4, 1.0) carries the line almost alone (leverage 0.97): add "
               "standards between it and the others"
            << QString();
        QTest::newRow("no blank: all 0.0")
            << V{0.1, 0.2, 0.3, 0.4} << V{0.0, 0.0, 0.0, 0.0} << QString()
            << "Every standard has the same absorbance (0.0): was the blank set, and does light "
               "reach the sensor?";
    }
    void equation_notes()
    {
        QFETCH(std::vector<double>, x);
        QFETCH(std::vector<double>, y);
        QFETCH(QString, leverage);
        QFETCH(QString, equal);
        const auto cal = calibrate(x, y);
        // Every row here must give a line; the check comes before cal is dereferenced.
        QVERIFY(cal);
        QCOMPARE(leverage_text(x, y, *cal), leverage);
        QCOMPARE(equal_absorbance_text(y), equal);
        const QString details = calibration_texts(x, y, cal).details;
        // Each note must also appear in the details that calibration_texts puts together. An empty
        // note is skipped, since there is nothing to look for.
        for (const QString& note : {leverage, equal})
            QVERIFY2(note.isEmpty() || details.contains(note), qPrintable(details));
        if (equal.isEmpty() == false)
            QCOMPARE(cal->r2, 1.0); // R² stays as it always was
    }
};

QTEST_GUILESS_MAIN(TestPlotDescription)
#include "test_plot_description.moc"
