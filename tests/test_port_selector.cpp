// SPDX-License-Identifier: GPL-3.0-or-later
// The port selector: text used exactly as typed, entries that can be picked, and the system's
// serial ports after the twenty COM names.
#include "app_fixture.h"
#include "message_catcher.h"

#include "app/app.h"
#include "app/port_selector.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace spectro;

class TestPortSelector : public QObject, public WindowSession {
    Q_OBJECT

    PortSelector* selector() const { return dynamic_cast<PortSelector*>(app->ui.port); }

    QStringList entries() const
    {
        QStringList list;
        for (int i = 0; i < app->ui.port->count(); ++i)
            list << app->ui.port->itemText(i);
        return list;
    }

    // The tool tips of the entries after the COM names.
    QStringList tips() const
    {
        QStringList list;
        for (int i = 20; i < app->ui.port->count(); ++i)
            list << app->ui.port->itemData(i, Qt::ToolTipRole).toString();
        return list;
    }

    static QStringList com_names()
    {
        QStringList list;
        for (int i = 1; i <= 20; ++i)
            list << QStringLiteral("COM%1").arg(i);
        return list;
    }

    // Opens the list and picks the entry `text` with the keyboard, as the operator can.
    bool pick(const QString& text)
    {
        QComboBox* port = app->ui.port;
        port->showPopup();
        QAbstractItemView* view = port->view();
        if (!QTest::qWaitForWindowExposed(view->window()))
            return false;
        const int row = port->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (row < 0)
            return false;
        view->setCurrentIndex(view->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
        return run_until([&] { return !view->window()->isVisible(); });
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(open());
        QVERIFY(selector());
        app->ui.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app->ui.root));
    }

    void cleanup() { close(); }

    void typed_text_is_used_exactly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("start of an entry") << QStringLiteral("COM");
        QTest::newRow("lower case of an entry") << QStringLiteral("com5");
        QTest::newRow("mixed case of an entry") << QStringLiteral("Com20");
        QTest::newRow("lower case of the current entry") << QStringLiteral("com3");
        QTest::newRow("path") << QStringLiteral("/dev/No-Such-Port-Here");
    }
    void typed_text_is_used_exactly()
    {
        QFETCH(QString, typed);
        QStringList opened;
        app->opening_port = [&opened](const QString& name) { opened << name; };
        QComboBox* port = app->ui.port;
        QLineEdit* edit = port->lineEdit();

        port->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(port->currentText(), typed);
        QCOMPARE(edit->selectedText(), QString()); // nothing completed after the cursor
        // Return connects to the port as typed, and adds nothing to the list.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(catcher->take_one().title, QStringLiteral("Connection error"));
        QCOMPARE(opened, QStringList{typed});
        QCOMPARE(port->currentText(), typed);

        app->ui.entry->setFocus(); // editing ends when the box loses focus
        QTRY_VERIFY(!edit->hasFocus());
        QCOMPARE(port->currentText(), typed);

        QTest::mouseClick(app->ui.connect_btn, Qt::LeftButton);
        QCOMPARE(catcher->take_one().title, QStringLiteral("Connection error"));
        QCOMPARE(opened, (QStringList{typed, typed}));
        QCOMPARE(port->currentText(), typed);
        QCOMPARE(port->count(), 20);
        QVERIFY(!app->ser);
    }

    void entries_can_be_picked()
    {
        QVERIFY(pick(QStringLiteral("COM7")));
        QCOMPARE(app->ui.port->currentText(), QStringLiteral("COM7"));
        QCOMPARE(app->ui.port->currentIndex(), 6);

        // Picking the entry the box already stands on brings its text back.
        app->ui.port->setEditText(QStringLiteral("COM7x"));
        QVERIFY(pick(QStringLiteral("COM7")));
        QCOMPARE(app->ui.port->currentText(), QStringLiteral("COM7"));
    }

    void list_offers_the_system_ports_after_the_com_names()
    {
        QList<SystemPort> system = {{QStringLiteral("/dev/ttyACM0"), QStringLiteral("Arduino Uno")},
                                    {QStringLiteral("COM5"), QStringLiteral("USB Serial Device")},
                                    {QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R")},
                                    {QStringLiteral("/dev/ttyACM0"), QStringLiteral("Arduino")}};
        int asked = 0;
        selector()->system_ports = [&] {
            ++asked;
            return system;
        };
        QComboBox* port = app->ui.port;
        QCOMPARE(asked, 0); // not before the list first opens
        QCOMPARE(entries(), com_names());

        QVERIFY(pick(QStringLiteral("/dev/ttyUSB1")));
        QCOMPARE(asked, 1);
        // Each name once; a COM name the system reports is the entry already there.
        QCOMPARE(entries(), com_names() << "/dev/ttyACM0"
                                        << "/dev/ttyUSB1");
        QCOMPARE(port->currentText(), QStringLiteral("/dev/ttyUSB1"));
        // What each port is, as its tool tip; the first report of a name counts.
        QCOMPARE(tips(), (QStringList{"Arduino Uno", "FT232R"}));
        QCOMPARE(port->itemData(4, Qt::ToolTipRole).toString(),
                 QStringLiteral("USB Serial Device"));
        QCOMPARE(port->itemData(3, Qt::ToolTipRole), QVariant());

        // The picked device goes away and another comes: the list follows, the text stays.
        system = {{QStringLiteral("/dev/ttyACM0"), QStringLiteral("Arduino Uno")},
                  {QStringLiteral("/dev/ttyACM1"), QString()}};
        port->showPopup();
        QCOMPARE(asked, 2);
        QCOMPARE(entries(), com_names() << "/dev/ttyACM0"
                                        << "/dev/ttyACM1");
        QCOMPARE(tips(), (QStringList{"Arduino Uno", ""}));
        QCOMPARE(port->itemData(21, Qt::ToolTipRole), QVariant()); // no empty tip
        QCOMPARE(port->itemData(4, Qt::ToolTipRole), QVariant());  // COM5 is no longer reported
        QCOMPARE(port->currentText(), QStringLiteral("/dev/ttyUSB1"));
        port->hidePopup();
        QCOMPARE(port->currentText(), QStringLiteral("/dev/ttyUSB1"));

        // Another board on the same name: its description follows.
        system[0].description = QStringLiteral("Arduino Leonardo");
        port->showPopup();
        port->hidePopup();
        QCOMPARE(tips(), (QStringList{"Arduino Leonardo", ""}));

        // Typed text wins over every refresh, even when it names a listed entry in another case,
        // and when the entry the box stands on gets a tool tip.
        port->setCurrentIndex(4);
        QCOMPARE(port->currentText(), QStringLiteral("COM5"));
        for (const QString& typed : {QStringLiteral("/dev/mine"), QStringLiteral("/DEV/TTYACM1")}) {
            port->setEditText(typed);
            system.removeLast();
            system.append({QStringLiteral("COM5"), typed + QStringLiteral(" board")});
            port->showPopup();
            port->hidePopup();
            QCOMPARE(port->currentText(), typed);
            QCOMPARE(port->itemData(4, Qt::ToolTipRole).toString(),
                     typed + QStringLiteral(" board"));
        }
        QCOMPARE(asked, 5);
        QCOMPARE(entries(), com_names() << "/dev/ttyACM0");

        // No ports at all: the COM names alone, without tips.
        system.clear();
        port->showPopup();
        port->hidePopup();
        QCOMPARE(asked, 6);
        QCOMPARE(entries(), com_names());
        QCOMPARE(port->itemData(4, Qt::ToolTipRole), QVariant());
        QCOMPARE(port->currentText(), QStringLiteral("/DEV/TTYACM1"));
    }

    void initial_text_stays_com3()
    {
        selector()->system_ports = [] {
            return QList<SystemPort>{{QStringLiteral("/dev/ttyS0"), QString()}};
        };
        QCOMPARE(app->ui.port->currentText(), QStringLiteral("COM3"));
        app->ui.port->showPopup();
        app->ui.port->hidePopup();
        QCOMPARE(app->ui.port->currentText(), QStringLiteral("COM3"));
        QCOMPARE(app->ui.port->count(), 21);
    }
};

QTEST_MAIN(TestPortSelector)
#include "test_port_selector.moc"
