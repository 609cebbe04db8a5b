// SPDX-License-Identifier: GPL-3.0-or-later
// Built only under ThreadSanitizer: a deliberate race in code of ours that runs on the reader
// thread, to show that the suppressions for Qt's internals do not hide races of our own.
#include "acquisition/serial_reader.h"
#include "pty_device.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {
int unguarded_count = 0; // written by the reader thread, read here, on purpose without a lock
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    PtyDevice dev;
    spectro::SerialReader reader(dev.port_name(), [](double) { ++unguarded_count; });
    QString error;
    if (!reader.open(error)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
        return 1;
    }
    reader.start();
    for (int i = 0; i < 200 && unguarded_count == 0; ++i) {
        dev.write("1.0\n");
        QThread::msleep(10);
    }
    reader.stop();
    std::printf("lines counted: %d\n", unguarded_count);
    return 0;
}
