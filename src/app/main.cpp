// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Lets the desktop shell tie the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(SPECTRO_DESKTOP_ID));
    spectro::App app;
    app.ui.root->show();
    return QApplication::exec();
}
