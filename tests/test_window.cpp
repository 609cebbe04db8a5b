// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_fixture.h"
#include "message_catcher.h"

#include "app/app.h"
#include "calibration/plot.h"
#include "calibration/plot_widget.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace spectro;

// Checks the main window against exact texts, sizes, colours and icons, and checks how it reacts
// to buttons, typed text and readings. init() opens a session before a test runs and cleanup()
// closes it afterwards, so a test starts from a new window and reaches it through the inherited
// app pointer. Readings are put straight into the state with ingest_reading() and then drawn with
// show_reading(), so no instrument or port is needed. Message boxes end up in catcher->messages,
// where a test counts them and takes them out. Tests of start-up behaviour build a second App
// beside the session's own.
class TestWindow : public QObject, public WindowSession {
    Q_OBJECT

    QPoint pos_in_root(QWidget* w) const { return w->mapTo(app->ui.root, QPoint(0, 0)); }

private Q_SLOTS:
    // Without a decimal comma in the C library, the expected texts such as "2.5000 V" would not
    // show that formatting ignores the locale. Qt Test runs no test function when this one fails.
    void initTestCase() { QVERIFY2(c_library_uses_decimal_comma(), "de_DE.UTF-8 is not in force"); }

    // A window that does not open fails here, before the test function could use app.
    void init() { QVERIFY(open()); }

    // Qt Test calls this after a failed test too, so a failed check does not leave its window open
    // for the next test.
    void cleanup() { close(); }

    void start_up_texts_and_state()
    {
        const Widgets& ui = app->ui;
        QCOMPARE(ui.root->windowTitle(), QStringLiteral("Visible Spectrophotometer - by Orvandel"));
        QCOMPARE(ui.root->size(), QSize(1000, 650));
        QCOMPARE(ui.vol_lbl->text(), QStringLiteral("0.0000 V"));
        QCOMPARE(ui.abs_lbl->text(), QStringLiteral("0.0000"));
        QCOMPARE(ui.blank_lbl->text(), QStringLiteral("Blank: Not Set"));
        QCOMPARE(ui.eq_lbl->text(), QStringLiteral("Equation: -"));
        QCOMPARE(ui.unk_lbl->text(), QStringLiteral("Unknown: -"));
        QCOMPARE(ui.entry->text(), QString());
        QCOMPARE(ui.tree->topLevelItemCount(), 0);
        QCOMPARE(ui.tree->headerItem()->text(0), QStringLiteral("Conc"));
        QCOMPARE(ui.tree->headerItem()->text(1), QStringLiteral("Abs"));
        QCOMPARE(ui.port->currentText(), QStringLiteral("COM3"));
        QCOMPARE(ui.port->count(), 20);
        QCOMPARE(ui.port->itemText(0), QStringLiteral("COM1"));
        QCOMPARE(ui.port->itemText(19), QStringLiteral("COM20"));
        QCOMPARE(ui.canvas->title(), QStringLiteral("Add at least three standards"));
        QVERIFY(ui.canvas->plot_geometry().standards.isEmpty());
        QVERIFY(ui.canvas->plot_geometry().area.isEmpty()); // the title alone

        const AppState& s = app->state;
        // The blank voltage has a starting value although no blank is set; blank_resistance, still
        // empty, is what tells the two cases apart.
        QCOMPARE(s.blank_voltage, 5.0);
        QVERIFY(!s.blank_resistance);
        QCOMPARE(s.current_voltage, 0.0);
        QCOMPARE(s.current_absorbance, 0.0);
        QVERIFY(s.concs.empty() && s.absvals.empty());
        QVERIFY(!app->ser);

        QCOMPARE(ui.connect_btn->text(), QStringLiteral("Connect"));
        QCOMPARE(ui.blank_btn->text(), QStringLiteral("Set Blank"));
        QCOMPARE(ui.std_btn->text(), QStringLiteral("Add Standard"));
        QCOMPARE(ui.measure_btn->text(), QStringLiteral("Measure Unknown"));
    }

    void names_fonts_and_colours()
    {
        for (const char* name : {"root", "top", "left", "right", "port", "vol_lbl", "abs_lbl",
                                 "blank_lbl", "entry", "tree", "eq_lbl", "unk_lbl", "canvas"}) {
            // findChild() searches the descendants of root and never root itself, so root's own
            // name needs a separate comparison.
            const bool found =
                QLatin1String(name) == QLatin1String("root")
                    ? app->ui.root->objectName() == QLatin1String(name)
                    : app->ui.root->findChild<QWidget*>(QLatin1String(name)) != nullptr;
            QVERIFY2(found, name);
        }
        // pointSize() is -1 for a font sized in pixels, so such a font fails here even if it looks
        // right.
        const auto font_is = [](QWidget* w, int points, bool bold) {
            return w->font().pointSize() == points && w->font().bold() == bold;
        };
        QVERIFY(font_is(app->ui.vol_lbl, 22, true));
        QVERIFY(font_is(app->ui.abs_lbl, 22, true));
        QVERIFY(font_is(app->ui.unk_lbl, 12, true));
        for (QPushButton* b :
             {app->ui.connect_btn, app->ui.blank_btn, app->ui.std_btn, app->ui.measure_btn})
            QVERIFY(font_is(b, 10, true));
        QCOMPARE(app->ui.blank_lbl->font().bold(), false);
        // Lower-cased first, so the comparison does not depend on how the style spells its name.
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(app->ui.root->palette().color(QPalette::Window), QColor("#17324d"));
        QCOMPARE(app->ui.top->palette().color(QPalette::Window), QColor("#17324d"));
        QCOMPARE(app->ui.left->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(app->ui.right->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY(!app->ui.root->windowIcon().isNull());
        QVERIFY(app->ui.tree->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff);
        QVERIFY(!app->ui.tree->rootIsDecorated());
        // A bit test, because the alignment may carry a vertical flag as well.
        QVERIFY(app->ui.eq_lbl->alignment() & Qt::AlignLeft);
    }

    void placement()
    {
        const Widgets& ui = app->ui;
        // The top bar: label, selector, Connect, left to right; 8 px from the sides, 6 from the
        // top.
        QCOMPARE(pos_in_root(ui.top), QPoint(8, 6));
        // 16 is the 8 px margin on both sides: a root 1000 px wide leaves 984 for the bar.
        QCOMPARE(ui.top->width(), ui.root->width() - 16);
        QVERIFY(pos_in_root(ui.port).x() > 8);
        QVERIFY(pos_in_root(ui.connect_btn).x() > pos_in_root(ui.port).x() + ui.port->width());
        // The column and the plot below it, 8 px around each.
        QCOMPARE(pos_in_root(ui.left).x(), 8);
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the edge. Then come
        // the 6 px below the bar and the 8 px above the column.
        QCOMPARE(pos_in_root(ui.left).y(), ui.top->geometry().bottom() + 1 + 6 + 8);
        // The gap is 16 because the column's 8 px and the plot's 8 px add up.
        QCOMPARE(pos_in_root(ui.right).x(), ui.left->geometry().right() + 1 + 16);
        QCOMPARE(ui.right->geometry().right() + 1, ui.root->width() - 8);
        QCOMPARE(ui.left->geometry().bottom() + 1, ui.root->height() - 8);
        // Down the column, in order.
        const QList<QWidget*> column{ui.vol_lbl, ui.abs_lbl,    ui.blank_lbl, ui.entry,
                                     ui.tree,    ui.eq_lbl,     ui.unk_lbl,   ui.blank_btn,
                                     ui.std_btn, ui.measure_btn};
        // y() and geometry() are relative to the parent widget, so the comparison holds only while
        // these widgets share one parent.
        for (qsizetype i = 1; i < column.size(); ++i)
            QVERIFY2(column[i]->y() >= column[i - 1]->geometry().bottom(),
                     qPrintable(column[i]->objectName()));
        QCOMPARE(ui.vol_lbl->y(), 10);
        QCOMPARE(ui.abs_lbl->y(), ui.vol_lbl->geometry().bottom() + 1 + 20);
        // Labels centred, buttons stretched across the column.
        const int centre = ui.left->width() / 2;
        // One pixel of tolerance covers integer rounding. In a column 301 px wide the centre is
        // 150, while a label 100 px wide at x = 100 has its centre at (100 + 199) / 2 = 149.
        for (QWidget* w :
             QList<QWidget*>{ui.vol_lbl, ui.abs_lbl, ui.blank_lbl, ui.entry, ui.eq_lbl, ui.unk_lbl})
            QVERIFY2(std::abs(w->geometry().center().x() - centre) <= 1,
                     qPrintable(w->objectName()));
        for (QWidget* b : QList<QWidget*>{ui.blank_btn, ui.std_btn, ui.measure_btn})
            QCOMPARE(b->width(), ui.left->width());
        // The table is as wide as the column and ten rows high.
        QCOMPARE(ui.tree->width(), ui.left->width());
        // The table is empty at start-up and a row's height can only be measured on a row, so one
        // is added for the measurement. Deleting the item also takes it out of the tree.
        auto* probe = new QTreeWidgetItem(ui.tree, {QStringLiteral("1.0"), QStringLiteral("0.1")});
        const int row_height = ui.tree->visualItemRect(probe).height();
        delete probe;
        // Guards the division below: an item that is not laid out has an empty rectangle.
        QVERIFY(row_height > 0);
        // Integer division accepts a remainder smaller than a row: with rows of 20 px, viewports
        // from 200 to 219 px pass.
        QCOMPARE(ui.tree->viewport()->height() / row_height, 10);
    }

    void enlarging_grows_only_the_plot()
    {
        const Widgets& ui = app->ui;
        const QSize left = ui.left->size();
        const QSize canvas = ui.canvas->size();
        // From the 1000 x 650 of start-up this adds 400 px of width and 250 px of height, the
        // differences expected below.
        ui.root->resize(1400, 900);
        // The layout may follow the resize only once events are processed, so the sizes are read
        // after the canvas has grown.
        QVERIFY(run_until([&] { return ui.canvas->width() > canvas.width(); }));
        QCOMPARE(ui.left->width(), left.width());
        QCOMPARE(ui.left->height(), left.height() + 250);
        QCOMPARE(ui.canvas->width(), canvas.width() + 400);
        QCOMPARE(ui.canvas->height(), canvas.height() + 250);
        // The column did get 250 px taller; the label must stay at its preferred height and leave
        // that space to others.
        QCOMPARE(ui.vol_lbl->height(), ui.vol_lbl->sizeHint().height());
    }

    void port_selector_keeps_free_text()
    {
        QComboBox* port = app->ui.port;
        port->setFocus();
        // Selected text is replaced by typing; otherwise the new name would be joined to the COM3
        // already there.
        port->lineEdit()->selectAll();
        QTest::keyClicks(port->lineEdit(), QStringLiteral("/dev/ttyUSB7"));
        QTest::keyClick(port->lineEdit(), Qt::Key_Return);
        QCOMPARE(port->currentText(), QStringLiteral("/dev/ttyUSB7"));
        // An editable QComboBox by default adds the entered text to its list on Return. The count
        // must still be 20, so the name is kept as text and not as an item.
        QCOMPARE(port->count(), 20);
    }

    void set_blank_before_any_reading_is_refused()
    {
        app->ui.blank_btn->click();
        // The count comes first because takeFirst() must not be called on an empty list.
        QCOMPARE(catcher->messages.size(), 1);
        const CaughtMessage m = catcher->messages.takeFirst();
        QCOMPARE(m.title, QStringLiteral("Error"));
        QCOMPARE(m.text, QStringLiteral("Invalid blank voltage"));
        QCOMPARE(m.icon, QMessageBox::Critical);
        QCOMPARE(m.parent, app->ui.root);
        QVERIFY(m.modal);
        QCOMPARE(app->ui.blank_lbl->text(), QStringLiteral("Blank: Not Set"));
        QVERIFY(!app->state.blank_resistance);
    }

    void set_blank_and_refused_blank_keep_decimal_point()
    {
        // Stands in for a reading from the port: the state is updated first, then the labels are
        // drawn from the result.
        app->show_reading(ingest_reading(app->state, 2.5));
        app->ui.blank_btn->click();
        QVERIFY(catcher->messages.isEmpty());
        QCOMPARE(app->ui.blank_lbl->text(), QStringLiteral("Blank: 2.5000 V"));
        QCOMPARE(*app->state.blank_resistance, 39000.0);

        // A refused blank changes nothing: label, blank, later absorbances.
        app->show_reading(ingest_reading(app->state, 5.0));
        // The labels do follow the 5 V reading, so what is refused below is its use as a blank and
        // not the reading itself.
        QCOMPARE(app->ui.vol_lbl->text(), QStringLiteral("5.0000 V"));
        QCOMPARE(app->ui.abs_lbl->text(), QStringLiteral("0.0000"));
        app->ui.blank_btn->click();
        QCOMPARE(catcher->messages.size(), 1);
        QCOMPARE(catcher->messages.takeFirst().text, QStringLiteral("Invalid blank voltage"));
        QCOMPARE(app->ui.blank_lbl->text(), QStringLiteral("Blank: 2.5000 V"));
        // 1.25 V and 3.75 V lie equally far below and above the 2.5 V blank, so the absorbances
        // must be equal with opposite signs. Had the refused 5 V replaced the blank, this symmetry
        // would be lost.
        app->show_reading(ingest_reading(app->state, 1.25));
        QCOMPARE(app->ui.vol_lbl->text(), QStringLiteral("1.2500 V"));
        QCOMPARE(app->ui.abs_lbl->text(), QStringLiteral("0.5964"));
        app->show_reading(ingest_reading(app->state, 3.75));
        QCOMPARE(app->ui.abs_lbl->text(), QStringLiteral("-0.5964"));
    }

    // Dark text on the white frames and white text on the blue bar, also under a dark desktop
    // scheme. A dark scheme reaches the program as a dark application palette (Fusion follows it
    // from Qt 6.5 on); from Qt 6.8 the scheme itself can be asked for, where the platform
    // switches on request.
    void light_look_whatever_the_colour_scheme()
    {
        // A failing QVERIFY returns from this lambda only, not from the test. The callers
        // therefore ask currentTestFailed() afterwards.
        const auto check = [](const Widgets& ui) {
            // Lightness runs from 0 to 255. The limits of 80 and 200 leave a gap, so a middling
            // grey passes neither as dark nor as light.
            const auto dark = [](const QColor& c) { return c.lightness() < 80; };
            const auto light = [](const QColor& c) { return c.lightness() > 200; };
            QVERIFY(light(ui.left->palette().color(QPalette::Window)));
            for (QWidget* w :
                 QList<QWidget*>{ui.vol_lbl, ui.abs_lbl, ui.blank_lbl, ui.eq_lbl, ui.unk_lbl})
                QVERIFY2(dark(w->palette().color(QPalette::WindowText)),
                         qPrintable(w->objectName()));
            for (QWidget* w : QList<QWidget*>{ui.entry, ui.tree, ui.port}) {
                QVERIFY2(light(w->palette().color(QPalette::Base)), qPrintable(w->objectName()));
                QVERIFY2(dark(w->palette().color(QPalette::Text)), qPrintable(w->objectName()));
            }
            for (QPushButton* b : {ui.connect_btn, ui.blank_btn, ui.std_btn, ui.measure_btn}) {
                QVERIFY(light(b->palette().color(QPalette::Button)));
                QVERIFY(dark(b->palette().color(QPalette::ButtonText)));
            }
            // Found by its text among the bar's labels; the check for null must come before its
            // palette is read.
            QLabel* bar_label = nullptr;
            for (QLabel* l : ui.top->findChildren<QLabel*>())
                if (l->text() == QLatin1String("COM Port"))
                    bar_label = l;
            QVERIFY(bar_label);
            QCOMPARE(bar_label->palette().color(QPalette::WindowText), QColor(Qt::white));
        };

        // The palette of a dark desktop, as the application gets it before the window is built.
        const QPalette before = QApplication::palette();
        // This constructor derives a whole palette from a button and a window colour. The roles
        // that check() looks at are then set by hand, so that they are plainly those of a dark
        // desktop.
        QPalette dark_desktop(QColor(0x3c, 0x3c, 0x3c), QColor(0x2d, 0x2d, 0x2d));
        dark_desktop.setColor(QPalette::WindowText, Qt::white);
        dark_desktop.setColor(QPalette::Text, Qt::white);
        dark_desktop.setColor(QPalette::ButtonText, Qt::white);
        dark_desktop.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        QApplication::setPalette(dark_desktop);
        {
            App fresh;
            fresh.ui.root->show();
            check(fresh.ui);
        }
        // Put back before the test can return, since the palette belongs to the application and
        // would carry over into later tests.
        QApplication::setPalette(before);
        if (QTest::currentTestFailed())
            return;

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QStyleHints* hints = QGuiApplication::styleHints();
        hints->setColorScheme(Qt::ColorScheme::Dark);
        // Read back because a platform may ignore the request; the result only decides whether the
        // note at the end is printed.
        const bool honoured = hints->colorScheme() == Qt::ColorScheme::Dark;
        {
            App fresh;
            fresh.ui.root->show();
            check(fresh.ui);
        }
        // The scheme is already dark here, and asking for dark again would change nothing. Going
        // through light makes a real switch under the open window, and the short waits let its
        // events arrive.
        hints->setColorScheme(Qt::ColorScheme::Light);
        QTest::qWait(20);
        hints->setColorScheme(Qt::ColorScheme::Dark);
        QTest::qWait(20);
        check(app->ui); // switched while the window runs
        // Hands the choice back to the system before any return, so later tests do not inherit the
        // dark scheme.
        hints->unsetColorScheme();
        if (QTest::currentTestFailed())
            return;
        if (!honoured)
            qInfo("This platform does not switch to a requested colour scheme: only the dark "
                  "desktop palette was in force.");
#endif
    }

    void icon_falls_back_to_built_in_copy_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("unreadable") << QByteArray("this is not a PNG");
    }
    void icon_falls_back_to_built_in_copy()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        if (!file.isEmpty()) {
            // Leaving this block destroys f, which flushes and closes the file before App looks
            // for it.
            QFile f(QStringLiteral("uv_icon.png"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        App fresh;
        // The working directory belongs to the whole process, so it is restored as soon as App has
        // been built and before a check can end the test.
        QDir::setCurrent(old);
        QVERIFY(!fresh.ui.icon.isNull());
        // value(0) gives an invalid size for an empty list instead of failing an assertion. 256 x
        // 256 identifies the built-in copy.
        QCOMPARE(fresh.ui.icon.availableSizes().value(0), QSize(256, 256));
    }

    void icon_is_read_from_working_directory()
    {
        QTemporaryDir dir;
        // Neither square nor 256 px wide, so this picture cannot be mistaken for the built-in one.
        QPixmap own(32, 16);
        own.fill(Qt::red);
        QVERIFY(own.save(dir.filePath(QStringLiteral("uv_icon.png"))));
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        App fresh;
        QDir::setCurrent(old);
        QCOMPARE(fresh.ui.icon.availableSizes().value(0), QSize(32, 16));
        QCOMPARE(QApplication::windowIcon().availableSizes().value(0), QSize(32, 16));
    }

    void closing_the_window_ends_the_event_loop_with_status_zero()
    {
        // Queued now and run once exec() is processing events, so the window closes inside the
        // loop that it has to end.
        QTimer::singleShot(0, app->ui.root, [this] { app->ui.root->close(); });
        QCOMPARE(QApplication::exec(), 0);
    }
};

// Creates the QApplication before the test object, as widgets require.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
