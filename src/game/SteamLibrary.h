#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading Steam's library list and finding the game in one of its libraries. Pure: the Steam
// folders and the game's names are arguments, so the same code serves every platform and the
// tests. windowsForm selects Windows' layout (drive-letter folders written with doubled
// backslashes, "\" separators); otherwise folders are absolute POSIX paths, written as they are.

// The library folder named by one line of libraryfolders.vdf, or an empty string when the line
// holds no usable "path" entry (other keys, network or relative folders, "PATH").
QString steamLibraryPathFromLine(const QString &line, bool windowsForm);

// Where the game's executable and data folder would be inside one library, "/"-separated (in
// Windows' form with the drive letter in upper case, as Qt spells absolute paths).
struct SteamGamePaths
{
    QString exePath;
    QString dataPath;
};
SteamGamePaths steamGamePaths(const QString &library, const QString &folderGame,
                              const QString &gameExecutable, const QString &folderData,
                              bool windowsForm);

struct SteamGame
{
    QString exePath;
};

// Reads each root's steamapps/libraryfolders.vdf in turn; the first library, in line order and
// roots in order, that holds the executable and the data folder (a directory) wins.
std::optional<SteamGame> findGameInLibraries(const QStringList &roots, const QString &folderGame,
                                             const QString &gameExecutable,
                                             const QString &folderData, bool windowsForm);
