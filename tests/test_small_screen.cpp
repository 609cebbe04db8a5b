// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the Raspberry Pi's 7-inch display, 800 x 480: it opens within the screen, and at
// its smallest, title bar included, every button and readout is still whole on it; the table
// gives up rows and scrolls, and the plot shrinks.
#include "app_fixture.h"
#include "message_catcher.h"

#include "app/app.h"
#include "calibration/plot_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

using namespace spectro;

class TestSmallScreen : public QObject, public WindowSession {
    Q_OBJECT

    // What must stay on the screen whatever the window's size.
    QList<QWidget*> controls() const
    {
        const Widgets& ui = app->ui;
        return {ui.port,   ui.connect_btn, ui.vol_lbl,   ui.abs_lbl, ui.blank_lbl,  ui.entry,
                ui.eq_lbl, ui.unk_lbl,     ui.blank_btn, ui.std_btn, ui.measure_btn};
    }

    // Every control whole inside the window, at least as large as it asks to be at least.
    void check_controls_whole()
    {
        const QRect window = app->ui.root->rect();
        for (QWidget* w : controls()) {
            const QRect r(w->mapTo(app->ui.root, QPoint(0, 0)), w->size());
            QVERIFY2(w->isVisible() && window.contains(r),
                     qPrintable(w->objectName() + QStringLiteral(" at %1,%2 %3x%4")
                                                      .arg(r.x())
                                                      .arg(r.y())
                                                      .arg(r.width())
                                                      .arg(r.height())));
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->objectName()));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->availableGeometry(), QRect(0, 0, 800, 480));
    }

    void init() { QVERIFY(open()); }
    void cleanup() { close(); }

    void opens_within_the_screen()
    {
        const QRect frame = app->ui.root->frameGeometry();
        QVERIFY2(QRect(0, 0, 800, 480).contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(frame.x())
                                                                       .arg(frame.y())
                                                                       .arg(frame.width())
                                                                       .arg(frame.height())));
        // As large as the screen lets it be, with room for a title bar.
        QVERIFY(app->ui.root->width() >= 780 && app->ui.root->height() >= 420);
        check_controls_whole();
    }

    // At its smallest size with a title bar of 40 pixels the window fits the display, and a table
    // of eleven standards scrolls to the latest.
    void smallest_size_fits_with_a_title_bar()
    {
        const QSize smallest = app->ui.root->minimumSizeHint();
        QVERIFY2(
            smallest.width() + 8 <= 800 && smallest.height() + 40 <= 480,
            qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
        app->ui.root->resize(smallest);
        QTRY_COMPARE(app->ui.root->size(), smallest);
        // Three lines of equation, as after the third standard.
        for (int i = 1; i <= 11; ++i)
            QCOMPARE(add(QString::number(0.1 * i), 0.25 * i), QString());
        QTRY_COMPARE(app->ui.eq_lbl->text().count(QLatin1Char('\n')), 2);
        QTest::qWait(50); // the layout places the longer equation
        check_controls_whole();
        QTreeWidget* tree = app->ui.tree;
        QVERIFY(tree->height() < tree->sizeHint().height()); // it gave up rows
        QVERIFY(tree->verticalScrollBar()->isVisible());
        const QRect last = tree->visualItemRect(tree->topLevelItem(10));
        QVERIFY(last.top() >= 0 && last.bottom() <= tree->viewport()->height());
        QVERIFY(app->ui.canvas->height() < app->ui.canvas->sizeHint().height());
    }
};

QTEST_MAIN(TestSmallScreen)
#include "test_small_screen.moc"
