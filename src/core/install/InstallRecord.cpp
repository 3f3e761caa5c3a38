/*
 * Turns the manifest and a leftover journal into one list of file entries, either on disk or only
 * in memory. Folding and the end of a run both write the manifest first and delete the journal
 * second, so a stop in between still leaves the journal to read. Reading changes nothing on disk
 * and repeats the same merge for a journal that is still there.
 */
#include "InstallRecord.h"

#include "EntryPath.h"
#include "FaultPoint.h"
#include "GameFileWriter.h"
#include "Journal.h"
#include "Manifest.h"
#include "config/InstallSettings.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool foldInstallJournal(const QString &gameFolder, const InstallSettings &settings)
{
    if (gameFolder.isEmpty())
        return true;
    const QString manifestPath = joinClean(gameFolder, settings.manifestFile);
    const QString journal = InstallJournal::pathFor(manifestPath);
    if (!QFileInfo::exists(journal))
        return true;
    const ManifestRead manifest = readManifestFile(manifestPath);
    // A manifest that does not parse is never overwritten: what it says is not lost.
    if (manifest.exists && !manifest.ok)
        return false;
    const QList<InstallJournal::Record> records = InstallJournal::readFile(journal);
    // With a manifest present and no records in the journal there is nothing to merge, so the
    // manifest is left as it is and only the journal goes.
    if (!records.isEmpty() || !manifest.exists) {
        // Even an empty list is written: the interrupted run may have left backups and
        // temporaries in the patch folder, and uninstall then removes them.
        const QJsonArray files =
            InstallJournal::fold(gameFolder, manifestEntriesByPath(manifest.files), records);
        if (!writeManifestFile(gameFolder, files, settings))
            return false;
    }
    if (!GameFiles::removeFile(journal))
        return false;
    // Makes the journal's removal durable before the temporaries are cleared.
    syncFolder(QFileInfo(journal).absolutePath());
    NYX_FAULT_POINT("journal-folded");
    const QString work = patchWorkFolder(gameFolder, settings);
    if (!work.isEmpty())
        GameFiles::removeTemporaries(work);
    return true;
}

InstallRecord readInstallRecord(const QString &root, const InstallSettings &settings)
{
    InstallRecord record;
    const QString manifestPath = joinClean(root, settings.manifestFile);
    const QString journal = InstallJournal::pathFor(manifestPath);
    const ManifestRead manifest = readManifestFile(manifestPath);
    const bool hasJournal = QFileInfo::exists(journal);
    // The journal is not consulted here, as there are no parsed entries to merge it into. A
    // manifest that exists but cannot be opened leaves both flags false; one that opens but does
    // not parse sets both.
    if (manifest.exists && !manifest.ok) {
        record.opened = QFile(manifestPath).open(QIODevice::ReadOnly);
        record.damaged = record.opened;
        return record;
    }
    // A journal alone is enough: a first install stopped before its manifest was written still
    // yields entries.
    record.opened = manifest.ok || hasJournal;
    record.files = manifest.files;
    record.steamBuildId = manifest.steamBuildId;
    if (hasJournal) {
        record.files = InstallJournal::fold(root, manifestEntriesByPath(manifest.files),
                                            InstallJournal::readFile(journal));
    }
    return record;
}

void recordInstallRun(const QString &root, const QJsonArray &files, const InstallSettings &settings)
{
    // An empty list leaves an existing manifest exactly as it was.
    if (!files.isEmpty() && !writeManifestFile(root, files, settings))
        return;
    // Also reached with an empty list, so a run that recorded nothing still clears its journal.
    const QString journal = InstallJournal::pathFor(joinClean(root, settings.manifestFile));
    if (QFileInfo::exists(journal)) {
        GameFiles::removeFile(journal);
        NYX_FAULT_POINT("journal-removed");
        const QString work = patchWorkFolder(root, settings);
        if (!work.isEmpty()) {
            GameFiles::removeTemporaries(work);
            QDir().rmdir(work); // only when the run left nothing there
        }
    }
}
