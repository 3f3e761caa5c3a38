/*
 * Turns the reports of an install run into what the user sees. begin resets the display, update
 * moves the bar and the percentage, and the first report of 100 leads to the completion dialog,
 * which may start the game and then closes the window. A failure instead gives the controls back,
 * so the window stays usable for another try. The bar and the percentage are touched only when
 * their skin records allow it, while completionShown keeps the two reports that end a run from
 * opening two dialogs.
 */
#include "InstallProgress.h"

#include "GameLocation.h"
#include "WindowSwitches.h"
#include "config/ConfigStore.h"
#include "extras/DesktopShortcut.h"
#include "game/SteamLibrary.h"
#include "ui/SkinColors.h"
#include "ui/StrokedLabel.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QUrl>

namespace {
// A widget without a record counts as not shown, just like one whose record hides it.
bool progressWidgetShown(const QString &name)
{
    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(name);
    return skin && !skin->isHidden;
}
} // namespace

InstallProgress::InstallProgress(QWidget *window, const Widgets &widgets, GameLocation &location,
                                 const WindowSwitches &switches)
    : m_window(window)
    , m_widgets(widgets)
    , m_location(location)
    , m_switches(switches)
{
}

void InstallProgress::begin()
{
    // Without this reset, a run after a completed one would reach 100 and show no dialog.
    completionShown = false;

    if (progressWidgetShown(QStringLiteral("ProgressVariable"))) {
        m_widgets.variable->setText(QStringLiteral("0%"));
        m_widgets.variable->show();
    }
    if (progressWidgetShown(QStringLiteral("ProgressBar"))) {
        // The bar may still have the 0 to 0 range that SkinPass gives it as a busy indicator, in
        // which no percentage could be displayed.
        m_widgets.bar->setMinimum(0);
        m_widgets.bar->setMaximum(100);
        m_widgets.bar->setValue(0);
        m_widgets.bar->show();
    }
}

void InstallProgress::update(int percentage)
{
    if (progressWidgetShown(QStringLiteral("ProgressBar"))) {
        // Made at the first report and reused for later ones; the window owns it as its parent.
        if (!progressAnimation)
            progressAnimation = new QPropertyAnimation(m_widgets.bar, "value", m_window);
        // Read before stopping: a running animation leaves the bar between two reports.
        const int current = m_widgets.bar->value();
        progressAnimation->stop();
        progressAnimation->setStartValue(current);
        progressAnimation->setEndValue(percentage);
        // The time grows with the distance, within limits: a step of 5 gives 75 and is raised to
        // 150 ms, a step of 20 takes 300 ms, and a jump from 0 to 100 gives 1500 and is cut to 900
        // ms.
        const qint64 distance = qAbs(qint64(current) - qint64(percentage));
        progressAnimation->setDuration(int(qBound(qint64(150), distance * 15, qint64(900))));
        progressAnimation->start();
    }
    if (progressWidgetShown(QStringLiteral("ProgressVariable")))
        m_widgets.variable->setText(QString::number(percentage) + QLatin1Char('%'));

    // The worker's last progress and installationFinished both bring 100: one dialog.
    if (percentage >= 100 && !completionShown) {
        // Set before the dialog opens, because its exec runs a nested event loop in which
        // installationFinished can arrive and call update(100) again.
        completionShown = true;
        showInstallComplete();
    }
}

void InstallProgress::finished()
{
    update(100);
}

// The controls are released before the message box, which blocks here until it is dismissed; the
// log line changes only after that.
void InstallProgress::failed(const QString &errorMessage)
{
    m_location.setControlsBusy(false);
    QMessageBox::critical(m_window, QStringLiteral("Lỗi"), errorMessage, QMessageBox::Ok,
                          QMessageBox::NoButton);
    m_widgets.log->setText(QStringLiteral("Cài đặt thất bại!"));
    m_widgets.log->setTextColor(constantColor(
        ConfigStore::instance(), QStringLiteral("TextExFailColor"), QColor(255, 102, 102, 255)));
}

void InstallProgress::showInstallComplete()
{
    const ConfigStore &config = ConfigStore::instance();
    const QString &gameExePath = m_location.gameExePath;
    // Made before the question is asked, so the shortcut does not depend on the answer.
    if (m_switches.shortcutWanted)
        createDesktopShortcut(gameExePath);

    if (progressWidgetShown(QStringLiteral("ProgressVariable")))
        m_widgets.variable->hide();
    if (progressWidgetShown(QStringLiteral("ProgressBar")))
        m_widgets.bar->hide();
    m_widgets.log->setText(
        config.constantString(QStringLiteral("TextInstallionComplete"), QString()));
    m_widgets.log->setTextColor(constantColor(config, QStringLiteral("TextInstallionCompleteColor"),
                                              QColor(100, 255, 100, 255)));

    QMessageBox box(m_window);
    box.setWindowTitle(config.constantString(QStringLiteral("MsgInstallCompleteTitle"),
                                             QStringLiteral("Hoàn tất!")));
    box.setText(config.constantString(QStringLiteral("MsgInstallCompleteText"),
                                      QStringLiteral("Cài xong. Chơi luôn không?")));
    box.setIcon(QMessageBox::Question);
    QPushButton *yes =
        box.addButton(config.constantString(QStringLiteral("BtnYes"), QStringLiteral("Có")),
                      QMessageBox::YesRole);
    box.addButton(config.constantString(QStringLiteral("BtnNo"), QStringLiteral("Không")),
                  QMessageBox::NoRole);
    box.exec();

    // Dismissing the box without a choice counts as No: anything but the Yes button skips the
    // start.
    if (box.clickedButton() == yes) {
        // By real path: the game Steam found, picked again through Steam's ~/.steam/steam link
        // or in another letter case, is still started through Steam.
        if (m_switches.fileSelectMode && m_location.steamDetected &&
            sameLocation(m_location.steamExePath, gameExePath)) {
            QDesktopServices::openUrl(QUrl::fromUserInput(
                config.constantString(QStringLiteral("RunSteamGame"), QString())));
        } else {
            // Detached, so the game keeps running after this program ends, and started with its
            // own folder as the working directory.
            QProcess::startDetached(gameExePath, QStringList(),
                                    QFileInfo(gameExePath).absolutePath());
        }
    }
    // Reached after either answer, which is why the controls are not released on this path.
    m_window->close();
}
