#pragma once

#include <QList>
#include <QString>

struct InstallSettings;

// Each of these finds the manifest and the backup folder where the settings put them.

// The manifest path of a game folder; empty for an empty folder.
QString installManifestPath(const QString &gameFolder, const InstallSettings &settings);

// Whether the game folder holds what an install recorded (its manifest, or the journal of an
// install that was stopped before it could write one).
bool hasInstallRecord(const QString &gameFolder, const InstallSettings &settings);

// True when every listed file inside the game folder that exists can be opened for writing;
// otherwise blocked names the first one as the manifest writes it (or the manifest setting
// when the manifest itself cannot be opened).
bool checkManifestFilesWritable(const QString &gameFolder, const InstallSettings &settings,
                                QString *blocked = nullptr);

// A file uninstall left as it found it because it changed since the install (a game update):
// path as the record spells it, and backup the copy of the game's earlier file that stays
// beside it (relative to the game folder; empty when there is none, as for a file the patch
// had added and the game has since put its own in place of).
struct LeftFile
{
    QString path;
    QString backup;
};

// Undoes an install from its manifest: files that still hold the patch's content get the
// game's copy back or are deleted; files changed since are left with their originals, and the
// record then lists only them (left gets each file left). Stops at the first file it cannot
// handle, with error set; running it again continues where it stopped.
bool restoreFromManifest(const QString &gameFolder, const InstallSettings &settings,
                         QString *error = nullptr, QList<LeftFile> *left = nullptr);
// The backup folder of a game folder, absolute and in native separators: where the originals
// of files left by uninstall are.
QString backupFolderOf(const QString &gameFolder, const InstallSettings &settings);
