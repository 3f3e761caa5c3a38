#include "SteamLibrary.h"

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

QString libraryListPath(const QString &root, bool windowsForm)
{
    // Windows: appended to the registry value exactly as read; Windows accepts mixed separators.
    return root + (windowsForm ? QStringLiteral("\\steamapps\\libraryfolders.vdf")
                               : QStringLiteral("/steamapps/libraryfolders.vdf"));
}

} // namespace

QString steamLibraryPathFromLine(const QString &line, bool windowsForm)
{
    const QRegularExpressionMatch match =
        (windowsForm ? windowsPathLine() : posixPathLine()).match(line);
    if (!match.hasMatch())
        return QString();
    QString folder = match.captured(1);
    if (windowsForm)
        folder.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return folder;
}

SteamGamePaths steamGamePaths(const QString &library, const QString &folderGame,
                              const QString &gameExecutable, const QString &folderData,
                              bool windowsForm)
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
    const QDir dir(folder);
    const QString game = QStringLiteral("steamapps/common/") + folderGame + QLatin1Char('/');
    return {dir.filePath(game + gameExecutable), dir.filePath(game + folderData)};
}

std::optional<SteamGame> findGameInLibraries(const QStringList &roots, const QString &folderGame,
                                             const QString &gameExecutable,
                                             const QString &folderData, bool windowsForm)
{
    for (const QString &root : roots) {
        if (root.isEmpty())
            continue;
        QFile list(libraryListPath(root, windowsForm));
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        while (!list.atEnd()) {
            const QString line = QString::fromUtf8(list.readLine()).trimmed();
            const QString library = steamLibraryPathFromLine(line, windowsForm);
            if (library.isEmpty())
                continue;
            const SteamGamePaths paths =
                steamGamePaths(library, folderGame, gameExecutable, folderData, windowsForm);
            // The data folder is only looked at when the executable is there.
            if (QFileInfo::exists(paths.exePath) && QFileInfo(paths.dataPath).isDir())
                return SteamGame{paths.exePath};
        }
    }
    return std::nullopt;
}
