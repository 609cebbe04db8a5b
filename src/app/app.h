// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, its widgets and the program state, and the commands bound to the buttons.
#pragma once

#include "acquisition/ingest.h"
#include "acquisition/serial_reader.h"
#include "app/app_state.h"
#include "app/fitted_label.h"
#include "app/live_readouts.h"
#include "app/standards_table.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace spectro {

struct Plot;
class PlotWidget;
class TaskQueue;

struct Widgets {
    QWidget* root = nullptr;
    QFrame* top = nullptr;
    QFrame* left = nullptr;
    QFrame* right = nullptr;
    QComboBox* port = nullptr;
    FittedLabel* vol_lbl = nullptr;
    FittedLabel* abs_lbl = nullptr;
    FittedLabel* blank_lbl = nullptr;
    QLineEdit* entry = nullptr;
    StandardsTable* tree = nullptr;
    FittedLabel* eq_lbl = nullptr;
    FittedLabel* unk_lbl = nullptr;
    PlotWidget* canvas = nullptr;
    QPushButton* connect_btn = nullptr;
    QPushButton* blank_btn = nullptr;
    QPushButton* std_btn = nullptr;
    QPushButton* measure_btn = nullptr;
    QIcon icon;
};

inline const QString window_title = QStringLiteral("Visible Spectrophotometer - by Orvandel");

class App {
public:
    // Builds the window (not yet shown) and draws the empty plot. Needs a QApplication.
    App();
    // Stops the reader, then closes the window.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    AppState state;
    Widgets ui;
    std::unique_ptr<Plot> plot;
    // The reader of the connected port, if any. GUI thread only.
    std::unique_ptr<SerialReader> ser;
    // When set, told the port name of each reader Connect creates, just before it opens it.
    std::function<void(const QString&)> opening_port;
    // Where post_to_ui() queues its tasks; a child of the main window.
    TaskQueue* ui_queue = nullptr;

    // Queues a task to run on the GUI thread as soon as its event loop is free; callable from any
    // thread; tasks run in the order queued.
    void post_to_ui(std::function<void()> task);

    // Modal message boxes over the main window; return when dismissed. GUI thread only. The
    // informative text, if any, follows the text in smaller type: what to do about it.
    void show_error(const QString& title, const QString& text, const QString& informative = {});
    void show_info(const QString& title, const QString& text);

    // What reader number `reader` does with every number it reads: store it and refresh the
    // readouts. A number that reaches the GUI thread after another reader has taken over is
    // shown as an old value, not as the new port's.
    SerialReader::Sink reading_sink(quint64 reader);
    // What reader number `reader` does when its device goes or comes back: tell the readouts,
    // while it is the reader in use.
    SerialReader::Presence presence_sink(quint64 reader);
    // Numbers of the readers Connect made: the last one made, and the one `ser` holds.
    quint64 readers_made = 0;
    quint64 reader_in_use = 0;

    // How many standards the line in eq_lbl was fitted to; 0 before the first line.
    std::size_t equation_standards = 0;

    // The voltage and absorbance readouts and whether they are live.
    std::unique_ptr<LiveReadouts> readouts;
    // Sets the two big readouts from one reading; they look live again at once.
    void show_reading(Reading r);
    // Checks every half second, from the first Connect on, whether the readouts are live.
    QTimer* readout_timer = nullptr;

private:
    void build_window();

    std::unique_ptr<QWidget> root_;
};

// Each control that acts or takes input, with what it does and what must come first: its tool
// tip and accessible description.
std::vector<std::pair<QWidget*, QString>> control_help(const Widgets& ui);

// The commands of the four buttons.
void connect(App& app);
void set_blank(App& app);
void add_std(App& app);
void measure_unknown(App& app);

// Shows on the blank label whether the standards were measured against the blank in force: a
// warning mark and why when not.
void show_blank_history(App& app);

// Rebuilds the plot and the equation from the standards. False when the line cannot be fitted;
// the plot is then left as it was.
bool redraw(App& app);

// The icon read from "uv_icon.png" in the working directory, or the built-in copy when that file
// is missing or unreadable.
QIcon load_icon();

} // namespace spectro
