// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window to a PNG for the documentation: a blank, three standards and an
// unknown, entered through the same commands the buttons run.
#include "app/app.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

using namespace spectro;

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window.png");
    App app;
    app.ui.root->show();
    const auto reading = [&](double v) {
        app.show_reading(ingest_reading(app.state, v));
        QApplication::processEvents();
    };
    if (!(argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("--empty"))) {
        reading(3.6111);
        set_blank(app);
        const double standards[][2] = {{1.0, 3.3218}, {2.0, 3.0137}, {4.0, 2.3770}};
        for (const auto& s : standards) {
            reading(s[1]);
            app.ui.entry->setText(QString::number(s[0]));
            add_std(app);
        }
        reading(2.6790);
        measure_unknown(app);
    }
    QApplication::processEvents();
    return app.ui.root->grab().save(out) ? 0 : 1;
}
