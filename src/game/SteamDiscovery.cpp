// Finding the game through Steam shortly after the window is built; silent when it is not there.

#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "game/SteamAppState.h"
#include "game/SteamLibrary.h"
#include "platform/GameFolderLock.h"
#include "platform/SteamRoots.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"
#include "uninstall/Restore.h"
#include "ui/SkinColors.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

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

void MainWindow::detectSteamGame()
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
    shortcutWanted = false;
    // After applyGamePath, so the Steam text and colour win over whatever readiness showed.
    ui->LabelLog->setText(config.constantString(QStringLiteral("SteamFound"),
                                                QStringLiteral("Đã tìm thấy đường dẫn Steam!")));
    ui->LabelLog->setTextColor(
        constantColor(config, QStringLiteral("TextExReadyColor"), QColor(100, 255, 100, 255)));
    ui->InstallButton->setEnabled(true);

    // Steam updated the game after the patch went in: the update may have put original files
    // back. Installing again re-applies the patch, so Install stays as it is.
    const SteamAppState steam = steamAppStateOf(gameFolder);
    const QString installedBuild =
        steam.found ? installedSteamBuild(gameFolder, InstallSettings::fromConfig(config))
                    : QString();
    if (!installedBuild.isEmpty() && !steam.buildId.isEmpty() && installedBuild != steam.buildId) {
        ui->LabelLog->setText(config.constantString(
            QStringLiteral("MsgGameUpdatedSincePatch"),
            QStringLiteral("Game đã được cập nhật sau khi cài Việt hóa. Hãy cài lại để áp dụng "
                           "bản dịch.")));
        ui->LabelLog->setTextColor(constantColor(config, QStringLiteral("TextExNotReadyColor"),
                                                        QColor(255, 178, 102, 255)));
    }

    const WidgetSkin *shortcut = config.widgetSkin(QStringLiteral("ShortCutButton"));
    const QString image = shortcut && !shortcut->image.isEmpty()
                              ? shortcut->image
                              : QStringLiteral(":/Assets/Image/buttonshortcutoff.png");
    ui->ShortCutButton->setStyleSheet(QStringLiteral("border-image: %1;").arg(styleSheetUrl(image)));
}
