/*
 * Shows the repair window and returns the event loop's exit code.
 */
#include <QApplication>

#include "platform/ui/WindowPlace.h"
#include "tablefix/RepairWindow.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Declared before the form, so it outlives it.
    TWindowPlaces windowPlaces;
    QApplication::setApplicationName("Restore Database");
    TForm1 form;
    form.show();
    return app.exec();
}
