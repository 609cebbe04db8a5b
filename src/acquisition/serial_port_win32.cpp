// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on Windows: a COM port opened for this program alone and read by a blocking
// ReadFile, which returns what has arrived or, when nothing comes, 0 bytes once the timeout has
// passed (COMMTIMEOUTS). An overlapped read or WaitCommEvent would serve too on Windows, but not
// under Wine on a pseudo-terminal, where the tests run: this read behaves the same on both.
#include "acquisition/serial_port.h"

#include "acquisition/port_name.h"

#include <windows.h>

#include <algorithm>

namespace spectro {

struct SerialPort::Handle {
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE claim = nullptr; // this program's claim on the port's name (a named mutex)
    DWORD timeout_ms = 0;   // the read timeout that the port is set to, 0 before the first read
};

namespace {

constexpr DWORD read_chunk = 4096;

// The system's code and its words, in the user's language.
SystemError system_error(DWORD code)
{
    wchar_t* words = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                              FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<LPWSTR>(&words), 0,
                                          nullptr);
    QString text = length > 0 ? QString::fromWCharArray(words, int(length)).trimmed()
                              : QStringLiteral("System error %1").arg(code);
    ::LocalFree(words);
    return {int(code), text};
}

// 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, DTR on: boards with a native
// USB port send nothing until the terminal is ready. Errors on the line do not stop the reads.
bool set_line(HANDLE port)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb))
        return false;
    static_assert(SerialPort::baud_rate == 9600);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return ::SetCommState(port, &dcb) != 0;
}

// A read that returns at once with what has arrived, or waits at most `ms` for the first byte and
// returns with it. With no wait at all, a read returns at once, with nothing or with what is there.
bool set_read_timeout(HANDLE port, DWORD ms)
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = ms > 0 ? MAXDWORD : 0;
    timeouts.ReadTotalTimeoutConstant = ms;
    return ::SetCommTimeouts(port, &timeouts) != 0;
}

// Claims the port for this program alone, by a mutex named after the port that stays while the
// port is open: a second open here, or by another copy of the program, is refused as a port that
// another program holds. Windows' serial drivers refuse other programs themselves; Wine's ports
// do not, and nor does the mutex (only this program knows its name).
HANDLE claim(const QString& name)
{
    const QString id = QStringLiteral("Local\\spectrophotometer-port-") +
                       port_identity(name, this_platform);
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(id.utf16()));
    if (mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return mutex;
}

} // namespace

SerialPort::SerialPort()
    : handle_(std::make_unique<Handle>())
{
}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open(const QString& name)
{
    close();
    const HANDLE mutex = claim(name);
    if (mutex == nullptr) {
        error_ = system_error(::GetLastError());
        return false;
    }
    const QString path = port_path(name, this_platform);
    // No sharing: a port that another program holds is refused ("Access is denied.").
    const HANDLE port = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE || !set_line(port) || !::PurgeComm(port, PURGE_RXCLEAR)) {
        error_ = system_error(::GetLastError());
        if (port != INVALID_HANDLE_VALUE)
            ::CloseHandle(port);
        ::CloseHandle(mutex);
        return false;
    }
    handle_->port = port;
    handle_->claim = mutex;
    handle_->timeout_ms = 0;
    error_ = {};
    return true;
}

bool SerialPort::is_open() const
{
    return handle_->port != INVALID_HANDLE_VALUE;
}

ReadOutcome SerialPort::read(QByteArray& bytes, std::chrono::milliseconds timeout)
{
    bytes.resize(0);
    const HANDLE port = handle_->port;
    if (port == INVALID_HANDLE_VALUE) {
        error_ = system_error(ERROR_INVALID_HANDLE);
        return ReadOutcome::gone;
    }
    // MAXDWORD as the constant would mean something else: the longest wait is just below it.
    const auto ms = DWORD(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0,
                                                                     MAXDWORD - 1));
    if (ms != handle_->timeout_ms || handle_->timeout_ms == 0) {
        if (!set_read_timeout(port, ms)) {
            error_ = system_error(::GetLastError());
            return ReadOutcome::gone;
        }
        handle_->timeout_ms = ms;
    }
    // What the read found, in the terms every system shares: bytes are data, none in the time
    // allowed is a quiet spell, and a failed read (a USB device pulled out) is a line gone.
    WaitReport report;
    bytes.resize(read_chunk);
    DWORD n = 0;
    COMSTAT status{};
    DWORD line_errors = 0;
    // Nothing in the time allowed: the line must still answer, or it is gone (a pseudo-terminal
    // whose far end has closed reads as quiet under Wine, and fails here).
    if (::ReadFile(port, bytes.data(), read_chunk, &n, nullptr) &&
        (n > 0 || ::ClearCommError(port, &line_errors, &status))) {
        report.readable = n > 0;
        report.bytes_read = n;
    } else {
        error_ = system_error(::GetLastError());
        report.hung_up = true;
        n = 0;
    }
    bytes.resize(qsizetype(n));
    const ReadOutcome outcome = read_outcome(report);
    if (outcome != ReadOutcome::gone)
        error_ = {};
    return outcome;
}

void SerialPort::close()
{
    if (handle_->port == INVALID_HANDLE_VALUE)
        return;
    ::CloseHandle(handle_->port);
    ::CloseHandle(handle_->claim);
    handle_->port = INVALID_HANDLE_VALUE;
    handle_->claim = nullptr;
}

} // namespace spectro
