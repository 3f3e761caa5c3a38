// The install button: check that the game folder can take the patch, then hand the run to a
// worker on a thread of its own and keep the window busy until it reports back.

#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "install/Manifest.h"
#include "PatchPlacement.h"
#include "install/StartInstall.h"
#include "platform/GameFolderLock.h"
#include "ui/MainWindow.h"
#include "ui/SkinRules.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"
#include "ui/SkinColors.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStorageInfo>
#include <QThread>

std::function<bool(const QString &)> MainWindow::folderWritable = [](const QString &dir) {
    return QFileInfo(dir).isWritable();
};

// The whole free space of the volume: quotas are not what the patch is checked against.
std::function<qint64(const QString &)> MainWindow::volumeFreeBytes = [](const QString &dir) {
    const QStorageInfo storage(dir);
    return storage.isValid() ? storage.bytesFree() : qint64(-1);
};

QString MainWindow::nearestExistingDir(const QString &path)
{
    QString p = path;
    while (!p.isEmpty() && !QFileInfo(p).isDir()) {
        const QString parent = QFileInfo(p).absolutePath();
        if (parent == p)
            break; // a root that does not exist
        p = parent;
    }
    return p;
}

void MainWindow::on_InstallButton_clicked()
{
    const ConfigStore &config = ConfigStore::instance();
    // The engine's settings for this run, read once: the checks here and the worker agree.
    const InstallSettings settings = InstallSettings::fromConfig(config);
    const QString dir = nearestExistingDir(gameFolder);

    if (!folderWritable(dir)) {
        QMessageBox::warning(this, QStringLiteral("Thiếu quyền ghi"),
                             QStringLiteral("Không có quyền ghi vào thư mục này.\nHãy chạy lại "
                                            "chương trình bằng 'Run as Administrator'."),
                             QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }

    const qint64 required =
        config.constantInt(QStringLiteral("RequiredDiskBytes"), qint64(209715200));
    const qint64 free = volumeFreeBytes(dir);
    if (free < required) {
        constexpr qint64 mebibyte = 1048576;
        // An unknown free space (-1) truncates to 0 like any other value below one MB.
        QMessageBox::warning(this, QStringLiteral("Không đủ dung lượng"),
                             QStringLiteral("Cần ít nhất %1 MB trống.\nHiện còn: %2 MB.")
                                 .arg(required / mebibyte)
                                 .arg(free / mebibyte),
                             QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }

    // A picked folder, a configuration that would make a game folder the patch's, a game that
    // has a folder of its own by the patch folder's name, or one Steam is still updating:
    // refused before anything changes.
    if (const QString problem = installPlaceProblem(gameExePath, true, settings);
        !problem.isEmpty()) {
        ui->LabelLog->setText(problem);
        ui->LabelLog->setTextColor(constantColor(config, QStringLiteral("TextExFailColor"),
                                                        QColor(255, 102, 102, 255)));
        return;
    }

    // Another run on this game folder (a second window, nyxpack) is told here, with the window
    // left as it was; the worker takes the lock for real and refuses the same way should one
    // start in between.
    {
        GameFolderLock probe;
        if (!probe.tryLock(QFileInfo(gameExePath).absolutePath(), GameFolderLock::Exclusive)) {
            ui->LabelLog->setText(settings.texts.installBusy);
            ui->LabelLog->setTextColor(constantColor(config, QStringLiteral("TextExFailColor"),
                                                            QColor(255, 102, 102, 255)));
            return;
        }
    }

    // A previous run's thread may still be waiting for its deferred deletion; it has already
    // reported, so it ends at once, and nothing of it is left running behind the new one.
    if (installThread) {
        installThread->quit();
        installThread->wait();
    }

    setControlsBusy(true);
    ui->LabelLog->setText(config.constantString(QStringLiteral("TextInstalling"), QString()));
    ui->LabelLog->setTextColor(
        constantColor(config, QStringLiteral("TextInstallingColor"), QColor(255, 255, 0)));

    // The hover effect is off while busy, so the button could keep its hover image.
    const WidgetSkin *installSkin = config.widgetSkin(QStringLiteral("InstallButton"));
    QString image = installSkin && !installSkin->image.isEmpty()
                        ? installSkin->image
                        : QStringLiteral(":/Assets/Image/buttoninstall.png");
    if (fileSelectMode && installSkin && installSkin->usePatchConfig
        && !installSkin->imagePatch.isEmpty())
        image = installSkin->imagePatch;
    ui->InstallButton->setStyleSheet(composeStyleSheet(
        QStringLiteral("InstallButton"), QStringLiteral("#InstallButton { border-image: url(%1); }").arg(image)));

    completionShown = false;

    const WidgetSkin *variableSkin = config.widgetSkin(QStringLiteral("ProgressVariable"));
    if (variableSkin && !variableSkin->isHidden) {
        ui->ProgressVariable->setText(QStringLiteral("0%"));
        ui->ProgressVariable->show();
    }
    const WidgetSkin *barSkin = config.widgetSkin(QStringLiteral("ProgressBar"));
    if (barSkin && !barSkin->isHidden) {
        ui->ProgressBar->setMinimum(0);
        ui->ProgressBar->setMaximum(100);
        ui->ProgressBar->setValue(0);
        ui->ProgressBar->show();
    }

    auto *thread = new QThread(this);
    installThread = thread;
    auto *worker = new StartInstall(settings);
    worker->moveToThread(thread);

    // Copies: the worker reads them on its own thread, and neither changes while busy.
    const QString carrier = exePath;
    const QString executable = gameExePath;
    connect(thread, &QThread::started, worker,
            [worker, carrier, executable] { worker->exportGameData(carrier, executable); });
    connect(worker, &StartInstall::logUpdated, this,
            [this](const QString &message) { ui->LabelLog->setText(message); });
    connect(worker, &StartInstall::progressUpdated, this, &MainWindow::updateProgress);
    connect(worker, &StartInstall::installationFinished, this,
            &MainWindow::handleInstallationFinished);
    connect(worker, &StartInstall::errorOccurred, this, &MainWindow::handleInstallationError);
    connect(worker, &StartInstall::installationFinished, thread, &QThread::quit);
    connect(worker, &StartInstall::errorOccurred, thread, &QThread::quit);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Only this run's thread clears the pointer: an older one may be deleted after a retry
    // has started.
    connect(thread, &QObject::destroyed, this, [this, thread] {
        if (installThread == thread)
            installThread = nullptr;
    });

    thread->start(QThread::InheritPriority);
}

void MainWindow::stopInstallThread()
{
    if (!installThread)
        return;
    // The worker checks for this before each entry; a stopped run records what it wrote.
    installThread->requestInterruption();
    installThread->quit();
    installThread->wait();
    delete installThread; // clears installThread through its destroyed connection
    installThread = nullptr;
}
