#include "InstallCommand.h"

#include "GameLocation.h"
#include "InstallProgress.h"
#include "WindowSwitches.h"
#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "install/Manifest.h"
#include "install/PatchPlacement.h"
#include "install/StartInstall.h"
#include "platform/GameFolderLock.h"
#include "ui/FormAssets.h"
#include "ui/SkinColors.h"
#include "ui/SkinRules.h"
#include "ui/StrokedLabel.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QThread>

std::function<bool(const QString &)> InstallCommand::folderWritable = [](const QString &dir) {
    return QFileInfo(dir).isWritable();
};

// The whole free space of the volume: quotas are not what the patch is checked against.
std::function<qint64(const QString &)> InstallCommand::volumeFreeBytes = [](const QString &dir) {
    const QStorageInfo storage(dir);
    return storage.isValid() ? storage.bytesFree() : qint64(-1);
};

InstallCommand::InstallCommand(QWidget *window, const Widgets &widgets, GameLocation &location,
                               InstallProgress &progress, const WindowSwitches &switches,
                               const QString &carrier)
    : m_window(window)
    , m_widgets(widgets)
    , m_location(location)
    , m_progress(progress)
    , m_switches(switches)
    , m_carrier(carrier)
{
}

QString InstallCommand::nearestExistingDir(const QString &path)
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

void InstallCommand::start()
{
    const ConfigStore &config = ConfigStore::instance();
    // The engine's settings for this run, read once: the checks here and the worker agree.
    const InstallSettings settings = InstallSettings::fromConfig(config);
    const QString &gameExePath = m_location.gameExePath;
    const QString &exePath = m_carrier;
    StrokedLabel *log = m_widgets.log;
    const QString dir = nearestExistingDir(m_location.gameFolder);

    if (!folderWritable(dir)) {
        QMessageBox::warning(m_window, QStringLiteral("Thiếu quyền ghi"),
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
        QMessageBox::warning(m_window, QStringLiteral("Không đủ dung lượng"),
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
        log->setText(problem);
        log->setTextColor(
            constantColor(config, QStringLiteral("TextExFailColor"), QColor(255, 102, 102, 255)));
        return;
    }

    // Another run on this game folder (a second window, nyxpack) is told here, with the window
    // left as it was; the worker takes the lock for real and refuses the same way should one
    // start in between.
    {
        GameFolderLock probe;
        if (!probe.tryLock(QFileInfo(gameExePath).absolutePath(), GameFolderLock::Exclusive)) {
            log->setText(settings.texts.installBusy);
            log->setTextColor(constantColor(config, QStringLiteral("TextExFailColor"),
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

    m_location.setControlsBusy(true);
    log->setText(config.constantString(QStringLiteral("TextInstalling"), QString()));
    log->setTextColor(
        constantColor(config, QStringLiteral("TextInstallingColor"), QColor(255, 255, 0)));

    // The hover effect is off while busy, so the button could keep its hover image.
    const WidgetSkin *installSkin = config.widgetSkin(QStringLiteral("InstallButton"));
    QString image = installSkin && !installSkin->image.isEmpty()
                        ? installSkin->image
                        : QLatin1String(FormAssets::Install);
    if (m_switches.fileSelectMode && installSkin && installSkin->usePatchConfig &&
        !installSkin->imagePatch.isEmpty())
        image = installSkin->imagePatch;
    m_widgets.install->setStyleSheet(
        composeStyleSheet(QStringLiteral("InstallButton"),
                          QStringLiteral("#InstallButton { border-image: url(%1); }").arg(image)));

    m_progress.begin();

    auto *thread = new QThread(m_window);
    installThread = thread;
    auto *worker = new StartInstall(settings);
    worker->moveToThread(thread);

    // Copies: the worker reads them on its own thread, and neither changes while busy.
    const QString carrier = exePath;
    const QString executable = gameExePath;
    connect(thread, &QThread::started, worker,
            [worker, carrier, executable] { worker->exportGameData(carrier, executable); });
    connect(worker, &StartInstall::logUpdated, this,
            [log](const QString &message) { log->setText(message); });
    connect(worker, &StartInstall::progressUpdated, this,
            [this](int percentage) { m_progress.update(percentage); });
    connect(worker, &StartInstall::installationFinished, this, [this] { m_progress.finished(); });
    connect(worker, &StartInstall::errorOccurred, this,
            [this](const QString &message) { m_progress.failed(message); });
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

void InstallCommand::stop()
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

bool InstallCommand::isRunning() const
{
    return installThread && installThread->isRunning();
}
