/*
 * Builds the window's switches from the configuration, passing a default with each key it looks
 * up.
 */
#include "WindowSwitches.h"

#include "config/ConfigStore.h"

WindowSwitches WindowSwitches::read(const ConfigStore &config)
{
    WindowSwitches s;
    s.videoEnabled = config.generalBool(QStringLiteral("enable_Video_AudioBGM"), true);
    s.backgroundMusicEnabled =
        config.generalBool(QStringLiteral("enable_Background_AudioBGM"), false);
    s.bgmVolume = int(config.generalNumber(QStringLiteral("bgmVolume"), 100));
    s.sfxVolume = int(config.generalNumber(QStringLiteral("sfxVolume"), 35));
    // Must be set before the shortcut switch, which tests it: in file mode the result is false and
    // the shortCut key is not even looked up.
    s.fileSelectMode = config.generalBool(QStringLiteral("trueFile_falseFolder"), true);
    // Desktop shortcuts only make sense where the player picks a folder.
    s.shortcutWanted = !s.fileSelectMode && config.generalBool(QStringLiteral("shortCut"), false);
    s.backupEnabled = config.generalBool(QStringLiteral("EnableBackup"), false);
    return s;
}
