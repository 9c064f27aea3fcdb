// The yardstick: a Qt program that shows one empty window of the main window's
// size and colour. With --text it also shows one line of Chinese text, which
// shows how much of a start-up goes to loading a font with Chinese glyphs.

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cstring>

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
    QLabel text(QString::fromUtf8("Orvane网吧充值小票打印软件"), &window);
    text.move(144, 8);
    text.setVisible(argc > 1 && std::strcmp(argv[1], "--text") == 0);
    window.show();
    return app.exec();
}
