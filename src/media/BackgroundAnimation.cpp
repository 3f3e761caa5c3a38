// The window's side of the animated background (not built yet: these do nothing).

#include "ui/MainWindow.h"

#include <QImage>

void MainWindow::startBackgroundAnimation() {}
void MainWindow::requestNextFrame() {}
void MainWindow::onFrameDecoded(const QImage &, int) {}
