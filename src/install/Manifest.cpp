#include "Manifest.h"

#include "EntryPath.h"
#include "EntryState.h"
#include "FaultPoint.h"
#include "GameFileWriter.h"
#include "Journal.h"
#include "StartInstall.h"
#include "config/ConfigStore.h"
#include "game/SteamAppState.h"
#include "platform/FileReplace.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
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
        if (!path.isString() || path.toString().isEmpty())
            continue;
        const auto earlier = byPath.find(path.toString());
        if (earlier == byPath.end())
            byPath.insert(path.toString(), entry);
        else
            *earlier = mergedEntry(*earlier, entry);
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
    // The game's build as Steam has it, so that a later look can tell the game was updated
    // since the patch went in.
    if (const SteamAppState steam = steamAppStateOf(root); steam.found && !steam.buildId.isEmpty())
        top.insert(QLatin1String("steamBuildId"), steam.buildId);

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

namespace {
QString constantText(const char *key, const QString &fallback)
{
    return ConfigStore::instance().constantString(QLatin1String(key), fallback);
}

// A configured folder relative to the game folder, as one spelling: "/" separators, cleaned,
// case-folded (Windows games, and folders on case-sensitive disks, are matched that way).
QString folderKey(const QString &relative)
{
    QString cleaned =
        QDir::cleanPath(QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (cleaned == QLatin1String("."))
        cleaned.clear(); // the game folder itself
    return cleaned.toCaseFolded();
}

// Whether one folder lies in the other, or is it.
bool foldersOverlap(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty() || a == b)
        return true;
    return a.startsWith(b + QLatin1Char('/')) || b.startsWith(a + QLatin1Char('/'));
}

bool holdsAnyFile(const QString &folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}
} // namespace

QString patchFolderName()
{
    const QString manifest =
        QString(manifestRelativePath()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = manifest.indexOf(QLatin1Char('/'));
    return slash >= 1 ? manifest.left(slash) : QString();
}

QString patchPlacementProblem()
{
    const QString data =
        ConfigStore::instance().constantString(QStringLiteral("FolderData"), QString());
    if (data.trimmed().isEmpty())
        return QString();
    const QString dataKey = folderKey(data);
    QStringList ours;
    if (!patchFolderName().isEmpty())
        ours << patchFolderName();
    ours << backupRelativeDir();
    for (const QString &folder : std::as_const(ours)) {
        if (foldersOverlap(folderKey(folder), dataKey))
            return constantText(
                       "MsgPatchFolderInGameData",
                       QStringLiteral("Cấu hình sai: thư mục \"%1\" của bản Việt hóa trùng "
                                      "với thư mục dữ liệu \"%2\" của game, gỡ Việt hóa sẽ "
                                      "xoá mất file của game."))
                .arg(folder, data);
    }
    return QString();
}

QString installPlaceProblem(const QString &gameExe, bool checkName)
{
    const QFileInfo exe(gameExe);
    // Its folder is the install root: a folder given here would put the patch one level up
    // (a path ending in a separator already names the root itself).
    if (!exe.fileName().isEmpty() && exe.isDir())
        return constantText("MsgGameExeIsFolder",
                            QStringLiteral("\"%1\" là thư mục, không phải file chạy game."))
            .arg(QDir::toNativeSeparators(gameExe));
    const QString wanted = QFileInfo(ConfigStore::instance().constantString(
                                         QStringLiteral("GameExecutable"), QString()))
                               .fileName();
    if (checkName && !wanted.isEmpty() && exe.fileName().compare(wanted, Qt::CaseInsensitive) != 0)
        return constantText("MsgGameExeWrongName",
                            QStringLiteral("File chạy game phải là \"%1\", không phải \"%2\"."))
            .arg(wanted, exe.fileName());
    if (const QString problem = patchPlacementProblem(); !problem.isEmpty())
        return problem;
    // Steam is updating the game or has not finished installing it: its files are about to
    // change under the patch.
    if (const SteamAppState steam = steamAppStateOf(exe.absolutePath());
        steam.found && !steam.fullyInstalled())
        return constantText("MsgGameNotReadyInSteam",
                            QStringLiteral("Steam đang cập nhật hoặc chưa cài xong game. Hãy đợi "
                                           "Steam xong rồi cài lại."));

    const QString top = patchFolderName();
    if (top.isEmpty())
        return QString();
    const QString root = exe.absolutePath();
    const QString manifest = joinClean(root, manifestRelativePath());
    const QFileInfo folder(joinClean(root, top));
    // An empty folder is what an interrupted run or uninstall may leave; one with files and no
    // record of ours is the game's, and uninstall would take it whole.
    const bool ours =
        QFileInfo::exists(manifest) || QFileInfo::exists(InstallJournal::pathFor(manifest));
    if (folder.exists() && !ours && (!folder.isDir() || holdsAnyFile(folder.filePath())))
        return constantText("MsgPatchFolderTaken",
                            QStringLiteral("Trong thư mục game đã có \"%1\" không phải của bản "
                                           "Việt hóa này, không cài vào đó được."))
            .arg(top);
    return QString();
}
