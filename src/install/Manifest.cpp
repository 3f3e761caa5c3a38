#include "Manifest.h"

#include "EntryPath.h"
#include "FaultPoint.h"
#include "GameFileWriter.h"
#include "Journal.h"
#include "StartInstall.h"
#include "config/ConfigStore.h"
#include "platform/FileReplace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

QString manifestRelativePath()
{
    return ConfigStore::instance().constantString(QStringLiteral("PatchManifestFile"),
                                                  QStringLiteral("Nyxor/nyxor_install.json"));
}

QString backupRelativeDir()
{
    return ConfigStore::instance().constantString(QStringLiteral("PatchBackupDir"),
                                                  QStringLiteral("Nyxor/bak"));
}

QMap<QString, QJsonObject> readManifestEntries(const QString &manifestPath)
{
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return manifestEntriesByPath(
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("files")).toArray());
}

QMap<QString, QJsonObject> manifestEntriesByPath(const QJsonArray &files)
{
    QMap<QString, QJsonObject> byPath;
    for (const QJsonValue &value : files) {
        const QJsonObject entry = value.toObject();
        const QJsonValue path = entry.value(QLatin1String("path"));
        if (path.isString() && !path.toString().isEmpty())
            byPath.insert(path.toString(), entry);
    }
    return byPath;
}

bool writeManifestFile(const QString &root, const QJsonArray &files)
{
    const ConfigStore &config = ConfigStore::instance();
    QJsonObject top;
    top.insert(QLatin1String("manifestVersion"), 1);
    top.insert(QLatin1String("patchVersion"),
               config.constantString(QStringLiteral("PatchVersion"), QString()));
    top.insert(QLatin1String("gameVersion"),
               config.constantString(QStringLiteral("GameVersion"), QString()));
    top.insert(QLatin1String("installedAt"),
               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
    top.insert(QLatin1String("backupDir"), backupRelativeDir());
    top.insert(QLatin1String("files"), files);

    const QString path = joinClean(root, manifestRelativePath());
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
    syncFolder(QFileInfo(path).absolutePath());
    NYX_FAULT_POINT("manifest-renamed");
    return true;
}

QString patchWorkFolder(const QString &root)
{
    const QString rootPrefix = rootPrefixOf(root);
    const QString manifest = joinClean(rootPrefix, manifestRelativePath());
    const QString folder = QFileInfo(manifest).absolutePath();
    if (isInsideRoot(rootPrefix, folder))
        return folder;
    const QString backups = joinClean(rootPrefix, backupRelativeDir());
    return isInsideRoot(rootPrefix, backups) ? backups : QString();
}

void StartInstall::writeManifest(const QString &root)
{
    // An empty list leaves an existing manifest exactly as it was.
    if (!entries.isEmpty() && !writeManifestFile(root, entries))
        return; // the journal stays, and is folded the next time the manifest is read
    const QString journal = InstallJournal::pathFor(joinClean(root, manifestRelativePath()));
    if (QFileInfo::exists(journal)) {
        GameFiles::removeFile(journal);
        NYX_FAULT_POINT("journal-removed");
        const QString work = patchWorkFolder(root);
        if (!work.isEmpty()) {
            GameFiles::removeTemporaries(work);
            QDir().rmdir(work); // only when the run left nothing there
        }
    }
}
