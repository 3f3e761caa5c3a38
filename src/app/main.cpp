// nyxor: the skinned installer window players run, with the carrier file as its argument.

#include "platform/ExecutablePath.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QThread>

int main(int argc, char *argv[])
{
    // Qt takes the first thread that touches it for the main thread: make sure that is this
    // one before the skin is read on a worker. Otherwise the window ignores input.
    QThread::currentThread();
    // Reading and unsealing the skin overlaps with the application object's own set-up.
    StartupWork work;
    work.startEarly(executableDirectory());
    QApplication app(argc, argv);
    return runNyxor(app, QCoreApplication::applicationDirPath(), &work);
}
