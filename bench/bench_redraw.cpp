// SPDX-License-Identifier: GPL-3.0-or-later
// Plot refresh: Add Standard with 3, 10, 100 and 1,000 standards already recorded, its redraw
// alone, and the redraw followed by painting the plot; then Add Standard when the new standard
// makes the concentration range a million times wider (a unit slip).
#include "app/app.h"
#include "bench_support.h"
#include "calibration/plot.h"
#include "calibration/plot_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

double ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) * 1e-6;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int repeats = argc > 1 ? atoi(argv[1]) : 30;
    std::printf("plot refresh, median of %d, platform %s\n", repeats,
                qgetenv("QT_QPA_PLATFORM").constData());
    for (int n : {3, 10, 100, 1000}) {
        spectro::App app;
        app.ui.root->show();
        QApplication::processEvents();
        // n - 1 standards recorded, then the n-th through the command as the operator adds it.
        for (int i = 0; i < n - 1; ++i) {
            app.state.concs.push_back(i);
            app.state.absvals.push_back(0.1 * i + 0.001 * (i % 7));
            new QTreeWidgetItem(app.ui.tree, {QString::number(i), QString::number(0.1 * i)});
        }
        std::vector<double> add, redraw, redraw_paint;
        for (int r = 0; r < repeats; ++r) {
            {
                std::lock_guard guard(app.state.lock);
                app.state.current_absorbance = 0.1 * (n - 1) + 0.0005 * r;
            }
            app.ui.entry->setText(QString::number(n - 1));
            QElapsedTimer t;
            t.start();
            spectro::add_std(app);
            add.push_back(ms(t));
            // Keep n standards: the one just added is taken out again for the next round.
            app.state.concs.pop_back();
            app.state.absvals.pop_back();
            delete app.ui.tree->topLevelItem(app.ui.tree->topLevelItemCount() - 1);
            app.state.concs.push_back(n - 1);
            app.state.absvals.push_back(0.1 * (n - 1));
            QApplication::processEvents();

            t.restart();
            spectro::redraw(app);
            redraw.push_back(ms(t));
            t.restart();
            spectro::redraw(app);
            app.ui.canvas->repaint();
            redraw_paint.push_back(ms(t));
            app.state.concs.pop_back();
            app.state.absvals.pop_back();
            QApplication::processEvents();
        }
        std::printf("  %d standards:\n", n);
        const char* target = n <= 10 ? "<= 5 ms" : (n >= 1000 ? "<= 15 ms" : "-");
        print_figure("    Add Standard (row, redraw)", percentile(add, 50), "ms", target);
        print_figure("    redraw", percentile(redraw, 50), "ms", target);
        const char* painted = n <= 10 ? "<= 1 ms" : (n >= 1000 ? "<= 3 ms" : "-");
        print_figure("    redraw and paint the plot", percentile(redraw_paint, 50), "ms", painted);
    }
    {
        spectro::App app;
        app.ui.root->show();
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            app.state.concs.push_back(i);
            app.state.absvals.push_back(0.1 * i);
        }
        std::vector<double> jump, jump_layout;
        for (int r = 0; r < repeats; ++r) {
            spectro::redraw(app); // back to the range 0 to 2
            QApplication::processEvents();
            {
                std::lock_guard guard(app.state.lock);
                app.state.current_absorbance = 0.3;
            }
            app.ui.entry->setText(QStringLiteral("2000000"));
            QElapsedTimer t;
            t.start();
            spectro::add_std(app);
            jump.push_back(ms(t));
            QApplication::processEvents(); // the plot paints its new axes
            jump_layout.push_back(ms(t));
            app.state.concs.pop_back();
            app.state.absvals.pop_back();
            delete app.ui.tree->topLevelItem(app.ui.tree->topLevelItemCount() - 1);
        }
        std::printf("  range 0 to 2, then a standard at 2000000:\n");
        print_figure("    Add Standard (row, redraw)", percentile(jump, 50), "ms", "<= 5 ms");
        print_figure("    worst of the runs", percentile(jump, 100), "ms", "-");
        print_figure("    Add Standard, then layout and paint", percentile(jump_layout, 50), "ms",
                     "-");
    }
    return 0;
}
