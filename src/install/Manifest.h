#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// The install manifest: what an install wrote and where the game's own copies are kept.

// The configured manifest path relative to the game folder.
QString manifestRelativePath();
// The configured backup folder relative to the game folder.
QString backupRelativeDir();
// The manifest's file entries by path; empty when it is missing or does not parse.
QMap<QString, QJsonObject> readManifestEntries(const QString &manifestPath);
// The same from an already parsed "files" array.
QMap<QString, QJsonObject> manifestEntriesByPath(const QJsonArray &files);

// Writes files as the manifest of root, atomically and synced to the disk. False when it
// could not be written; the previous manifest is then untouched.
bool writeManifestFile(const QString &root, const QJsonArray &files);

// The folder inside the patch's own folder where temporary files of a run go, so that an
// interrupted run leaves nothing in the game's folders and uninstall removes them with the
// rest: the manifest's folder, or the backup folder for a bare manifest name. Empty when
// neither lies inside the game folder (temporaries then go beside their targets).
QString patchWorkFolder(const QString &root);

// The manifest as uninstall sees it: the file entries, with a journal that could not be
// folded merged in. opened is false when neither manifest nor journal could be read; damaged
// when the manifest does not parse as an object.
struct InstallRecord
{
    bool opened = false;
    bool damaged = false;
    QJsonArray files;
};
InstallRecord readInstallRecord(const QString &root);
