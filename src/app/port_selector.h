// SPDX-License-Identifier: GPL-3.0-or-later
// The port selector: the names COM1 to COM20, then the serial ports the system reports, asked
// anew each time the list opens, each with what it is as its tool tip. The text in the box is used
// exactly as typed.
#pragma once

#include "acquisition/port_list.h"

#include <QComboBox>

#include <functional>

namespace spectro {

class PortSelector : public QComboBox {
    Q_OBJECT
public:
    static constexpr int com_entries = 20;

    explicit PortSelector(QWidget* parent = nullptr);

    // Where the list takes the system's ports from; serial_ports_of_the_system() unless replaced.
    std::function<QList<SystemPort>()> system_ports;

    // Called once for each Return or Enter in the box (after the box has taken the text as
    // typed), not when it picks an entry from the open list, nor for a held key's repeats.
    std::function<void()> return_pressed;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void offer_system_ports(const QList<SystemPort>& ports);
};

} // namespace spectro
