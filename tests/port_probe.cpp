// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a port as another program would, and prints the system's code and words for the outcome,
// a tab between ("0" and nothing when it opened); exits with 0 when it opened, 1 when refused. For
// the tests that need a user other than their own. "port_probe PORT" opens it as a second copy of
// this program does, "port_probe --plain PORT" with a bare open(), as a terminal program does.
#include "acquisition/serial_port.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    const bool plain = argc == 3 && std::strcmp(argv[1], "--plain") == 0;
    if (argc != 2 && !plain) {
        std::fprintf(stderr, "usage: port_probe [--plain] PORT\n");
        return 2;
    }
    const char* name = argv[argc - 1];
    if (plain) {
        const int fd = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK);
        const int code = fd < 0 ? errno : 0;
        std::printf("%d\t%s\n", code, code != 0 ? std::strerror(code) : "");
        if (fd >= 0)
            ::close(fd);
        return fd >= 0 ? 0 : 1;
    }
    spectro::SerialPort port;
    const bool opened = port.open(QString::fromLocal8Bit(name));
    std::printf("%d\t%s\n", port.error().code, port.error().text.toLocal8Bit().constData());
    return opened ? 0 : 1;
}
