// Members whose behaviour arrives with the game-location, install, uninstall, media, motion and
// extras subsystems. Until then they do nothing, and the events keep the framework's default.

#include "MainWindow.h"

#include <QCloseEvent>

void MainWindow::on_AudioButton_toggled(bool) {}
void MainWindow::on_ShortCutButton_toggled(bool) {}
void MainWindow::on_WebButton_clicked() {}
void MainWindow::on_FacebookButton_clicked() {}
void MainWindow::on_YoutubeButton_clicked() {}

void MainWindow::mousePressEvent(QMouseEvent *event) { QMainWindow::mousePressEvent(event); }
void MainWindow::mouseReleaseEvent(QMouseEvent *event) { QMainWindow::mouseReleaseEvent(event); }
void MainWindow::mouseMoveEvent(QMouseEvent *event) { QMainWindow::mouseMoveEvent(event); }
void MainWindow::closeEvent(QCloseEvent *event) { QMainWindow::closeEvent(event); }
void MainWindow::showEvent(QShowEvent *event) { QMainWindow::showEvent(event); }
void MainWindow::changeEvent(QEvent *event) { QMainWindow::changeEvent(event); }
