// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#include "app/accessibility.h"
#include "app/fitted_label.h"
#include "app/focus_ring.h"
#include "app/look.h"
#include "app/port_selector.h"
#include "app/single_press.h"
#include "app/task_queue.h"
#include "calibration/plot.h"
#include "calibration/plot_widget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>

namespace spectro {

namespace {

const QColor window_blue(0x17, 0x32, 0x4d);
constexpr int table_rows = 10;
// As few rows as the table keeps on a small screen (the Raspberry Pi's 800 x 480 display).
constexpr int table_min_rows = 2;
// The plot's least height, in lines of its text.
constexpr int min_plot_lines = 20;
// Room for the window's title bar and borders, which the window system adds outside it.
constexpr QSize frame_allowance(8, 40);
constexpr QSizeF start_size(1000, 650);
constexpr int table_column_width = 120;

// A part of the window, named for assistive tools after what it holds.
QFrame* frame(QWidget* parent, const char* name, const QString& accessible_name,
              const QColor& background)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setAccessibleName(accessible_name);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, background);
    f->setPalette(pal);
    f->setAutoFillBackground(true);
    return f;
}

// Places w in a column with outer gaps above and below; centred unless stretched. Gaps wider than
// a button's give way before w does, on a screen too small for them.
void stack(QVBoxLayout* column, QWidget* w, int gap, bool stretch = false)
{
    const auto spacing = [&] {
        if (gap > 4)
            column->addSpacerItem(
                new QSpacerItem(0, gap, QSizePolicy::Minimum, QSizePolicy::Preferred));
        else
            column->addSpacing(gap); // the buttons' own, kept so that they stay apart
    };
    spacing();
    if (stretch)
        column->addWidget(w);
    else
        column->addWidget(w, 0, Qt::AlignHCenter);
    spacing();
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

// A label of the left column: its text may grow without bound, the column may not. Its
// accessible name says what it shows; its text is the value.
FittedLabel* readout(QWidget* parent, const char* name, const QString& accessible_name,
                     const QString& text)
{
    auto* l = new FittedLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(accessible_name);
    return l;
}

// A box that keeps its gaps around one widget, as outer margins.
QBoxLayout* padded(QBoxLayout* into, QWidget* w, int horizontal, int vertical, int stretch)
{
    auto* box = new QVBoxLayout;
    box->setContentsMargins(horizontal, vertical, horizontal, vertical);
    box->addWidget(w);
    into->addLayout(box, stretch);
    return box;
}

void describe_control(QWidget* control, const QString& help)
{
    control->setToolTip(help);
    control->setAccessibleDescription(help);
    // The port box's edit field is what has the focus while typing.
    if (auto* box = qobject_cast<QComboBox*>(control); box && box->lineEdit())
        box->lineEdit()->setAccessibleDescription(help);
}

} // namespace

QIcon load_icon()
{
    // Read as the PNG it is: guessing the format from the content asks every image plugin
    // installed first, which took most of the 8 ms that the icon cost the start.
    const auto read_png = [](const QString& path) {
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    };
    // Only a file that is there: Qt 6.8 warns of every one it cannot open.
    const QString own = QStringLiteral("uv_icon.png");
    QImage image = QFileInfo::exists(own) ? read_png(own) : QImage();
    if (image.isNull())
        image = read_png(QStringLiteral(":/uv_icon.png"));
    return QIcon(QPixmap::fromImage(std::move(image)));
}

App::App()
{
    build_window();
    redraw(*this);
}

App::~App()
{
    if (ser)
        ser->stop();
    ser.reset();
    plot.reset();
    root_.reset();
}

std::vector<std::pair<QWidget*, QString>> control_help(const Widgets& ui)
{
    return {
        {ui.port, QStringLiteral("The instrument's serial port: pick it or type its name. Close "
                                 "the board's serial monitor first: only one program can hold the "
                                 "port.")},
        {ui.connect_btn, QStringLiteral("Opens the port and starts reading the instrument; its "
                                        "readings then appear in the column below.")},
        {ui.blank_btn, QStringLiteral("Takes the reading on show as the blank: the cuvette with "
                                      "the solvent alone, once its reading is steady. Set it "
                                      "before the standards.")},
        {ui.entry, QStringLiteral("The standard's concentration, in your own unit, with a "
                                  "decimal point, e.g. 0.25 or 2.5e-3. Return adds the "
                                  "standard.")},
        {ui.std_btn, QStringLiteral("Records the concentration typed above with the absorbance on "
                                    "show. The blank first, then one standard at a time from low "
                                    "to high, each once its reading is steady.")},
        {ui.measure_btn, QStringLiteral("Turns the absorbance on show into a concentration "
                                        "through the line of the standards (two at least). The "
                                        "unknown in the cuvette, once its reading is steady.")},
    };
}

void App::build_window()
{
    // The style and its colours first, so that every palette below derives from them. Set
    // explicitly, so that a dark desktop scheme (which Fusion follows from Qt 6.5 on) leaves the
    // dark text on the white frames as it is.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(light_palette());

    install_accessibility();

    // The main window: icon, title, size, background.
    root_ = std::make_unique<QWidget>();
    QWidget* root = root_.get();
    ui.root = root;
    root->setObjectName(QStringLiteral("root"));
    ui_queue = new TaskQueue(root);
    ui.icon = load_icon();
    root->setWindowIcon(ui.icon);
    QApplication::setWindowIcon(ui.icon);
    root->setWindowTitle(window_title);
    QPalette pal = root->palette();
    pal.setColor(QPalette::Window, window_blue);
    root->setPalette(pal);
    root->setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The top bar: port label and selector (the Connect button follows below).
    ui.top = frame(root, "top", QStringLiteral("Connection"), window_blue);
    padded(outer, ui.top, 8, 6, 0);
    auto* top_row = new QHBoxLayout(ui.top);
    top_row->setContentsMargins(0, 0, 0, 0);
    top_row->setSpacing(0);
    auto* port_label = label(ui.top, nullptr, QStringLiteral("COM Port"));
    QPalette white_text = port_label->palette();
    white_text.setColor(QPalette::WindowText, Qt::white);
    port_label->setPalette(white_text);
    top_row->addWidget(port_label);

    auto* port_selector = new PortSelector(ui.top);
    ui.port = port_selector;
    ui.port->setObjectName(QStringLiteral("port"));
    ui.port->setAccessibleName(port_label->text());
    ui.port->lineEdit()->setAccessibleName(port_label->text());
    port_label->setBuddy(ui.port);
    ui.port->setMinimumContentsLength(8);
    ui.port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ui.port->setCurrentText(QStringLiteral("COM3"));
    top_row->addSpacing(5);
    top_row->addWidget(ui.port);
    top_row->addSpacing(5);

    // Below the bar: the left column and the plot.
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);

    ui.left = frame(root, "left", QStringLiteral("Measurement"), Qt::white);
    ui.left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    padded(body, ui.left, 8, 8, 0);
    ui.right = frame(root, "right", QStringLiteral("Plot"), Qt::white);
    padded(body, ui.right, 8, 8, 1);

    auto* column = new QVBoxLayout(ui.left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ui.vol_lbl = readout(ui.left, "vol_lbl", QStringLiteral("Voltage"), QStringLiteral("0.0000 V"));
    ui.vol_lbl->setFont(ui_font(22, true));
    stack(column, ui.vol_lbl, 10);
    ui.abs_lbl =
        readout(ui.left, "abs_lbl", QStringLiteral("Absorbance"), QStringLiteral("0.0000"));
    ui.abs_lbl->setFont(ui_font(22, true));
    stack(column, ui.abs_lbl, 10);
    readouts = std::make_unique<LiveReadouts>(ui.vol_lbl, ui.abs_lbl, root);
    readout_timer = readouts->timer;
    ui.blank_lbl =
        readout(ui.left, "blank_lbl", QStringLiteral("Blank"), QStringLiteral("Blank: Not Set"));
    ui.blank_lbl->reserve_mark_room(); // a warning triangle once standards have another blank
    stack(column, ui.blank_lbl, 0);

    ui.entry = new QLineEdit(ui.left);
    ui.entry->setObjectName(QStringLiteral("entry"));
    ui.entry->setAccessibleName(QStringLiteral("Concentration"));
    ui.entry->setPlaceholderText(QStringLiteral("Concentration"));
    stack(column, ui.entry, 5);

    ui.tree = new StandardsTable(ui.left, table_rows, table_min_rows, table_column_width);
    ui.tree->setObjectName(QStringLiteral("tree"));
    ui.tree->setAccessibleName(QStringLiteral("Standards"));
    stack(column, ui.tree, 0);

    ui.eq_lbl =
        readout(ui.left, "eq_lbl", QStringLiteral("Equation"), QStringLiteral("Equation: -"));
    ui.eq_lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stack(column, ui.eq_lbl, 8);
    ui.unk_lbl =
        readout(ui.left, "unk_lbl", QStringLiteral("Unknown"), QStringLiteral("Unknown: -"));
    ui.unk_lbl->setFont(ui_font(12, true));
    ui.unk_lbl->reserve_mark_room(); // a warning triangle when the unknown is extrapolated
    stack(column, ui.unk_lbl, 0);
    for (QLabel* result : {ui.eq_lbl, ui.unk_lbl}) {
        result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        result->setFocusPolicy(Qt::StrongFocus); // reached by Tab too, not only by a click
    }

    // The plot fills the right frame.
    auto* plot_box = new QVBoxLayout(ui.right);
    plot_box->setContentsMargins(0, 0, 0, 0);
    plot = build_plot(ui.right);
    ui.canvas = plot->view;
    ui.canvas->setObjectName(QStringLiteral("canvas"));
    ui.canvas->setAccessibleName(QStringLiteral("Calibration plot"));
    // The plot shrinks on a small screen, but not below a readable plot (upright x labels ask for
    // more).
    ui.canvas->set_least_height(ui.canvas->fontMetrics().height() * min_plot_lines);
    plot_box->addWidget(ui.canvas);

    // The buttons come last: Connect after the port selector, the commands under the unknown.
    const QFont button_font = ui_font(10, true);
    const auto button = [&](QWidget* parent, const char* name, const QString& text) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        b->setFont(button_font);
        b->setAutoDefault(false);
        return b;
    };
    ui.connect_btn = button(ui.top, "connect_btn", QStringLiteral("Connect"));
    top_row->addSpacing(5);
    top_row->addWidget(ui.connect_btn);
    top_row->addSpacing(5);
    top_row->addStretch(1);

    ui.blank_btn = button(ui.left, "blank_btn", QStringLiteral("Set Blank"));
    stack(column, ui.blank_btn, 4, true);
    ui.std_btn = button(ui.left, "std_btn", QStringLiteral("Add Standard"));
    stack(column, ui.std_btn, 4, true);
    ui.measure_btn = button(ui.left, "measure_btn", QStringLiteral("Measure Unknown"));
    stack(column, ui.measure_btn, 4, true);
    column->addStretch(1);
    // As wide as its widest child with the start-up texts (the table), and no wider ever after:
    // longer texts are cut by their labels.
    ui.left->setFixedWidth(ui.left->sizeHint().width());
    // 1000 x 650, or with a large system font as much larger, in proportion, as the controls
    // need to stand whole.
    // The height the left column prefers: every row of the table and the gaps.
    const QSize need(root->minimumSizeHint().width(),
                     std::max(root->minimumSizeHint().height(), root->sizeHint().height()));
    const double scale =
        std::max({1.0, need.width() / start_size.width(), need.height() / start_size.height()});
    QSize size = (start_size * scale).toSize().expandedTo(need);
    // On a smaller screen, within its free area with the title bar, as far as the controls allow:
    // the table gives up rows and the plot shrinks first.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const QSize fits = (room.size() - frame_allowance).expandedTo(root->minimumSizeHint());
        if (size.width() > fits.width() || size.height() > fits.height()) {
            size = size.boundedTo(fits);
            root->move(room.topLeft());
        }
    }
    root->resize(size);

    // What each control does and what must come first, as its tool tip and for screen readers.
    for (const auto& [control, help] : control_help(ui))
        describe_control(control, help);

    // Tab follows the order in which the window reads: the port and Connect, then the column from
    // the entry down, then the plot.
    const QList<QWidget*> tab_order{ui.port,        ui.connect_btn, ui.entry,     ui.tree,
                                    ui.eq_lbl,      ui.unk_lbl,     ui.blank_btn, ui.std_btn,
                                    ui.measure_btn, ui.canvas};
    for (qsizetype i = 1; i < tab_order.size(); ++i)
        QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);
    for (QWidget* w : {static_cast<QWidget*>(ui.tree), static_cast<QWidget*>(ui.eq_lbl),
                       static_cast<QWidget*>(ui.unk_lbl), static_cast<QWidget*>(ui.canvas)})
        new FocusRing(w);

    // Return does what the field is for: Connect in the port box, Add Standard in the entry.
    port_selector->return_pressed = [this] { connect(*this); };
    ignore_held_return(ui.entry);
    QObject::connect(ui.entry, &QLineEdit::returnPressed, root, [this] { add_std(*this); });
    QObject::connect(ui.connect_btn, &QPushButton::clicked, root, [this] { connect(*this); });
    QObject::connect(ui.blank_btn, &QPushButton::clicked, root, [this] { set_blank(*this); });
    QObject::connect(ui.std_btn, &QPushButton::clicked, root, [this] { add_std(*this); });
    QObject::connect(ui.measure_btn, &QPushButton::clicked, root,
                     [this] { measure_unknown(*this); });
}

} // namespace spectro
