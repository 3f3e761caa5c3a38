#include "Restore.h"

#include "config/InstallSettings.h"
#include "install/EntryPath.h"
#include "install/EntryState.h"
#include "install/FaultPoint.h"
#include "install/GameFileWriter.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"
#include "install/Manifest.h"
#include "install/PatchPlacement.h"
#include "install/Sha256.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>

QString installManifestPath(const QString &gameFolder, const InstallSettings &settings)
{
    if (gameFolder.isEmpty())
        return QString();
    return joinClean(gameFolder, settings.manifestFile);
}

QString backupFolderOf(const QString &gameFolder, const InstallSettings &settings)
{
    return QDir::toNativeSeparators(
        joinClean(QFileInfo(gameFolder).absoluteFilePath(), settings.backupDir));
}

bool hasInstallRecord(const QString &gameFolder, const InstallSettings &settings)
{
    const QString manifest = installManifestPath(gameFolder, settings);
    return !manifest.isEmpty() &&
           (QFileInfo::exists(manifest) || QFileInfo::exists(InstallJournal::pathFor(manifest)));
}

bool checkManifestFilesWritable(const QString &gameFolder, const InstallSettings &settings,
                                QString *blocked)
{
    // A journal left by a killed run lists files too; they are checked like the others.
    const InstallRecord record = readInstallRecord(gameFolder, settings);
    if (!record.opened) {
        if (blocked)
            *blocked = settings.manifestFile;
        return false;
    }

    const QString rootPrefix = rootPrefixOf(gameFolder);
    for (const QJsonValue &value : record.files) {
        const QString rel = value.toObject().value(QLatin1String("path")).toString();
        if (rel.isEmpty())
            continue;
        const QString full = joinClean(rootPrefix, rel);
        if (!isInsideRoot(rootPrefix, full) || !QFileInfo::exists(full))
            continue;
        // The restore renames over the file or deletes it; on Windows the running game can
        // prevent that while the file still opens for writing.
        QFile file(full);
        const bool writable = QFileInfo(full).isWritable() && file.open(QIODevice::ReadWrite);
        file.close(); // our own handle would count against it
        if (!writable || !fileCanBeReplaced(full)) {
            if (blocked)
                *blocked = rel;
            return false;
        }
    }
    return true;
}

namespace {
// Removes the patch folder so that an interruption at any point leaves the manifest in place
// until everything else is gone: the next uninstall then finds it and finishes the job. Files
// whose key is in keep (the originals of files left as they were) stay, and so does the
// manifest then: it lists them.
bool removePatchFolder(const QString &folder, const QString &manifest, const QString &journal,
                       const QSet<QString> &keep)
{
    // A link in place of the folder is removed itself: what it points to is not ours.
    if (QFileInfo(folder).isSymLink())
        return keep.isEmpty() ? QFile::remove(folder) : true;
    QStringList folders;
    bool removedAll = true;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) {
            folders.append(path);
            continue;
        }
        // QDirIterator spells names as the disk does, which on Windows may differ in letter
        // case from the configured ones.
        const QString key = filePathKey(path);
        if (key == filePathKey(manifest) || key == filePathKey(journal) || keep.contains(key))
            continue;
        if (!GameFiles::removeFile(path))
            removedAll = false;
        NYX_FAULT_POINT("patch-file-removed");
    }
    if (!removedAll)
        return false;
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &path : std::as_const(folders))
        QDir().rmdir(path); // the manifest's own folder is still in use
    if (QFileInfo::exists(journal) && !GameFiles::removeFile(journal))
        return false;
    if (!keep.isEmpty())
        return true;
    NYX_FAULT_POINT("patch-manifest-removing");
    if (QFileInfo::exists(manifest) && !GameFiles::removeFile(manifest))
        return false;
    return QDir(folder).removeRecursively();
}

// The backups outside a patch folder (a bare manifest name): only the backup folder is ours.
bool removeBackupFolder(const QString &backupFolder, const QSet<QString> &keep)
{
    if (QFileInfo(backupFolder).isSymLink())
        return keep.isEmpty() ? QFile::remove(backupFolder) : true;
    if (keep.isEmpty())
        return QDir(backupFolder).removeRecursively();
    QStringList folders;
    QDirIterator it(backupFolder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink())
            folders.append(path);
        else if (!keep.contains(filePathKey(path)))
            GameFiles::removeFile(path);
    }
    std::sort(folders.begin(), folders.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &path : std::as_const(folders))
        QDir().rmdir(path);
    return true;
}

bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool restoreFromManifest(const QString &gameFolder, const InstallSettings &settings, QString *error,
                         QList<LeftFile> *left)
{
    if (left)
        left->clear();
    // Removing the patch folder would take the game's own files with it.
    if (const QString problem = patchPlacementProblem(settings); !problem.isEmpty())
        return failWith(error, problem);
    const QString manifestPath = installManifestPath(gameFolder, settings);
    // A killed install's journal goes into the manifest first; where it cannot be written
    // (a full disk), the journal is read beside it.
    foldInstallJournal(gameFolder, settings);
    const InstallRecord record = readInstallRecord(gameFolder, settings);
    if (!record.opened)
        return failWith(error,
                        QStringLiteral("Không đọc được danh sách file đã cài: ") + manifestPath);
    if (record.damaged)
        return failWith(error,
                        QStringLiteral("Danh sách file đã cài bị hỏng, không gỡ tự động được."));

    // Absolute, so that the parent folders remembered below compare with it.
    const QString root =
        QDir::cleanPath(QDir(QDir::fromNativeSeparators(gameFolder)).absolutePath());
    const QString rootPrefix = root + QLatin1Char('/');
    const QString work = patchWorkFolder(root, settings);
    // The backup folder holds the game's own copies: an entry that names one is never acted on,
    // or the copy a later entry puts back could be gone first. The copies go with the patch
    // folder once every file is back.
    const QString backups = joinClean(rootPrefix, settings.backupDir);
    const QString backupPrefix =
        isInsideRoot(rootPrefix, backups) ? backups + QLatin1Char('/') : QString();
    QSet<QString> folders;
    QSet<QString> changedFolders;
    // Files changed since the install stay as they are, and so do their originals, with a
    // record that lists only them.
    QJsonArray kept;
    QSet<QString> keptBackups;
    QList<LeftFile> leftFiles;
    for (const RecordedFile &file : recordedFiles(record.files, rootPrefix)) {
        const QJsonObject &entry = file.entry;
        const QString &full = file.full;
        const QString rel = entry.value(QLatin1String("path")).toString();
        if (!isInsideRoot(rootPrefix, full) ||
            (!backupPrefix.isEmpty() && isInsideFolder(backupPrefix, full)))
            continue;
        const QString parent = QFileInfo(full).absolutePath();
        folders.insert(parent);
        const QString bak = entryBackupPath(rootPrefix, entry);
        // Anything at the backup's name counts: a copy that cannot be read stops the run
        // rather than being taken for none.
        const bool hasBackup = !bak.isEmpty() && QFileInfo::exists(bak);
        const EntryState state = entryStateOf(rootPrefix, entry);

        if (entry.value(QLatin1String("action")).toString() == QLatin1String("overwritten")) {
            // Already the game's own content (a store repair, or a restore an interrupted
            // uninstall did): nothing to do, and its copy may go.
            if (state == EntryState::Original)
                continue;
            // Changed since the install, or the patch's content without a copy to put back:
            // left as it is, its original (if any) kept.
            if (state == EntryState::Foreign || !hasBackup) {
                if (state == EntryState::Missing)
                    continue; // nothing there and nothing to put there
                kept.append(entry);
                if (hasBackup)
                    keptBackups.insert(filePathKey(bak));
                leftFiles.append(
                    {rel, hasBackup ? entry.value(QLatin1String("backup")).toString() : QString()});
                continue;
            }
            if (state == EntryState::Missing)
                GameFiles::makeParentFolder(full);
            // The patched file, or a missing one, gets the game's copy back in one step: never
            // deleted before its copy is ready; a link needs no space on a full disk, and the
            // backup stays until the end.
            switch (GameFiles::preserveAtomically(bak, full, work)) {
            case GameFiles::CopyResult::Ok:
                break;
            case GameFiles::CopyResult::ReplaceFailed:
                return failWith(error, QStringLiteral("Không xoá được file: ") + rel);
            default:
                return failWith(error, QStringLiteral("Không khôi phục được bản gốc của: ") + rel);
            }
            changedFolders.insert(parent);
            NYX_FAULT_POINT("restore-replaced");
        } else if (state == EntryState::Foreign) {
            // The game put a file of its own where the patch had added one: it is not ours.
            leftFiles.append({rel, QString()});
        } else if (state == EntryState::Patched) {
            if (!GameFiles::removeFile(full))
                return failWith(error, QStringLiteral("Không xoá được file: ") + rel);
            changedFolders.insert(parent);
            NYX_FAULT_POINT("restore-deleted");
        }
    }
    // The game's copies must be on the disk under their names before the backups go.
    for (const QString &folder : std::as_const(changedFolders))
        syncFolder(folder);

    // Emptied folders go before the patch folder: until the manifest is removed last, a second
    // run can finish whatever an interrupted one left.
    QStringList emptied(folders.begin(), folders.end());
    std::sort(emptied.begin(), emptied.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : std::as_const(emptied)) {
        if (folder == root || !isInsideRoot(rootPrefix, folder))
            continue;
        QDir().rmdir(folder);
    }
    NYX_FAULT_POINT("restore-folders-removed");

    const QString manifest = joinClean(rootPrefix, settings.manifestFile);
    const QString journal = InstallJournal::pathFor(manifest);
    // The shorter record is on the disk before any copy it does not list goes.
    if (!kept.isEmpty()) {
        if (!writeManifestFile(root, kept, settings))
            return failWith(error, QStringLiteral("Không thể ghi file tại: ") + manifest);
        NYX_FAULT_POINT("restore-record-kept");
    }
    const QString top = patchFolderName(settings);
    if (!top.isEmpty()) {
        const QString patchFolder = joinClean(rootPrefix, top);
        const QFileInfo info(patchFolder);
        if (isInsideRoot(rootPrefix, patchFolder) && info.isDir()) {
            if (!removePatchFolder(patchFolder, manifest, journal, keptBackups))
                return failWith(error, QStringLiteral("Không xoá được thư mục patch: ") + top);
        }
    } else {
        const QString backupFolder = joinClean(rootPrefix, settings.backupDir);
        if (isInsideRoot(rootPrefix, backupFolder))
            removeBackupFolder(backupFolder, keptBackups);
        GameFiles::removeFile(journal);
        if (kept.isEmpty())
            GameFiles::removeFile(manifest);
    }
    if (left)
        *left = leftFiles;
    return true;
}
