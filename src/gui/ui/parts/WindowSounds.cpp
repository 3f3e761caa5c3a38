/*
 * Drives the window's music and button sounds by sending text commands to the Windows multimedia
 * interface, and keeps the audio button's image in step with the music. The music device must be
 * opened by startMusic() before the toggle can pause or resume it, and the pools must be opened by
 * setupButtonSounds() before hover and click signals play from them. The switches are held by
 * reference, so they must outlive this object.
 */
#include "WindowSounds.h"

#include "ImageButtons.h"
#include "WindowSwitches.h"
#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "media/Sounds.h"
#include "platform/MciCommand.h"
#include "ui/ButtonHovered.h"
#include "ui/FormAssets.h"
#include "ui/StyleSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

namespace {

constexpr int ToggleFadeMs = 140;

// Sound files lie next to the executable; the setting is appended as it is, and the file is
// taken as the disk spells its name.
QString soundPath(const QString &key, const char *defaultPath)
{
    return QDir::toNativeSeparators(
        resolveAssetPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                         ConfigStore::instance().mediaString(key, QLatin1String(defaultPath))));
}

} // namespace

WindowSounds::WindowSounds(QPushButton *audioButton, const ImageButtons &buttons,
                           const WindowSwitches &switches)
    : m_audioButton(audioButton)
    , m_buttons(buttons)
    , m_switches(switches)
{
}

bool WindowSounds::musicWanted() const
{
    return m_switches.videoEnabled || m_switches.backgroundMusicEnabled;
}

void WindowSounds::startMusic()
{
    if (!musicWanted())
        return;
    // The quotes around the path keep a folder name with spaces as one argument of the open
    // command.
    const QString music = soundPath(QStringLiteral("backgroundMusic"), FormAssets::Music);
    sendMciCommand(QStringLiteral("open \"%1\" type mpegvideo alias BGM").arg(music));
    // MCI volume runs from 0 to 1000, so 100 percent is sent as 1000.
    sendMciCommand(QStringLiteral("setaudio BGM volume to %1").arg(m_switches.bgmVolume * 10));
    sendMciCommand(QStringLiteral("play BGM repeat"));
}

void WindowSounds::setupButtonSounds()
{
    const QString hover = soundPath(QStringLiteral("hoverSfx"), FormAssets::HoverSound);
    const QString click = soundPath(QStringLiteral("clickSfx"), FormAssets::ClickSound);
    openSoundPool(HoverPoolSize, hover, QStringLiteral("HOVER"), m_switches.sfxVolume);
    openSoundPool(ClickPoolSize, click, QStringLiteral("CLICK"), m_switches.sfxVolume);
    const QList<ButtonHovered *> effects = m_buttons.soundingEffects();
    // The list may hold null entries, which are skipped because there is nothing to connect.
    for (ButtonHovered *effect : effects) {
        if (!effect)
            continue;
        connect(effect, &ButtonHovered::hovered, this, &WindowSounds::playHoverSound);
        connect(effect, &ButtonHovered::clicked, this, &WindowSounds::playClickSound);
    }
}

void WindowSounds::playHoverSound()
{
    // Rewinds this device to the start, then moves on to the next one; the remainder keeps the
    // index between 0 and HoverPoolSize - 1, wrapping after the last.
    sendMciCommand(QStringLiteral("play HOVER_%1 from 0").arg(hoverIndex));
    hoverIndex = (hoverIndex + 1) % HoverPoolSize;
}

void WindowSounds::playClickSound()
{
    sendMciCommand(QStringLiteral("play CLICK_%1 from 0").arg(clickIndex));
    clickIndex = (clickIndex + 1) % ClickPoolSize;
}

void WindowSounds::setAudioOn(bool checked)
{
    // With no music wanted, BGM was never opened, so no command is sent; the image below still
    // changes.
    if (musicWanted())
        sendMciCommand(checked ? QStringLiteral("play BGM repeat") : QStringLiteral("pause BGM"));

    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(QStringLiteral("AudioButton"));
    if (!skin || skin->image.isEmpty())
        return;
    const QString baseStyle = rewriteStyleSheet(QStringLiteral("AudioButton"), skin->stylesheet);
    QString image = skin->image;
    if (!checked) {
        image =
            skin->imageToggle.isEmpty() ? QLatin1String(FormAssets::AudioOff) : skin->imageToggle;
        // In file mode the patch image wins over both the toggle image and the built-in one, but
        // only for the off state.
        if (m_switches.fileSelectMode && skin->usePatchConfig && !skin->imageTogglePatch.isEmpty())
            image = skin->imageTogglePatch;
    }
    crossFadeToImage(m_audioButton, image, baseStyle, ToggleFadeMs);
}
