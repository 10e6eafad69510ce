#include <QApplication>

#include "tablefix/RepairWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Restore Database");
    TForm1 form;
    form.show();
    return app.exec();
}
