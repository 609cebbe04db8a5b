// SPDX-License-Identifier: GPL-3.0-or-later
// The window with a large system font on a high-density screen (this test runs with
// QT_SCALE_FACTOR=2): every control is whole and visible at the start-up size, and none is cut.
#include "app_fixture.h"

#include "app/app.h"
#include "calibration/plot_widget.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

using namespace spectro;

class TestLargeText : public QObject, public WindowSession {
    Q_OBJECT

    QRect in_root(QWidget* w) const
    {
        return QRect(w->mapTo(app->ui.root, QPoint(0, 0)), w->size());
    }

    QFont normal_font_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qgetenv("QT_SCALE_FACTOR") == "2", "run with QT_SCALE_FACTOR=2");
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        normal_font_ = QApplication::font();
    }

    void init()
    {
        QFETCH_GLOBAL(double, font_scale);
        QFont f = normal_font_;
        f.setPointSizeF(normal_font_.pointSizeF() * font_scale);
        QApplication::setFont(f);
        QVERIFY(open());
    }

    void cleanup()
    {
        close();
        QApplication::setFont(normal_font_);
    }

    void initTestCase_data()
    {
        QTest::addColumn<double>("font_scale");
        QTest::newRow("system font") << 1.0;
        QTest::newRow("system font 1.5x") << 1.5;
        QTest::newRow("system font 2x") << 2.0;
    }

    void every_control_is_whole_and_visible()
    {
        QFETCH_GLOBAL(double, font_scale);
        const Widgets& ui = app->ui;
        QVERIFY(run_until([&] { return ui.root->isVisible() && ui.canvas->height() > 0; }));
        QCoreApplication::processEvents();

        // The start-up size grows with the text, in proportion, and never below 1000 x 650.
        const QSize size = ui.root->size();
        QVERIFY2(size.width() >= 1000 && size.height() >= 650,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        if (font_scale == 1.0)
            QCOMPARE(size, QSize(1000, 650));
        QVERIFY(std::abs(size.width() * 650 - size.height() * 1000) <= 1000);

        const QRect window = ui.root->rect();
        const QList<QWidget*> controls{
            ui.port,   ui.connect_btn, ui.vol_lbl,   ui.abs_lbl, ui.blank_lbl,   ui.entry, ui.tree,
            ui.eq_lbl, ui.unk_lbl,     ui.blank_btn, ui.std_btn, ui.measure_btn, ui.canvas};
        QList<QWidget*> all = controls;
        all << ui.top->findChildren<QLabel*>().front();
        for (QWidget* w : all) {
            const QString name =
                w->objectName().isEmpty() ? QStringLiteral("port label") : w->objectName();
            QVERIFY2(w->isVisible(), qPrintable(name));
            QVERIFY2(window.contains(in_root(w)), qPrintable(name));
            // Whole: at least as large as the widget needs for its text.
            QVERIFY2(w->width() >= w->minimumSizeHint().width() &&
                         w->height() >= w->minimumSizeHint().height(),
                     qPrintable(name));
        }
        // Texts are not cut: the labels, the buttons and the selector have their full width.
        for (FittedLabel* l : {ui.vol_lbl, ui.abs_lbl, ui.blank_lbl, ui.eq_lbl, ui.unk_lbl})
            QVERIFY2(!l->is_cut(), qPrintable(l->objectName()));
        for (QWidget* w : {static_cast<QWidget*>(ui.connect_btn), static_cast<QWidget*>(ui.port),
                           static_cast<QWidget*>(ui.blank_btn), static_cast<QWidget*>(ui.std_btn),
                           static_cast<QWidget*>(ui.measure_btn)})
            QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
                     qPrintable(w->objectName()));
        // The table shows its heading and ten rows, and its columns hold their headings.
        auto* probe =
            new QTreeWidgetItem(ui.tree, {QStringLiteral("0.0001"), QStringLiteral("0.0312")});
        const int row = ui.tree->visualItemRect(probe).height();
        delete probe;
        QVERIFY(row > 0);
        QVERIFY(ui.tree->viewport()->height() >= 10 * row);
        for (int c = 0; c < 2; ++c)
            QVERIFY(ui.tree->columnWidth(c) >= ui.tree->header()->sectionSizeHint(c));
        // No two controls overlap.
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                QVERIFY2(!in_root(controls[i]).intersects(in_root(controls[j])),
                         qPrintable(controls[i]->objectName() + QLatin1Char('/') +
                                    controls[j]->objectName()));
        // The plot keeps a useful share of the window.
        QVERIFY(ui.canvas->width() >= size.width() / 2);
    }
};

QTEST_MAIN(TestLargeText)
#include "test_large_text.moc"
