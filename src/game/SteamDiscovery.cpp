// Finding the game through Steam shortly after the window is built; silent when it is not there.

#include "config/ConfigStore.h"
#include "game/SteamLibrary.h"
#include "platform/SteamRoots.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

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
        config.constantColor(QStringLiteral("TextExReadyColor"), QColor(100, 255, 100, 255)));
    ui->InstallButton->setEnabled(true);
    const WidgetSkin *shortcut = config.widgetSkin(QStringLiteral("ShortCutButton"));
    const QString image = shortcut && !shortcut->image.isEmpty()
                              ? shortcut->image
                              : QStringLiteral(":/Assets/Image/buttonshortcutoff.png");
    ui->ShortCutButton->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(image));
}
