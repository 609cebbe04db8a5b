// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_fixture.h"
#include "message_catcher.h"

#include "app/app.h"
#include "calibration/calibration_text.h"
#include "calibration/plot.h"
#include "calibration/plot_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace spectro;

using Standards = QList<QPair<QString, double>>; // typed concentration, absorbance

namespace {

// Keeps the order of the placed texts, so an index in the result also picks the matching rectangle
// in the source list. An empty list gives an empty list, which box_shown() turns into an empty
// string.
QStringList texts_of(const QList<PlacedText>& placed)
{
    QStringList texts;
    for (const PlacedText& t : placed)
        texts << t.text;
    return texts;
}

// Where a value lies along its axis in the plot, worked out from the plot's area and ticks.
double place_on(const PlotGeometry& g, const AxisTicks& t, double axis_value, bool x)
{
    // The value must be in the axis's own units, and t.hi must differ from t.lo, since their
    // difference is the divisor. On an axis from 0 to 4, the value 1 gives a share of 0.25.
    const double share = (axis_value - t.lo) / (t.hi - t.lo);
    // Screen y grows downwards, so a y value is measured up from the bottom edge while an x value
    // is measured right from the left edge. With the share 0.25 and an area 400 wide, the place is
    // 100 to the right of the left edge.
    return x ? g.area.left() + share * g.area.width() : g.area.bottom() - share * g.area.height();
}

} // namespace

// Drives the real window through its entry, buttons and readings, then compares what comes out at
// several stages: the stored numbers in app->state, the table and labels in app->ui, the plot's
// content in data values, and the drawn geometry in widget coordinates. Qt Test runs init() before
// a test function and cleanup() after it, so no standards carry over from one to the next. A slot
// whose name ends in _data fills the rows that the slot of the same name then fetches one at a
// time. Throughout, an empty string from add() or measure() means that no message appeared.
class TestCalibration : public QObject, public WindowSession {
    Q_OBJECT

    QString measure()
    {
        // The click is handled before click() returns, so a message raised by the measurement has
        // already been caught when the next line looks for it.
        app->ui.measure_btn->click();
        // Taking the message out of the list, rather than just reading it, keeps it from being
        // mistaken for the result of a later measurement in the same test.
        return catcher->messages.isEmpty() ? QString() : catcher->messages.takeFirst().text;
    }

    QString cell(int row, int column) const
    {
        // topLevelItem() gives null for a row that does not exist, so callers compare the row
        // count first. Column 0 holds the concentration and column 1 the absorbance.
        return app->ui.tree->topLevelItem(row)->text(column);
    }

    // Looked up through app at each call, so a test that closes and reopens the window midway gets
    // the new canvas. A reference kept from before the reopening must not be used after it.
    PlotWidget& plot() const { return *app->ui.canvas; }
    // This is the plot as laid out, in widget coordinates, whereas plot().content() holds what is
    // to be plotted in data values. Tests compare the two to see that what was computed is also
    // what is drawn.
    const PlotGeometry& drawn() const { return app->ui.canvas->plot_geometry(); }
    // The box's lines as they are drawn.
    QString box_shown() const { return texts_of(drawn().box_lines).join(QLatin1Char('\n')); }

private Q_SLOTS:
    // Expected texts in these tests use a decimal point. Under a locale with a decimal comma,
    // formatting or parsing that followed the C library's locale would give "0,6021" and fail,
    // which a point locale would hide. When this check fails, Qt Test runs none of the test
    // functions.
    void initTestCase() { QVERIFY2(c_library_uses_decimal_comma(), "de_DE.UTF-8 is not in force"); }

    // If the window does not open, Qt Test skips the test function itself. Some tests also call
    // this directly, after cleanup(), to go on with a window that has no standards.
    void init() { QVERIFY(open()); }

    // Qt Test calls this after a failed test function too, so a failure does not leave its window
    // open for the next one.
    void cleanup() { close(); }

    void accepted_entries_data()
    {
        // The first two columns are the input, the other three what is expected: the stored
        // concentration and the texts of the two table cells. The stored absorbance is expected to
        // equal the input.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("absorbance");
        QTest::addColumn<double>("concentration");
        QTest::addColumn<QString>("conc_cell");
        QTest::addColumn<QString>("abs_cell");
        QTest::newRow("whole") << "2" << 0.60205999 << 2.0 << "2.0"
                               << "0.6021";
        // Blanks around the number are ignored, and the cell shows the value in plain notation
        // rather than the way it was typed.
        QTest::newRow("blanks and exponent") << "  1e-3 " << 0.12 << 0.001 << "0.001"
                                             << "0.12";
        // The double nearest to 0.00035 lies slightly below it, so rounding to four decimals goes
        // down to 0.0003. Scaling by 10000 before rounding could turn it into a tie and give
        // 0.0004.
        QTest::newRow("plus sign") << "+5" << 0.00035 << 5.0 << "5.0"
                                   << "0.0003";
        // 0.03125 is 1/32, which a double holds exactly, so it is a true tie at four decimals. It
        // goes to the even digit, 0.0312, not up to 0.0313.
        QTest::newRow("exact tie") << "0.5" << 0.03125 << 0.5 << "0.5"
                                   << "0.0312";
        QTest::newRow("zero, no blank yet") << "0" << 0.0 << 0.0 << "0.0"
                                            << "0.0";
        // Rounding -0.00001 to four decimals gives zero but keeps the sign, hence "-0.0".
        QTest::newRow("negative, tiny negative absorbance") << "-2" << -0.00001 << -2.0 << "-2.0"
                                                            << "-0.0";
        // An underscore between digits is accepted as a separator, which Qt's own number parsing
        // would refuse.
        QTest::newRow("underscores") << "1_000" << 0.5 << 1000.0 << "1000.0"
                                     << "0.5";
        // Small values switch to an exponent: 0.001 above is still written plainly, 0.00001 is
        // not.
        QTest::newRow("small") << "0.00001" << 1.0 << 1e-05 << "1e-05"
                               << "1.0";
        // Together with the next row this pins where large values switch notation: 1e15 is written
        // out with its ".0", 1e16 takes an exponent.
        QTest::newRow("large") << "1e16" << 1.0 << 1e16 << "1e+16"
                               << "1.0";
        QTest::newRow("1e15") << "1e15" << 1.0 << 1e15 << "1000000000000000.0"
                              << "1.0";
    }
    void accepted_entries()
    {
        QFETCH(QString, typed);
        QFETCH(double, absorbance);
        QFETCH(double, concentration);
        QFETCH(QString, conc_cell);
        QFETCH(QString, abs_cell);
        QCOMPARE(add(typed, absorbance), QString());
        // The parsed value is compared as a number, separately from the cell's text, so a mistake
        // in parsing cannot hide behind one in formatting.
        QCOMPARE(app->state.concs, std::vector<double>{concentration});
        QCOMPARE(app->state.absvals, std::vector<double>{absorbance}); // kept unrounded
        QCOMPARE(app->ui.tree->topLevelItemCount(), 1);
        QCOMPARE(cell(0, 0), conc_cell);
        QCOMPARE(cell(0, 1), abs_cell);
        // An accepted entry empties the field for the next standard. A refused one stays, as
        // refused_entries() checks.
        QCOMPARE(app->ui.entry->text(), QString());
    }

    void refused_entries_data()
    {
        QTest::addColumn<QString>("typed");
        // Several of these would pass a laxer parser: "1,5" is a number under the German locale,
        // and the C library's strtod takes "0x10", "inf" and "nan". "1e999" is well formed but
        // overflows a double, so it is refused for not being finite.
        for (const char* t : {"", "   ", "abc", "1,5", "0x10", "inf", "-Infinity", "nan", "1e999"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void refused_entries()
    {
        QFETCH(QString, typed);
        // One good standard goes in first, so the counts below show that a refusal adds nothing
        // and also leaves the existing data alone.
        QCOMPARE(add(QStringLiteral("1"), 0.1), QString());
        QCOMPARE(add(typed, 0.2), QStringLiteral("Invalid concentration"));
        QCOMPARE(app->state.concs.size(), std::size_t{1});
        QCOMPARE(app->state.absvals.size(), std::size_t{1});
        QCOMPARE(app->ui.tree->topLevelItemCount(), 1);
        // The refused text stays in the field, where it can be corrected instead of typed again.
        QCOMPARE(app->ui.entry->text(), typed);
    }

    void message_box_is_an_error_over_the_window()
    {
        // Uses the field and button directly rather than add(), which hands back just the
        // message's text. Here the message's title, icon and parent are needed too.
        app->ui.entry->setText(QStringLiteral("abc"));
        app->ui.std_btn->click();
        QCOMPARE(catcher->messages.size(), 1);
        const CaughtMessage m = catcher->messages.takeFirst();
        QCOMPARE(m.title, QStringLiteral("Error"));
        QCOMPARE(m.icon, QMessageBox::Critical);
        // Being a child of the main window is what places the box over it and ties it to that
        // window.
        QCOMPARE(m.parent, app->ui.root);
    }

    void new_rows_scroll_into_view()
    {
        // Enough rows that the newest must be scrolled to. The absorbances rise evenly, so the
        // fits made from the third standard on succeed and raise no message.
        for (int i = 1; i <= 25; ++i)
            QCOMPARE(add(QString::number(i), 0.01 * i), QString());
        QTreeWidget* tree = app->ui.tree;
        QCOMPARE(tree->topLevelItemCount(), 25);
        QCOMPARE(cell(24, 0), QStringLiteral("25.0"));
        // The rectangle is in the viewport's coordinates, so a row scrolled out of view lies
        // outside the viewport's own rectangle. Asking for the whole rectangle also rules out a
        // row cut off at the edge.
        const QRect last = tree->visualItemRect(tree->topLevelItem(24));
        QVERIFY(tree->viewport()->rect().contains(last));
        QVERIFY(!tree->verticalScrollBar()->isVisible());
    }

    void plot_asks_until_three_standards()
    {
        QCOMPARE(add(QStringLiteral("1"), 0.2), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.4), QString());
        QCOMPARE(plot().title(), QStringLiteral("Add at least three standards"));
        QCOMPARE(drawn().title.text, QStringLiteral("Add at least three standards"));
        // Both the content and the drawn geometry are checked: the two standards must be held back
        // from the plot, not merely left undrawn.
        QVERIFY(plot().content().standards.isEmpty() && drawn().standards.isEmpty());
        QVERIFY(plot().content().fitted.isEmpty() && drawn().line.isEmpty());
        QVERIFY(drawn().box.isEmpty());
        QCOMPARE(drawn().x_title.text, QString());
        QVERIFY(drawn().area.isEmpty() && drawn().x_labels.isEmpty()); // no axes
        QCOMPARE(app->ui.eq_lbl->text(), QStringLiteral("Equation: -"));

        // With two standards the unknown can be measured already.
        set_absorbance(0.3);
        QCOMPARE(measure(), QString());
        // The line through (1, 0.2) and (2, 0.4) has slope 0.2 and intercept 0, so a reading of
        // 0.3 gives 0.3 / 0.2 = 1.5.
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: 1.5000"));
        QCOMPARE(plot().title(), QStringLiteral("Add at least three standards"));
    }

    void plot_shows_standards_line_and_equation()
    {
        // Entered out of order on purpose: the plotted standards keep the order of entry, so (4,
        // 0.83) comes first, while the fitted line runs from the lowest concentration to the
        // highest.
        const Standards standards{{"4", 0.83}, {"1", 0.18}, {"2", 0.40}};
        for (const auto& [c, a] : standards)
            QCOMPARE(add(c, a), QString());
        QCOMPARE(plot().title(), QString());
        QCOMPARE(drawn().title.text, QString());
        const PlotContent& shown = plot().content();
        QCOMPARE(shown.standards.size(), 3);
        QCOMPARE(shown.standards.at(0), QPointF(4, 0.83));
        QCOMPARE(drawn().standards.size(), 3);
        QCOMPARE(shown.fitted.size(), 300);
        // The line drawn from its first point to its last (the others lie on it between them).
        QVERIFY(drawn().line.size() >= 2);
        // Here the axis unit is the unit of the data, so 1.0 and 4.0 can go to place_on() as they
        // are. Data on a scaled axis would first need to_axis_units().
        QCOMPARE(drawn().line.front().x(), place_on(drawn(), shown.x_ticks, 1.0, true));
        QCOMPARE(drawn().line.back().x(), place_on(drawn(), shown.x_ticks, 4.0, true));
        QCOMPARE(shown.fitted.at(0).x(), 1.0);
        QCOMPARE(shown.fitted.at(299).x(), 4.0);
        QCOMPARE(drawn().x_title.text, QStringLiteral("Concentration"));
        QCOMPARE(drawn().y_title.text, QStringLiteral("Absorbance"));
        QVERIFY(shown.x_ticks.lo <= 1.0 && shown.x_ticks.hi >= 4.0);
        QVERIFY(shown.y_ticks.lo <= 0.18 && shown.y_ticks.hi >= 0.83);

        // m = 0.2164285..., b = -0.035, a negative intercept after the plus sign
        const QString equation = QStringLiteral("A=0.216429C+-0.035000");
        // The absorbances vary by 0.2186 in squared deviations from their mean 0.47, and the line
        // accounts for 0.218593 of it. The ratio 0.999967 rounds to 0.99997 at five decimals.
        const QString r2 = QStringLiteral("R\u00B2=0.99997");
        QVERIFY(!drawn().box.isEmpty());
        QCOMPARE(box_shown(), equation + "\n" + r2);
        QCOMPARE(app->ui.eq_lbl->text(), "Equation:\n" + equation + "\n" + r2);
        QVERIFY(shown.fitted.at(0).y() < shown.fitted.at(299).y());
        QVERIFY(drawn().line.front().y() > drawn().line.back().y()); // rising: up the screen
    }

    void text_box_sits_at_the_top_left_of_the_plot_area()
    {
        for (const auto& [c, a] : Standards{{"1", 0.1}, {"2", 0.2}, {"3", 0.31}})
            QCOMPARE(add(c, a), QString());
        // At 2 % of the plot from its left and top edges, to the nearest whole pixel.
        const auto at_corner = [this] {
            // Reads the geometry afresh at each call, so the same check serves before and after
            // the window is resized.
            const QRectF area = drawn().area;
            const QPointF expected(area.left() + 0.02 * area.width(),
                                   area.top() + 0.02 * area.height());
            const QPointF d = drawn().box.topLeft() - expected;
            return std::abs(d.x()) <= 0.5 && std::abs(d.y()) <= 0.5;
        };
        QVERIFY(!drawn().box.isEmpty());
        QVERIFY(at_corner());
        QVERIFY(drawn().area.contains(drawn().box));
        // (That it is white at 80 % opacity, the test of the plot widget sees in its pixels.)
        const QRectF before = drawn().area;
        app->ui.root->resize(1400, 950);
        // The new layout arrives through the event loop, so the test waits for the area to change
        // before measuring again. That works because the earlier area was copied; a reference into
        // the geometry would change along with it and the wait would time out.
        QTRY_VERIFY(drawn().area != before);
        QVERIFY(at_corner());
    }

    // The slope of standards at 1e-150 has over 150 digits: the box keeps inside the plot, its
    // long line cut at the end, and offers the whole text as its tool tip.
    void text_box_stays_inside_the_plot()
    {
        for (const auto& [c, a] : Standards{{"1e-150", 0.1}, {"2e-150", 0.2}, {"3e-150", 0.3}})
            QCOMPARE(add(c, a), QString());
        const QString full = plot().content().box_text;
        // The slope is 0.1 / 1e-150 = 1e149, which takes 150 digits before the decimal point. With
        // "A=" in front the text is longer than 150 characters, far wider than the plot.
        QVERIFY(full.startsWith(QStringLiteral("A=")) && full.size() > 150);
        QCOMPARE(app->ui.eq_lbl->text(), QStringLiteral("Equation:\n") + full);
        QVERIFY(drawn().box.right() <= drawn().area.right());
        const QStringList shown = texts_of(drawn().box_lines);
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].endsWith(QChar(0x2026)));
        // With the ellipsis removed, what is left must be the beginning of the full text: the line
        // is cut at its end, not in the middle, and no digit is altered.
        QVERIFY(full.startsWith(shown[0].chopped(1)));
        QCOMPARE(shown[1], QStringLiteral("R\u00B2=1.00000"));
        const QString details = plot().content().box_details;
        QVERIFY(details.startsWith(QStringLiteral("s(m)=")));
        // The full text comes first in the tool tip because the box no longer shows it whole; the
        // statistics follow as they do for a short line.
        QCOMPARE(drawn().box_tip, full + QLatin1Char('\n') + details);

        // An ordinary line fits whole: its tool tip has the statistics alone.
        cleanup();
        init();
        for (const auto& [c, a] : Standards{{"1", 0.1}, {"2", 0.2}, {"3", 0.3}})
            QCOMPARE(add(c, a), QString());
        QCOMPARE(box_shown(), plot().content().box_text);
        QVERIFY(plot().content().box_details.startsWith(QStringLiteral("s(m)=")));
        QCOMPARE(drawn().box_tip, plot().content().box_details);
    }

    // The equation, the plot's box and the unknown say how far they can be trusted, in their tool
    // tips and to assistive tools, and show what they showed before. A textbook calibration with
    // published figures: s(y/x) 0.4329, s(m) 0.0409, s(b) 0.2950; a reading of 13.5 gives
    // 6.21 with s(x0) 0.24.
    void results_say_how_far_to_trust_them()
    {
        // (Tool tips are read once the layout has placed the new texts, as when hovering.)
        const Widgets& ui = app->ui;
        const Standards textbook{{"0", 2.1},  {"2", 5.0},   {"4", 9.0},  {"6", 12.6},
                                 {"8", 17.3}, {"10", 21.0}, {"12", 24.7}};
        QCOMPARE(add(textbook[0].first, textbook[0].second), QString());
        QCOMPARE(add(textbook[1].first, textbook[1].second), QString());
        set_absorbance(5.0);
        ui.measure_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        const QString no_freedom =
            QStringLiteral("No 95 % interval: two standards leave no degree of freedom");
        // The details are there as soon as the measurement returns, but the tool tip is set once
        // the label is laid out, so it needs a waiting comparison.
        QCOMPARE(ui.unk_lbl->details(), no_freedom);
        QTRY_COMPARE(ui.unk_lbl->tip(), no_freedom);
        QTRY_COMPARE(ui.eq_lbl->tip(), QString()); // no equation yet

        for (qsizetype i = 2; i < textbook.size(); ++i)
            QCOMPARE(add(textbook[i].first, textbook[i].second), QString());
        // Seven standards leave 7 - 2 = 5 degrees of freedom. The squared concentration deviations
        // sum to 112, so s(m) is 0.432848 / sqrt(112) = 0.0409.
        const QString stats = QStringLiteral("s(m)=0.040900\ns(b)=0.294936\ns(y/x)=0.432848\nn=7\n"
                                             "No standard lies off the line");
        QCOMPARE(ui.eq_lbl->text(), QStringLiteral("Equation:\n") + plot().content().box_text);
        QTRY_COMPARE(ui.eq_lbl->tip(), stats);
        QCOMPARE(ui.eq_lbl->accessibleDescription(), stats);
        QCOMPARE(drawn().box_lines.size(), 2); // the box shows two lines
        QCOMPARE(drawn().box_tip, stats);

        set_absorbance(13.5);
        ui.measure_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        // Checks the leading digits and the length, which together fix the number of decimals
        // without tying the test to the last ones. The value is (13.5 - 1.517857) / 1.930357,
        // about 6.2072.
        QVERIFY2(ui.unk_lbl->text().startsWith(QStringLiteral("Unknown: 6.2")) &&
                     ui.unk_lbl->text().size() == QStringLiteral("Unknown: 6.2091").size(),
                 qPrintable(ui.unk_lbl->text()));
        // The interval is the estimate plus or minus t times its standard error: 6.2072 ± 2.571 ×
        // 0.2397 gives 5.5909 to 6.8235. The t value belongs to the 5 degrees of freedom.
        const QString interval =
            QStringLiteral("95 % confidence interval: 5.5909 to 6.8235 (t=2.571, 5 degrees of "
                           "freedom)\n") +
            interval_scope;
        QTRY_COMPARE(ui.unk_lbl->tip(), interval);
        QCOMPARE(ui.unk_lbl->accessibleDescription(), interval);
    }

    void any_order_gives_the_same_line_and_texts()
    {
        const Standards standards{{"0.5", 0.061}, {"1", 0.118}, {"2", 0.262}, {"4", 0.497}};
        QStringList texts;
        for (const QList<int>& order :
             {QList<int>{0, 1, 2, 3}, QList<int>{3, 1, 0, 2}, QList<int>{2, 3, 1, 0}}) {
            // A window is already open on the first pass, from init(), and on later passes from
            // the pass before, so it is closed before a new one is opened.
            cleanup();
            init();
            for (int i : order)
                QCOMPARE(add(standards[i].first, standards[i].second), QString());
            set_absorbance(0.3);
            QCOMPARE(measure(), QString());
            // Sums of doubles depend on the order of their terms, so the three results may differ
            // in the last bits. Comparing the texts asks that such differences do not reach what
            // the user reads.
            texts << app->ui.eq_lbl->text() + "|" + box_shown() + "|" + app->ui.unk_lbl->text();
            QCOMPARE(plot().content().fitted.at(0).x(), 0.5);
            QCOMPARE(plot().content().fitted.at(299).x(), 4.0);
        }
        QCOMPARE(texts[1], texts[0]);
        QCOMPARE(texts[2], texts[0]);
    }

    void equal_absorbances()
    {
        for (const auto& [c, a] : Standards{{"1", 0.25}, {"2", 0.25}, {"3", 0.25}})
            QCOMPARE(add(c, a), QString());
        // With no variation in absorbance, R² would be zero divided by zero. The expected text is
        // 1, since the flat line passes through the three points.
        QCOMPARE(app->ui.eq_lbl->text(),
                 QStringLiteral("Equation:\nA=0.000000C+0.250000\nR\u00B2=1.00000"));
        // Solving for the concentration would divide by the zero slope, so the measurement is
        // refused with a message and the label keeps its dash.
        QCOMPARE(measure(), QStringLiteral("Calibration slope is zero"));
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
    }

    // A line is flat when it rises less than 1e-12 absorbance across the standards, whatever the
    // unit of concentration.
    void flat_is_a_rise_below_1e_12_data()
    {
        QTest::addColumn<Standards>("standards");
        QTest::addColumn<QString>("message");
        // The slope is a mere 1e-21, yet the line rises 0.2 across the standards. A limit on the
        // slope itself would wrongly call this line flat.
        QTest::newRow("molecules per litre")
            << Standards{{"1e20", 0.1}, {"2e20", 0.2}, {"3e20", 0.3}} << QString();
        QTest::newRow("rise of 4e-13")
            << Standards{{"1", 0.5}, {"2", 0.5 + 4e-13}} << "Calibration slope is zero";
        // The counterpart of the first row: a slope of 1e-14 over 1000 units rises 1e-11, ten
        // times the limit, so the line counts as sloping.
        QTest::newRow("slope 1e-14 rising 1e-11")
            << Standards{{"0", 0.5}, {"1000", 0.5 + 1e-11}} << QString();
        // The distance between these concentrations exceeds the largest double. A rise worked out
        // as slope times distance would be zero times infinity, which is not a number and would
        // slip past a plain comparison with the limit.
        QTest::newRow("equal absorbances, whole range")
            << Standards{{"-1.7976931348623157e308", 0.5}, {"1.7976931348623157e308", 0.5}}
            << "Calibration slope is zero";
        QTest::newRow("rise of 1e-300 over the whole range")
            << Standards{{"-1.7976931348623157e308", 0.0}, {"1.7976931348623157e308", 1e-300}}
            << "Calibration slope is zero";
    }
    void flat_is_a_rise_below_1e_12()
    {
        QFETCH(Standards, standards);
        QFETCH(QString, message);
        for (const auto& [c, a] : standards)
            QCOMPARE(add(c, a), QString());
        set_absorbance(standards.last().second);
        QCOMPARE(measure(), message);
        if (message.isEmpty()) { // the last standard, read back off the line
            // The reading is that of the last standard, so the answer should be its own
            // concentration. The label's first nine characters are "Unknown: ", and the number
            // starts after them.
            const double c = standards.last().first.toDouble();
            const double shown = app->ui.unk_lbl->text().mid(9).toDouble();
            // The tolerance is relative because the concentrations run from 1000 to 3e20. It also
            // covers the input's own rounding: a double near 0.5 holds a rise of 1e-11 to no
            // better than about five parts in a million.
            QVERIFY2(std::abs(shown - c) <= 1e-4 * std::abs(c),
                     qPrintable(app->ui.unk_lbl->text()));
        } else
            QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
    }

    // Concentrations in mol/L give an unknown around 1e-5, in large units a slope around 1e-7:
    // written in exponent notation, not as zero, in the label and the plot's box alike.
    void small_results_do_not_read_zero()
    {
        for (const auto& [c, a] : Standards{{"1e-5", 0.1}, {"2e-5", 0.2}, {"4e-5", 0.4}})
            QCOMPARE(add(c, a), QString());
        // The slope is 0.1 / 1e-5 = 10000, so 0.29047 gives 2.9047e-05. With four fixed decimals
        // it would read 0.0000.
        set_absorbance(0.29047);
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: 2.9047e-05"));
        set_absorbance(-0.00049);
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -4.9000e-08"));

        cleanup();
        init();
        for (const auto& [c, a] : Standards{{"1e6", 0.2}, {"2e6", 0.4}, {"3e6", 0.6}})
            QCOMPARE(add(c, a), QString());
        // The slope, 0.2 / 1e6 = 2e-07, would lose its digits at six fixed decimals and takes an
        // exponent. The intercept is zero and stays in fixed notation.
        const QString equation = QStringLiteral("A=2.000000e-07C+0.000000");
        QCOMPARE(app->ui.eq_lbl->text(),
                 "Equation:\n" + equation + QStringLiteral("\nR\u00B2=1.00000"));
        QCOMPARE(box_shown(), equation + QStringLiteral("\nR\u00B2=1.00000"));
    }

    // Standards 5e-324 apart with absorbances 1 apart need a slope beyond the largest double:
    // the line cannot be fitted, which Add Standard reports and Measure Unknown passes over.
    void slope_beyond_the_largest_double()
    {
        QCOMPARE(add(QStringLiteral("0"), 0.0), QString());
        // 5e-324 is the smallest positive double. A slope of 1 / 5e-324 would be about 2e323, well
        // past the largest double near 1.8e308. Adding the second standard raises no message,
        // because the line is not yet fitted at this point.
        QCOMPARE(add(QStringLiteral("5e-324"), 1.0), QString());
        set_absorbance(0.5);
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
        QCOMPARE(add(QStringLiteral("1e-323"), 2.0), QStringLiteral("Invalid concentration"));
        // The message comes from the fit, not from the entry, so the third standard is recorded
        // although Add Standard complained.
        QCOMPARE(app->ui.tree->topLevelItemCount(), 3);
        QCOMPARE(app->ui.eq_lbl->text(), QStringLiteral("Equation: -"));
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
    }

    void failing_fit_reported_and_standard_kept()
    {
        QCOMPARE(add(QStringLiteral("2"), 0.1), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.2), QString());
        // With equal concentrations the spread that the slope is divided by is zero. The message
        // has the same text as for a refused entry, but here the standard is kept and the field is
        // emptied, as the next lines check.
        QCOMPARE(add(QStringLiteral("2"), 0.3), QStringLiteral("Invalid concentration"));
        QCOMPARE(app->state.concs.size(), std::size_t{3});
        QCOMPARE(app->ui.tree->topLevelItemCount(), 3);
        QCOMPARE(app->ui.entry->text(), QString());
        QCOMPARE(app->ui.eq_lbl->text(), QStringLiteral("Equation: -"));
        // The plot no longer asks for standards: its axes are empty, and it says why.
        QCOMPARE(plot().title(), QString());
        // Having axes tells this state apart from that of too few standards, where the plot area
        // is empty and the title asks for more.
        QVERIFY(!drawn().area.isEmpty()); // the axes
        QVERIFY(drawn().standards.isEmpty() && drawn().off_line.isEmpty() &&
                drawn().line.isEmpty());
        QVERIFY(drawn().box.isEmpty());
        QVERIFY(drawn().x_title.text.isEmpty() && drawn().y_title.text.isEmpty());
        QCOMPARE(
            app->ui.canvas->accessibleDescription(),
            QStringLiteral("The standards' concentrations are all equal: no line can be fitted"));
        // Measure Unknown says nothing when the line cannot be fitted.
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
        // A different concentration makes the line fittable again.
        QCOMPARE(add(QStringLiteral("4"), 0.5), QString());
        QCOMPARE(drawn().standards.size(), 4);
        // The mean concentration becomes 2.5 with a squared spread of 3, and the products of the
        // deviations sum to 0.45, so the slope is 0.45 / 3 = 0.15.
        QVERIFY(app->ui.eq_lbl->text().startsWith(QStringLiteral("Equation:\nA=0.150000C+")));
    }

    // A standard off the line is drawn as a red triangle, named in the legend, the plot's
    // description and the equation's tool tip; the others stay blue circles.
    void standard_off_the_line_is_marked()
    {
        // The other four lie on A = 2.5C, which puts the third at 0.6; its 0.651 is 0.051 too
        // high.
        const Standards five{
            {"0.08", 0.2}, {"0.16", 0.4}, {"0.24", 0.651}, {"0.32", 0.8}, {"0.4", 1.0}};
        for (const auto& [c, a] : five)
            QCOMPARE(add(c, a), QString());
        const QString named = QStringLiteral(
            "Standard 3 (0.24, 0.651) lies off the line: check it, or measure it again");
        // The two lists do not overlap: a standard is either among the ordinary ones or off the
        // line, so the five entries split into four and one.
        QCOMPARE(plot().content().standards.size(), 4);
        QCOMPARE(plot().content().off_line, QList<QPointF>{QPointF(0.24, 0.651)});
        QCOMPARE(drawn().standards.size(), 4);
        QCOMPARE(drawn().off_line.size(), 1);
        QCOMPARE(drawn().legend.text, QStringLiteral("Off the line: check or measure again"));
        // The expected place is worked out from the data and the ticks alone, so it does not rest
        // on the marker position it is compared with. Values go through to_axis_units() first
        // because place_on() takes axis units.
        const QPointF expected(place_on(drawn(), plot().content().x_ticks,
                                        to_axis_units(0.24, plot().content().x_ticks), true),
                               place_on(drawn(), plot().content().y_ticks,
                                        to_axis_units(0.651, plot().content().y_ticks), false));
        QVERIFY(std::hypot(drawn().off_line[0].x() - expected.x(),
                           drawn().off_line[0].y() - expected.y()) < 1e-9);
        // Red where the standard off the line is, blue where the others are, and a triangle: its
        // red widens downwards. (Its place to the pixel, the test of the plot widget measures.)
        const QImage image = plot().grab().toImage();
        // The grabbed image is in device pixels while the geometry is in logical ones. On a
        // display with a ratio of 2, the point (10, 20) is found at pixel (20, 40).
        const double ratio = image.devicePixelRatio();
        const auto colour_at = [&](QPointF p) {
            return QColor(image.pixel((p * ratio).toPoint()));
        };
        QCOMPARE(colour_at(drawn().off_line[0]), QColor(0xd6, 0x27, 0x28));
        for (const QPointF& p : drawn().standards)
            QCOMPARE(colour_at(p), QColor(0x1f, 0x77, 0xb4));
        const auto red_across = [&](double dy) {
            // Counts the pure red pixels in a row 21 samples wide, at dy below the marker's
            // centre. The exact comparison leaves out blended edge pixels, and each match adds 1
            // because the bool converts to an int.
            int n = 0;
            for (int dx = -10; dx <= 10; ++dx)
                n += colour_at(drawn().off_line[0] + QPointF(dx, dy)) == QColor(0xd6, 0x27, 0x28);
            return n;
        };
        // Three pixels above the centre the triangle must be narrower than two pixels below it,
        // which a circle or a square of the same colour would not satisfy.
        QVERIFY(red_across(-3) < red_across(2));
        QVERIFY2(app->ui.canvas->accessibleDescription().endsWith(named + QLatin1Char('.')),
                 qPrintable(app->ui.canvas->accessibleDescription()));
        QVERIFY2(app->ui.eq_lbl->details().endsWith(named), qPrintable(app->ui.eq_lbl->details()));

        // Measured again, the standard is on the line; the table keeps every standard, the
        // plot marks none and hides the legend.
        close();
        QVERIFY(open());
        // Enters the same standards with 0.6 in place of 0.651, so the five readings lie on A =
        // 2.5C.
        for (const auto& [c, a] : five)
            QCOMPARE(add(c, c == QStringLiteral("0.24") ? 0.6 : a), QString());
        QCOMPARE(drawn().standards.size(), 5);
        QVERIFY(plot().content().off_line.isEmpty() && drawn().off_line.isEmpty());
        QVERIFY(drawn().legend.text.isEmpty());
        QVERIFY(
            app->ui.eq_lbl->details().endsWith(QStringLiteral("No standard lies off the line")));
    }

    // When the standards can no longer be fitted, the equation label keeps the last line, greyed,
    // and says which standards it belongs to; the next line that fits turns it black again.
    void line_that_no_longer_fits_says_so()
    {
        const auto colour = [&] { return app->ui.eq_lbl->palette().color(QPalette::WindowText); };
        QCOMPARE(add(QStringLiteral("0"), 0.0), QString());
        // The concentrations are one and two steps of the smallest double, but absorbances near
        // 1e-300 keep the slope around 2e23, which a double can hold.
        QCOMPARE(add(QStringLiteral("5e-324"), 1e-300), QString());
        QCOMPARE(add(QStringLiteral("1e-323"), 2e-300), QString());
        const QString fitted = app->ui.eq_lbl->text();
        QVERIFY(fitted.startsWith(QStringLiteral("Equation:\nA=")));
        QCOMPARE(colour(), QColor(Qt::black));

        // An absorbance of 1.0 at such a concentration pushes the slope beyond the largest double,
        // so the fit fails with four standards recorded.
        QCOMPARE(add(QStringLiteral("1.5e-323"), 1.0), QStringLiteral("Invalid concentration"));
        QCOMPARE(app->ui.eq_lbl->text(), fitted);
        QVERIFY(colour() != QColor(Qt::black));
        const QString old = QStringLiteral(
            "This is the line of the first 3 standards, the last that could be fitted. The 4 "
            "standards now recorded cannot be fitted: the line's slope or intercept lies beyond "
            "the largest number.");
        QCOMPARE(app->ui.eq_lbl->details(), old);
        QCOMPARE(app->ui.eq_lbl->accessibleDescription(), old);

        // A concentration of 1 dwarfs the earlier spread. The four near zero average 0.25 in
        // absorbance and this one is 0, so the slope falls to about -0.25 and the line can be
        // fitted again.
        QCOMPARE(add(QStringLiteral("1"), 0.0), QString());
        QVERIFY(app->ui.eq_lbl->text() != fitted);
        QCOMPARE(colour(), QColor(Qt::black));
        QVERIFY(app->ui.eq_lbl->details().startsWith(QStringLiteral("s(m)=")));
    }

    // Whatever finite standards come in, each Add Standard returns at once (a hang fails by the
    // test's time limit) and leaves both axes with 2 to 12 ticks on a finite range that holds
    // every point, with distinct labels written with a decimal point.
    void axes_stay_bounded_and_readable_data()
    {
        constexpr double max = std::numeric_limits<double>::max();
        // Seventeen significant digits are enough for a double to survive being written and read
        // back. With fewer, neighbouring values could be typed as the same number.
        const auto exact = [](double v) { return QString::number(v, 'g', 17); };
        QTest::addColumn<Standards>("standards");
        // An empty text here means that the last label is not checked for that row; the general
        // rules on ticks and labels still apply.
        QTest::addColumn<QString>("last_x_label");
        QTest::newRow("unit slip: 0, 1, 2, then 100000")
            << Standards{{"0", 0.0}, {"1", 0.1}, {"2", 0.2}, {"100000", 0.3}} << "100000";
        QTest::newRow("a million-fold jump")
            << Standards{{"0", 0.0}, {"1", 0.1}, {"2", 0.2}, {"1000000", 0.3}} << "1000000";
        QTest::newRow("first plot in thousands")
            << Standards{{"1000", 0.1}, {"2000", 0.2}, {"5000", 0.5}} << "5000";
        QTest::newRow("absorbances millionths apart, then a normal one")
            << Standards{{"1", 0.500001}, {"2", 0.500002}, {"3", 0.500003}, {"4", 0.3}} << "4";
        QTest::newRow("equal absorbances")
            << Standards{{"1", 0.25}, {"2", 0.25}, {"3", 0.25}} << "3.0";
        QTest::newRow("negative") << Standards{{"-5", -0.5}, {"-3", -0.3}, {"-1", -0.1}} << "-1";
        QTest::newRow("very large")
            << Standards{{"1e300", 0.1}, {"2e300", 0.2}, {"3e300", 0.3}} << "3.0e+300";
        // The range from the lowest to the highest value overflows a double, so the ticks cannot
        // be found by plain subtraction in data units.
        QTest::newRow("the whole range of a double")
            << Standards{{exact(-max), -0.5}, {"0", 0.0}, {exact(max), 0.5}} << "1e+308";
        QTest::newRow("far below 1e-154")
            << Standards{{"1e-200", 0.1}, {"2e-200", 0.2}, {"3e-200", 0.3}} << "3.0e-200";
        QTest::newRow("subnormal, equal absorbances")
            << Standards{{"5e-324", 0.2}, {"1e-323", 0.2}, {"1.5e-323", 0.2}} << QString();
        // These are neighbouring doubles with nothing between them, so ticks and labels have to
        // stay distinct where the data has no finer steps to offer.
        QTest::newRow("one ulp apart at 1e300")
            << Standards{{"1e300", 0.1},
                         {exact(std::nextafter(1e300, max)), 0.2},
                         {exact(std::nextafter(std::nextafter(1e300, max), max)), 0.3}}
            << QString();
    }
    void axes_stay_bounded_and_readable()
    {
        QFETCH(Standards, standards);
        QFETCH(QString, last_x_label);
        for (const auto& [c, a] : standards) {
            QCOMPARE(add(c, a), QString());
            // The checks run after each standard from the third on, not just at the end, because a
            // row such as 0, 1, 2, then 100000 changes its axis sharply at the last step. Before
            // the third there are no axes to look at.
            if (app->state.concs.size() < 3)
                continue;
            const PlotContent& content = plot().content();
            for (const bool x : {true, false}) {
                const AxisTicks& ticks = x ? content.x_ticks : content.y_ticks;
                QVERIFY(std::isfinite(ticks.lo) && std::isfinite(ticks.hi));
                QVERIFY(ticks.lo < ticks.hi);
                for (const QList<QPointF>* points : {&content.standards, &content.fitted})
                    for (const QPointF& p : *points) {
                        // Ticks are in the axis's own units, which may differ from the data's at
                        // extreme sizes, so a point is converted before it is compared with the
                        // range.
                        const double v = to_axis_units(x ? p.x() : p.y(), ticks);
                        QVERIFY2(ticks.lo <= v && v <= ticks.hi, qPrintable(c));
                    }
                const QList<PlacedText>& items = x ? drawn().x_labels : drawn().y_labels;
                const QStringList labels = texts_of(items);
                QVERIFY2(labels.size() >= 2 && labels.size() <= 12,
                         qPrintable(labels.join(QLatin1Char(' '))));
                for (qsizetype i = 0; i < labels.size(); ++i) {
                    // Under this test's locale, a label made by the C library's formatting would
                    // contain a comma.
                    QVERIFY2(!labels[i].contains(QLatin1Char(',')), qPrintable(labels[i]));
                    // Neighbours are compared because labels written with too few digits would
                    // repeat from one tick to the next.
                    if (i > 0)
                        QVERIFY2(labels[i] != labels[i - 1],
                                 qPrintable(labels.join(QLatin1Char(' '))));
                }
                // What the plot shows is what the ticks were computed to be, each label on its
                // tick.
                QCOMPARE(labels, tick_labels(ticks));
                for (qsizetype i = 0; i < items.size(); ++i) {
                    // Labels and ticks share an index, which the comparison with tick_labels()
                    // just above has confirmed.
                    const double place = place_on(drawn(), ticks, ticks.ticks[std::size_t(i)], x);
                    const double centre =
                        x ? items[i].rect.center().x() : items[i].rect.center().y();
                    QVERIFY2(std::abs(centre - place) <= 1.5,
                             qPrintable(items[i].text + " at " + QString::number(centre) +
                                        ", tick at " + QString::number(place)));
                }
            }
        }
        // Checked after the loop, so it applies to the axis with the row's full set of standards.
        if (!last_x_label.isEmpty())
            QCOMPARE(drawn().x_labels.last().text, last_x_label);
    }

    // Runs the event loop until the plot has stayed laid out for a while; false if it keeps
    // changing (the labels' angle and the layout feeding each other).
    bool settle()
    {
        for (int round = 0; round < 20; ++round) {
            // A new spy in each round counts the layouts of that round alone. One quiet round of
            // 40 ms is taken as settled; twenty busy ones, about 0.8 s, mean that the layout keeps
            // feeding itself.
            QSignalSpy changes(&plot(), &PlotWidget::laid_out);
            QTest::qWait(40);
            if (changes.isEmpty())
                return true;
        }
        return false;
    }

    // The x labels follow the plot's width: whatever the window's size, they are shown whole, on
    // the chart, without running into each other; in the smallest window they stand upright, and
    // they lie flat again once there is room. Turning them changes only the plot's height, so
    // the layout settles at once.
    void x_labels_follow_the_plot_width_data()
    {
        // Besides the standards, a row says whether the labels stand upright at the starting size
        // and at the smallest. Sizes in between have no fixed expectation, since the turning point
        // depends on the font.
        QTest::addColumn<Standards>("standards");
        QTest::addColumn<bool>("upright_at_start");
        QTest::addColumn<bool>("upright_at_smallest");
        QTest::newRow("labels like 100000.5")
            << Standards{{"100000.1", 0.1}, {"100000.3", 0.2}, {"100000.5", 0.3}} << false << true;
        // Concentrations this close need about 17 significant digits in their labels, too long to
        // lie side by side even at the starting width.
        QTest::newRow("ulps apart at 1e300: long labels")
            << Standards{{"1e300", 0.1},
                         {"1.0000000000000002e300", 0.2},
                         {"1.0000000000000004e300", 0.3}}
            << true << true;
        QTest::newRow("short labels")
            << Standards{{"1", 0.1}, {"2", 0.2}, {"4", 0.4}} << false << false;
    }
    void x_labels_follow_the_plot_width()
    {
        QFETCH(Standards, standards);
        QFETCH(bool, upright_at_start);
        QFETCH(bool, upright_at_smallest);
        for (const auto& [c, a] : standards)
            QCOMPARE(add(c, a), QString());
        const QSize start = app->ui.root->size();
        QList<QSize> sizes{start};
        // Narrows the window in steps of 100 while the width stays above 300. From a width of
        // 1000, for example, it would try 900 down to 400.
        for (int width = start.width() - 100; width > 300; width -= 100)
            sizes << QSize(width, start.height());
        // The window cannot shrink to 1 by 1, so this asks for its minimum size. Going straight
        // back to the start then shows whether labels that were turned lie flat again.
        sizes << QSize(1, 1) << start; // the smallest window, and back
        for (const QSize& size : sizes) {
            app->ui.root->resize(size);
            QVERIFY(settle());
            const bool upright = drawn().x_labels_upright;
            const QString where = QStringLiteral("window %1 x %2, %3: ")
                                      .arg(app->ui.root->width())
                                      .arg(app->ui.root->height())
                                      .arg(upright ? "upright" : "flat");
            // The starting size comes first and last in the list, so the same angle is expected
            // both times, whatever sizes came between.
            if (size == start)
                QCOMPARE(upright, upright_at_start);
            if (size == QSize(1, 1))
                QCOMPARE(upright, upright_at_smallest);

            const QList<PlacedText>& shown = drawn().x_labels;
            QCOMPARE(texts_of(shown), tick_labels(plot().content().x_ticks));
            const QRectF widget(QPointF(0, 0), plot().size());
            // Confirms that the geometry belongs to the widget's current size; the rectangle
            // checks below would mean little on a stale layout.
            QCOMPARE(drawn().size, QSizeF(plot().size()));
            // The axis title, whole or cut at its end.
            QString title = drawn().x_title.text;
            if (title.endsWith(QChar(0x2026)))
                title.chop(1);
            // A cut title must still be the beginning of the word and keep at least one letter.
            // The empty check is needed because any text starts with an empty one.
            QVERIFY2(!title.isEmpty() && QStringLiteral("Concentration").startsWith(title),
                     qPrintable(where + drawn().x_title.text));
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const QString& text = shown[i].text;
                QCOMPARE(shown[i].upright, upright);
                QVERIFY2(!text.contains(QChar(0x2026)) && !text.contains(QLatin1String("...")),
                         qPrintable(where + text));
                // The rectangle has to lie wholly inside the widget, so a first or last label
                // hanging over the edge fails even if its text is complete.
                QVERIFY2(widget.contains(shown[i].rect), qPrintable(where + text));
                QVERIFY2(!shown[i].rect.intersects(drawn().x_title.rect), qPrintable(where + text));
                if (i > 0)
                    QVERIFY2(!shown[i].rect.intersects(shown[i - 1].rect),
                             qPrintable(where + shown[i - 1].text + " / " + text));
            }
        }
    }

    void unknown_needs_two_standards()
    {
        // Asked first with no standard and then with one, since both must give the message and not
        // an attempt to fit a line.
        QCOMPARE(measure(), QStringLiteral("Need at least two standards"));
        QCOMPARE(add(QStringLiteral("1"), 0.2), QString());
        QCOMPARE(measure(), QStringLiteral("Need at least two standards"));
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
    }

    void unknown_follows_the_latest_reading_data()
    {
        QTest::addColumn<Standards>("standards");
        QTest::addColumn<double>("absorbance");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("outside"); // what the details say of the standards' range
        // These lie on A = 0.2C, so a reading divided by 0.2 gives the expected unknown: 0.5 gives
        // 2.5, 1.0 gives 5 and -0.1 gives -0.5.
        const Standards rising{{"1", 0.2}, {"2", 0.4}, {"3", 0.6}};
        const QString beyond = QStringLiteral("Extrapolated: outside the standards (1.0 to 3.0)");
        QTest::newRow("inside the range") << rising << 0.5 << "Unknown: 2.5000" << QString();
        // Reading back the top standard can land a rounding error above 3.0, which must not count
        // as extrapolated.
        QTest::newRow("at the top standard") << rising << 0.6 << "Unknown: 3.0000" << QString();
        QTest::newRow("above the range") << rising << 1.0 << "Unknown: 5.0000" << beyond;
        QTest::newRow("below: negative") << rising << -0.1 << "Unknown: -0.5000" << beyond;
        QTest::newRow("steep negative slope")
            << Standards{{"0", 2000.0}, {"1", 0.0}} << 1000.0 << "Unknown: 0.5000" << QString();
        // The slope is only 1e-11, but the line rises 1e-5 across the standards, well above the
        // limit for a flat line. The reading 5e-6 is half of that rise, hence 500000.
        QTest::newRow("tiny but real slope") << Standards{{"0", 0.0}, {"1000000", 1e-5}} << 5e-6
                                             << "Unknown: 500000.0000" << QString();
    }
    void unknown_follows_the_latest_reading()
    {
        QFETCH(Standards, standards);
        QFETCH(double, absorbance);
        QFETCH(QString, shown);
        QFETCH(QString, outside);
        for (const auto& [c, a] : standards)
            QCOMPARE(add(c, a), QString());
        const int rows = app->ui.tree->topLevelItemCount();
        // Taken before measuring, to show afterwards that a measurement leaves the plot's box
        // alone. In the rows with two standards it is empty.
        const QString plot_text = box_shown();
        set_absorbance(absorbance);
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), shown);
        const QString details = app->ui.unk_lbl->details();
        QCOMPARE(details.startsWith(QStringLiteral("Extrapolated")), !outside.isEmpty());
        // The warning about the range is the first line of the details; the interval text may
        // follow it and is not compared here.
        if (!outside.isEmpty())
            QCOMPARE(details.section(QLatin1Char('\n'), 0, 0), outside);
        QCOMPARE(app->ui.unk_lbl->accessibleDescription(), details);
        QCOMPARE(app->ui.unk_lbl->mark(),
                 outside.isEmpty() ? FittedLabel::Mark::none : FittedLabel::Mark::warning);
        // Pressing again follows the reading; the table and the plot stay as they are.
        set_absorbance(standards.last().second);
        QCOMPARE(measure(), QString());
        // The last standard's reading must give back its concentration. Its typed text is reused
        // with ".0000" added, so the last standard in a new row has to be a plain whole number
        // such as "3".
        QCOMPARE(app->ui.unk_lbl->text(), "Unknown: " + standards.last().first + ".0000");
        QVERIFY(!app->ui.unk_lbl->details().startsWith(QStringLiteral("Extrapolated")));
        // The warning from the first reading has to be cleared, not left behind, once the new
        // reading falls within the standards.
        QCOMPARE(app->ui.unk_lbl->mark(), FittedLabel::Mark::none);
        QCOMPARE(app->ui.tree->topLevelItemCount(), rows);
        QCOMPARE(box_shown(), plot_text);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots. The
// generated file is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestCalibration)
#include "test_calibration.moc"
