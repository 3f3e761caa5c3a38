/*
 * Reads, merges and writes the JSON list of what an install put into the game folder, and picks
 * the folder for a run's temporary files. The array that reading yields can be turned into a map
 * by path, which settles duplicates; writing takes a finished array and replaces the whole file.
 * Nothing is cached between calls.
 */
#include "Manifest.h"

#include "EntryPath.h"
#include "EntryState.h"
#include "FaultPoint.h"
#include "GameFileWriter.h"
#include "config/InstallSettings.h"
#include "game/SteamAppState.h"
#include "platform/FileReplace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

ManifestRead readManifestFile(const QString &path)
{
    ManifestRead read;
    QFile file(path);
    // Taken before the open, so a caller can tell a missing manifest (both flags false) from one
    // that is there but unreadable or not a JSON object (exists true, ok false).
    read.exists = file.exists();
    if (!file.open(QIODevice::ReadOnly))
        return read;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return read;
    read.ok = true;
    // A missing "files" gives an empty array while ok stays true; a missing build id reads as an
    // empty string.
    read.files = doc.object().value(QLatin1String("files")).toArray();
    read.steamBuildId = doc.object().value(QLatin1String("steamBuildId")).toString();
    return read;
}

QMap<QString, QJsonObject> manifestEntriesByPath(const QJsonArray &files)
{
    QMap<QString, QJsonObject> byPath;
    for (const QJsonValue &value : files) {
        const QJsonObject entry = value.toObject();
        const QJsonValue path = entry.value(QLatin1String("path"));
        // An element that is not an object became an empty one above, so it has no path and is
        // dropped here too.
        if (!path.isString() || path.toString().isEmpty())
            continue;
        // Keys are compared as exact strings. The merge takes the earlier entry first and stores
        // its result in place, so a third listing is merged into the outcome of the first two.
        const auto earlier = byPath.find(path.toString());
        if (earlier == byPath.end())
            byPath.insert(path.toString(), entry);
        else
            *earlier = mergedEntry(*earlier, entry);
    }
    return byPath;
}

bool writeManifestFile(const QString &root, const QJsonArray &files,
                       const InstallSettings &settings)
{
    QJsonObject top;
    top.insert(QLatin1String("manifestVersion"), 1);
    top.insert(QLatin1String("patchVersion"), settings.patchVersion);
    top.insert(QLatin1String("gameVersion"), settings.gameVersion);
    top.insert(QLatin1String("installedAt"),
               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    top.insert(QLatin1String("backupDir"), settings.backupDir);
    top.insert(QLatin1String("files"), files);
    // The game's build as Steam has it, so that a later look can tell the game was updated
    // since the patch went in.
    if (const SteamAppState steam = steamAppStateOf(root); steam.found && !steam.buildId.isEmpty())
        top.insert(QLatin1String("steamBuildId"), steam.buildId);

    const QString path = joinClean(root, settings.manifestFile);
    GameFiles::makeParentFolder(path);
    // Written atomically and synced: a failed write or a crash leaves the previous manifest,
    // never half of one, and the journal is removed only once this one is on the disk.
    GameFiles::Replacement file(path);
    if (!file.open() || !file.write(QJsonDocument(top).toJson(QJsonDocument::Indented)) ||
        !file.seal())
        return false;
    NYX_FAULT_POINT("manifest-written");
    if (!file.commit())
        return false;
    // The rename changes the folder, not the file's data, so the folder is synced as well.
    syncFolder(QFileInfo(path).absolutePath());
    NYX_FAULT_POINT("manifest-renamed");
    return true;
}

QString patchWorkFolder(const QString &root, const InstallSettings &settings)
{
    const QString rootPrefix = rootPrefixOf(root);
    const QString manifest = joinClean(rootPrefix, settings.manifestFile);
    const QString folder = QFileInfo(manifest).absolutePath();
    // With "patch/list.json" this is the root's "patch" folder; with a bare "list.json" it is the
    // root itself, which does not count as inside.
    if (isInsideRoot(rootPrefix, folder))
        return folder;
    const QString backups = joinClean(rootPrefix, settings.backupDir);
    return isInsideRoot(rootPrefix, backups) ? backups : QString();
}
