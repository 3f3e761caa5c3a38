#include "SteamLibrary.h"

#include "game/KeyValues.h"
#include "install/DiskCase.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Function-local statics: compiled once per process, thread-safe on first use.
const QRegularExpression &windowsPathLine()
{
    static const QRegularExpression pattern(QStringLiteral(R"re("path"\s+"([A-Za-z]:[^"]+)")re"));
    return pattern;
}

const QRegularExpression &posixPathLine()
{
    static const QRegularExpression pattern(QStringLiteral(R"re("path"\s+"(/[^"]+)")re"));
    return pattern;
}

// Valve's files write each backslash of a string twice.
QString unescaped(QString folder)
{
    return folder.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

// A folder that can be a library: a drive-letter folder in Windows' form, an absolute one
// otherwise (never a network or relative one).
bool usableLibraryFolder(const QString &folder, bool windowsForm)
{
    if (windowsForm)
        return folder.size() >= 3 && folder.at(0).isLetter() && folder.at(0).unicode() < 128 &&
               folder.at(1) == QLatin1Char(':');
    return folder.size() >= 2 && folder.at(0) == QLatin1Char('/');
}

bool isNumber(const QString &key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The library list of a Steam folder: steamapps/libraryfolders.vdf ("SteamApps" in older Linux
// installs), or the copy Steam keeps in config/ when that one is gone. Empty when neither can
// be read.
QByteArray readLibraryList(const QString &root)
{
    DiskCase disk(root);
    for (const QString &relative : {QStringLiteral("steamapps/libraryfolders.vdf"),
                                    QStringLiteral("config/libraryfolders.vdf")}) {
        const QString spelt = disk.resolve(relative);
        if (spelt.isEmpty())
            continue;
        QFile list(QDir(root).filePath(spelt));
        if (list.open(QIODevice::ReadOnly))
            return list.readAll();
    }
    return QByteArray();
}

// The library folder in "/" form, drive letter in upper case (see steamGamePaths).
QString libraryFolder(const QString &library, bool windowsForm)
{
    // QDir turns "\" into "/" only on Windows; doing it here keeps the Windows form the same on
    // every platform.
    QString folder =
        windowsForm ? QString(library).replace(QLatin1Char('\\'), QLatin1Char('/')) : library;
    // Steam often lists its own folder with a lower-case drive letter; Qt spells every absolute
    // Windows path with an upper-case one (the game folder taken from this path, the file
    // dialog), and the pick's checks compare spellings. Spelt Qt's way, the found executable
    // passes them.
    if (windowsForm && folder.size() >= 2 && folder.at(1) == QLatin1Char(':'))
        folder[0] = folder.at(0).toUpper();
    return folder;
}

QString realPath(const QString &path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : real;
}

} // namespace

QString steamLibraryPathFromLine(const QString &line, bool windowsForm)
{
    const QRegularExpressionMatch match =
        (windowsForm ? windowsPathLine() : posixPathLine()).match(line);
    if (!match.hasMatch())
        return QString();
    return unescaped(match.captured(1));
}

QStringList steamLibrariesFromList(const QByteArray &content, const QString &steamRoot,
                                   bool windowsForm)
{
    const KeyValuesDocument document = parseKeyValues(content);
    const KeyValuesNode *list = nullptr;
    for (const KeyValuesNode &node : document.nodes) {
        if (node.isBlock &&
            node.key.compare(QLatin1String("libraryfolders"), Qt::CaseInsensitive) == 0) {
            list = &node;
            break;
        }
    }
    if (!list)
        return {};

    QStringList libraries;
    bool blocks = false;
    for (const KeyValuesNode &entry : list->children) {
        if (!entry.isBlock)
            continue;
        blocks = true;
        // The key is "path" in lower case, as Steam writes it.
        const KeyValuesNode *path = entry.pair(QStringLiteral("path"), Qt::CaseSensitive);
        if (path && usableLibraryFolder(path->value, windowsForm))
            libraries.append(path->value);
    }
    if (blocks)
        return libraries;

    // The older layout: the Steam folder, then the numbered folders.
    if (!steamRoot.isEmpty())
        libraries.append(steamRoot);
    for (const KeyValuesNode &entry : list->children) {
        if (isNumber(entry.key) && usableLibraryFolder(entry.value, windowsForm))
            libraries.append(entry.value);
    }
    return libraries;
}

SteamGamePaths steamGamePaths(const QString &library, const QString &folderGame,
                              const QString &gameExecutable, const QString &folderData,
                              bool windowsForm)
{
    const QDir dir(libraryFolder(library, windowsForm));
    const QString game = QStringLiteral("steamapps/common/") + folderGame + QLatin1Char('/');
    return {dir.filePath(game + gameExecutable), dir.filePath(game + folderData)};
}

std::optional<SteamGame> findGameInLibraries(const QStringList &roots, const QString &folderGame,
                                             const QString &gameExecutable,
                                             const QString &folderData, bool windowsForm)
{
    const QString game = QStringLiteral("steamapps/common/") + folderGame + QLatin1Char('/');
    for (const QString &root : roots) {
        if (root.isEmpty())
            continue;
        const QStringList libraries =
            steamLibrariesFromList(readLibraryList(root), root, windowsForm);
        for (const QString &library : libraries) {
            const QDir dir(libraryFolder(library, windowsForm));
            // A Windows game on a case-sensitive disk: named as Windows would find it, the disk's
            // own spelling used from here on.
            DiskCase disk(dir.path());
            const QString exe = disk.resolve(game + gameExecutable);
            const QString data = disk.resolve(game + folderData);
            if (exe.isEmpty() || data.isEmpty())
                continue; // two names differ only in letter case: no telling which is the game
            const QString exePath = dir.filePath(exe);
            // The data folder is only looked at when the executable is there.
            if (QFileInfo::exists(exePath) && QFileInfo(dir.filePath(data)).isDir())
                return SteamGame{exePath};
        }
    }
    return std::nullopt;
}

bool sameLocation(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return realPath(a).compare(realPath(b), fileNameCaseSensitivity()) == 0;
}
