// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports of a Linux system, from sysfs.
#include "acquisition/port_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace spectro {

namespace {

// The name of what `folder`'s link `link` leads to (a driver, a bus); empty without the link.
QString linked_name(const QString& folder, const QString& link)
{
    const QString target = QFileInfo(folder + QLatin1Char('/') + link).canonicalFilePath();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

QString text_of(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

QString parent_of(const QString& folder)
{
    return QFileInfo(folder).path();
}

// The hardware behind a terminal's device: newer kernels put the serial core's own devices (a
// controller, then a port, on the bus serial-base) between the terminal and the hardware.
QString hardware_of(QString device)
{
    while (linked_name(device, QStringLiteral("subsystem")) == QLatin1String("serial-base"))
        device = parent_of(device);
    return device;
}

// The product name of the USB device behind `device`, found walking up past its interface and a
// USB-serial converter's port; empty when it is no USB device or names no product. Never that of a
// hub further up.
QString usb_product(QString device)
{
    for (;;) {
        const QString bus = linked_name(device, QStringLiteral("subsystem"));
        if (bus != QLatin1String("usb") && bus != QLatin1String("usb-serial"))
            return {};
        if (QFileInfo::exists(device + QStringLiteral("/idVendor"))) // a device, not an interface
            return text_of(device + QStringLiteral("/product"));
        device = parent_of(device);
    }
}

// ttyACM2 before ttyACM10.
bool in_name_order(const SystemPort& a, const SystemPort& b)
{
    const auto split = [](const QString& name) {
        qsizetype digits = name.size();
        while (digits > 0 && name.at(digits - 1).isDigit())
            --digits;
        return std::pair(name.left(digits), name.mid(digits));
    };
    const auto [stem_a, number_a] = split(a.name);
    const auto [stem_b, number_b] = split(b.name);
    if (stem_a != stem_b)
        return stem_a < stem_b;
    if (number_a.size() != number_b.size())
        return number_a.size() < number_b.size();
    return number_a < number_b;
}

} // namespace

QList<SystemPort> serial_ports_in_sysfs(const QString& tty_class)
{
    QList<SystemPort> ports;
    const QDir folder(tty_class);
    for (const QString& tty : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString tty_folder = folder.filePath(tty);
        const QString device =
            QFileInfo(tty_folder + QStringLiteral("/device")).canonicalFilePath();
        if (device.isEmpty())
            continue;
        const QString hardware = hardware_of(device);
        const QString driver = linked_name(hardware, QStringLiteral("driver"));
        if (driver.isEmpty())
            continue; // nothing drives it
        // The 8250 driver sets up ttyS0 to ttyS3 (or more) in case a board has the old ports; where
        // it found no UART, the port's type is 0.
        if (driver == QLatin1String("serial8250") &&
            text_of(tty_folder + QStringLiteral("/type")).toInt() == 0)
            continue;
        ports.append({QStringLiteral("/dev/") + tty, usb_product(device)});
    }
    std::sort(ports.begin(), ports.end(), in_name_order);
    return ports;
}

QList<SystemPort> serial_ports_of_the_system()
{
    return serial_ports_in_sysfs(QStringLiteral("/sys/class/tty"));
}

} // namespace spectro
