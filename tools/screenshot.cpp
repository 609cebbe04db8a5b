// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window to a PNG for the documentation: a blank, three standards and an
// unknown, entered through the same commands the buttons run. Each reading arrives as the board
// sends it, ten a second for 6 s (the steady rule looks at 5 s), so that the readouts show it
// settled; with --changing the last one is still moving, 2 s into its change.
//   screenshot [OUT.png] [--empty | --changing]
#include "app/app.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

using namespace spectro;

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("window.png");
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    App app;
    app.ui.root->show();
    // The readings' times, as the reader would have stamped them, end now.
    qint64 t = steady_now_ms() - 60000;
    const auto reading = [&](double from, double to, int tenths) {
        for (int i = 0; i <= tenths; ++i) {
            app.show_reading(ingest_reading(app.state, from + (to - from) * i / tenths, t));
            t += 100;
        }
        QApplication::processEvents();
    };
    const auto held = [&](double v) { reading(v, v, 60); };
    if (mode != QLatin1String("--empty")) {
        held(3.6111);
        set_blank(app);
        const double standards[][2] = {{1.0, 3.3218}, {2.0, 3.0137}, {4.0, 2.3770}};
        for (const auto& s : standards) {
            held(s[1]);
            app.ui.entry->setText(QString::number(s[0]));
            add_std(app);
        }
        held(2.6790);
        measure_unknown(app);
        if (mode == QLatin1String("--changing"))
            reading(2.6790, 2.7410, 20); // the unknown's cuvette taken out
    }
    QApplication::processEvents();
    return app.ui.root->grab().save(out) ? 0 : 1;
}
