// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtual_instrument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

// Runs the instrument as a child process that places its port as a link in a temporary folder. The
// constructor waits for that link, type() writes to the child's input, and the destructor asks it
// to quit before killing it. The process is declared after the folder and so is destroyed first.
struct VirtualInstrument::Run {
    QTemporaryDir dir;
    QProcess process;
};

VirtualInstrument::VirtualInstrument(const QStringList& arguments)
    : run_(std::make_unique<Run>())
{
    const QString link = run_->dir.filePath(QStringLiteral("port"));
    // It ends with the test, however the test ends.
    QStringList all{QStringLiteral("--link"), link, QStringLiteral("--exit-with"),
                    QString::number(QCoreApplication::applicationPid())};
    all << arguments;
    run_->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run_->process.start(QStringLiteral(SPECTRO_VIRTUAL_INSTRUMENT), all);
    if (!run_->process.waitForStarted())
        return;
    const QDeadlineTimer deadline(10000);
    // Stops early if the child ends, instead of waiting out the 10 s.
    while (!QFileInfo(link).isSymLink() && !deadline.hasExpired() &&
           run_->process.state() == QProcess::Running)
        QThread::msleep(10);
    if (QFileInfo(link).isSymLink())
        port_ = link;
}

VirtualInstrument::~VirtualInstrument()
{
    if (run_->process.state() == QProcess::NotRunning)
        return;
    run_->process.write("q\n");
    if (!run_->process.waitForFinished(5000)) {
        run_->process.kill();
        // Waits again so that the QProcess is not destroyed while its child runs.
        run_->process.waitForFinished();
    }
}

void VirtualInstrument::type(const QByteArray& line)
{
    run_->process.write(line);
}
