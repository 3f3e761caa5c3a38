// Music and button sounds of the window: every action is one multimedia command string that
// names a device by its alias. BGM is the music; HOVER_n and CLICK_n are pools of devices on one
// file each, so quick successive sounds overlap instead of cutting each other off.

#include "Sounds.h"

#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "platform/MciCommand.h"
#include "ui/ButtonHovered.h"
#include "ui/MainWindow.h"
#include "ui/StyleSheet.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// Opening, playing and closing all count by these sizes, so every alias opened is also reached and
// closed.
constexpr int HoverPoolSize = 5;
constexpr int ClickPoolSize = 3;
constexpr int ToggleFadeMs = 140;

// Sound files lie next to the executable; the setting is appended as it is, and the file is
// taken as the disk spells its name.
QString soundPath(const QString &key, const QString &defaultPath)
{
    return QDir::toNativeSeparators(
        resolveAssetPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                         ConfigStore::instance().mediaString(key, defaultPath)));
}

} // namespace

// Opens count devices on one file under the aliases prefix_0 to prefix_(count - 1). MCI volume
// runs from 0 to 1000, so a volume of 40 is sent as 400.
void openSoundPool(int count, const QString &path, const QString &prefix, int volume)
{
    for (int i = 0; i < count; ++i) {
        const QString alias = QStringLiteral("%1_%2").arg(prefix).arg(i);
        // Path and alias go in through one arg call, so a percent sign followed by a digit in the
        // path is not substituted again. The quotes keep a path with spaces in one piece.
        sendMciCommand(QStringLiteral("open \"%1\" type mpegvideo alias %2").arg(path, alias));
        sendMciCommand(QStringLiteral("setaudio %1 volume to %2").arg(alias).arg(volume * 10));
    }
}

// Sends the commands whether or not the devices were opened, and ignores the results.
void closeAllSounds()
{
    sendMciCommand(QStringLiteral("stop BGM"));
    sendMciCommand(QStringLiteral("close BGM"));
    for (int i = 0; i < HoverPoolSize; ++i)
        sendMciCommand(QStringLiteral("close HOVER_%1").arg(i));
    for (int i = 0; i < ClickPoolSize; ++i)
        sendMciCommand(QStringLiteral("close CLICK_%1").arg(i));
}

// Returns at once; the event loop runs the fade. With volume 40 it steps from 400 down to 0,
// passing 200 halfway. If parent is destroyed earlier, the animation goes with it and BGM is
// neither stopped nor closed here.
void fadeOutMusic(QObject *parent, int volume, int durationMs)
{
    auto *fade = new QVariantAnimation(parent);
    fade->setDuration(durationMs);
    fade->setStartValue(volume * 10);
    fade->setEndValue(0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, fade, [](const QVariant &value) {
        sendMciCommand(QStringLiteral("setaudio BGM volume to %1").arg(value.toInt()));
    });
    QObject::connect(fade, &QVariantAnimation::finished, fade, [] {
        sendMciCommand(QStringLiteral("stop BGM"));
        sendMciCommand(QStringLiteral("close BGM"));
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Enabled video starts the music too, even with backgroundMusicEnabled off.
void MainWindow::firstShowSetup()
{
    if (videoEnabled)
        startBackgroundAnimation();
    if (videoEnabled || backgroundMusicEnabled) {
        const QString music =
            soundPath(QStringLiteral("backgroundMusic"), QStringLiteral("sfx/BGM.mp3"));
        sendMciCommand(QStringLiteral("open \"%1\" type mpegvideo alias BGM").arg(music));
        // Needs the alias from the open above, and comes before play so that the music never
        // starts at another volume.
        sendMciCommand(QStringLiteral("setaudio BGM volume to %1").arg(bgmVolume * 10));
        sendMciCommand(QStringLiteral("play BGM repeat"));
    }
    // Lets this call return before the pools are opened; the timer is dropped if the window is
    // destroyed first.
    QTimer::singleShot(10, this, &MainWindow::setupButtonSounds);
}

// Meant to run once: a second call would connect the signals again, and each hover or click would
// then play two sounds.
void MainWindow::setupButtonSounds()
{
    const QString hover =
        soundPath(QStringLiteral("hoverSfx"), QStringLiteral("sfx/buttonhover.wav"));
    const QString click =
        soundPath(QStringLiteral("clickSfx"), QStringLiteral("sfx/buttonclick.wav"));
    openSoundPool(HoverPoolSize, hover, QStringLiteral("HOVER"), sfxVolume);
    openSoundPool(ClickPoolSize, click, QStringLiteral("CLICK"), sfxVolume);
    for (ButtonHovered *effects : {installEffects, selectDirEffects, closeEffects, webEffects,
                                   facebookEffects, youtubeEffects}) {
        if (!effects)
            continue;
        connect(effects, &ButtonHovered::hovered, this, &MainWindow::playHoverSound);
        connect(effects, &ButtonHovered::clicked, this, &MainWindow::playClickSound);
    }
}

void MainWindow::playHoverSound()
{
    // "from 0" rewinds a device that has already played to its end. The index runs 0 to 4 and
    // wraps, so a sixth quick hover restarts the first device.
    sendMciCommand(QStringLiteral("play HOVER_%1 from 0").arg(hoverIndex));
    hoverIndex = (hoverIndex + 1) % HoverPoolSize;
}

void MainWindow::playClickSound()
{
    sendMciCommand(QStringLiteral("play CLICK_%1 from 0").arg(clickIndex));
    clickIndex = (clickIndex + 1) % ClickPoolSize;
}

// Checked means music on. Pausing keeps the position, so switching back on resumes there.
void MainWindow::on_AudioButton_toggled(bool checked)
{
    if (videoEnabled || backgroundMusicEnabled)
        sendMciCommand(checked ? QStringLiteral("play BGM repeat") : QStringLiteral("pause BGM"));

    // Without a skin or a base image the button keeps its look, though the music has already been
    // switched.
    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(QStringLiteral("AudioButton"));
    if (!skin || skin->image.isEmpty())
        return;
    const QString baseStyle = rewriteStyleSheet(QStringLiteral("AudioButton"), skin->stylesheet);
    QString image = skin->image;
    if (!checked) {
        image = skin->imageToggle.isEmpty() ? QStringLiteral(":/Assets/Image/audiooff.png")
                                            : skin->imageToggle;
        // The patch image wins only in file select mode, with usePatchConfig set and an image
        // given; otherwise imageToggle or the built-in picture stays.
        if (fileSelectMode && skin->usePatchConfig && !skin->imageTogglePatch.isEmpty())
            image = skin->imageTogglePatch;
    }
    crossFadeToImage(ui->AudioButton, image, baseStyle, ToggleFadeMs);
}
