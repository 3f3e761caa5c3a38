/*
 * Undoes an install recorded in a JSON manifest. checkManifestFilesWritable tests the listed files
 * without altering them; restoreFromManifest puts backups back or deletes files, then clears the
 * patch's own data and the folders left empty. Both join the manifest's relative paths to the game
 * folder and pass over whatever falls outside it. Neither calls the other, so checking first is up
 * to the caller. The manifest goes only after the file loop has succeeded, which is what allows a
 * stopped run to be repeated.
 */
#include "Restore.h"

#include "install/EntryPath.h"
#include "install/GameFileWriter.h"
#include "install/Manifest.h"
#include "install/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>

QString installManifestPath(const QString &gameFolder)
{
    if (gameFolder.isEmpty())
        return QString();
    return joinClean(gameFolder, manifestRelativePath());
}

bool checkManifestFilesWritable(const QString &gameFolder, QString *blocked)
{
    QFile manifest(installManifestPath(gameFolder));
    if (!manifest.open(QIODevice::ReadOnly)) {
        if (blocked)
            *blocked = manifestRelativePath();
        return false;
    }
    const QJsonArray files = QJsonDocument::fromJson(manifest.readAll())
                                 .object()
                                 .value(QLatin1String("files"))
                                 .toArray();
    manifest.close();

    const QString rootPrefix = rootPrefixOf(gameFolder);
    for (const QJsonValue &value : files) {
        const QString rel = value.toObject().value(QLatin1String("path")).toString();
        if (rel.isEmpty())
            continue;
        const QString full = joinClean(rootPrefix, rel);
        // The existence test also matters for the open below, since ReadWrite would create a
        // missing file.
        if (!isInsideRoot(rootPrefix, full) || !QFileInfo::exists(full))
            continue;
        QFile file(full);
        // The permission flags alone do not reveal a file locked by another program, so it is
        // opened as well. ReadWrite keeps the contents, whereas WriteOnly alone would truncate the
        // file. Each handle closes at the end of its pass.
        if (!QFileInfo(full).isWritable() || !file.open(QIODevice::ReadWrite)) {
            if (blocked)
                *blocked = rel;
            return false;
        }
    }
    return true;
}

namespace {
// A link in place of the folder is removed itself: what it points to is not ours.
bool removeFolderTree(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        return QFile::remove(path);
    return QDir(path).removeRecursively();
}

// Always returns false, so a caller can set the message and leave in one statement; error may be
// null.
bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}
} // namespace

bool restoreFromManifest(const QString &gameFolder, QString *error)
{
    const QString manifestPath = installManifestPath(gameFolder);
    QFile manifest(manifestPath);
    if (!manifest.open(QIODevice::ReadOnly))
        return failWith(error,
                        QStringLiteral("Không đọc được danh sách file đã cài: ") + manifestPath);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(manifest.readAll(), &parseError);
    manifest.close();
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return failWith(error,
                        QStringLiteral("Danh sách file đã cài bị hỏng, không gỡ tự động được."));

    // Absolute, so that the parent folders remembered below compare with it.
    const QString root =
        QDir::cleanPath(QDir(QDir::fromNativeSeparators(gameFolder)).absolutePath());
    // The trailing slash keeps a sibling such as C:/Game2 from matching the prefix of C:/Game.
    const QString rootPrefix = root + QLatin1Char('/');
    QSet<QString> folders;
    const QJsonArray files = doc.object().value(QLatin1String("files")).toArray();
    for (const QJsonValue &value : files) {
        const QJsonObject entry = value.toObject();
        const QString rel = entry.value(QLatin1String("path")).toString();
        if (rel.isEmpty())
            continue;
        const QString full = joinClean(rootPrefix, rel);
        if (!isInsideRoot(rootPrefix, full))
            continue;
        // Remembered before the existence test, so a repeated run still tidies the folder of a
        // file that an earlier run deleted.
        folders.insert(QFileInfo(full).absolutePath());
        if (!QFileInfo::exists(full))
            continue;

        // Any action other than "overwritten" leads to deletion. Files already restored by an
        // earlier run no longer match the recorded hash and are skipped.
        if (entry.value(QLatin1String("action")).toString() == QLatin1String("overwritten")) {
            // Only a file that is still exactly what the patch wrote gets the game's copy back.
            const QString current = Sha256::fileHex(full);
            // The empty test comes first because an entry without a sha256 also reads as empty,
            // and the two would otherwise count as equal.
            if (current.isEmpty() || current != entry.value(QLatin1String("sha256")).toString())
                continue;
            const QString backup = entry.value(QLatin1String("backup")).toString();
            // With no backup recorded, the patched file stays as it is.
            if (backup.isEmpty())
                continue;
            const QString bak = joinClean(rootPrefix, backup);
            if (!isInsideRoot(rootPrefix, bak) || !QFileInfo::exists(bak))
                continue;
            // The patched file is replaced in one step, never deleted before its copy is ready.
            switch (GameFiles::copyAtomically(bak, full)) {
            case GameFiles::CopyResult::Ok:
                break;
            case GameFiles::CopyResult::ReplaceFailed:
                return failWith(error, QStringLiteral("Không xoá được file: ") + rel);
            default:
                return failWith(error, QStringLiteral("Không khôi phục được bản gốc của: ") + rel);
            }
        } else if (!GameFiles::removeFile(full)) {
            return failWith(error, QStringLiteral("Không xoá được file: ") + rel);
        }
    }

    const QString name = manifestRelativePath();
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    // For a manifest at "Patch/manifest.json" the slash is at 5, and the whole "Patch" folder
    // goes, manifest included. A bare "manifest.json" gives -1, so the backup folder and the
    // manifest are removed one by one.
    if (slash >= 1) {
        const QString top = name.left(slash);
        const QString patchFolder = joinClean(rootPrefix, top);
        const QFileInfo info(patchFolder);
        if (isInsideRoot(rootPrefix, patchFolder) && info.isDir()) {
            if (!removeFolderTree(patchFolder))
                return failWith(error, QStringLiteral("Không xoá được thư mục patch: ") + top);
        }
    } else {
        const QString backupFolder = joinClean(rootPrefix, backupRelativeDir());
        if (isInsideRoot(rootPrefix, backupFolder))
            removeFolderTree(backupFolder);
        GameFiles::removeFile(manifestPath);
    }

    QStringList emptied(folders.begin(), folders.end());
    // A subfolder's path is longer than its parent's, so sorting by length removes root/a/b before
    // root/a, which may be empty only then.
    std::sort(emptied.begin(), emptied.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : emptied) {
        if (folder == root || !isInsideRoot(rootPrefix, folder))
            continue;
        // rmdir removes only empty folders, so one that still holds other files stays, and that is
        // no error. Only direct parents of listed files are tried: "a/b/c.txt" alone gives "a/b",
        // not "a".
        QDir().rmdir(folder);
    }
    return true;
}
