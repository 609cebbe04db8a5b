#include "app/app.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

namespace spectro {

void App::post_to_ui(std::function<void()> task)
{
    // Queued to the main window: tasks still pending when it closes are discarded with it.
    QMetaObject::invokeMethod(ui.root, std::move(task), Qt::QueuedConnection);
}

namespace {

void message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void App::show_error(const QString& title, const QString& text)
{
    message_box(ui.root, QMessageBox::Critical, title, text);
}

void App::show_info(const QString& title, const QString& text)
{
    message_box(ui.root, QMessageBox::Information, title, text);
}

} // namespace spectro
