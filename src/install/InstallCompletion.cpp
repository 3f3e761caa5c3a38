// The window's side of an install run: the progress display, the one completion dialog of a
// successful run and the report of a failed one.

#include "config/ConfigStore.h"
#include "extras/DesktopShortcut.h"
#include "game/SteamLibrary.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"
#include "ui/SkinColors.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QUrl>

namespace {
// A widget missing from the skin counts as not shown, just like a hidden one, and the callers then
// leave it alone.
bool progressWidgetShown(const QString &name)
{
    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(name);
    return skin && !skin->isHidden;
}
} // namespace

// The percentage text changes at once, while the bar glides to the new value through one
// animation, created on first use and reused.
void MainWindow::updateProgress(int percentage)
{
    if (progressWidgetShown(QStringLiteral("ProgressBar"))) {
        if (!progressAnimation)
            progressAnimation = new QPropertyAnimation(ui->ProgressBar, "value", this);
        // Read before stopping: a running animation leaves the bar between two reports.
        const int current = ui->ProgressBar->value();
        progressAnimation->stop();
        progressAnimation->setStartValue(current);
        progressAnimation->setEndValue(percentage);
        // Fifteen milliseconds per point, held between 150 and 900: 40 to 44 would take 60 and is
        // raised to 150, 0 to 40 takes 600, 0 to 100 would take 1500 and is cut to 900.
        const qint64 distance = qAbs(qint64(current) - qint64(percentage));
        progressAnimation->setDuration(int(qBound(qint64(150), distance * 15, qint64(900))));
        progressAnimation->start();
    }
    if (progressWidgetShown(QStringLiteral("ProgressVariable")))
        ui->ProgressVariable->setText(QString::number(percentage) + QLatin1Char('%'));

    // The worker's last progress and installationFinished both bring 100: one dialog.
    if (percentage >= 100 && !completionShown) {
        // Set before the call, because the dialog runs its own event loop and a second report of
        // 100 can arrive while it is open.
        completionShown = true;
        showInstallComplete();
    }
}

// Goes through updateProgress so that one flag covers both ways of reaching 100.
void MainWindow::handleInstallationFinished()
{
    updateProgress(100);
}

void MainWindow::handleInstallationError(const QString &errorMessage)
{
    setControlsBusy(false);
    // The message box blocks until it is dismissed, so the controls are released before it and the
    // log label changes only after it.
    QMessageBox::critical(this, QStringLiteral("Lỗi"), errorMessage, QMessageBox::Ok,
                          QMessageBox::NoButton);
    ui->LabelLog->setText(QStringLiteral("Cài đặt thất bại!"));
    ui->LabelLog->setTextColor(constantColor(ConfigStore::instance(), QStringLiteral("TextExFailColor"),
                                             QColor(255, 102, 102, 255)));
}

// The shortcut is made before the question is asked, so it does not depend on the answer, and the
// window closes whichever way the box ends.
void MainWindow::showInstallComplete()
{
    const ConfigStore &config = ConfigStore::instance();
    if (shortcutWanted)
        createDesktopShortcut(gameExePath);

    if (progressWidgetShown(QStringLiteral("ProgressVariable")))
        ui->ProgressVariable->hide();
    if (progressWidgetShown(QStringLiteral("ProgressBar")))
        ui->ProgressBar->hide();
    ui->LabelLog->setText(config.constantString(QStringLiteral("TextInstallionComplete"), QString()));
    ui->LabelLog->setTextColor(constantColor(config, QStringLiteral("TextInstallionCompleteColor"),
                                                    QColor(100, 255, 100, 255)));

    QMessageBox box(this);
    box.setWindowTitle(
        config.constantString(QStringLiteral("MsgInstallCompleteTitle"), QStringLiteral("Hoàn tất!")));
    box.setText(config.constantString(QStringLiteral("MsgInstallCompleteText"),
                                      QStringLiteral("Cài xong. Chơi luôn không?")));
    box.setIcon(QMessageBox::Question);
    QPushButton *yes =
        box.addButton(config.constantString(QStringLiteral("BtnYes"), QStringLiteral("Có")),
                      QMessageBox::YesRole);
    box.addButton(config.constantString(QStringLiteral("BtnNo"), QStringLiteral("Không")),
                  QMessageBox::NoRole);
    box.exec();

    // The buttons are custom ones, so the answer is read by comparing pointers; any ending other
    // than a click on this button counts as no.
    if (box.clickedButton() == yes) {
        // By real path: the game Steam found, picked again through Steam's ~/.steam/steam link
        // or in another letter case, is still started through Steam.
        if (fileSelectMode && steamDetected && sameLocation(steamExePath, gameExePath)) {
            QDesktopServices::openUrl(QUrl::fromUserInput(
                config.constantString(QStringLiteral("RunSteamGame"), QString())));
        } else {
            // Detached, so the game outlives this window, and started with its own folder as
            // working directory.
            QProcess::startDetached(gameExePath, QStringList(),
                                    QFileInfo(gameExePath).absolutePath());
        }
    }
    close();
}
