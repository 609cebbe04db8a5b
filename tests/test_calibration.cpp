// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_fixture.h"
#include "message_catcher.h"

#include "app/app.h"
#include "calibration/calibration_text.h"
#include "calibration/plot.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsItemGroup>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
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

// Drives the real window with typed standards and set absorbances, then checks what the operator
// gets: messages, table, equation, unknown and plot. A test opens a fresh window in init, feeds
// standards through add(), which answers with the message text or nothing, and reads the results
// from app->state, the widgets and the Plot. Standards pile up within a window, so a test that
// needs an empty one closes and reopens it. Tick labels are read as ShownLabel items from the
// chart's scene, so that what is drawn can be held against what was computed; layout runs in the
// event loop and has to be waited for.
struct ShownLabel {
    QString text;
    QPointF centre; // in the scene
    QRectF rect;    // in the scene, as drawn (turned with the label)
};

// The tick labels the chart shows along one axis, read from its scene, in order along the axis.
// Each axis keeps its labels as text items in a group of their own; hidden and empty ones are not
// shown.
QList<ShownLabel> shown_label_items(QChart* chart, Qt::Orientation orientation)
{
    QList<ShownLabel> found;
    // The scene lists nested items too, so the label groups are found here without walking down
    // the tree.
    for (QGraphicsItem* item : chart->scene()->items()) {
        const QList<QGraphicsItem*> children = item->childItems();
        // Skipping empty groups also makes children.front() further down valid.
        if (item->type() != QGraphicsItemGroup::Type || children.isEmpty())
            continue;
        QList<ShownLabel> group;
        bool all_text = true;
        for (QGraphicsItem* child : children) {
            auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(child);
            // Noted before the skip below, so a hidden or empty label still counts as text, while
            // one child of another kind disqualifies the whole group.
            all_text = all_text && text;
            if (!text || !text->isVisible() || text->toPlainText().isEmpty())
                continue;
            // The centre is mapped from the item's own rectangle and stays the label's middle when
            // the label is turned. The scene rectangle is the upright box around the turned text,
            // which is what overlap tests need.
            group.append({text->toPlainText(), text->mapToScene(text->boundingRect().center()),
                          text->sceneBoundingRect()});
        }
        if (!all_text)
            continue;
        // Labels along a horizontal axis share their height, along a vertical one their place.
        const QRectF area = chart->plotArea();
        // The first child decides for the group even if it is hidden, as its place still tells
        // which axis it belongs to.
        const QPointF first =
            children.front()->mapToScene(children.front()->boundingRect().center());
        const bool below = first.y() > area.bottom();
        // Compares two truths: a group below the plot area is taken for the horizontal axis, one
        // that is not below for the vertical. If several groups fit, the last one found stays.
        if (below == (orientation == Qt::Horizontal))
            found = group;
    }
    // Scene y grows downwards, so it is negated to list the vertical labels from the lowest value
    // up, in the order of the ticks.
    const auto along = [orientation](const ShownLabel& l) {
        return orientation == Qt::Horizontal ? l.centre.x() : -l.centre.y();
    };
    // The scene hands out items by stacking order, which says nothing about their place along the
    // axis.
    std::sort(found.begin(), found.end(),
              [&](const auto& a, const auto& b) { return along(a) < along(b); });
    return found;
}

// Texts alone, in tick order, ready to be compared with tick_labels().
QStringList shown_labels(QChart* chart, Qt::Orientation orientation)
{
    QStringList labels;
    for (const ShownLabel& l : shown_label_items(chart, orientation))
        labels << l.text;
    return labels;
}

} // namespace

// QObject has to be the first base, as moc requires under multiple inheritance. The open window
// and the message catcher come from WindowSession.
class TestCalibration : public QObject, public WindowSession {
    Q_OBJECT

    QString measure()
    {
        // Takes the oldest caught message away and returns its text; an empty result means the
        // press raised none. A message left over from an earlier step would be returned in its
        // place, so tests must have taken those first.
        app->ui.measure_btn->click();
        return catcher->messages.isEmpty() ? QString() : catcher->messages.takeFirst().text;
    }

    // The row must exist: topLevelItem gives null outside the table. The tests compare the row
    // count before they ask for a cell.
    QString cell(int row, int column) const
    {
        return app->ui.tree->topLevelItem(row)->text(column);
    }

    // Looked up at each call, so a test that closes and reopens the window gets the plot of the
    // new one.
    Plot& plot() const { return *app->plot; }

private Q_SLOTS:
    // The refusal of "1,5" and the checks for commas in labels prove something only while the C
    // library itself writes a decimal comma.
    void initTestCase() { QVERIFY2(c_library_uses_decimal_comma(), "de_DE.UTF-8 is not in force"); }

    // Qt Test calls init and cleanup around each data row as well, so no row sees the standards of
    // another.
    void init() { QVERIFY(open()); }

    void cleanup() { close(); }

    void accepted_entries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("absorbance");
        QTest::addColumn<double>("concentration");
        QTest::addColumn<QString>("conc_cell");
        QTest::addColumn<QString>("abs_cell");
        QTest::newRow("whole") << "2" << 0.60205999 << 2.0 << "2.0"
                               << "0.6021";
        // Blanks around the number are allowed, and 0.001 is still written plainly; the row
        // "small" shows 0.00001 turning to exponent form.
        QTest::newRow("blanks and exponent") << "  1e-3 " << 0.12 << 0.001 << "0.001"
                                             << "0.12";
        // The double nearest to 0.00035 lies just below it, so four decimals give 0.0003 and not
        // 0.0004.
        QTest::newRow("plus sign") << "+5" << 0.00035 << 5.0 << "5.0"
                                   << "0.0003";
        // 0.03125 is 1/32 and exact in binary, a true tie at four decimals. It goes to the even
        // digit: 0.0312, not 0.0313.
        QTest::newRow("exact tie") << "0.5" << 0.03125 << 0.5 << "0.5"
                                   << "0.0312";
        QTest::newRow("zero, no blank yet") << "0" << 0.0 << 0.0 << "0.0"
                                            << "0.0";
        // Rounded to four decimals the absorbance is zero but keeps its sign, hence "-0.0".
        QTest::newRow("negative, tiny negative absorbance") << "-2" << -0.00001 << -2.0 << "-2.0"
                                                            << "-0.0";
        QTest::newRow("underscores") << "1_000" << 0.5 << 1000.0 << "1000.0"
                                     << "0.5";
        QTest::newRow("small") << "0.00001" << 1.0 << 1e-05 << "1e-05"
                               << "1.0";
        // The change to exponent form comes at 1e16; the next row shows 1e15 still written out in
        // full.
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
        QCOMPARE(app->state.concs, std::vector<double>{concentration});
        QCOMPARE(app->state.absvals, std::vector<double>{absorbance}); // kept unrounded
        QCOMPARE(app->ui.tree->topLevelItemCount(), 1);
        QCOMPARE(cell(0, 0), conc_cell);
        QCOMPARE(cell(0, 1), abs_cell);
        QCOMPARE(app->ui.entry->text(), QString());
    }

    void refused_entries_data()
    {
        QTest::addColumn<QString>("typed");
        // Besides plain nonsense: a decimal comma, which stays refused under the German locale,
        // hexadecimal, infinities and NaN, which could not be fitted, and 1e999, which is beyond
        // the largest double of about 1.8e308.
        for (const char* t : {"", "   ", "abc", "1,5", "0x10", "inf", "-Infinity", "nan", "1e999"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }
    void refused_entries()
    {
        QFETCH(QString, typed);
        // One good standard goes in first, so the counts of 1 below show that a refused entry
        // neither adds a standard nor disturbs those recorded.
        QCOMPARE(add(QStringLiteral("1"), 0.1), QString());
        QCOMPARE(add(typed, 0.2), QStringLiteral("Invalid concentration"));
        QCOMPARE(app->state.concs.size(), std::size_t{1});
        QCOMPARE(app->state.absvals.size(), std::size_t{1});
        QCOMPARE(app->ui.tree->topLevelItemCount(), 1);
        // The text stays for the operator to correct, unlike after an accepted entry, which
        // empties the field.
        QCOMPARE(app->ui.entry->text(), typed);
    }

    void message_box_is_an_error_over_the_window()
    {
        app->ui.entry->setText(QStringLiteral("abc"));
        // Pressed directly, not through add(), which hands back the text alone: here the title,
        // the icon and the parent of the message matter.
        app->ui.std_btn->click();
        QCOMPARE(catcher->messages.size(), 1);
        const CaughtMessage m = catcher->messages.takeFirst();
        QCOMPARE(m.title, QStringLiteral("Error"));
        QCOMPARE(m.icon, QMessageBox::Critical);
        QCOMPARE(m.parent, app->ui.root);
    }

    void new_rows_scroll_into_view()
    {
        // The absorbances lie on one line, so the fits made from the third standard on raise no
        // message.
        for (int i = 1; i <= 25; ++i)
            QCOMPARE(add(QString::number(i), 0.01 * i), QString());
        QTreeWidget* tree = app->ui.tree;
        QCOMPARE(tree->topLevelItemCount(), 25);
        QCOMPARE(cell(24, 0), QStringLiteral("25.0"));
        const QRect last = tree->visualItemRect(tree->topLevelItem(24));
        // Both rectangles are in viewport coordinates. contains() asks for the whole row, so a
        // last row cut by the lower edge fails.
        QVERIFY(tree->viewport()->rect().contains(last));
        // The table has scrolled without showing a bar, so the operator depends on new rows being
        // brought into view.
        QVERIFY(!tree->verticalScrollBar()->isVisible());
    }

    void plot_asks_until_three_standards()
    {
        QCOMPARE(add(QStringLiteral("1"), 0.2), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.4), QString());
        QCOMPARE(plot().chart->title(), QStringLiteral("Add at least three standards"));
        QVERIFY(!plot().points->isVisible());
        QVERIFY(!plot().line->isVisible());
        QVERIFY(!plot().box->isVisible());
        QCOMPARE(plot().x_axis->titleText(), QString());
        QCOMPARE(app->ui.eq_lbl->text(), QStringLiteral("Equation: -"));

        // With two standards the unknown can be measured already.
        set_absorbance(0.3);
        QCOMPARE(measure(), QString());
        // The line through (1, 0.2) and (2, 0.4) rises 0.2 per unit from zero, so 0.3 reads as
        // 1.5.
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: 1.5000"));
        // Measuring uses the two-point line but draws nothing: the plot still asks for a third
        // standard.
        QCOMPARE(plot().chart->title(), QStringLiteral("Add at least three standards"));
    }

    void plot_shows_standards_line_and_equation()
    {
        // Entered out of order on purpose. The means are 7/3 and 0.47, the sums of squares and
        // products 14/3 and 1.01, so the slope is 1.01 / (14/3) = 0.216429 and the intercept 0.47
        // - 0.216429 * 7/3 = -0.035.
        const Standards standards{{"4", 0.83}, {"1", 0.18}, {"2", 0.40}};
        for (const auto& [c, a] : standards)
            QCOMPARE(add(c, a), QString());
        QCOMPARE(plot().chart->title(), QString());
        QCOMPARE(plot().points->count(), 3);
        // The points keep the order of entry, so the first one is the standard at 4, although the
        // line below starts at 1.
        QCOMPARE(plot().points->at(0), QPointF(4, 0.83));
        QCOMPARE(plot().line->count(), 300);
        // The line runs from the lowest to the highest concentration, not from the first to the
        // last entered.
        QCOMPARE(plot().line->at(0).x(), 1.0);
        QCOMPARE(plot().line->at(299).x(), 4.0);
        QCOMPARE(plot().x_axis->titleText(), QStringLiteral("Concentration"));
        QCOMPARE(plot().y_axis->titleText(), QStringLiteral("Absorbance"));
        QVERIFY(plot().x_axis->min() <= 1.0 && plot().x_axis->max() >= 4.0);
        QVERIFY(plot().y_axis->min() <= 0.18 && plot().y_axis->max() >= 0.83);

        // m = 0.2164285..., b = -0.035, a negative intercept after the plus sign
        const QString equation = QStringLiteral("A=0.216429C+-0.035000");
        const QString r2 = QStringLiteral("R\u00B2=0.99997");
        QVERIFY(plot().box->isVisible());
        QCOMPARE(plot().box_text->text(), equation + "\n" + r2);
        QCOMPARE(app->ui.eq_lbl->text(), "Equation:\n" + equation + "\n" + r2);
        // The standards rise, so the drawn line has to rise too; reversed y values would be caught
        // here.
        QVERIFY(plot().line->at(0).y() < plot().line->at(299).y());
    }

    void text_box_sits_at_the_top_left_of_the_plot_area()
    {
        for (const auto& [c, a] : Standards{{"1", 0.1}, {"2", 0.2}, {"3", 0.31}})
            QCOMPARE(add(c, a), QString());
        // A function and not a value, because the plot area changes with the layout. The corner is
        // 2 % in from the left and the top: an area 500 wide starting at 60 puts the box at 70.
        const auto expected_corner = [this] {
            const QRectF area = plot().chart->plotArea();
            return QPointF(area.left() + 0.02 * area.width(), area.top() + 0.02 * area.height());
        };
        // The layout is done in the event loop after the last standard, so the position is waited
        // for.
        QTRY_COMPARE(plot().box->pos(), expected_corner());
        QCOMPARE(plot().box->brush().color().alpha(), qRound(0.8 * 255));
        QCOMPARE(plot().box->brush().color().rgb(), QColor(Qt::white).rgb());
        const QRectF before = plot().chart->plotArea();
        app->ui.root->resize(1400, 950);
        // Waits until the new layout has arrived; comparing earlier would test the box against the
        // old plot area and prove nothing.
        QTRY_VERIFY(plot().chart->plotArea() != before);
        // Compared without waiting: once the plot area has changed, the box must already have
        // moved with it.
        QCOMPARE(plot().box->pos(), expected_corner());
    }

    // The slope of standards at 1e-150 has over 150 digits: the box keeps inside the plot, its
    // long line cut at the end, and offers the whole text as its tool tip.
    void text_box_stays_inside_the_plot()
    {
        // The slope is 0.1 / 1e-150 = 1e149, which written in fixed point has 150 digits before
        // the point.
        for (const auto& [c, a] : Standards{{"1e-150", 0.1}, {"2e-150", 0.2}, {"3e-150", 0.3}})
            QCOMPARE(add(c, a), QString());
        const QString full = plot().box_full_text;
        QVERIFY(full.startsWith(QStringLiteral("A=")) && full.size() > 150);
        QCOMPARE(app->ui.eq_lbl->text(), QStringLiteral("Equation:\n") + full);
        // The box is cut to fit during layout, so its right edge is waited for before its text is
        // read.
        QTRY_VERIFY(plot().box->sceneBoundingRect().right() <= plot().chart->plotArea().right());
        const QStringList shown = plot().box_text->text().split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].endsWith(QChar(0x2026)));
        // Without the ellipsis, the shown line must be the beginning of the full text: digits may
        // be cut off at the end but not altered.
        QVERIFY(full.startsWith(shown[0].chopped(1)));
        QCOMPARE(shown[1], QStringLiteral("R\u00B2=1.00000"));
        QVERIFY(plot().box_details.startsWith(QStringLiteral("s(m)=")));
        // When the line is cut, the tool tip leads with the whole equation and the statistics
        // follow. The second half of the test shows the equation left out when nothing is cut.
        QCOMPARE(plot().box->toolTip(), full + QLatin1Char('\n') + plot().box_details);

        // An ordinary line fits whole: its tool tip has the statistics alone.
        cleanup();
        // Calling cleanup and init by hand gives an empty window; otherwise these standards would
        // join the three at 1e-150.
        init();
        for (const auto& [c, a] : Standards{{"1", 0.1}, {"2", 0.2}, {"3", 0.3}})
            QCOMPARE(add(c, a), QString());
        QCOMPARE(plot().box_text->text(), plot().box_full_text);
        QVERIFY(plot().box_details.startsWith(QStringLiteral("s(m)=")));
        QCOMPARE(plot().box->toolTip(), plot().box_details);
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
        // Two standards first: n - 2 = 0 degrees of freedom, so an unknown can be read but no
        // interval computed.
        QCOMPARE(add(textbook[0].first, textbook[0].second), QString());
        QCOMPARE(add(textbook[1].first, textbook[1].second), QString());
        set_absorbance(5.0);
        ui.measure_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        const QString no_freedom =
            QStringLiteral("No 95 % interval: two standards leave no degree of freedom");
        QCOMPARE(ui.unk_lbl->details(), no_freedom);
        // details() is checked at once but tip() is waited for, as the tip is set when the label
        // is laid out.
        QTRY_COMPARE(ui.unk_lbl->tip(), no_freedom);
        QTRY_COMPARE(ui.eq_lbl->tip(), QString()); // no equation yet

        // The other five bring the count to seven, which leaves 7 - 2 = 5 degrees of freedom.
        for (qsizetype i = 2; i < textbook.size(); ++i)
            QCOMPARE(add(textbook[i].first, textbook[i].second), QString());
        // The concentrations have the mean 6 and a sum of squares of 112 about it, so s(m) =
        // 0.432848 / sqrt(112) = 0.0409.
        const QString stats = QStringLiteral("s(m)=0.040900\ns(b)=0.294936\ns(y/x)=0.432848\nn=7\n"
                                             "No standard lies off the line");
        QCOMPARE(ui.eq_lbl->text(), QStringLiteral("Equation:\n") + plot().box_full_text);
        QTRY_COMPARE(ui.eq_lbl->tip(), stats);
        QCOMPARE(ui.eq_lbl->accessibleDescription(), stats);
        // The statistics belong to the tool tip; a second line break here would mean that they had
        // slipped into the equation text.
        QCOMPARE(plot().box_full_text.count(QLatin1Char('\n')), 1); // the box shows two lines
        QCOMPARE(plot().box->toolTip(), stats);

        set_absorbance(13.5);
        ui.measure_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        // The line gives (13.5 - 1.517857) / 1.930357 = 6.2072. The test holds the first digits
        // and, through the length, the four decimals.
        QVERIFY2(ui.unk_lbl->text().startsWith(QStringLiteral("Unknown: 6.2")) &&
                     ui.unk_lbl->text().size() == QStringLiteral("Unknown: 6.2091").size(),
                 qPrintable(ui.unk_lbl->text()));
        // Half the width is t times s(x0): 2.571 * 0.23975 = 0.6164, taken from and added to
        // 6.2072. s(x0) is 0.432848 / 1.930357 * sqrt(1 + 1/7 + a small term for the distance from
        // the mean).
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
        // Floating-point sums can differ in their last bits with the order of adding. The texts
        // must not show it, whether the standards come rising or mixed.
        for (const QList<int>& order :
             {QList<int>{0, 1, 2, 3}, QList<int>{3, 1, 0, 2}, QList<int>{2, 3, 1, 0}}) {
            // Starts each order from an empty window; the slots are called by hand because the
            // loop runs inside one test.
            cleanup();
            init();
            for (int i : order)
                QCOMPARE(add(standards[i].first, standards[i].second), QString());
            set_absorbance(0.3);
            QCOMPARE(measure(), QString());
            // The three texts are joined so that one comparison per order covers the label, the
            // plot's box and the unknown.
            texts << app->ui.eq_lbl->text() + "|" + plot().box_text->text() + "|" +
                         app->ui.unk_lbl->text();
            // The ends are the smallest and the largest concentration, whichever was entered
            // first.
            QCOMPARE(plot().line->at(0).x(), 0.5);
            QCOMPARE(plot().line->at(299).x(), 4.0);
        }
        QCOMPARE(texts[1], texts[0]);
        QCOMPARE(texts[2], texts[0]);
    }

    void equal_absorbances()
    {
        for (const auto& [c, a] : Standards{{"1", 0.25}, {"2", 0.25}, {"3", 0.25}})
            QCOMPARE(add(c, a), QString());
        // With no spread in the absorbances the usual ratio for R² would be 0/0; a flat line
        // through all the points is reported as a perfect fit.
        QCOMPARE(app->ui.eq_lbl->text(),
                 QStringLiteral("Equation:\nA=0.000000C+0.250000\nR\u00B2=1.00000"));
        // The equation can be shown but not turned round: the unknown is (A - b) / m, and m is
        // zero. The label keeps its dash.
        QCOMPARE(measure(), QStringLiteral("Calibration slope is zero"));
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
    }

    // A line is flat when it rises less than 1e-12 absorbance across the standards, whatever the
    // unit of concentration.
    void flat_is_a_rise_below_1e_12_data()
    {
        QTest::addColumn<Standards>("standards");
        QTest::addColumn<QString>("message");
        // The slope is only 1e-21, but across 2e20 it rises by 0.2. A limit on the slope itself
        // would wrongly call this line flat.
        QTest::newRow("molecules per litre")
            << Standards{{"1e20", 0.1}, {"2e20", 0.2}, {"3e20", 0.3}} << QString();
        QTest::newRow("rise of 4e-13")
            << Standards{{"1", 0.5}, {"2", 0.5 + 4e-13}} << "Calibration slope is zero";
        // 1e-14 * 1000 = 1e-11, ten times the limit, so this line counts as rising in spite of its
        // tiny slope.
        QTest::newRow("slope 1e-14 rising 1e-11")
            << Standards{{"0", 0.5}, {"1000", 0.5 + 1e-11}} << QString();
        // The distance between these concentrations overflows to infinity, so the rise must not be
        // worked out from a plain difference.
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
        // Measures the absorbance of the last standard, so the expected unknown is simply its
        // concentration.
        set_absorbance(standards.last().second);
        QCOMPARE(measure(), message);
        if (message.isEmpty()) { // the last standard, read back off the line
            const double c = standards.last().first.toDouble();
            // mid(9) skips the nine characters of "Unknown: ".
            const double shown = app->ui.unk_lbl->text().mid(9).toDouble();
            // The tolerance is relative, as the concentrations reach from 1000 to 3e20. Doubles
            // just above 0.5 are 1.1e-16 apart, about 1e-5 of a rise of 1e-11, so that row cannot
            // come back exactly.
            QVERIFY2(std::abs(shown - c) <= 1e-4 * std::abs(c),
                     qPrintable(app->ui.unk_lbl->text()));
        } else
            QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
    }

    // Concentrations in mol/L give an unknown around 1e-5, in large units a slope around 1e-7:
    // written in exponent notation, not as zero, in the label and the plot's box alike.
    void small_results_do_not_read_zero()
    {
        // The slope is 1e4, so 0.29047 gives 2.9047e-05 and -0.00049 gives -4.9e-08. With four
        // fixed decimals both would read as zero.
        for (const auto& [c, a] : Standards{{"1e-5", 0.1}, {"2e-5", 0.2}, {"4e-5", 0.4}})
            QCOMPARE(add(c, a), QString());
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
        // The slope 0.2 / 1e6 = 2e-07 turns to exponent form, while the intercept of zero stays in
        // fixed point: the form is chosen for each number on its own.
        const QString equation = QStringLiteral("A=2.000000e-07C+0.000000");
        QCOMPARE(app->ui.eq_lbl->text(),
                 "Equation:\n" + equation + QStringLiteral("\nR\u00B2=1.00000"));
        QCOMPARE(plot().box_text->text(), equation + QStringLiteral("\nR\u00B2=1.00000"));
    }

    // Standards 5e-324 apart with absorbances 1 apart need a slope beyond the largest double:
    // the line cannot be fitted, which Add Standard reports and Measure Unknown passes over.
    void slope_beyond_the_largest_double()
    {
        QCOMPARE(add(QStringLiteral("0"), 0.0), QString());
        QCOMPARE(add(QStringLiteral("5e-324"), 1.0), QString());
        set_absorbance(0.5);
        // With two standards the line is tried only when measuring. The failure raises no message
        // and shows in the label alone.
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
        // The third standard is the first for which Add Standard fits a line, so the failure is
        // reported here, although the slope was already too large with two.
        QCOMPARE(add(QStringLiteral("1e-323"), 2.0), QStringLiteral("Invalid concentration"));
        // The third standard is kept in the table although its fit failed.
        QCOMPARE(app->ui.tree->topLevelItemCount(), 3);
        QCOMPARE(app->ui.eq_lbl->text(), QStringLiteral("Equation: -"));
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
    }

    void failing_fit_reported_and_standard_kept()
    {
        QCOMPARE(add(QStringLiteral("2"), 0.1), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.2), QString());
        // With three equal concentrations there is no spread to divide by, so no slope exists. The
        // first two raised nothing, since no line is fitted until the third.
        QCOMPARE(add(QStringLiteral("2"), 0.3), QStringLiteral("Invalid concentration"));
        QCOMPARE(app->state.concs.size(), std::size_t{3});
        QCOMPARE(app->ui.tree->topLevelItemCount(), 3);
        // The message has the same text as for a refused entry, but the outcome differs: the
        // standard is recorded and the field emptied. In refused_entries() nothing is recorded and
        // the text stays.
        QCOMPARE(app->ui.entry->text(), QString());
        QCOMPARE(app->ui.eq_lbl->text(), QStringLiteral("Equation: -"));
        // The plot no longer asks for standards: its axes are empty, and it says why.
        QCOMPARE(plot().chart->title(), QString());
        QVERIFY(!plot().points->isVisible() && !plot().line->isVisible());
        QVERIFY(!plot().box->isVisible());
        // The title is empty by now, so the reason is looked for in the description that assistive
        // tools read.
        QCOMPARE(
            app->ui.canvas->accessibleDescription(),
            QStringLiteral("The standards' concentrations are all equal: no line can be fitted"));
        // Measure Unknown says nothing when the line cannot be fitted.
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
        // A different concentration makes the line fittable again.
        QCOMPARE(add(QStringLiteral("4"), 0.5), QString());
        QCOMPARE(plot().points->count(), 4);
        // The three at 2 average 0.2 and the one at 4 has 0.5, so the slope is 0.3 / 2 = 0.15. The
        // intercept is left open by the comparison.
        QVERIFY(app->ui.eq_lbl->text().startsWith(QStringLiteral("Equation:\nA=0.150000C+")));
    }

    // A standard off the line is drawn as a red triangle, named in the legend, the plot's
    // description and the equation's tool tip; the others stay blue circles.
    void standard_off_the_line_is_marked()
    {
        // Four of the five lie on A = 2.5 C; the third should read 0.6 there and reads 0.651.
        const Standards five{
            {"0.08", 0.2}, {"0.16", 0.4}, {"0.24", 0.651}, {"0.32", 0.8}, {"0.4", 1.0}};
        for (const auto& [c, a] : five)
            QCOMPARE(add(c, a), QString());
        const QString named = QStringLiteral(
            "Standard 3 (0.24, 0.651) lies off the line: check it, or measure it again");
        // The five standards are split between two series: one off the line leaves the ordinary
        // points and is drawn in off_points instead.
        QCOMPARE(plot().points->count(), 4);
        QCOMPARE(plot().off_points->count(), 1);
        QVERIFY(plot().off_points->isVisible());
        QCOMPARE(plot().off_points->markerShape(), QScatterSeries::MarkerShapeTriangle);
        QVERIFY(plot().off_points->color() != plot().points->color());
        QVERIFY(plot().chart->legend()->isVisible());
        // Positions on the chart are compared, not series values: the series is in axis units, so
        // the typed standard goes through to_axis_units with each axis's own ticks before both are
        // mapped.
        const QPointF marked =
            plot().chart->mapToPosition(plot().off_points->at(0), plot().off_points);
        const QPointF expected = plot().chart->mapToPosition(
            QPointF(to_axis_units(0.24, plot().x_ticks), to_axis_units(0.651, plot().y_ticks)),
            plot().off_points);
        QCOMPARE(marked, expected);
        QVERIFY2(app->ui.canvas->accessibleDescription().endsWith(named + QLatin1Char('.')),
                 qPrintable(app->ui.canvas->accessibleDescription()));
        QVERIFY2(app->ui.eq_lbl->details().endsWith(named), qPrintable(app->ui.eq_lbl->details()));

        // Measured again, the standard is on the line; the table keeps every standard, the
        // plot marks none and hides the legend.
        close();
        // A new window is needed, as the standard off the line would otherwise stay among those
        // fitted.
        QVERIFY(open());
        // Only the third absorbance is replaced, 0.651 by 0.6, which puts all five on the line.
        for (const auto& [c, a] : five)
            QCOMPARE(add(c, c == QStringLiteral("0.24") ? 0.6 : a), QString());
        QCOMPARE(plot().points->count(), 5);
        QCOMPARE(plot().off_points->count(), 0);
        QVERIFY(!plot().chart->legend()->isVisible());
        QVERIFY(
            app->ui.eq_lbl->details().endsWith(QStringLiteral("No standard lies off the line")));
    }

    // When the standards can no longer be fitted, the equation label keeps the last line, greyed,
    // and says which standards it belongs to; the next line that fits turns it black again.
    void line_that_no_longer_fits_says_so()
    {
        // Reads the palette at each call, so the same check serves before and after the label
        // turns grey.
        const auto colour = [&] { return app->ui.eq_lbl->palette().color(QPalette::WindowText); };
        // The concentrations are a few times the smallest double, but with absorbances around
        // 1e-300 the slope is about 2e23, which a double holds easily.
        QCOMPARE(add(QStringLiteral("0"), 0.0), QString());
        QCOMPARE(add(QStringLiteral("5e-324"), 1e-300), QString());
        QCOMPARE(add(QStringLiteral("1e-323"), 2e-300), QString());
        const QString fitted = app->ui.eq_lbl->text();
        QVERIFY(fitted.startsWith(QStringLiteral("Equation:\nA=")));
        QCOMPARE(colour(), QColor(Qt::black));

        // An absorbance of 1 at 1.5e-323 asks for a slope far beyond 1.8e308, so the fit with four
        // standards fails.
        QCOMPARE(add(QStringLiteral("1.5e-323"), 1.0), QStringLiteral("Invalid concentration"));
        // The old equation stays in view; the colour and the details have to tell that it no
        // longer covers what is in the table.
        QCOMPARE(app->ui.eq_lbl->text(), fitted);
        QVERIFY(colour() != QColor(Qt::black));
        const QString old = QStringLiteral(
            "This is the line of the first 3 standards, the last that could be fitted. The 4 "
            "standards now recorded cannot be fitted: the line's slope or intercept lies beyond "
            "the largest number.");
        QCOMPARE(app->ui.eq_lbl->details(), old);
        QCOMPARE(app->ui.eq_lbl->accessibleDescription(), old);

        // A standard at 1 spreads the concentrations again: the mean is 0.2 for both quantities,
        // and the slope becomes a moderate -0.25.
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
        // Seventeen significant digits bring the same double back when read, which the rows with
        // neighbouring doubles and the largest one need.
        const auto exact = [](double v) { return QString::number(v, 'g', 17); };
        QTest::addColumn<Standards>("standards");
        QTest::addColumn<QString>("last_x_label");
        // The first plot covers 0 to 2 and the next 0 to 100000. A spacing of 0.5 that suits the
        // first would put 200001 ticks on the second, so the spacing must be chosen anew.
        QTest::newRow("unit slip: 0, 1, 2, then 100000")
            << Standards{{"0", 0.0}, {"1", 0.1}, {"2", 0.2}, {"100000", 0.3}} << "100000";
        QTest::newRow("a million-fold jump")
            << Standards{{"0", 0.0}, {"1", 0.1}, {"2", 0.2}, {"1000000", 0.3}} << "1000000";
        QTest::newRow("first plot in thousands")
            << Standards{{"1000", 0.1}, {"2000", 0.2}, {"5000", 0.5}} << "5000";
        // The same jump on the absorbance axis: from a range of 2e-06 to one of about 0.2.
        QTest::newRow("absorbances millionths apart, then a normal one")
            << Standards{{"1", 0.500001}, {"2", 0.500002}, {"3", 0.500003}, {"4", 0.3}} << "4";
        QTest::newRow("equal absorbances")
            << Standards{{"1", 0.25}, {"2", 0.25}, {"3", 0.25}} << "3.0";
        QTest::newRow("negative") << Standards{{"-5", -0.5}, {"-3", -0.3}, {"-1", -0.1}} << "-1";
        QTest::newRow("very large")
            << Standards{{"1e300", 0.1}, {"2e300", 0.2}, {"3e300", 0.3}} << "3.0e+300";
        // The width of this axis overflows a double, so the checks below can work only on values
        // in axis units.
        QTest::newRow("the whole range of a double")
            << Standards{{exact(-max), -0.5}, {"0", 0.0}, {exact(max), 0.5}} << "1e+308";
        QTest::newRow("far below 1e-154")
            << Standards{{"1e-200", 0.1}, {"2e-200", 0.2}, {"3e-200", 0.3}} << "3.0e-200";
        // An empty text means that the last label is not compared; the other checks still apply.
        QTest::newRow("subnormal, equal absorbances")
            << Standards{{"5e-324", 0.2}, {"1e-323", 0.2}, {"1.5e-323", 0.2}} << QString();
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
            // Below three standards the plot has no points to show. From the third on the axes are
            // checked after every addition, not just at the end.
            if (app->state.concs.size() < 3)
                continue;
            QTest::qWait(20); // let the chart lay itself out
            for (QCategoryAxis* axis : {plot().x_axis, plot().y_axis}) {
                const bool x = axis == plot().x_axis;
                QVERIFY(std::isfinite(axis->min()) && std::isfinite(axis->max()));
                QVERIFY(axis->min() < axis->max());
                // The casts give both series one common type for the list; the fitted line has to
                // stay within the axes just as the points do.
                for (const QXYSeries* series :
                     {static_cast<QXYSeries*>(plot().points), static_cast<QXYSeries*>(plot().line)})
                    for (const QPointF& p : series->points()) {
                        // The series hold axis units, as do min() and max(), so the comparison
                        // needs no conversion.
                        const double v = x ? p.x() : p.y();
                        QVERIFY2(axis->min() <= v && v <= axis->max(), qPrintable(c));
                    }
                // Read from the scene, so a label that the chart hides or leaves out is missing
                // here and fails the comparison with tick_labels() below.
                const QStringList labels =
                    shown_labels(plot().chart, x ? Qt::Horizontal : Qt::Vertical);
                QVERIFY2(labels.size() >= 2 && labels.size() <= 12,
                         qPrintable(labels.join(QLatin1Char(' '))));
                for (qsizetype i = 0; i < labels.size(); ++i) {
                    QVERIFY2(!labels[i].contains(QLatin1Char(',')), qPrintable(labels[i]));
                    if (i > 0)
                        QVERIFY2(labels[i] != labels[i - 1],
                                 qPrintable(labels.join(QLatin1Char(' ')) + " / " +
                                            tick_labels(x ? plot().x_ticks : plot().y_ticks)
                                                .join(QLatin1Char(' '))));
                }
                // What the chart shows is what the ticks were computed to be, each label on its
                // tick.
                const AxisTicks& ticks = x ? plot().x_ticks : plot().y_ticks;
                QCOMPARE(labels, tick_labels(ticks));
                const QRectF area = plot().chart->plotArea();
                const QList<ShownLabel> items =
                    shown_label_items(plot().chart, x ? Qt::Horizontal : Qt::Vertical);
                for (qsizetype i = 0; i < items.size(); ++i) {
                    // The tick's distance from the lower end as a part of the whole: a tick at 2
                    // on an axis from 0 to 4 has the share 0.5. It is then measured from the left
                    // for x, but upwards from the bottom for y.
                    const double share = (ticks.ticks[i] - ticks.lo) / (ticks.hi - ticks.lo);
                    const double place = x ? area.left() + share * area.width()
                                           : area.bottom() - share * area.height();
                    const double centre = x ? items[i].centre.x() : items[i].centre.y();
                    // 1.5 pixels allow for the rounding of text positions while still catching a
                    // label that sits on a neighbouring tick.
                    QVERIFY2(std::abs(centre - place) <= 1.5,
                             qPrintable(items[i].text + " at " + QString::number(centre) +
                                        ", tick at " + QString::number(place)));
                }
            }
        }
        // Checked once after the last standard, since the expected text belongs to the complete
        // set.
        if (!last_x_label.isEmpty())
            QCOMPARE(shown_labels(plot().chart, Qt::Horizontal).last(), last_x_label);
    }

    // Runs the event loop until the chart's plot area has stayed put for a while; false if it
    // keeps changing (the labels' angle and the layout feeding each other).
    bool settle()
    {
        // At most 20 rounds of 40 ms, so a layout that never comes to rest fails after about 0.8 s
        // and does not hang the test.
        for (int round = 0; round < 20; ++round) {
            // A new spy in each round counts the changes of that round alone; one quiet round is
            // taken as settled.
            QSignalSpy changes(plot().chart, &QChart::plotAreaChanged);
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
        QTest::addColumn<Standards>("standards");
        QTest::addColumn<int>("angle_at_start");
        QTest::addColumn<int>("angle_at_smallest");
        // Flat at the starting size and upright in the smallest window, so this row sees the
        // labels turn both ways.
        QTest::newRow("labels like 100000.5")
            << Standards{{"100000.1", 0.1}, {"100000.3", 0.2}, {"100000.5", 0.3}} << 0 << -90;
        // Too long to lie flat even at the starting size, so the angle is -90 at both sizes. The
        // row after it is the opposite: short enough to lie flat at both.
        QTest::newRow("ulps apart at 1e300: long labels")
            << Standards{{"1e300", 0.1},
                         {"1.0000000000000002e300", 0.2},
                         {"1.0000000000000004e300", 0.3}}
            << -90 << -90;
        QTest::newRow("short labels") << Standards{{"1", 0.1}, {"2", 0.2}, {"4", 0.4}} << 0 << 0;
    }
    void x_labels_follow_the_plot_width()
    {
        QFETCH(Standards, standards);
        QFETCH(int, angle_at_start);
        QFETCH(int, angle_at_smallest);
        for (const auto& [c, a] : standards)
            QCOMPARE(add(c, a), QString());
        const QSize start = app->ui.root->size();
        QList<QSize> sizes{start};
        // Narrows the window in steps of 100 at full height, to catch widths at which the labels
        // are just about to turn.
        for (int width = start.width() - 100; width > 300; width -= 100)
            sizes << QSize(width, start.height());
        // A window cannot shrink below its minimum, so 1 x 1 gives the smallest it allows. The
        // return to the start shows whether turned labels lie flat again.
        sizes << QSize(1, 1) << start; // the smallest window, and back
        for (const QSize& size : sizes) {
            app->ui.root->resize(size);
            // Needed before anything is read: turning the labels changes the plot's height, which
            // triggers another layout.
            QVERIFY(settle());
            const int angle = plot().x_axis->labelsAngle();
            // Gives the size the window really took, which for 1 x 1 is not the size asked for.
            const QString where = QStringLiteral("window %1 x %2, angle %3: ")
                                      .arg(app->ui.root->width())
                                      .arg(app->ui.root->height())
                                      .arg(angle);
            // The starting size comes first and last in the list, so the angle is checked both
            // before and after the narrowing.
            if (size == start)
                QCOMPARE(angle, angle_at_start);
            if (size == QSize(1, 1))
                QCOMPARE(angle, angle_at_smallest);

            const QList<ShownLabel> shown = shown_label_items(plot().chart, Qt::Horizontal);
            QStringList texts;
            for (const ShownLabel& l : shown)
                texts << l.text;
            QCOMPARE(texts, tick_labels(plot().x_ticks));
            const QRectF chart_rect = plot().chart->sceneBoundingRect();
            // The axis title, whole or cut at its end.
            QRectF title;
            // The title has to be found by its text, so an ellipsis of either form is taken off
            // and the rest must be a beginning of "Concentration". Tick labels are numbers and
            // cannot match.
            for (QGraphicsItem* item : plot().chart->scene()->items()) {
                auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(item);
                QString text = t && t->isVisible() ? t->toPlainText() : QString();
                for (const QString& ellipsis : {QStringLiteral("..."), QStringLiteral("\u2026")})
                    if (text.endsWith(ellipsis))
                        text.chop(ellipsis.size());
                // The test for empty text matters, as any string starts with the empty one. If no
                // title is shown, the rectangle stays empty and intersects nothing.
                if (!text.isEmpty() && QStringLiteral("Concentration").startsWith(text))
                    title = t->sceneBoundingRect();
            }
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const QString& text = shown[i].text;
                // The title may be cut, a tick label may not: "1.00..." would name no value.
                QVERIFY2(!text.contains(QChar(0x2026)) && !text.contains(QLatin1String("...")),
                         qPrintable(where + text));
                QVERIFY2(chart_rect.contains(shown[i].rect), qPrintable(where + text));
                QVERIFY2(!shown[i].rect.intersects(title), qPrintable(where + text));
                // The labels are sorted along the axis, so testing neighbours is enough.
                if (i > 0)
                    QVERIFY2(!shown[i].rect.intersects(shown[i - 1].rect),
                             qPrintable(where + shown[i - 1].text + " / " + text));
            }
        }
    }

    void unknown_needs_two_standards()
    {
        // Tried with no standard and with one, the two counts that cannot give a line.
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
        // These three lie on A = 0.2 C, so 0.5 reads as 2.5, 1.0 as 5 and -0.1 as -0.5. The last
        // two fall outside 1 to 3 and are marked as extrapolated.
        const Standards rising{{"1", 0.2}, {"2", 0.4}, {"3", 0.6}};
        const QString beyond = QStringLiteral("Extrapolated: outside the standards (1.0 to 3.0)");
        QTest::newRow("inside the range") << rising << 0.5 << "Unknown: 2.5000" << QString();
        // The ends belong to the range: a reading equal to the top standard is not an
        // extrapolation.
        QTest::newRow("at the top standard") << rising << 0.6 << "Unknown: 3.0000" << QString();
        QTest::newRow("above the range") << rising << 1.0 << "Unknown: 5.0000" << beyond;
        QTest::newRow("below: negative") << rising << -0.1 << "Unknown: -0.5000" << beyond;
        // The slope is -2000, so (1000 - 2000) / -2000 = 0.5. A falling line must not be mistaken
        // for a flat one.
        QTest::newRow("steep negative slope")
            << Standards{{"0", 2000.0}, {"1", 0.0}} << 1000.0 << "Unknown: 0.5000" << QString();
        // The slope of 1e-11 rises 1e-5 over the standards, well above the limit for a flat line,
        // and 5e-6 / 1e-11 = 500000.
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
        // The row count and the plot's text are taken before measuring, to be compared at the end:
        // Measure Unknown must leave both alone.
        const int rows = app->ui.tree->topLevelItemCount();
        const QString plot_text = plot().box_text->text();
        set_absorbance(absorbance);
        QCOMPARE(measure(), QString());
        QCOMPARE(app->ui.unk_lbl->text(), shown);
        const QString details = app->ui.unk_lbl->details();
        // Comparing the two truths fails both for a missing notice and for one given inside the
        // range.
        QCOMPARE(details.startsWith(QStringLiteral("Extrapolated")), !outside.isEmpty());
        // Only the first line is compared, since the details may go on with the confidence
        // interval.
        if (!outside.isEmpty())
            QCOMPARE(details.section(QLatin1Char('\n'), 0, 0), outside);
        QCOMPARE(app->ui.unk_lbl->accessibleDescription(), details);
        QCOMPARE(app->ui.unk_lbl->mark(),
                 outside.isEmpty() ? FittedLabel::Mark::none : FittedLabel::Mark::warning);
        // Pressing again follows the reading; the table and the plot stay as they are.
        set_absorbance(standards.last().second);
        QCOMPARE(measure(), QString());
        // The expected text is the typed concentration with four zeros added, so the last standard
        // of a row has to be typed as a whole number.
        QCOMPARE(app->ui.unk_lbl->text(), "Unknown: " + standards.last().first + ".0000");
        QVERIFY(!app->ui.unk_lbl->details().startsWith(QStringLiteral("Extrapolated")));
        // Back inside the range, both the notice and the warning mark have to go, even after an
        // extrapolated reading.
        QCOMPARE(app->ui.unk_lbl->mark(), FittedLabel::Mark::none);
        QCOMPARE(app->ui.tree->topLevelItemCount(), rows);
        QCOMPARE(plot().box_text->text(), plot_text);
    }
};

// Creates a full QApplication, which the widgets and the chart need.
QTEST_MAIN(TestCalibration)
#include "test_calibration.moc"
