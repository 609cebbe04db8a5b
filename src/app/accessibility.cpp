// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/accessibility.h"

#include "app/fitted_label.h"
#include "app/port_selector.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace spectro {

namespace {

// A readout: its accessible name says what it is ("Voltage"), its text is the value, readable
// (and selectable where the label lets a mouse select it) through the text interface. Qt's own
// interface for labels offers the text only as the name, which the accessible name replaces.
class LabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LabelAccessible(FittedLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    FittedLabel* label() const { return static_cast<FittedLabel*>(widget()); }

    // A label has no parts of its own (its focus frame is drawing only).
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The text interface.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && label()->hasSelectedText()) {
            *start = label()->selectionStart();
            *end = *start + static_cast<int>(label()->selectedText().size());
        }
    }
    int selectionCount() const override { return label()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            label()->setSelection(0, 0);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0 || !(label()->textInteractionFlags() & Qt::TextSelectableByMouse))
            return;
        const int size = characterCount();
        start = std::clamp(start, 0, size);
        end = std::clamp(end, start, size);
        label()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString all = label()->text();
        if (end < 0 || end > all.size())
            end = static_cast<int>(all.size());
        start = std::clamp(start, 0, end);
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(label()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }
};

// The plot: one chart with a name and a description of what it shows; its focus frame is drawing
// only.
class PlotAccessible : public QAccessibleWidget {
public:
    explicit PlotAccessible(QWidget* view)
        : QAccessibleWidget(view, QAccessible::Chart)
    {
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// The port selector: named by its accessible name ("COM Port") on every system, with the port as
// its value. On Unix systems Qt names a combo box after its text and leaves the label to a
// relation, which not every client reads.
class PortAccessible : public QAccessibleWidget {
public:
    explicit PortAccessible(PortSelector* box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }

    PortSelector* box() const { return static_cast<PortSelector*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value ||
            (t == QAccessible::Name && box()->accessibleName().isEmpty()))
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.hasPopup = true;
        return s;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action == showMenuAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* factory(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String("spectro::PortSelector"))
        return new PortAccessible(static_cast<PortSelector*>(object));
    if (class_name == QLatin1String("spectro::FittedLabel"))
        return new LabelAccessible(static_cast<FittedLabel*>(object));
    // The main window is a window to assistive tools, as a main window or a dialog is, not a
    // nameless filler.
    if (class_name == QLatin1String("QWidget") && object->objectName() == QLatin1String("root") &&
        static_cast<QWidget*>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    // The window's parts are panels: Qt makes a frame a "frame", the window's own role.
    if (class_name == QLatin1String("QFrame") && !object->objectName().isEmpty())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    if (class_name == QLatin1String("spectro::PlotWidget"))
        return new PlotAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void install_accessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace spectro
