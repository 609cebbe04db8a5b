// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual instrument as a benchmark sees it: started with its options, its samples put in the
// beam, its readings read from its pseudo-terminal with the time each arrived.
#pragma once

#include "acquisition/number_syntax.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

inline qint64 now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class InstrumentLines {
public:
    // Starts `program` with `options`; ok() says whether its port could be opened.
    InstrumentLines(const QString& program, QStringList options)
    {
        const QString link = dir_.filePath(QStringLiteral("port"));
        options << QStringLiteral("--link") << link << QStringLiteral("--exit-with")
                << QString::number(QCoreApplication::applicationPid());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, options);
        if (!process_.waitForStarted())
            return;
        for (int i = 0; i < 100 && fd_ < 0; ++i) {
            fd_ = ::open(link.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY);
            if (fd_ < 0)
                ::usleep(100000);
        }
        if (fd_ < 0)
            return;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ~InstrumentLines()
    {
        process_.write("q\n");
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
        if (fd_ >= 0)
            ::close(fd_);
    }
    InstrumentLines(const InstrumentLines&) = delete;
    InstrumentLines& operator=(const InstrumentLines&) = delete;

    bool ok() const { return fd_ >= 0; }

    // Puts the sample of concentration `c` (as typed in the instrument's terminal) in the beam.
    void put(const char* c)
    {
        process_.write(c);
        process_.write("\n");
        process_.waitForBytesWritten(1000);
    }

    // The next voltage and the time it arrived, or NaN after `timeout_ms` without one.
    double next(qint64& t_ms, int timeout_ms = 2000)
    {
        const qint64 end = now_ms() + timeout_ms;
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                const std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                const auto v = spectro::parse_line(line);
                if (!v)
                    continue;
                t_ms = now_ms();
                return *v;
            }
            const qint64 left = end - now_ms();
            if (left <= 0)
                return NAN;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char chunk[256];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0)
                return NAN;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int fd_ = -1;
    std::string buffer_;
};
