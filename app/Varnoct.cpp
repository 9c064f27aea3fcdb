// Entry routine of the program. For now it shows an empty main window; the
// units, the application object and the window's layout grow on this.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8("充值小票打印软件"));
    window.resize(570, 624);
    window.show();
    return app.exec();
}
