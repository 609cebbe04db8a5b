// SPDX-License-Identifier: GPL-3.0-or-later
// The window for an operator who uses a screen reader or no mouse: names, roles and texts as
// assistive tools read them, the changes they are told of, the keys, and the focus shown.
#include "app_fixture.h"
#include "message_catcher.h"

#include "app/app.h"
#include "calibration/plot_widget.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>
#include <memory>

using namespace spectro;

namespace {

QString accessible_text(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

} // namespace

class TestAccess : public QObject, public WindowSession {
    Q_OBJECT

    // The widget that has the focus, as the window's own widget (a selector's line edit counts
    // as the selector).
    QWidget* focused() const
    {
        QWidget* w = QApplication::focusWidget();
        if (w && w->parentWidget() == app->ui.port)
            return app->ui.port;
        return w;
    }

    QList<QWidget*> tab_chain() const
    {
        const Widgets& ui = app->ui;
        return {ui.port,    ui.connect_btn, ui.entry,   ui.tree,        ui.eq_lbl,
                ui.unk_lbl, ui.blank_btn,   ui.std_btn, ui.measure_btn, ui.canvas};
    }

    bool activate()
    {
        app->ui.root->activateWindow();
        return QTest::qWaitForWindowActive(app->ui.root);
    }

private Q_SLOTS:
    void init() { QVERIFY(open()); }

    void cleanup() { close(); }

    void names_roles_and_texts_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("text");
        const auto label = int(QAccessible::StaticText);
        QTest::newRow("port") << "port"
                              << "COM Port" << int(QAccessible::ComboBox) << QString();
        QTest::newRow("entry") << "entry"
                               << "Concentration" << int(QAccessible::EditableText) << "";
        QTest::newRow("vol_lbl") << "vol_lbl"
                                 << "Voltage" << label << "0.0000 V";
        QTest::newRow("abs_lbl") << "abs_lbl"
                                 << "Absorbance" << label << "0.0000";
        QTest::newRow("blank_lbl") << "blank_lbl"
                                   << "Blank" << label << "Blank: Not Set";
        QTest::newRow("eq_lbl") << "eq_lbl"
                                << "Equation" << label << "Equation: -";
        QTest::newRow("unk_lbl") << "unk_lbl"
                                 << "Unknown" << label << "Unknown: -";
        QTest::newRow("tree") << "tree"
                              << "Standards" << int(QAccessible::Tree) << QString();
        QTest::newRow("canvas") << "canvas"
                                << "Calibration plot" << int(QAccessible::Chart) << QString();
        QTest::newRow("Connect") << "connect_btn"
                                 << "Connect" << int(QAccessible::Button) << QString();
    }
    void names_roles_and_texts()
    {
        QFETCH(QString, widget);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, text);
        auto* w = app->ui.root->findChild<QWidget*>(widget);
        QVERIFY(w);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(int(iface->role()), role);
        if (!text.isNull())
            QCOMPARE(accessible_text(w), text);
    }

    void labels_and_hints()
    {
        const Widgets& ui = app->ui;
        // The visible label names the selector for assistive tools too.
        const QList<QLabel*> labels = ui.top->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front()->buddy(), static_cast<QWidget*>(ui.port));
        // The entry says what to type while it is empty, readable against its background.
        QCOMPARE(ui.entry->placeholderText(), QStringLiteral("Concentration"));
        QCOMPARE(ui.entry->text(), QString());
        const QPalette p = ui.entry->palette();
        QVERIFY2(contrast_ratio(p.color(QPalette::PlaceholderText), p.color(QPalette::Base)) >= 4.5,
                 qPrintable(p.color(QPalette::PlaceholderText).name()));
        // The plot is one object: its scroll area parts are not offered as nameless fillers.
        QCOMPARE(QAccessible::queryAccessibleInterface(ui.canvas)->childCount(), 0);
        QCOMPARE(QAccessible::queryAccessibleInterface(ui.canvas)->text(QAccessible::Description),
                 QStringLiteral("Add at least three standards"));
    }

    // What assistive tools read follows every change of a readout, of the blank, the equation,
    // the unknown and the plot. (That they are told of each change is checked with a real
    // AT-SPI client: the events flow only while a platform bridge is active.)
    void texts_follow_the_window()
    {
        const Widgets& ui = app->ui;
        app->show_reading({2.5, 0.25, steady_now_ms(), std::nullopt});
        QCOMPARE(accessible_text(ui.vol_lbl), QStringLiteral("2.5000 V"));
        QCOMPARE(accessible_text(ui.abs_lbl), QStringLiteral("0.2500"));
        {
            std::lock_guard guard(app->state.lock);
            app->state.current_voltage = 2.5;
        }
        ui.blank_btn->click();
        QCOMPARE(accessible_text(ui.blank_lbl), QStringLiteral("Blank: 2.5000 V"));

        QAccessibleInterface* plot = QAccessible::queryAccessibleInterface(ui.canvas);
        QCOMPARE(add(QStringLiteral("1"), 0.25), QString());
        QCOMPARE(add(QStringLiteral("2"), 0.5), QString());
        QCOMPARE(plot->text(QAccessible::Description),
                 QStringLiteral("Add at least three standards"));
        QCOMPARE(add(QStringLiteral("4"), 1.0), QString());
        QCOMPARE(accessible_text(ui.eq_lbl),
                 QStringLiteral("Equation:\nA=0.250000C+0.000000\nR\u00B2=1.00000"));
        QCOMPARE(plot->text(QAccessible::Description),
                 QStringLiteral("3 standards. Concentration from 1.0 to 4.0, absorbance from 0.25 "
                                "to 1.0. A=0.250000C+0.000000, R\u00B2=1.00000. With three "
                                "standards none can be tested against the line: a fourth shows "
                                "whether one lies off it."));

        set_absorbance(0.75);
        ui.measure_btn->click();
        QCOMPARE(accessible_text(ui.unk_lbl), QStringLiteral("Unknown: 3.0000"));
    }

    // Every control says what it does and what comes first, to the mouse and to a screen reader.
    void controls_say_what_they_do_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("port") << "port"
                              << "Close the board's serial monitor first";
        QTest::newRow("Connect") << "connect_btn"
                                 << "starts reading the instrument";
        QTest::newRow("Set Blank") << "blank_btn"
                                   << "before the standards";
        QTest::newRow("entry") << "entry"
                               << "with a decimal point, e.g. 0.25 or 2.5e-3";
        QTest::newRow("Add Standard") << "std_btn"
                                      << "The blank first, then one standard at a "
                                         "time from low to high";
        QTest::newRow("Measure Unknown") << "measure_btn"
                                         << "(two at least)";
    }
    void controls_say_what_they_do()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        auto* control = app->ui.root->findChild<QWidget*>(name);
        QVERIFY(control);
        QVERIFY2(control->toolTip().contains(says), qPrintable(control->toolTip()));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Description), control->toolTip());
        QCOMPARE(int(control_help(app->ui).size()), 6);
    }

    void tab_follows_the_reading_order()
    {
        QVERIFY(activate());
        const QList<QWidget*> chain = tab_chain();
        chain.front()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focused(), chain.front());
        // Round the window twice: the plot leads back to the port.
        for (int i = 1; i <= 2 * chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QWidget* expected = chain[i % chain.size()];
            QVERIFY2(focused() == expected,
                     qPrintable(QStringLiteral("Tab %1 went to %2, not %3")
                                    .arg(i)
                                    .arg(focused() ? focused()->objectName() : QString())
                                    .arg(expected->objectName())));
        }
        // Shift+Tab goes back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focused(), chain.back());
    }

    void every_focused_widget_shows_its_focus()
    {
        QVERIFY(activate());
        const QList<QWidget*> chain = tab_chain();
        chain.back()->setFocus(Qt::TabFocusReason);
        for (QWidget* w : chain) {
            // Reached by Tab, as a keyboard user reaches it; compared with itself unfocused.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(focused(), w);
            const QImage with_focus = w->grab().toImage();
            app->ui.root->setFocus(); // nothing of the chain
            QTRY_VERIFY(!w->hasFocus() && !(w == app->ui.port && focused() == app->ui.port));
            const QImage without = w->grab().toImage();
            QVERIFY2(with_focus != without, qPrintable(w->objectName()));
            w->setFocus(Qt::TabFocusReason);
        }
    }

    void return_in_the_entry_adds_a_standard()
    {
        QVERIFY(activate());
        set_absorbance(0.125);
        app->ui.entry->setFocus();
        QTest::keyClicks(app->ui.entry, QStringLiteral("2.5"));
        QTest::keyClick(app->ui.entry, Qt::Key_Return);
        QVERIFY(catcher->messages.isEmpty());
        QCOMPARE(app->state.concs, std::vector<double>{2.5});
        QCOMPARE(app->state.absvals, std::vector<double>{0.125});
        QCOMPARE(app->ui.tree->topLevelItemCount(), 1);
        QCOMPARE(app->ui.entry->text(), QString());

        // A bad entry is refused as the button refuses it, and keeps its text.
        QTest::keyClicks(app->ui.entry, QStringLiteral("abc"));
        QTest::keyClick(app->ui.entry, Qt::Key_Enter);
        QCOMPARE(catcher->take_one().text, QStringLiteral("Invalid concentration"));
        QCOMPARE(app->state.concs.size(), std::size_t(1));
        QCOMPARE(app->ui.entry->text(), QStringLiteral("abc"));
    }

    // A held Return key repeats: only the first press acts, in the entry and in the port box.
    void held_return_acts_once()
    {
        QVERIFY(activate());
        const auto hold_return = [](QWidget* w) {
            for (bool repeat : {false, true, true, true, true, true}) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                QStringLiteral("\r"), repeat);
                QApplication::sendEvent(w, &press);
            }
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                              QStringLiteral("\r"));
            QApplication::sendEvent(w, &release);
        };
        app->ui.entry->setFocus();
        app->ui.entry->setText(QStringLiteral("2.5"));
        hold_return(app->ui.entry);
        QCOMPARE(app->state.concs, std::vector<double>{2.5});
        QVERIFY(catcher->messages.isEmpty()); // no "Invalid concentration" for the repeats

        QStringList opened;
        app->opening_port = [&opened](const QString& name) { opened << name; };
        app->ui.port->setFocus();
        app->ui.port->setEditText(QStringLiteral("/dev/no-such-port"));
        hold_return(app->ui.port->lineEdit());
        QCOMPARE(opened, QStringList{QStringLiteral("/dev/no-such-port")});
        QCOMPARE(catcher->take_one().title, QStringLiteral("Connection error"));
        QVERIFY(catcher->messages.isEmpty());
    }

    // An empty name is handed to the serial port as it is, which reports the missing port.
    void empty_port_name_reaches_the_port_as_it_is()
    {
        QStringList opened;
        app->opening_port = [&opened](const QString& name) { opened << name; };
        press_connect(*app, QString());
        QCOMPARE(opened, QStringList{QString()});
        const CaughtMessage m = catcher->take_one();
        QCOMPARE(m.title, QStringLiteral("Connection error"));
        QVERIFY2(!m.text.isEmpty() && !m.text.contains(QLatin1String("ioctl")), qPrintable(m.text));
#ifdef Q_OS_LINUX
        QCOMPARE(m.text, qt_error_string(ENOENT));
#endif
        QVERIFY(!app->ser);
    }
};

QTEST_MAIN(TestAccess)
#include "test_access.moc"
