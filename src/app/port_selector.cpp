// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/port_selector.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSerialPortInfo>

namespace spectro {

PortSelector::PortSelector(QWidget* parent)
    : QComboBox(parent)
    , system_ports(serial_ports_of_the_system)
{
    setEditable(true);
    // No completer: the default one completes inline and, ignoring case, makes the box take the
    // spelling of a listed entry when editing ends ("com5" would become "COM5"). Without one the
    // box matches its entries case-sensitively, so typed text is never replaced.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    for (int i = 1; i <= com_entries; ++i)
        addItem(QStringLiteral("COM%1").arg(i));
}

void PortSelector::keyPressEvent(QKeyEvent* e)
{
    // The key reaches the box once whether it was typed into the box or into its line edit.
    QComboBox::keyPressEvent(e);
    // A held key connects once: its repeats would close and reopen the port (and reset a board
    // that restarts when the port opens).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && return_pressed &&
        !e->isAutoRepeat()) {
        e->accept();
        return_pressed();
    }
}

void PortSelector::showPopup()
{
    if (system_ports)
        offer_system_ports(system_ports());
    QComboBox::showPopup();
}

void PortSelector::offer_system_ports(const QStringList& ports)
{
    QStringList offered;
    for (int i = 0; i < com_entries; ++i)
        offered << itemText(i);
    for (const QString& port : ports)
        if (!port.isEmpty() && !offered.contains(port))
            offered << port;

    QStringList current;
    for (int i = 0; i < count(); ++i)
        current << itemText(i);
    if (offered == current)
        return;

    // Removing the entry last picked makes the box show another one: put the text back.
    const QString text = currentText();
    while (count() > com_entries)
        removeItem(count() - 1);
    addItems(offered.mid(com_entries));
    if (currentText() != text)
        setEditText(text);
}

QStringList serial_ports_of_the_system()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    }
    return names;
}

} // namespace spectro
