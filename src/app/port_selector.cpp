// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/port_selector.h"

#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>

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

void PortSelector::offer_system_ports(const QList<SystemPort>& ports)
{
    QHash<QString, QString> description; // the first report of a name counts
    QStringList listed;
    for (int i = 0; i < com_entries; ++i)
        listed << itemText(i);
    QList<SystemPort> offered; // after the COM names
    for (const SystemPort& port : ports) {
        if (port.name.isEmpty() || description.contains(port.name))
            continue;
        description.insert(port.name, port.description);
        if (!listed.contains(port.name))
            offered << port;
    }

    // Any change to the entry the box stands on, its tool tip too, makes the box show that entry's
    // text: put the text back.
    const QString text = currentText();
    const auto set_tip = [this](int row, const QString& tip) {
        if (itemData(row, Qt::ToolTipRole).toString() != tip)
            setItemData(row, tip.isEmpty() ? QVariant() : QVariant(tip), Qt::ToolTipRole);
    };
    // A COM name the system reports is the entry already there.
    for (int i = 0; i < com_entries; ++i)
        set_tip(i, description.value(itemText(i)));

    QList<SystemPort> current;
    for (int i = com_entries; i < count(); ++i)
        current.append({itemText(i), itemData(i, Qt::ToolTipRole).toString()});
    if (offered != current) {
        while (count() > com_entries)
            removeItem(count() - 1);
        for (const SystemPort& port : offered) {
            addItem(port.name);
            set_tip(count() - 1, port.description);
        }
    }
    if (currentText() != text)
        setEditText(text);
}

} // namespace spectro
