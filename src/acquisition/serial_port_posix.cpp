// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port on Linux, macOS and the BSDs: a terminal in raw mode, opened without waiting for
// its carrier and read after a timed wait.
#include "acquisition/serial_port.h"

#include "acquisition/port_name.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

namespace spectro {

struct SerialPort::Handle {
    int fd = -1;
};

namespace {

// ---- Beyond POSIX, or different on each system ----------------------------------------------
// Linux, macOS and the BSDs all have these calls; POSIX has none of them, or (poll) not for
// devices everywhere.

// Claims the port for this program alone; 0, or the code of the refusal. The exclusive flag
// (TIOCEXCL) makes the system refuse every other open with EBUSY, except to root on Linux; the
// advisory lock refuses a second copy of this program, run by root too.
int claim(int fd)
{
    // Another copy holds the lock: refused in the words of a busy device, as the exclusive flag
    // refuses other programs. A device that takes no locks is left to that flag.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return EBUSY;
    if (::ioctl(fd, TIOCEXCL) != 0)
        return errno;
    return 0;
}

// The exclusive flag stays on the terminal while anything else has it open, a pseudo-terminal's
// own end for one: clear it when giving the port up. The lock goes with the file.
void release(int fd)
{
    ::ioctl(fd, TIOCNXCL);
}

// Boards with a native USB port send nothing until the terminal is ready. A pseudo-terminal has no
// modem lines and refuses, which is no failure.
void assert_dtr(int fd)
{
    int dtr = TIOCM_DTR;
    ::ioctl(fd, TIOCMBIS, &dtr);
}

void no_hardware_flow_control(termios& tio)
{
#ifdef CRTSCTS
    tio.c_cflag &= ~tcflag_t(CRTSCTS);
#else
    (void)tio;
#endif
}

// Waits at most `timeout_ms` for something to read, and says what the wait found. macOS's poll()
// does not serve devices; select() does, but shows no hang-up, which the read then finds.
void wait_for(int fd, int timeout_ms, WaitReport& report)
{
#if defined(__APPLE__)
    if (fd >= FD_SETSIZE) {
        report.wait_error = EINVAL;
        return;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval timeout{};
    timeout.tv_sec = timeout_ms / 1000;
    timeout.tv_usec = (timeout_ms % 1000) * 1000;
    const int n = ::select(fd + 1, &readable, nullptr, nullptr, &timeout);
    if (n < 0)
        report.wait_error = errno;
    else
        report.readable = n > 0 && FD_ISSET(fd, &readable);
#else
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, timeout_ms) < 0) {
        report.wait_error = errno;
        return;
    }
    report.readable = (pfd.revents & POLLIN) != 0;
    report.hung_up = (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#endif
}

// ---- POSIX -------------------------------------------------------------------------------------

constexpr qsizetype read_chunk = 4096;

// GNU's strerror_r returns the words, the XSI one writes them into the buffer: either serves.
[[maybe_unused]] const char* words_of(int, const char* buffer)
{
    return buffer;
}
[[maybe_unused]] const char* words_of(const char* words, const char*)
{
    return words;
}

SystemError system_error(int code)
{
    char buffer[256] = {};
    return {code,
            QString::fromLocal8Bit(words_of(::strerror_r(code, buffer, sizeof buffer), buffer))};
}

// Raw bytes at 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control; the modem's
// carrier line is ignored.
void set_line(termios& tio)
{
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                             IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    no_hardware_flow_control(tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    static_assert(SerialPort::baud_rate == 9600);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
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
    const QByteArray path = QFile::encodeName(port_path(name, this_platform));
    // Not blocking: a port whose carrier is down opens at once, and reads wait in wait_for().
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = system_error(errno);
        return false;
    }
    const auto refuse = [&](int code) {
        ::close(fd);
        error_ = system_error(code);
        return false;
    };
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return refuse(errno); // no terminal
    if (const int code = claim(fd))
        return refuse(code);
    set_line(tio);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int code = errno;
        release(fd);
        return refuse(code);
    }
    assert_dtr(fd);
    handle_->fd = fd;
    error_ = {};
    return true;
}

bool SerialPort::is_open() const
{
    return handle_->fd >= 0;
}

ReadOutcome SerialPort::read(QByteArray& bytes, std::chrono::milliseconds timeout)
{
    bytes.resize(0);
    const int fd = handle_->fd;
    if (fd < 0) {
        error_ = system_error(EBADF);
        return ReadOutcome::gone;
    }
    const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
    WaitReport report;
    wait_for(fd, static_cast<int>(ms), report);
    if (report.wait_error == 0 && report.readable) {
        bytes.resize(read_chunk);
        const ssize_t n = ::read(fd, bytes.data(), static_cast<std::size_t>(bytes.size()));
        report.bytes_read = n;
        if (n < 0)
            report.read_error = errno;
        bytes.resize(std::max<qsizetype>(n, 0));
    }
    const ReadOutcome outcome = read_outcome(report);
    if (outcome == ReadOutcome::gone) {
        const int code = report.wait_error != 0 ? report.wait_error : report.read_error;
        error_ = code != 0 ? system_error(code) : SystemError{};
    }
    return outcome;
}

void SerialPort::close()
{
    if (handle_->fd < 0)
        return;
    release(handle_->fd);
    ::close(handle_->fd);
    handle_->fd = -1;
}

} // namespace spectro
