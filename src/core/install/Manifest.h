#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

struct InstallSettings;

// The install manifest: what an install wrote and where the game's own copies are kept. Its
// place and the backup folder's are those of the settings (manifestFile, backupDir).

// A manifest file as read: whether it exists, whether it parses as an object, its "files" and
// the game's Steam build it names.
struct ManifestRead
{
    bool exists = false;
    bool ok = false;
    QJsonArray files;
    QString steamBuildId;
};
ManifestRead readManifestFile(const QString &path);

// A parsed "files" array by path; a path listed twice gets one entry, its later content with
// its first action and backup.
QMap<QString, QJsonObject> manifestEntriesByPath(const QJsonArray &files);

// Writes files as the manifest of root, atomically and synced to the disk, with the settings'
// versions and backup folder. False when it could not be written; the previous manifest is
// then untouched.
bool writeManifestFile(const QString &root, const QJsonArray &files,
                       const InstallSettings &settings);

// The folder inside the patch's own folder where temporary files of a run go, so that an
// interrupted run leaves nothing in the game's folders and uninstall removes them with the
// rest: the manifest's folder, or the backup folder for a bare manifest name. Empty when
// neither lies inside the game folder (temporaries then go beside their targets).
QString patchWorkFolder(const QString &root, const InstallSettings &settings);
