#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName("ZMStudio");
    window.setWindowTitle("ZMStudio");
    window.resize(800, 600);
    window.show();
    return app.exec();
}
