// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of any length keep the window's size; results leave through the clipboard.
#include "app_fixture.h"
#include "message_catcher.h"
#include "photometry/reading_quality.h"

#include "app/app.h"
#include "app/fitted_label.h"
#include "app/number_text.h"
#include "calibration/plot_widget.h"
#include "photometry/reading_quality.h"

#include <QClipboard>
#include <QFrame>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>

#include <cfloat>

using namespace spectro;

namespace {

// How a test puts a text into a label of the left column.
enum class Source { reading, unknown, equation, blank };

// The widest text the fixed-point rule writes: 309 digits before the point.
const QString widest_number = format_fixed(-DBL_MAX, 4);

} // namespace

// Each row of data meets a window of its own, and its values go in mostly as they would in use: as
// a reading, as standards, or by a click on Measure. The checks then compare what a label, cell or
// tool tip shows, or what the clipboard holds, with the whole text. The extreme doubles give texts
// of over 300 characters, far wider than the left column.
class TestTextOut : public QObject, public WindowSession {
    Q_OBJECT

    // Lets the layouts follow the new texts, as the event loop does between two readings.
    static void settle()
    {
        // Handling a layout request can post further events to the parents, so one pass may leave
        // the layout half done. The number of passes is fixed because the window is expected to
        // keep its size, which leaves no change to wait for.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // What hovering over `pos` in `w` shows as a tool tip; empty when the widget shows none.
    static QString hover(QWidget* w, QPoint pos)
    {
        // The event is sent straight to the widget, so no hover delay has to pass. It carries the
        // same point twice, in the widget's coordinates and in the screen's.
        QHelpEvent e(QEvent::ToolTip, pos, w->mapToGlobal(pos));
        QApplication::sendEvent(w, &e);
        // A widget without a tip ignores the event. Checking only for a visible tip would also
        // count one left over from an earlier hover.
        return e.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    static QString copy_from(QWidget* w)
    {
        // Without this, a copy that did nothing would return the text of an earlier copy and could
        // pass.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(w, QKeySequence(QKeySequence::Copy));
        return QGuiApplication::clipboard()->text();
    }

private Q_SLOTS:
    // The expected texts all have a decimal point, so under a locale that writes a comma they also
    // show that the formatting does not follow the C library's locale.
    void initTestCase() { QVERIFY2(c_library_uses_decimal_comma(), "de_DE.UTF-8 is not in force"); }

    // This runs before every data row too, so standards added for one row never enter the fit of
    // the next.
    void init() { QVERIFY(open()); }

    void cleanup() { close(); }

    void long_texts_are_cut_and_the_window_keeps_its_size_data()
    {
        QTest::addColumn<Source>("source");
        // The meaning depends on the source: the voltage read, the absorbance measured, the step
        // between the standards' concentrations, or the number written into the blank's label.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("window"); // as the operator left it
        const QSize start(1000, 650);
        QTest::newRow("reading 1e300")
            << Source::reading << 1e300 << "vol_lbl" << format_fixed(1e300, 4) + " V" << start;
        QTest::newRow("reading 1e300, window enlarged")
            << Source::reading << 1e300 << "vol_lbl" << format_fixed(1e300, 4) + " V"
            << QSize(1400, 900);
        QTest::newRow("reading -DBL_MAX")
            << Source::reading << -DBL_MAX << "vol_lbl" << widest_number + " V" << start;
        QTest::newRow("unknown -DBL_MAX") << Source::unknown << -DBL_MAX << "unk_lbl"
                                          << "Unknown: " + widest_number << start;
        // Standards at 0, 1e-150 and 2e-150 with absorbances 0, 1 and 2: a slope of 1e150.
        QTest::newRow("slope 1e150")
            << Source::equation << 1e-150 << "eq_lbl"
            << "Equation:\nA=" + format_fixed(1e150, 6) + "C+0.000000\nR\u00B2=1.00000" << start;
        // No reading gives a blank outside 0 to 5 V; the label itself is checked.
        QTest::newRow("blank") << Source::blank << -DBL_MAX << "blank_lbl"
                               << "Blank: " + widest_number + " V" << start;
    }
    void long_texts_are_cut_and_the_window_keeps_its_size()
    {
        QFETCH(Source, source);
        QFETCH(double, value);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QSize, window);
        const Widgets& ui = app->ui;
        auto* shown = ui.left->findChild<FittedLabel*>(label);
        QVERIFY(shown);
        // Taken before the resize and before the long text, so the later comparisons catch either
        // of them widening the column.
        const int column = ui.left->width();
        ui.root->resize(window);
        // Waits for the layout to follow the resize. QRect::right() is one less than the true
        // edge, hence the + 1: in a window 1000 wide, the right pane must end at 992, which leaves
        // a margin of 8.
        QVERIFY(run_until([&] { return ui.right->geometry().right() + 1 == window.width() - 8; }));
        QCOMPARE(ui.root->size(), window);
        QCOMPARE(ui.left->width(), column);

        switch (source) {
        case Source::reading:
            app->show_reading(ingest_reading(app->state, value));
            break;
        case Source::unknown:
            // Standards (0, 0) and (1, 1) give the line A = C, so the absorbance measured below
            // comes back unchanged as the concentration.
            QCOMPARE(add(QStringLiteral("0"), 0.0), QString());
            QCOMPARE(add(QStringLiteral("1"), 1.0), QString());
            set_absorbance(value);
            ui.measure_btn->click();
            break;
        case Source::equation:
            for (int i = 0; i < 3; ++i)
                QCOMPARE(add(QString::number(i * value), i), QString());
            break;
        case Source::blank:
            shown->setText(QStringLiteral("Blank: ") + format_fixed(value, 4) +
                           QStringLiteral(" V"));
            break;
        }
        QVERIFY(catcher->messages.isEmpty());
        settle();
        QCOMPARE(shown->text(), text);
        QCOMPARE(ui.root->size(), window);
        QCOMPARE(ui.left->width(), column);
        QVERIFY(shown->is_cut());
        QCOMPARE(shown->width(), column);
        // Each line that does not fit ends in an ellipsis and fits; the others are whole.
        const QStringList full = text.split('\n');
        const QStringList lines = shown->shown_text().split('\n');
        QCOMPARE(lines.size(), full.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Measured in the label's own font against the room inside its margins, since a line
            // may be cut and still be too wide.
            QVERIFY(shown->fontMetrics().horizontalAdvance(lines[i]) <=
                    shown->contentsRect().width());
            // A cut line without its last character, the ellipsis, must be the beginning of the
            // full line. In the equation, for example, the line with the slope has over 150
            // digits, while "Equation:" is short.
            if (lines[i] != full[i])
                QVERIFY2(lines[i].endsWith(QChar(0x2026)) &&
                             full[i].startsWith(lines[i].chopped(1)),
                         qPrintable(lines[i]));
        }
        // The loop above also accepts lines that are all whole, so this makes sure that at least
        // one was cut.
        QVERIFY(lines != full);
        // The tool tip gives the whole text, then the details of the result, if any: for these
        // readings, the light's limit.
        const QString details = shown->details();
        if (source == Source::reading)
            QCOMPARE(details, light_text(light_note(value, std::nullopt), false));
        else
            QCOMPARE(details.isEmpty(), source == Source::blank);
        QCOMPARE(hover(shown, shown->rect().center()),
                 details.isEmpty() ? text : text + QLatin1Char('\n') + details);

        // The next normal text is shown whole, centred, without a tool tip.
        if (source == Source::reading) {
            // The same label now gets a short text, which shows that nothing of the cut or its
            // tool tip stays behind.
            app->show_reading(ingest_reading(app->state, 2.5));
            settle();
            QCOMPARE(shown->text(), QStringLiteral("2.5000 V"));
            QVERIFY(!shown->is_cut());
            QCOMPARE(shown->shown_text(), shown->text());
            // Whole pixels need the tolerance: a label over pixels 0 to 299 has its centre at 149,
            // while 300 / 2 is 150.
            QVERIFY(std::abs(shown->geometry().center().x() - column / 2) <= 1);
            QCOMPARE(hover(shown, shown->rect().center()), QString());
            QCOMPARE(ui.root->size(), window);
            QCOMPARE(ui.left->width(), column);
        }
    }

    void every_cell_carries_its_whole_text_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("absorbance");
        QTest::addColumn<QString>("conc_cell");
        QTest::addColumn<QString>("abs_cell");
        // The concentration keeps all the digits needed to give the same double again, while the
        // absorbance is rounded to four decimals.
        QTest::newRow("a third") << "0.3333333333333333" << 1.0 / 3.0 << "0.3333333333333333"
                                 << "0.3333";
        QTest::newRow("smallest normal, negative")
            << "-2.2250738585072014e-308" << -DBL_MAX << "-2.2250738585072014e-308"
            << "-1.7976931348623157e+308";
        // An absorbance this small rounds to zero at four decimals and is written "0.0".
        QTest::newRow("largest") << "1.7976931348623157e308" << 4.9406564584124654e-324
                                 << "1.7976931348623157e+308"
                                 << "0.0";
        // The typed digits come back in their shortest form, -5e-324, which is the same double.
        // 123456.78904 rounds to 123456.7890 and loses its last zero.
        QTest::newRow("subnormal") << "-4.9406564584124654e-324" << 123456.78904 << "-5e-324"
                                   << "123456.789";
    }
    void every_cell_carries_its_whole_text()
    {
        QFETCH(QString, typed);
        QFETCH(double, absorbance);
        QFETCH(QString, conc_cell);
        QFETCH(QString, abs_cell);
        QCOMPARE(add(typed, absorbance), QString());
        QVERIFY(catcher->messages.isEmpty());
        QTreeWidget* tree = app->ui.tree;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* row = tree->topLevelItem(0);
        const QStringList expected{conc_cell, abs_cell};
        for (int column = 0; column < 2; ++column) {
            QCOMPARE(row->text(column), expected[column]);
            QCOMPARE(row->toolTip(column), expected[column]);
            // The rectangle is in the viewport's coordinates, so the hover goes to the viewport
            // and not to the tree.
            const QRect cell = tree->visualRect(tree->model()->index(0, column));
            QCOMPARE(hover(tree->viewport(), cell.center()), expected[column]);
        }
    }

    void table_copies_rows_in_table_order_data()
    {
        QTest::addColumn<QList<int>>(
            "clicks"); // rows clicked, the first alone, the others with Ctrl
        QTest::addColumn<QString>("copied");
        const QString heading = QStringLiteral("Conc\tAbs\n");
        const QString rows[] = {
            QStringLiteral("0.3333333333333333\t0.1\n"),
            QStringLiteral("-2.2250738585072014e-308\t-1.7976931348623157e+308\n"),
            QStringLiteral("1e+16\t0.0\n"),
            QStringLiteral("2.0\t0.6021\n"),
        };
        QTest::newRow("none selected: all")
            << QList<int>{} << heading + rows[0] + rows[1] + rows[2] + rows[3];
        // Row 3 is clicked before row 1, yet row 1 must be copied first.
        QTest::newRow("two, clicked out of order")
            << QList<int>{3, 1} << heading + rows[1] + rows[3];
        QTest::newRow("one") << QList<int>{2} << heading + rows[2];
        // The second click, with Ctrl, takes the row out of the selection again, and an empty
        // selection copies the whole table.
        QTest::newRow("selected, then unselected: all")
            << QList<int>{2, 2} << heading + rows[0] + rows[1] + rows[2] + rows[3];
    }
    void table_copies_rows_in_table_order()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, copied);
        // These four must match `rows` in the data function, in the same order: the table keeps
        // the order of entry and does not sort by concentration.
        QCOMPARE(add(QStringLiteral("0.3333333333333333"), 0.1), QString());
        QCOMPARE(add(QStringLiteral("-2.2250738585072014e-308"), -DBL_MAX), QString());
        QCOMPARE(add(QStringLiteral("1e16"), 0.0), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.60205999), QString());
        QTreeWidget* tree = app->ui.tree;
        QCOMPARE(tree->topLevelItemCount(), 4);
        // The clicks below rely on this mode, where a plain click selects one row alone and a Ctrl
        // click toggles a row.
        QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
        // The row without clicks has nothing else to give the table the focus.
        tree->setFocus();
        for (qsizetype i = 0; i < clicks.size(); ++i) {
            const QRect r = tree->visualItemRect(tree->topLevelItem(clicks[i]));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton,
                              i == 0 ? Qt::NoModifier : Qt::ControlModifier, r.center());
        }
        QCOMPARE(copy_from(tree), copied);
    }

    void results_can_be_selected_and_copied()
    {
        QCOMPARE(add(QStringLiteral("1"), 0.2), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.4), QString());
        QCOMPARE(add(QStringLiteral("4"), 0.8), QString());
        // The standards lie on A = 0.2 C, so 0.3 gives 0.3 / 0.2 = 1.5, the value expected at the
        // end.
        set_absorbance(0.3);
        app->ui.measure_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        for (QLabel* label : {app->ui.eq_lbl, app->ui.unk_lbl}) {
            QCOMPARE(label->textInteractionFlags(),
                     Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            label->setFocus();
            QVERIFY(label->hasFocus());
            // A label copies only its selected text, so everything is selected first.
            QTest::keySequence(label, QKeySequence(QKeySequence::SelectAll));
            QCOMPARE(copy_from(label), label->text());
        }
        // The unknown's label came last in the loop, so its text is still on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Unknown: 1.5000"));
    }

    void plot_is_copied_as_an_image()
    {
        QCOMPARE(add(QStringLiteral("1"), 0.2), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.4), QString());
        QCOMPARE(add(QStringLiteral("4"), 0.8), QString());
        PlotWidget* canvas = app->ui.canvas;
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
        QVERIFY(canvas->hasFocus());
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(QKeySequence::Copy));
        const QImage image = QGuiApplication::clipboard()->image();
        // The image is in device pixels: at a ratio of 2, a canvas of 400 x 300 gives 800 x 600.
        QCOMPARE(image.size(), canvas->size() * canvas->devicePixelRatio());
        // The plot as shown, without the frame that marks the focus.
        const QImage focused = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        app->ui.root->setFocus();
        QTRY_VERIFY(!canvas->hasFocus());
        const QImage unfocused = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Proves that the focus frame can be seen in a grab; otherwise the next comparison could
        // not tell whether the copy left it out.
        QVERIFY(focused != unfocused);
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), unfocused);
    }
};

// Makes a full QApplication, which the widgets and tool tips need.
QTEST_MAIN(TestTextOut)
#include "test_text_out.moc"
