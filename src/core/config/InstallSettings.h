#pragma once

#include <QString>

class ConfigStore;

// What the install engine (install, uninstall, the install record and the checks before them)
// is configured with, as one value: read from the configuration once, where a window or
// nyxpack command starts, and handed down, so no engine function depends on what the process
// happens to have loaded. A default-made value is what an empty configuration gives.
struct InstallSettings
{
    // Where the patch lives, relative to the game folder.
    QString manifestFile = QStringLiteral("Nyxor/nyxor_install.json"); // PatchManifestFile
    QString backupDir = QStringLiteral("Nyxor/bak");                   // PatchBackupDir
    // Backups and the manifest are written only with it on.
    bool backupEnabled = false; // EnableBackup

    // The game the patch is made for.
    QString gameExecutable; // GameExecutable: the name the picked file must have; package key
    QString gameVersion;    // GameVersion: package key, manifest
    QString patchVersion;   // PatchVersion: manifest
    QString dataFolder;     // FolderData: the game's folder the patch must never own

    // The texts of the engine's refusals.
    struct Texts
    {
        QString installBusy = QStringLiteral( // TextInstallBusy
            "Một lần cài hoặc gỡ khác đang chạy trên thư mục game này. Vui lòng đợi nó xong.");
        QString patchFolderInGameData = QStringLiteral( // MsgPatchFolderInGameData
            "Cấu hình sai: thư mục \"%1\" của bản Việt hóa trùng với thư mục dữ liệu \"%2\" của "
            "game, gỡ Việt hóa sẽ xoá mất file của game.");
        QString gameExeIsFolder = QStringLiteral( // MsgGameExeIsFolder
            "\"%1\" là thư mục, không phải file chạy game.");
        QString gameExeWrongName = QStringLiteral( // MsgGameExeWrongName
            "File chạy game phải là \"%1\", không phải \"%2\".");
        QString gameNotReadyInSteam = QStringLiteral( // MsgGameNotReadyInSteam
            "Steam đang cập nhật hoặc chưa cài xong game. Hãy đợi Steam xong rồi cài lại.");
        QString patchFolderTaken = QStringLiteral( // MsgPatchFolderTaken
            "Trong thư mục game đã có \"%1\" không phải của bản Việt hóa này, không cài vào đó "
            "được.");
    } texts;

    // The values config holds, each key it lacks at its default above.
    static InstallSettings fromConfig(const ConfigStore &config);
};
