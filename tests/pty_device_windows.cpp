// SPDX-License-Identifier: GPL-3.0-or-later
// The device on Windows, under Wine: one of the COM ports COM5 to COM8, each of which
// tests/wine_devices.sh joins with socat to a pseudo-terminal, the device's end, that the test
// writes to as a file. The script plugs, unplugs and plugs again a port when asked by a file in
// its folder (SPECTRO_TEST_DEVICES): <n>.plug, answered by <n>.ready; <n>.unplug, by <n>.gone.
#include "pty_device.h"

#include "wine_devices.h"

#include <windows.h>

namespace {

constexpr int port_count = 4;
bool taken[port_count] = {};

QString name(int slot, const char* what)
{
    return QStringLiteral("%1.%2").arg(slot).arg(QLatin1String(what));
}

QString request(int slot, const char* what)
{
    return wine_devices::path(name(slot, what));
}

void ask(int slot, const char* what, const char* answer)
{
    wine_devices::ask(name(slot, what), name(slot, answer));
}

} // namespace

PtyDevice::PtyDevice(const QString& link)
    : link_(link)
{
    for (slot_ = 0; slot_ < port_count && taken[slot_]; ++slot_) {
    }
    if (slot_ == port_count)
        qFatal("more than %d devices at once", port_count);
    taken[slot_] = true;
    open_pty();
}

PtyDevice::~PtyDevice()
{
    unplug();
    taken[slot_] = false;
}

void PtyDevice::open_pty()
{
    ask(slot_, "plug", "ready");
    path_ = request(slot_, "device");
    // Overlapped, so that a write to a device nobody reads can give up.
    handle_ = ::CreateFileW(reinterpret_cast<LPCWSTR>(path_.utf16()), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        qFatal("cannot open the device's end %s", qPrintable(path_));
}

QString PtyDevice::port_name() const
{
    return QStringLiteral("COM%1").arg(5 + slot_);
}

bool PtyDevice::write(const QByteArray& bytes, int timeout_ms)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (ok && left > 0) {
        DWORD n = 0;
        ::ResetEvent(overlapped.hEvent);
        if (!::WriteFile(handle_, p, DWORD(left), nullptr, &overlapped)) {
            if (::GetLastError() != ERROR_IO_PENDING) {
                ok = false;
                break;
            }
            // Full: wait until the reader has taken some, but not for ever.
            if (::WaitForSingleObject(overlapped.hEvent, DWORD(timeout_ms)) != WAIT_OBJECT_0) {
                ::CancelIoEx(handle_, &overlapped);
                ok = false;
            }
        }
        if (!::GetOverlappedResult(handle_, &overlapped, &n, TRUE))
            ok = false;
        p += n;
        left -= n;
    }
    ::CloseHandle(overlapped.hEvent);
    return ok && left == 0;
}

void PtyDevice::unplug()
{
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE)
        return;
    ::CloseHandle(handle_);
    handle_ = nullptr;
    ask(slot_, "unplug", "gone");
}

void PtyDevice::replug()
{
    unplug();
    open_pty();
}

QString PtyDevice::hangup()
{
    return QStringLiteral("hanging a terminal up (TIOCVHANGUP) needs Linux");
}
