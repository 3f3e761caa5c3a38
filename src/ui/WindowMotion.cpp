// Window motion, fade-in and farewell (not built yet: the events keep the framework's default).

#include "MainWindow.h"

#include <QCloseEvent>
#include <QPropertyAnimation>
#include <QTimer>

void MainWindow::fadeOutAndClose() { close(); }
void MainWindow::mousePressEvent(QMouseEvent *event) { QMainWindow::mousePressEvent(event); }
void MainWindow::mouseReleaseEvent(QMouseEvent *event) { QMainWindow::mouseReleaseEvent(event); }
void MainWindow::mouseMoveEvent(QMouseEvent *event) { QMainWindow::mouseMoveEvent(event); }
void MainWindow::closeEvent(QCloseEvent *event) { QMainWindow::closeEvent(event); }
// Every show fades in from transparent; only the first starts music, sounds and background.
void MainWindow::showEvent(QShowEvent *event)
{
    opacityAnimation->setStartValue(0.0);
    opacityAnimation->setEndValue(1.0);
    opacityAnimation->start();
    if (!firstShown) {
        firstShown = true;
        QTimer::singleShot(0, this, &MainWindow::firstShowSetup);
    }
    QMainWindow::showEvent(event);
}
void MainWindow::changeEvent(QEvent *event) { QMainWindow::changeEvent(event); }
