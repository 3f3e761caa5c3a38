#include "EntryPath.h"
#include "GameFileWriter.h"
#include "Manifest.h"
#include "StartInstall.h"
#include "platform/FileReplace.h"

#include <QFileInfo>

bool StartInstall::backupOriginal(const QString &root, const QString &path, QString *recorded)
{
    // Joined as plain text: the manifest keeps the package's own spelling of the path.
    const QString relative = backupRelativeDir() + QLatin1Char('/') + path;
    const QString destination = joinClean(root, relative);
    GameFiles::makeParentFolder(destination);
    // A stale copy from an earlier run is replaced, never half-overwritten.
    if (GameFiles::preserveAtomically(joinClean(root, path), destination) !=
        GameFiles::CopyResult::Ok)
        return false;
    // The copy's name must be on the disk before a journal line names it, whatever order the
    // file system would write its changes in.
    syncFolder(QFileInfo(destination).absolutePath());
    if (recorded)
        *recorded = relative;
    return true;
}
