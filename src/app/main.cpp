// nyxor: the skinned installer window players run, with the carrier file as its argument.

#include "ui/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return runNyxor(app, QCoreApplication::applicationDirPath());
}
