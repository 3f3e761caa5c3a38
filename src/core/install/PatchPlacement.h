#pragma once

#include <QString>

struct InstallSettings;

// Where the patch may live in a game folder, and whether an install may start there: the
// checks pack, both installs, the worker and the restore share, on the settings they are given.

// The patch's own folder relative to the game folder: the first folder of the manifest path,
// which uninstall removes whole. Empty for a bare manifest name.
QString patchFolderName(const InstallSettings &settings);
// Why this configuration would make one of the game's folders the patch's: the patch folder or
// the backup folder is the game's data folder (FolderData), lies inside it or holds it, in any
// letter case. Empty when sound. Pack, install and uninstall all refuse on it.
QString patchPlacementProblem(const InstallSettings &settings);
// Why an install with gameExe as the game's executable must not start: gameExe is a folder, its
// file name is not the game's executable (with checkName; any letter case), the placement above, a
// game that Steam is updating or has not finished installing (its app manifest's StateFlags),
// or a patch folder already in the game that holds files but no install record (the game's own
// folder of that name). Empty when it may start.
QString installPlaceProblem(const QString &gameExe, bool checkName,
                            const InstallSettings &settings);
