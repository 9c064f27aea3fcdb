// The yardstick: a Qt program that shows one empty window of the main window's size and colour.

#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xC1, 0xD7, 0xFD));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(227, 81, 570, 624);
    window.show();
    return app.exec();
}
