#include "PatchPlacement.h"

#include "EntryPath.h"
#include "Journal.h"
#include "Manifest.h"
#include "config/InstallSettings.h"
#include "game/SteamAppState.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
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

QString patchFolderName(const InstallSettings &settings)
{
    const QString manifest =
        QString(settings.manifestFile).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = manifest.indexOf(QLatin1Char('/'));
    return slash >= 1 ? manifest.left(slash) : QString();
}

QString patchPlacementProblem(const InstallSettings &settings)
{
    const QString &data = settings.dataFolder;
    if (data.trimmed().isEmpty())
        return QString();
    const QString dataKey = folderKey(data);
    QStringList ours;
    if (!patchFolderName(settings).isEmpty())
        ours << patchFolderName(settings);
    ours << settings.backupDir;
    for (const QString &folder : std::as_const(ours)) {
        if (foldersOverlap(folderKey(folder), dataKey))
            return settings.texts.patchFolderInGameData.arg(folder, data);
    }
    return QString();
}

QString installPlaceProblem(const QString &gameExe, bool checkName, const InstallSettings &settings)
{
    const QFileInfo exe(gameExe);
    // Its folder is the install root: a folder given here would put the patch one level up
    // (a path ending in a separator already names the root itself).
    if (!exe.fileName().isEmpty() && exe.isDir())
        return settings.texts.gameExeIsFolder.arg(QDir::toNativeSeparators(gameExe));
    const QString wanted = QFileInfo(settings.gameExecutable).fileName();
    if (checkName && !wanted.isEmpty() && exe.fileName().compare(wanted, Qt::CaseInsensitive) != 0)
        return settings.texts.gameExeWrongName.arg(wanted, exe.fileName());
    if (const QString problem = patchPlacementProblem(settings); !problem.isEmpty())
        return problem;
    // Steam is updating the game or has not finished installing it: its files are about to
    // change under the patch.
    if (const SteamAppState steam = steamAppStateOf(exe.absolutePath());
        steam.found && !steam.fullyInstalled())
        return settings.texts.gameNotReadyInSteam;

    const QString top = patchFolderName(settings);
    if (top.isEmpty())
        return QString();
    const QString root = exe.absolutePath();
    const QString manifest = joinClean(root, settings.manifestFile);
    const QFileInfo folder(joinClean(root, top));
    // An empty folder is what an interrupted run or uninstall may leave; one with files and no
    // record of ours is the game's, and uninstall would take it whole.
    const bool ours =
        QFileInfo::exists(manifest) || QFileInfo::exists(InstallJournal::pathFor(manifest));
    if (folder.exists() && !ours && (!folder.isDir() || holdsAnyFile(folder.filePath())))
        return settings.texts.patchFolderTaken.arg(top);
    return QString();
}
