// Music and button sounds of the window (the music and sounds are not built yet).

#include "Sounds.h"

#include "ui/MainWindow.h"

void openSoundPool(int, const QString &, const QString &, int) {}
void closeAllSounds() {}
void fadeOutMusic(QObject *, int, int) {}

void MainWindow::firstShowSetup()
{
    if (videoEnabled)
        startBackgroundAnimation();
}
void MainWindow::setupButtonSounds() {}
void MainWindow::playHoverSound() {}
void MainWindow::playClickSound() {}
void MainWindow::on_AudioButton_toggled(bool) {}
