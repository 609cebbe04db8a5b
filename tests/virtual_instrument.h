// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument, run as the operator runs it, on a port of its own: on Linux the
// pseudo-terminal it opens itself, linked in a temporary folder (tests/virtual_instrument.cpp);
// under Wine, COM9, linked by tests/wine_devices.sh to the one that the machine's own build of it
// opens (tests/virtual_instrument_windows.cpp).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class VirtualInstrument {
public:
    // Starts it with `arguments` besides those that place its port.
    explicit VirtualInstrument(const QStringList& arguments);
    ~VirtualInstrument();
    VirtualInstrument(const VirtualInstrument&) = delete;
    VirtualInstrument& operator=(const VirtualInstrument&) = delete;

    // The name to type into the port selector once the port is there; empty when the instrument
    // did not start or its port did not come within 10 s.
    QString port_name() const { return port_; }
    // What the operator types into it: a concentration (0 is the blank) and Enter.
    void type(const QByteArray& line);

private:
    struct Run;
    std::unique_ptr<Run> run_;
    QString port_;
};
