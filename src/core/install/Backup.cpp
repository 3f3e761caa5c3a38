#include "Backup.h"

#include "EntryPath.h"
#include "GameFileWriter.h"
#include "StartInstall.h"
#include "platform/FileReplace.h"

#include <QFileInfo>

bool backupGameFile(const QString &root, const QString &path, const QString &backupRelative,
                    QString *unsyncedFolder)
{
    const QString destination = joinClean(root, backupRelative);
    // A stale copy from an earlier run is replaced, never half-overwritten.
    if (GameFiles::preserveAtomically(joinClean(root, path), destination) !=
        GameFiles::CopyResult::Ok)
        return false;
    // The copy's name must be on the disk before a journal line names it, whatever order the
    // file system would write its changes in.
    const QString folder = QFileInfo(destination).absolutePath();
    if (unsyncedFolder)
        *unsyncedFolder = folder;
    else
        syncFolder(folder);
    return true;
}

bool StartInstall::backupOriginal(const QString &root, const QString &path, QString *recorded)
{
    // Joined as plain text: the manifest keeps the package's own spelling of the path.
    const QString relative = settings.backupDir + QLatin1Char('/') + path;
    GameFiles::makeParentFolder(joinClean(root, relative));
    if (!backupGameFile(root, path, relative))
        return false;
    if (recorded)
        *recorded = relative;
    return true;
}
