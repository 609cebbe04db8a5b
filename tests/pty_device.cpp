// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty_device.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#if defined(__APPLE__)
#include <util.h> // openpty
#elif defined(__FreeBSD__)
#include <libutil.h>
#else
#include <pty.h>
#endif
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

PtyDevice::PtyDevice(const QString& link)
    : link_(link)
{
    open_pty();
}

PtyDevice::~PtyDevice()
{
    unplug();
}

void PtyDevice::open_pty()
{
    char name[256] = {};
    // The device keeps the slave end open as well, so the terminal and its raw settings outlast a
    // program that opens the port and closes it again.
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        qFatal("openpty failed");
    // Raw, without echo: nothing written to the device comes back to it.
    termios tio{};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    // A full terminal then makes write() fail with EAGAIN instead of blocking, which is what lets
    // its timeout work.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
    if (!link_.isEmpty()) {
        // A link cannot be made over an existing name, so one left behind is removed first.
        QFile::remove(link_);
        if (!QFile::link(path_, link_))
            qFatal("cannot link %s", qPrintable(link_));
    }
}

QString PtyDevice::port_name() const
{
    return link_.isEmpty() ? path_ : link_;
}

bool PtyDevice::write(const QByteArray& bytes, int timeout_ms)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(master_, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Full: wait until the reader has taken some, but not for ever.
            pollfd pfd{master_, POLLOUT, 0};
            // The timeout applies to each wait, so a slow reader that keeps taking bytes can
            // stretch the whole call beyond it.
            if (errno == EAGAIN && ::poll(&pfd, 1, timeout_ms) > 0)
                continue;
            return false;
        }
        // A write may take only part of the bytes; the loop goes on with the rest. After a
        // failure, the part already written stays with the reader.
        p += n;
        left -= n;
    }
    return true;
}

void PtyDevice::unplug()
{
    // Removes the symbolic link itself, not the terminal it points to.
    if (!link_.isEmpty())
        QFile::remove(link_);
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    // Marks both ends closed, so the destructor does not close them again after an explicit
    // unplug().
    slave_ = master_ = -1;
}

void PtyDevice::replug()
{
    unplug();
    // The new terminal may have another path; only the link keeps its name.
    open_pty();
}

QString PtyDevice::hangup()
{
#ifdef TIOCVHANGUP
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
    const int fd = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QStringLiteral("cannot open %1: %2")
            .arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
    // errno is saved before close(), which may overwrite it.
    const int error = ::ioctl(fd, TIOCVHANGUP) == 0 ? 0 : errno;
    ::close(fd);
    if (error == EPERM)
        return QStringLiteral(
            "hanging a terminal up (TIOCVHANGUP) needs CAP_SYS_ADMIN: run as root");
    if (error != 0)
        return QStringLiteral("this system cannot hang a terminal up: TIOCVHANGUP failed with "
                              "\"%1\" (user-mode emulators such as qemu's lack this ioctl)")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    // The link goes only once the hangup has succeeded. Both descriptors stay open until unplug().
    if (!link_.isEmpty())
        QFile::remove(link_);
    return {};
#else
    return QStringLiteral("hanging a terminal up (TIOCVHANGUP) needs Linux");
#endif
}
