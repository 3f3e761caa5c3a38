#include "MainWindow.h"
#include "ui_MainWindow.h"

#include <QScrollBar>
#include <QTimer>

// Types the game path into the directory box one character per tick, keeping its end in view.
void MainWindow::animationDirectoryText()
{
    if (directoryTextPos < directoryText.size()) {
        ui->DirectoryBox->setText(directoryText.left(directoryTextPos + 1));
        ui->DirectoryBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QScrollBar *bar = ui->DirectoryBox->horizontalScrollBar();
        bar->setValue(bar->maximum());
        ++directoryTextPos;
    } else {
        directoryTimer->stop();
    }
}
