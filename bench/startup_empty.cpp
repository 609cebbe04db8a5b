// SPDX-License-Identifier: GPL-3.0-or-later
// What any Qt Widgets program pays to start: a main window holding one label, linked to Qt's
// widgets alone, reporting when it is mapped.
#include "startup_probe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Empty"), &window));
    MappedProbe probe(probe_fd(argc, argv));
    probe.watch(&window);
    window.show();
    return QApplication::exec();
}
