// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports of Windows: the COM ports that the registry's device map lists (every serial
// driver enters its ports there), each described by its device's friendly name where Setup's
// list of ports has one, as the Device Manager shows it: "Arduino Uno (COM3)".
#include "acquisition/port_list.h"

#include <QCollator>
#include <QHash>

#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <vector>

namespace spectro {

namespace {

// A string value of the registry key, or nothing.
QString string_value(HKEY key, const wchar_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || size == 0)
        return {};
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()),
                           &size) != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(text.data()); // up to the first NUL
}

// The port names of the device map: HKLM\HARDWARE\DEVICEMAP\SERIALCOMM holds one value for each
// port, its data the name (COM3).
QStringList device_map_ports()
{
    QStringList names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t value_name[256];
        DWORD name_length = DWORD(std::size(value_name));
        wchar_t data[256] = {};
        DWORD data_size = sizeof data - sizeof(wchar_t); // room for the NUL
        DWORD type = 0;
        const LONG status = ::RegEnumValueW(key, i, value_name, &name_length, nullptr, &type,
                                            reinterpret_cast<BYTE*>(data), &data_size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status == ERROR_SUCCESS && type == REG_SZ) {
            const QString name = QString::fromWCharArray(data).trimmed();
            if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        }
    }
    ::RegCloseKey(key);
    return names;
}

// The friendly name of each present device of the Ports class, by its port name in upper case.
QHash<QString, QString> friendly_names()
{
    QHash<QString, QString> names;
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                                    DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                                KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const QString port = string_value(key, L"PortName").trimmed().toUpper();
        ::RegCloseKey(key);
        wchar_t friendly[512] = {};
        DWORD type = 0;
        if (!port.isEmpty() &&
            ::SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, &type,
                                                reinterpret_cast<BYTE*>(friendly),
                                                sizeof friendly - sizeof(wchar_t), nullptr) &&
            type == REG_SZ)
            names.insert(port, QString::fromWCharArray(friendly).trimmed());
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return names;
}

} // namespace

QList<SystemPort> serial_ports_of_the_system()
{
    const QHash<QString, QString> described = friendly_names();
    QList<SystemPort> ports;
    for (const QString& name : device_map_ports())
        ports.append({name, described.value(name.toUpper())});
    // COM2 before COM10.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(ports.begin(), ports.end(), [&](const SystemPort& a, const SystemPort& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return ports;
}

} // namespace spectro
