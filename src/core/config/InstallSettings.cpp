/*
 * Copies the engine's settings out of a ConfigStore into a plain value that keeps no link to the
 * store. Each fallback comes from a default-made InstallSettings, so the defaults are written down
 * in one place, the struct's member initialisers.
 */
#include "InstallSettings.h"

#include "ConfigStore.h"

InstallSettings InstallSettings::fromConfig(const ConfigStore &config)
{
    const InstallSettings defaults;
    // A key that is present but holds no string gives an empty string, not the fallback.
    const auto constant = [&config](const QString &key, const QString &fallback) {
        return config.constantString(key, fallback);
    };
    InstallSettings s;
    s.manifestFile = constant(QStringLiteral("PatchManifestFile"), defaults.manifestFile);
    s.backupDir = constant(QStringLiteral("PatchBackupDir"), defaults.backupDir);
    // The one setting read from the "general" section; the others come from "constants".
    s.backupEnabled = config.generalBool(QStringLiteral("EnableBackup"), defaults.backupEnabled);
    s.gameExecutable = constant(QStringLiteral("GameExecutable"), defaults.gameExecutable);
    s.gameVersion = constant(QStringLiteral("GameVersion"), defaults.gameVersion);
    s.patchVersion = constant(QStringLiteral("PatchVersion"), defaults.patchVersion);
    s.dataFolder = constant(QStringLiteral("FolderData"), defaults.dataFolder);

    // A configured text replaces the default as a whole, its "%1" and "%2" markers included.
    const Texts &d = defaults.texts;
    s.texts.installBusy = constant(QStringLiteral("TextInstallBusy"), d.installBusy);
    s.texts.patchFolderInGameData =
        constant(QStringLiteral("MsgPatchFolderInGameData"), d.patchFolderInGameData);
    s.texts.gameExeIsFolder = constant(QStringLiteral("MsgGameExeIsFolder"), d.gameExeIsFolder);
    s.texts.gameExeWrongName = constant(QStringLiteral("MsgGameExeWrongName"), d.gameExeWrongName);
    s.texts.gameNotReadyInSteam =
        constant(QStringLiteral("MsgGameNotReadyInSteam"), d.gameNotReadyInSteam);
    s.texts.patchFolderTaken = constant(QStringLiteral("MsgPatchFolderTaken"), d.patchFolderTaken);
    return s;
}
