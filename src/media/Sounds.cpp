// Music and button sounds of the window (not built yet: these do nothing).

#include "Sounds.h"

#include "ui/MainWindow.h"

void openSoundPool(int, const QString &, const QString &, int) {}
void closeAllSounds() {}
void fadeOutMusic(QObject *, int, int) {}

void MainWindow::firstShowSetup() {}
void MainWindow::setupButtonSounds() {}
void MainWindow::playHoverSound() {}
void MainWindow::playClickSound() {}
void MainWindow::on_AudioButton_toggled(bool) {}
