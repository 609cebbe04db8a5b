// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up as main() runs it, reporting when its window is mapped.
#include "app/app.h"
#include "startup_probe.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("spectrophotometer"));
    spectro::App app;
    MappedProbe probe(probe_fd(argc, argv));
    probe.watch(app.ui.root);
    app.ui.root->show();
    return QApplication::exec();
}
