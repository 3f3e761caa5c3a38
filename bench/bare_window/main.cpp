// The peer of bench/startup.sh: the least a Qt Widgets program does to put a 1070x626 window
// with one label on screen. It carries the same first-paint probe as nyxor.

#include "FirstPaintProbe.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1070, 626);
    QLabel label(QStringLiteral("Bare window"), &window);
    label.move(20, 20);
    window.show();
    watchFirstPaint(&window);
    return app.exec();
}
