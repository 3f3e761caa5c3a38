#include "Manifest.h"

#include "EntryPath.h"
#include "GameFileWriter.h"
#include "StartInstall.h"
#include "config/ConfigStore.h"

#include <QDateTime>
#include <QFile>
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
    QMap<QString, QJsonObject> byPath;
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly))
        return byPath;
    const QJsonArray files =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("files")).toArray();
    for (const QJsonValue &value : files) {
        const QJsonObject entry = value.toObject();
        const QJsonValue path = entry.value(QLatin1String("path"));
        if (path.isString() && !path.toString().isEmpty())
            byPath.insert(path.toString(), entry);
    }
    return byPath;
}

void StartInstall::writeManifest(const QString &root)
{
    if (entries.isEmpty())
        return;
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
    top.insert(QLatin1String("files"), entries);

    const QString path = joinClean(root, manifestRelativePath());
    GameFiles::makeParentFolder(path);
    // Written atomically: a failed write leaves the previous manifest, never half of one.
    GameFiles::Replacement file(path);
    if (!file.open())
        return;
    if (file.write(QJsonDocument(top).toJson(QJsonDocument::Indented)))
        file.commit();
}
