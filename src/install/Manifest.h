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
// The same from an already parsed "files" array; a path listed twice gets one entry, its
// later content with its first action and backup.
QMap<QString, QJsonObject> manifestEntriesByPath(const QJsonArray &files);

// Writes files as the manifest of root, atomically and synced to the disk. False when it
// could not be written; the previous manifest is then untouched.
bool writeManifestFile(const QString &root, const QJsonArray &files);

// The folder inside the patch's own folder where temporary files of a run go, so that an
// interrupted run leaves nothing in the game's folders and uninstall removes them with the
// rest: the manifest's folder, or the backup folder for a bare manifest name. Empty when
// neither lies inside the game folder (temporaries then go beside their targets).
QString patchWorkFolder(const QString &root);

// The patch's own folder relative to the game folder: the first folder of the manifest path,
// which uninstall removes whole. Empty for a bare manifest name.
QString patchFolderName();
// Why this configuration would make one of the game's folders the patch's: the patch folder or
// the backup folder is the game's data folder (FolderData), lies inside it or holds it, in any
// letter case. Empty when sound. Pack, install and uninstall all refuse on it.
QString patchPlacementProblem();
// Why an install with gameExe as the game's executable must not start: gameExe is a folder, its
// file name is not GameExecutable (with checkName; any letter case), the placement above, a
// game that Steam is updating or has not finished installing (its app manifest's StateFlags),
// or a patch folder already in the game that holds files but no install record (the game's own
// folder of that name). Empty when it may start.
QString installPlaceProblem(const QString &gameExe, bool checkName);

// The manifest as uninstall sees it: the file entries, with a journal that could not be
// folded merged in. opened is false when neither manifest nor journal could be read; damaged
// when the manifest does not parse as an object.
struct InstallRecord
{
    bool opened = false;
    bool damaged = false;
    QJsonArray files;
    QString steamBuildId; // the game's Steam build when it was installed; empty when unknown
};
InstallRecord readInstallRecord(const QString &root);
