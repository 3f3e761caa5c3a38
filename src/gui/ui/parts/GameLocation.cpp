#include "GameLocation.h"

#include "ImageButtons.h"
#include "WindowSwitches.h"
#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "game/SteamAppState.h"
#include "game/SteamLibrary.h"
#include "install/DiskCase.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"
#include "platform/FileReplace.h"
#include "platform/GameFolderLock.h"
#include "platform/SteamRoots.h"
#include "ui/FormAssets.h"
#include "ui/SkinColors.h"
#include "ui/StrokedLabel.h"
#include "uninstall/Restore.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace {

// The Steam build the patch was installed over, as its install recorded it. Read under the
// folder's shared lock, as the uninstall button's refresh reads the record: empty while
// another run is changing it, and when there is no record or it names no build.
QString installedSteamBuild(const QString &gameFolder, const InstallSettings &settings)
{
    GameFolderLock lock;
    if (!lock.tryLock(gameFolder, GameFolderLock::Shared))
        return QString();
    QFile manifest(installManifestPath(gameFolder, settings));
    if (!manifest.open(QIODevice::ReadOnly))
        return QString();
    return QJsonDocument::fromJson(manifest.readAll())
        .object()
        .value(QLatin1String("steamBuildId"))
        .toString();
}

} // namespace

GameLocation::GameLocation(QWidget *window, const Widgets &widgets, ImageButtons &buttons,
                           WindowSwitches &switches, const QString &carrier,
                           std::function<bool()> installWriting)
    : directoryTimer(new QTimer(window))
    , m_window(window)
    , m_widgets(widgets)
    , m_buttons(buttons)
    , m_switches(switches)
    , m_carrier(carrier)
    , m_installWriting(std::move(installWriting))
{
}

void GameLocation::pick()
{
    QFileDialog dialog(m_window);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString start = !gameExePath.isEmpty() ? gameExePath : m_carrier;
    if (!start.isEmpty())
        dialog.selectFile(start);
    dialog.setFileMode(m_switches.fileSelectMode ? QFileDialog::ExistingFile
                                                 : QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    applyGamePath(dialog.selectedFiles().constFirst());
}

void GameLocation::applyGamePath(const QString &path)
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
    if (m_switches.fileSelectMode) {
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
    directoryText = m_switches.fileSelectMode ? gameExePath : gameFolder;
    refreshUninstallButton();

    directoryTextPos = 0;
    m_widgets.directoryBox->clear();
    m_widgets.directoryBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    directoryTimer->start(30);
}

void GameLocation::setGameReady(bool ready)
{
    const ConfigStore &config = ConfigStore::instance();
    m_widgets.install->setEnabled(ready);
    m_buttons.setInstallHover(ready);

    QString text;
    if (!ready)
        text = config.constantString(QStringLiteral("TextExNotReady"), QString());
    else if (steamDetected && sameLocation(steamExePath, gameExePath))
        text = config.constantString(QStringLiteral("SteamFound"), QString());
    else
        text = config.constantString(QStringLiteral("TextExReady"), QString());
    m_widgets.log->setText(text);
    m_widgets.log->setTextColor(ready ? constantColor(config, QStringLiteral("TextExReadyColor"),
                                                      QColor(100, 255, 100, 255))
                                      : constantColor(config, QStringLiteral("TextExNotReadyColor"),
                                                      QColor(255, 178, 102, 255)));
}

void GameLocation::setControlsBusy(bool busy)
{
    m_widgets.selectDir->setEnabled(!busy);
    m_widgets.install->setEnabled(!busy);
    m_widgets.close->setEnabled(!busy);
    if (busy)
        m_widgets.uninstall->setEnabled(false);
    m_buttons.setBusy(busy);
    if (!busy)
        refreshUninstallButton();
}

void GameLocation::refreshUninstallButton()
{
    if (!m_widgets.uninstall)
        return;
    // A journal found here is what a killed install left; folding it makes that install
    // uninstallable. Never while this window's own install or another run is writing it: the
    // record is then only looked at.
    const InstallSettings settings = InstallSettings::fromConfig(ConfigStore::instance());
    GameFolderLock lock;
    if (!m_installWriting())
        lock.tryLockForReading(gameFolder,
                               [this, &settings] { foldInstallJournal(gameFolder, settings); });
    m_widgets.uninstall->setEnabled(m_switches.backupEnabled &&
                                    hasInstallRecord(gameFolder, settings));
}

// Types the game path into the directory box one character per tick, keeping its end in view.
void GameLocation::typeDirectoryText()
{
    if (directoryTextPos < directoryText.size()) {
        m_widgets.directoryBox->setText(directoryText.left(directoryTextPos + 1));
        m_widgets.directoryBox->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QScrollBar *bar = m_widgets.directoryBox->horizontalScrollBar();
        bar->setValue(bar->maximum());
        ++directoryTextPos;
    } else {
        directoryTimer->stop();
    }
}

void GameLocation::detectSteamGame()
{
    const QStringList roots = steamRoots();
    if (roots.isEmpty())
        return;
    const ConfigStore &config = ConfigStore::instance();
    const std::optional<SteamGame> game = findGameInLibraries(
        roots, config.constantString(QStringLiteral("FolderGame"), QString()),
        config.constantString(QStringLiteral("GameExecutable"), QString()),
        config.constantString(QStringLiteral("FolderData"), QString()), steamLibraryWindowsForm());
    if (!game)
        return;

    steamDetected = true;
    steamExePath = game->exePath;
    applyGamePath(game->exePath);
    m_switches.shortcutWanted = false;
    // After applyGamePath, so the Steam text and colour win over whatever readiness showed.
    m_widgets.log->setText(config.constantString(QStringLiteral("SteamFound"),
                                                 QStringLiteral("Đã tìm thấy đường dẫn Steam!")));
    m_widgets.log->setTextColor(
        constantColor(config, QStringLiteral("TextExReadyColor"), QColor(100, 255, 100, 255)));
    m_widgets.install->setEnabled(true);

    // Steam updated the game after the patch went in: the update may have put original files
    // back. Installing again re-applies the patch, so Install stays as it is.
    const SteamAppState steam = steamAppStateOf(gameFolder);
    const QString installedBuild =
        steam.found ? installedSteamBuild(gameFolder, InstallSettings::fromConfig(config))
                    : QString();
    if (!installedBuild.isEmpty() && !steam.buildId.isEmpty() && installedBuild != steam.buildId) {
        m_widgets.log->setText(config.constantString(
            QStringLiteral("MsgGameUpdatedSincePatch"),
            QStringLiteral("Game đã được cập nhật sau khi cài Việt hóa. Hãy cài lại để áp dụng "
                           "bản dịch.")));
        m_widgets.log->setTextColor(constantColor(config, QStringLiteral("TextExNotReadyColor"),
                                                  QColor(255, 178, 102, 255)));
    }

    const WidgetSkin *shortcut = config.widgetSkin(QStringLiteral("ShortCutButton"));
    const QString image = shortcut && !shortcut->image.isEmpty()
                              ? shortcut->image
                              : QLatin1String(FormAssets::ShortcutOff);
    m_widgets.shortcut->setStyleSheet(
        QStringLiteral("border-image: %1;").arg(styleSheetUrl(image)));
}
