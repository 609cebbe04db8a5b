// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"
#include "app/task_queue.h"

#include <QMessageBox>
#include <QWidget>

namespace spectro {

// Hands tasks to the queue that runs them on the GUI thread, and shows errors and notices in modal
// boxes over the root widget through one shared helper.
void App::post_to_ui(std::function<void()> task)
{
    ui_queue->post(std::move(task));
}

namespace {

void message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                 const QString& informative = {})
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    // Blocks the caller until the box is closed, but in an event loop of its own, so queued tasks
    // can run meanwhile.
    box.exec();
}

} // namespace

void App::show_error(const QString& title, const QString& text, const QString& informative)
{
    message_box(ui.root, QMessageBox::Critical, title, text, informative);
}

void App::show_info(const QString& title, const QString& text)
{
    message_box(ui.root, QMessageBox::Information, title, text);
}

} // namespace spectro
