// SPDX-License-Identifier: GPL-3.0-or-later
#include "wine_devices.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace wine_devices {

QString path(const QString& name)
{
    // With the variable unset this gives "\name", a path at the current drive's root.
    return qEnvironmentVariable("SPECTRO_TEST_DEVICES") + QLatin1Char('\\') + name;
}

void ask(const QString& what, const QString& answer)
{
    const QString answered = path(answer);
    QFile file(path(what));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot ask for %s: is SPECTRO_TEST_DEVICES the folder of tests/wine_devices.sh?",
               qPrintable(file.fileName()));
    // Nothing is written: the file's existence alone is the request.
    file.close();
    const QDeadlineTimer deadline(20000);
    while (!QFile::exists(answered)) {
        if (deadline.hasExpired())
            qFatal("no %s within 20 s", qPrintable(answered));
        QThread::msleep(5);
    }
    // An answer left behind would satisfy the next wait for the same name at once, before the
    // script had acted.
    QFile::remove(answered);
}

} // namespace wine_devices
