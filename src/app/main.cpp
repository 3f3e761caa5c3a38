// nyxor: the skinned installer window players run, with the carrier file as its argument.

#include "platform/ExecutablePath.h"
#include "ui/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Reading and unsealing the skin overlaps with the application object's own set-up.
    preloadAssetBundle(executableDirectory());
    QApplication app(argc, argv);
    return runNyxor(app, QCoreApplication::applicationDirPath());
}
