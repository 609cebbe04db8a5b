#include "app/app.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    spectro::App app;
    app.ui.root->show();
    return QApplication::exec();
}
