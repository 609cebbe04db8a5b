// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

namespace {
// Silent unless asked for with QT_LOGGING_RULES="spectrophotometer.startup.info=true": the
// package checks wait for this line to know that the window is up and the event loop runs.
Q_LOGGING_CATEGORY(startup_log, "spectrophotometer.startup", QtWarningMsg)
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Lets the desktop shell tie the window to the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(SPECTRO_DESKTOP_ID));
    spectro::App app;
    app.ui.root->show();
    // Runs once the event loop has started.
    QTimer::singleShot(0, app.ui.root, [&app] {
        if (app.ui.root->isVisible())
            qCInfo(startup_log, "window shown");
    });
    return QApplication::exec();
}
