// SPDX-License-Identifier: GPL-3.0-or-later
// Under Wine: tests/wine_devices.sh runs the machine's own virtual instrument with its port linked
// as COM9, on instrument.start (its arguments in instrument.arguments, one a line), answered by
// instrument.ready, and ends it on instrument.stop, answered by instrument.gone. What the operator
// types goes to instrument.input, which the script hands on to it.
#include "virtual_instrument.h"
#include "wine_devices.h"

#include <QFile>

struct VirtualInstrument::Run {};

VirtualInstrument::VirtualInstrument(const QStringList& arguments)
{
    QFile list(wine_devices::path(QStringLiteral("instrument.arguments")));
    if (!list.open(QIODevice::WriteOnly))
        return;
    for (const QString& a : arguments)
        list.write(a.toUtf8() + '\n');
    list.close();
    wine_devices::ask(QStringLiteral("instrument.start"), QStringLiteral("instrument.ready"));
    port_ = QStringLiteral("COM9");
}

VirtualInstrument::~VirtualInstrument()
{
    if (!port_.isEmpty())
        wine_devices::ask(QStringLiteral("instrument.stop"), QStringLiteral("instrument.gone"));
}

void VirtualInstrument::type(const QByteArray& line)
{
    QFile input(wine_devices::path(QStringLiteral("instrument.input")));
    if (input.open(QIODevice::Append))
        input.write(line);
}
