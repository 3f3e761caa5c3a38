#include "PatchPlacement.h"

#include "EntryPath.h"
#include "Journal.h"
#include "Manifest.h"
#include "config/ConfigStore.h"
#include "game/SteamAppState.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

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
