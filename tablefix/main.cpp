#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName("Tablefix");
    window.setWindowTitle("Tablefix");
    window.resize(800, 600);
    window.show();
    return app.exec();
}
