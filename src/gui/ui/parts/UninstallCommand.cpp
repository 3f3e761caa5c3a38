#include "UninstallCommand.h"

#include "GameLocation.h"
#include "WindowSwitches.h"
#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"
#include "platform/GameFolderLock.h"
#include "ui/SkinColors.h"
#include "ui/StrokedLabel.h"
#include "uninstall/Restore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

UninstallCommand::UninstallCommand(QWidget *window, const Widgets &widgets, GameLocation &location,
                                   const WindowSwitches &switches)
    : m_window(window)
    , m_widgets(widgets)
    , m_location(location)
    , m_switches(switches)
{
}

void UninstallCommand::run()
{
    const ConfigStore &config = ConfigStore::instance();
    const InstallSettings settings = InstallSettings::fromConfig(config);
    const auto text = [&config](const char *key, const char *defaultText) {
        return config.constantString(QLatin1String(key), QString::fromUtf8(defaultText));
    };
    const QString &gameFolder = m_location.gameFolder;
    StrokedLabel *log = m_widgets.log;

    if (!m_switches.backupEnabled) {
        m_location.refreshUninstallButton();
        return;
    }
    // Held from the first look at the record to the end of the restore, so what is checked
    // here is still true when the files are put back.
    GameFolderLock lock;
    if (!lock.tryLock(gameFolder, GameFolderLock::Exclusive)) {
        log->setText(settings.texts.installBusy);
        log->setTextColor(
            constantColor(config, QStringLiteral("TextExFailColor"), QColor(255, 102, 102, 255)));
        return;
    }
    // The manifest may have gone since the button was enabled; a killed install's journal
    // joins it before anything is checked.
    foldInstallJournal(gameFolder, settings);
    if (!hasInstallRecord(gameFolder, settings)) {
        m_location.refreshUninstallButton();
        return;
    }

    // Checked before anything changes, so a running game never leaves a half-removed patch.
    QString blocked;
    if (!checkManifestFilesWritable(gameFolder, settings, &blocked)) {
        QMessageBox::warning(m_window, text("MsgUninstallBlockedTitle", "Chưa gỡ được"),
                             text("MsgUninstallBlockedText",
                                  "Không gỡ được vì file này đang bị khoá hoặc chỉ đọc:\n%1\n\n"
                                  "Nếu game đang mở thì tắt game rồi thử lại nhé.")
                                 .replace(QLatin1String("%1"), blocked),
                             QMessageBox::Ok);
        return;
    }

    QMessageBox confirm(m_window);
    confirm.setWindowTitle(text("MsgUninstallConfirmTitle", "Gỡ Việt hóa?"));
    confirm.setText(
        text("MsgUninstallConfirmText",
             "Sẽ xoá toàn bộ file Việt hóa và trả lại file gốc của game.\nBạn chắc chưa?"));
    confirm.setIcon(QMessageBox::Question);
    QPushButton *sure = confirm.addButton(text("BtnSure", "Chắc"), QMessageBox::YesRole);
    confirm.addButton(text("BtnCancel", "Thôi"), QMessageBox::NoRole);
    confirm.exec();
    if (confirm.clickedButton() != sure)
        return;

    m_location.setControlsBusy(true);
    m_widgets.uninstall->setEnabled(false);
    log->setText(text("TextUninstalling", "Đang gỡ Việt hóa..."));
    log->setTextColor(
        constantColor(config, QStringLiteral("TextInstallingColor"), QColor(Qt::yellow)));
    // The restore blocks the GUI thread; let the status be painted first.
    QCoreApplication::processEvents();

    QString error;
    QList<LeftFile> left;
    const bool restored = restoreFromManifest(gameFolder, settings, &error, &left);

    lock.unlock(); // the refresh reads the record under a lock of its own
    m_location.setControlsBusy(false);
    m_location.refreshUninstallButton();
    if (restored) {
        QString done = text("MsgUninstallDoneText", "Đã gỡ xong Việt hóa nhé!");
        const qsizetype originals = std::count_if(
            left.cbegin(), left.cend(), [](const LeftFile &f) { return !f.backup.isEmpty(); });
        // Files the game changed since the install stay as they are: the player is told how
        // many, and where the earlier originals are kept.
        if (originals > 0)
            done += QLatin1Char('\n') +
                    text("MsgUninstallLeftFiles",
                         "Có %1 file đã thay đổi sau khi cài (game được cập nhật?) nên được giữ "
                         "nguyên; bản gốc cũ của chúng vẫn nằm trong:\n%2")
                        .replace(QLatin1String("%1"), QString::number(originals))
                        .replace(QLatin1String("%2"), backupFolderOf(gameFolder, settings));
        QMessageBox::information(m_window, text("MsgUninstallDoneTitle", "Đã gỡ Việt hóa"), done,
                                 QMessageBox::Ok);
        log->setText(text("TextUninstallComplete", "Đã gỡ Việt hóa xong!"));
        log->setTextColor(
            constantColor(config, QStringLiteral("TextExReadyColor"), QColor(100, 255, 100, 255)));
    } else {
        QMessageBox::critical(m_window, QStringLiteral("Lỗi"), error, QMessageBox::Ok);
        log->setText(text("TextUninstallFailed", "Gỡ Việt hóa thất bại!"));
        log->setTextColor(
            constantColor(config, QStringLiteral("TextExFailColor"), QColor(255, 102, 102, 255)));
    }
}
