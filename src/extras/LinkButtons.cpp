#include "ui/MainWindow.h"

void MainWindow::on_ShortCutButton_toggled(bool) {}
void MainWindow::on_WebButton_clicked() {}
void MainWindow::on_FacebookButton_clicked() {}
void MainWindow::on_YoutubeButton_clicked() {}
