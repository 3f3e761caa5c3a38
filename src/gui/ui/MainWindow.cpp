/*
 * Builds the installer's frameless main window and joins up the parts that do its work. The
 * constructor makes the form first, reads the switches from the configuration, creates the parts
 * one on top of another, and then applies skins, texts and shadows. After that the window is
 * mostly a relay: a click or timer tick arrives at a slot here, which passes it to the part in
 * charge. Background, music and button sounds wait for firstShowSetup(). The destructor stops the
 * install, the timer, the background and the sounds before the form object is freed.
 */
#include "MainWindow.h"

#include "FontLoader.h"
#include "FormAssets.h"
#include "SkinColors.h"
#include "StrokedLabel.h"
#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "media/Sounds.h"
#include "parts/BackgroundAnimation.h"
#include "parts/GameLocation.h"
#include "parts/ImageButtons.h"
#include "parts/InstallCommand.h"
#include "parts/InstallProgress.h"
#include "parts/LinkButtons.h"
#include "parts/ShortcutToggle.h"
#include "parts/SkinPass.h"
#include "parts/UninstallCommand.h"
#include "parts/WindowSounds.h"
#include "ui_MainWindow.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QPropertyAnimation>
#include <QThread>
#include <QTimer>

namespace {
// Makes a new effect on each call, since a widget takes ownership of the effect it is given and
// one effect can serve only one widget.
QGraphicsDropShadowEffect *shadow(QObject *parent, qreal blur, const QPointF &offset,
                                  const QColor &color)
{
    auto *effect = new QGraphicsDropShadowEffect(parent);
    effect->setBlurRadius(blur);
    effect->setOffset(offset);
    effect->setColor(color);
    return effect;
}

// The widget tree, built in the window's initialiser list so the parts made after it can be
// given its widgets. The slots are bound by name here, as the window's type is already known.
Ui::MainWindow *buildForm(QMainWindow *window)
{
    // The window's destructor deletes this object. It holds only pointers: the widgets themselves
    // are children of the window and go with it.
    auto *form = new Ui::MainWindow;
    form->setupUi(window);
    return form;
}
} // namespace

// These two are references to InstallCommand's own function objects, not copies, so a replacement
// assigned through the window is the one InstallCommand holds too.
std::function<bool(const QString &)> &MainWindow::folderWritable = InstallCommand::folderWritable;
std::function<qint64(const QString &)> &MainWindow::volumeFreeBytes =
    InstallCommand::volumeFreeBytes;

// Members are initialised in the order the class declares them, whatever the order of this list,
// and each part needs earlier ones: install takes location and progress, and progress takes
// location. Moving a declaration can therefore hand a part something not yet built. The lambda
// given to location reads install, which is made later; it is fine to store, but must not be
// called until install exists. The entries from directoryTimer on give members of the parts and
// switches a name in the window itself, so they must come after their owners.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(buildForm(this))
    , switches(WindowSwitches::read(ConfigStore::instance()))
    , skin(std::make_unique<SkinPass>(this, *ui, switches.fileSelectMode))
    , buttons(std::make_unique<ImageButtons>(
          this,
          ImageButtons::Buttons{ui->SelectDirButton, ui->CloseButton, ui->WebButton,
                                ui->FacebookButton, ui->YoutubeButton, ui->InstallButton,
                                ui->UninstallButton, ui->AudioButton, ui->ShortCutButton},
          switches.fileSelectMode))
    , location(std::make_unique<GameLocation>(
          this,
          GameLocation::Widgets{ui->DirectoryBox, ui->LabelLog, ui->SelectDirButton,
                                ui->InstallButton, ui->UninstallButton, ui->CloseButton,
                                ui->ShortCutButton},
          *buttons, switches, exePath, [this] { return install->isRunning(); }))
    , progress(std::make_unique<InstallProgress>(
          this, InstallProgress::Widgets{ui->ProgressBar, ui->ProgressVariable, ui->LabelLog},
          *location, switches))
    , install(std::make_unique<InstallCommand>(
          this, InstallCommand::Widgets{ui->LabelLog, ui->InstallButton}, *location, *progress,
          switches, exePath))
    , uninstall(std::make_unique<UninstallCommand>(
          this, UninstallCommand::Widgets{ui->LabelLog, ui->UninstallButton}, *location, switches))
    , background(std::make_unique<BackgroundAnimation>(this, ui->bgWidget))
    , sounds(std::make_unique<WindowSounds>(ui->AudioButton, *buttons, switches))
    , shortcut(std::make_unique<ShortcutToggle>(ui->ShortCutButton, switches))
    , directoryTimer(location->directoryTimer)
    , frameTimer(background->frameTimer)
    , progressAnimation(progress->progressAnimation)
    , selectDirEffects(buttons->selectDirEffects)
    , closeEffects(buttons->closeEffects)
    , installEffects(buttons->installEffects)
    , webEffects(buttons->webEffects)
    , facebookEffects(buttons->facebookEffects)
    , youtubeEffects(buttons->youtubeEffects)
    , toggleEffects(buttons->toggleEffects)
    , installThread(install->installThread)
    , completionShown(progress->completionShown)
    , directoryText(location->directoryText)
    , directoryTextPos(location->directoryTextPos)
    , gameFolder(location->gameFolder)
    , gameExePath(location->gameExePath)
    , steamExePath(location->steamExePath)
    , steamDetected(location->steamDetected)
    , customLabels(skin->customLabels)
    , bgmVolume(switches.bgmVolume)
    , videoEnabled(switches.videoEnabled)
    , backgroundMusicEnabled(switches.backgroundMusicEnabled)
    , sfxVolume(switches.sfxVolume)
    , fileSelectMode(switches.fileSelectMode)
    , shortcutWanted(switches.shortcutWanted)
    , backupEnabled(switches.backupEnabled)
    , hoverIndex(sounds->hoverIndex)
    , clickIndex(sounds->clickIndex)
    , decoderThread(background->decoderThread)
    , decoder(background->decoder)
    , frameIndex(background->frameIndex)
    , totalFrames(background->totalFrames)
    , decodeInFlight(background->decodeInFlight)
{
    const ConfigStore &config = ConfigStore::instance();
    skin->applyBuiltInStyleSheets();
    // Connected before anything can start the background, which happens at the first show at the
    // earliest, so the first frame request is not lost.
    connect(background.get(), &BackgroundAnimation::frameRequested, this,
            &MainWindow::bgDecodeRequested);

    // Windows gives a translucent background only to a frameless window, so the two settings
    // belong together. They are made before the window is shown because changing the flags of a
    // visible window hides it.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowTitle(config.constantString(QStringLiteral("WindowTitle"), QStringLiteral("Nyxor")));
    // The form has already set the default icon; decoding the same file again would only
    // cost start-up time.
    const QString logo =
        config.constantString(QStringLiteral("Logo"), QLatin1String(FormAssets::WindowIcon));
    if (logo != QLatin1String(FormAssets::WindowIcon))
        setWindowIcon(QIcon(resolveAssetPath(logo)));

    skin->run();
    skin->applyProgressSkins();

    // Desktop shortcuts only make sense where the player picks a folder (the switch is off
    // otherwise).
    ui->LabelShortCut->setVisible(!fileSelectMode);
    ui->ShortCutButton->setVisible(!fileSelectMode);
    ui->horizontalLayoutWidget->setVisible(!fileSelectMode);

    if (!backupEnabled)
        ui->UninstallButton->hide();

    // The timer belongs to the location part, but its ticks come back to that part through the
    // window's slot.
    connect(directoryTimer, &QTimer::timeout, this, &MainWindow::animationDirectoryText);
    // Only prepared here: it has a target and a length of half a second, but no end value, and it
    // is not started. As a child of the window it is deleted with it.
    opacityAnimation = new QPropertyAnimation(this, "windowOpacity", this);
    opacityAnimation->setDuration(500);

    // With no offset the shadow spreads evenly, as a halo round the title; the two boxes below get
    // a wider one that falls 5 pixels down.
    ui->LabelTitle->setGraphicsEffect(shadow(
        this, 5, QPointF(0, 0),
        constantColor(config, QStringLiteral("TitleShadowColor"), QColor(110, 60, 150, 180))));
    ui->groupBox->setGraphicsEffect(
        shadow(this, 20, QPointF(0, 5),
               constantColor(config, QStringLiteral("GroupBoxShadowColor"), QColor(0, 0, 0, 160))));
    // Needs an effect of its own: installing the first box's effect here would take it away from
    // that box.
    ui->groupBox_2->setGraphicsEffect(
        shadow(this, 20, QPointF(0, 5),
               constantColor(config, QStringLiteral("GroupBoxShadowColor"), QColor(0, 0, 0, 160))));

    skin->applyDirectoryBoxSkin();
    ui->DirectoryBox->setText(
        config.constantString(QStringLiteral("SelectDir"), QStringLiteral("Chọn Đường Dẫn")));
    ui->DirectoryBox->setAlignment(Qt::AlignCenter);

    const WidgetSkin *logSkin =
        skin->styleOutlinedLabel(ui->LabelLog, QStringLiteral("LabelLog"),
                                 QColor(255, 255, 255, 255), QColor(100, 70, 120, 150));
    // The progress figure has the same font as the log line. Without a record, or with one that
    // names no font, it keeps the form's font; a font file that fails to load gives Arial.
    if (logSkin && logSkin->hasFont)
        ui->ProgressVariable->setFont(makeFont(logSkin->fontFile, logSkin->fontSize));
    skin->styleOutlinedLabel(ui->LabelTitle, QStringLiteral("LabelTitle"),
                             QColor(220, 240, 255, 255), QColor(115, 157, 162, 230));
    const WidgetSkin *audioSkin =
        skin->styleOutlinedLabel(ui->LabelAudio, QStringLiteral("LabelAudio"),
                                 QColor(220, 240, 255, 255), QColor(80, 120, 130, 255));
    // An empty tooltip in the record leaves the form's own in place.
    if (audioSkin && !audioSkin->tooltip.isEmpty())
        ui->LabelAudio->setToolTip(audioSkin->tooltip);
    skin->styleOutlinedLabel(ui->LabelShortCut, QStringLiteral("LabelShortCut"),
                             QColor(220, 240, 255, 255), QColor(80, 120, 130, 255));

    // Called directly too, so the image follows the state even when setChecked changed nothing.
    ui->ShortCutButton->setChecked(shortcutWanted);
    // When setChecked does change the state, the slot runs twice with the same value, so
    // setWanted() has to bear being repeated.
    on_ShortCutButton_toggled(shortcutWanted);

    const QString patchVersion = config.constantString(QStringLiteral("PatchVersion"), QString());
    ui->LabelVersion->setToolTip(QStringLiteral("Phiên bản Patch Việt Hóa: ") + patchVersion +
                                 QStringLiteral("\nPhiên bản game: ") +
                                 config.constantString(QStringLiteral("GameVersion"), QString()));
    // A PatchVersion of "1.2" shows as "Phiên bản v1.2"; with the key absent only "Phiên bản v" is
    // left.
    ui->LabelVersion->setText(QStringLiteral("Phiên bản v") + patchVersion);

    buttons->setUp();

    if (fileSelectMode) {
        ui->LabelLog->setText(config.constantString(QStringLiteral("ExtractLogFile"), QString()));
        // The search waits 100 ms so that the constructor can return first. With the window as the
        // timer's context, the call is dropped if the window is gone by then.
        if (config.generalBool(QStringLiteral("checkSteam"), true))
            QTimer::singleShot(100, this, &MainWindow::detectSteamGame);
    } else {
        // In folder mode the Steam libraries are never searched at start.
        ui->LabelLog->setText(config.constantString(QStringLiteral("ExtractLogFolder"), QString()));
    }

    // Comes before the labels are gathered below, so an outlined label added here is among them.
    skin->addCustomLabels();

    // The outlined labels' pictures are drawn on a worker while the window is shown.
    QList<StrokedLabel *> shownLabels;
    // The window is not shown yet, so isVisible() would be false for every label.
    // isVisibleTo(this) tells whether a label will appear once the window does; in file mode, for
    // example, it leaves out the hidden LabelShortCut.
    for (StrokedLabel *label : findChildren<StrokedLabel *>())
        if (label->isVisibleTo(this))
            shownLabels.append(label);
    // Last, because by now the labels' texts, fonts, colours and visibility have been set.
    labelDrawing = StrokedLabel::drawInAdvance(shownLabels);
}

// The install is stopped first, while the form and all the parts still exist. The parts are
// destroyed after this body, so after ui is deleted: their destructors may still reach the
// widgets, which the base class deletes later, but not the form object that SkinPass was given.
MainWindow::~MainWindow()
{
    install->stop();
    if (directoryTimer)
        directoryTimer->stop();
    background->stop();
    closeAllSounds();
    delete ui;
}

// The form finds this slot and the other on_ ones by name at run time. Renaming a slot or its
// widget still compiles, but the button then does nothing.
void MainWindow::on_CloseButton_clicked()
{
    close();
}

void MainWindow::updateProgress(int percentage)
{
    progress->update(percentage);
}

void MainWindow::handleInstallationFinished()
{
    progress->finished();
}

void MainWindow::handleInstallationError(const QString &errorMessage)
{
    progress->failed(errorMessage);
}

void MainWindow::on_SelectDirButton_clicked()
{
    location->pick();
}

void MainWindow::on_InstallButton_clicked()
{
    install->start();
}

void MainWindow::on_UninstallButton_clicked()
{
    uninstall->run();
}

void MainWindow::on_AudioButton_toggled(bool checked)
{
    sounds->setAudioOn(checked);
}

void MainWindow::on_ShortCutButton_toggled(bool checked)
{
    shortcut->setWanted(checked);
}

void MainWindow::on_WebButton_clicked()
{
    LinkButtons::openWebPage();
}

void MainWindow::on_FacebookButton_clicked()
{
    LinkButtons::openFacebookPage();
}

void MainWindow::on_YoutubeButton_clicked()
{
    LinkButtons::openYoutubePage();
}

void MainWindow::animationDirectoryText()
{
    location->typeDirectoryText();
}

void MainWindow::applyWidgetSkin(QWidget *widget)
{
    skin->applyWidgetSkin(widget);
}

void MainWindow::detectSteamGame()
{
    location->detectSteamGame();
}

// The first show starts the background and the music; the button sounds follow shortly after.
void MainWindow::firstShowSetup()
{
    // The switch is checked only here; startBackgroundAnimation() starts the background whatever
    // its value.
    if (videoEnabled)
        background->start();
    sounds->startMusic();
    // Put off so that this call returns to the event loop before the button sounds are set up.
    QTimer::singleShot(10, this, &MainWindow::setupButtonSounds);
}

void MainWindow::setupButtonSounds()
{
    sounds->setupButtonSounds();
}

void MainWindow::startBackgroundAnimation()
{
    background->start();
}

void MainWindow::requestNextFrame()
{
    background->requestNextFrame();
}

void MainWindow::applyGamePath(const QString &path)
{
    location->applyGamePath(path);
}

void MainWindow::setControlsBusy(bool busy)
{
    location->setControlsBusy(busy);
}

void MainWindow::refreshUninstallButton()
{
    location->refreshUninstallButton();
}

// Uses none of the window's parts, so the answer does not depend on a game folder having been
// picked.
QString MainWindow::nearestExistingDir(const QString &path)
{
    return InstallCommand::nearestExistingDir(path);
}

// The destructor calls the same stop() even if no install was ever started or this has already
// run, so stop() must accept both.
void MainWindow::stopInstallThread()
{
    install->stop();
}
