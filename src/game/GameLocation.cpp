// The game location: a picked or discovered path becomes the folder that install, uninstall
// and the shortcut work on, and the buttons follow whether it is usable.

#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "game/SteamLibrary.h"
#include "install/DiskCase.h"
#include "install/Journal.h"
#include "install/InstallRecord.h"
#include "platform/FileReplace.h"
#include "platform/GameFolderLock.h"
#include "ui/ButtonHovered.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"
#include "uninstall/Restore.h"
#include "ui/SkinColors.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

void MainWindow::on_SelectDirButton_clicked()
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString start = !gameExePath.isEmpty() ? gameExePath : exePath;
    if (!start.isEmpty())
        dialog.selectFile(start);
    dialog.setFileMode(fileSelectMode ? QFileDialog::ExistingFile : QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    applyGamePath(dialog.selectedFiles().constFirst());
}

void MainWindow::applyGamePath(const QString &path)
{
    const ConfigStore &config = ConfigStore::instance();
    const QString executable = config.constantString(QStringLiteral("GameExecutable"), QString());
    const QString dataFolder = config.constantString(QStringLiteral("FolderData"), QString());
    const QString gameFolderName = config.constantString(QStringLiteral("FolderGame"), QString());

    // A Windows game on a case-sensitive disk: its names are matched as Windows would, ignoring
    // letter case with an exact match preferred. Two entries that differ only in letter case
    // and neither exactly: no telling which one is the game's, so not ready.
    bool ready = false;
    bool ambiguous = false;
    if (fileSelectMode) {
        gameExePath = path;
        gameFolder = QFileInfo(path).absolutePath();
        DiskCase disk(gameFolder);
        const QString diskExecutable = disk.resolve(executable, &ambiguous);
        // The picked file itself, written in Qt's absolute "/" form: the configured executable.
        const bool nameMatches =
            !ambiguous && path.compare(gameFolder + QLatin1Char('/') + diskExecutable,
                                       fileNameCaseSensitivity()) == 0;
        const QString diskData = disk.resolve(dataFolder, &ambiguous);
        const bool hasData =
            !ambiguous && QFileInfo(gameFolder + QLatin1Char('/') + diskData).isDir();
        ready = nameMatches && hasData;
    } else {
        const QString inPicked =
            DiskCase(path).resolve(gameFolderName + QLatin1Char('/') + executable, &ambiguous);
        gameExePath = path + QLatin1Char('/') +
                      (ambiguous ? gameFolderName + QLatin1Char('/') + executable : inPicked);
        gameFolder = QFileInfo(gameExePath).absolutePath();
        // Nothing more is looked at here: the install command tests the folder before it writes.
        ready = !ambiguous;
    }
    setGameReady(ready);
    directoryText = fileSelectMode ? gameExePath : gameFolder;
    refreshUninstallButton();

    directoryTextPos = 0;
    ui->DirectoryBox->clear();
    ui->DirectoryBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    directoryTimer->start(30);
}

void MainWindow::setGameReady(bool ready)
{
    const ConfigStore &config = ConfigStore::instance();
    ui->InstallButton->setEnabled(ready);
    if (ready)
        ui->InstallButton->installEventFilter(installEffects);
    else
        ui->InstallButton->removeEventFilter(installEffects);

    QString text;
    if (!ready)
        text = config.constantString(QStringLiteral("TextExNotReady"), QString());
    else if (steamDetected && sameLocation(steamExePath, gameExePath))
        text = config.constantString(QStringLiteral("SteamFound"), QString());
    else
        text = config.constantString(QStringLiteral("TextExReady"), QString());
    ui->LabelLog->setText(text);
    ui->LabelLog->setTextColor(
        ready ? constantColor(config, QStringLiteral("TextExReadyColor"), QColor(100, 255, 100, 255))
              : constantColor(config, QStringLiteral("TextExNotReadyColor"), QColor(255, 178, 102, 255)));
}

void MainWindow::setControlsBusy(bool busy)
{
    ui->SelectDirButton->setEnabled(!busy);
    ui->InstallButton->setEnabled(!busy);
    ui->CloseButton->setEnabled(!busy);
    if (busy) {
        ui->UninstallButton->setEnabled(false);
        ui->SelectDirButton->removeEventFilter(selectDirEffects);
        ui->CloseButton->removeEventFilter(closeEffects);
        ui->InstallButton->removeEventFilter(installEffects);
    } else {
        ui->SelectDirButton->installEventFilter(selectDirEffects);
        ui->CloseButton->installEventFilter(closeEffects);
        ui->InstallButton->installEventFilter(installEffects);
        refreshUninstallButton();
    }
}

void MainWindow::refreshUninstallButton()
{
    if (!ui->UninstallButton)
        return;
    // A journal found here is what a killed install left; folding it makes that install
    // uninstallable. Never while this window's own install or another run is writing it: the
    // record is then only looked at.
    const InstallSettings settings = InstallSettings::fromConfig(ConfigStore::instance());
    GameFolderLock lock;
    if (!installThread || !installThread->isRunning())
        lock.tryLockForReading(gameFolder,
                               [this, &settings] { foldInstallJournal(gameFolder, settings); });
    ui->UninstallButton->setEnabled(backupEnabled && hasInstallRecord(gameFolder, settings));
}
