#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading Steam's library list and finding the game in one of its libraries. Pure: the Steam
// folders and the game's names are arguments, so the same code serves every platform and the
// tests. windowsForm selects Windows' layout (drive-letter folders written with doubled
// backslashes, "\" separators); otherwise folders are absolute POSIX paths, written as they are.

// The library folder named by one line of libraryfolders.vdf, or an empty string when the line
// holds no usable "path" entry (other keys, network or relative folders, "PATH"). A doubled
// backslash in the folder is one backslash, as in every quoted string of Valve's files.
QString steamLibraryPathFromLine(const QString &line, bool windowsForm);

// The libraries a whole libraryfolders.vdf names, in Steam's order. Today's layout lists each
// library, the Steam folder among them, as a numbered block with a "path" entry. The layout
// Steam wrote before 2021 ("LibraryFolders" { "TimeNextStatsReport" "..." "1" "D:\\Games" })
// gives the extra libraries as numbered entries whose values are their folders and leaves out
// the Steam folder itself, which is always a library: steamRoot comes first then. A file cut
// short gives the libraries read before the cut. Unusable folders (network, relative) are left
// out.
QStringList steamLibrariesFromList(const QByteArray &content, const QString &steamRoot,
                                   bool windowsForm);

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

// Reads each root's steamapps/libraryfolders.vdf in turn (config/libraryfolders.vdf when that
// one is missing); the first library, in list order and roots in order, that holds the
// executable and the data folder (a directory) wins. On a case-sensitive disk "steamapps",
// "common", the game folder, the executable and the data folder are matched ignoring letter
// case, as Windows would, an exact match preferred; the executable path found is spelt as on
// disk (below the library, which stays as listed).
std::optional<SteamGame> findGameInLibraries(const QStringList &roots, const QString &folderGame,
                                             const QString &gameExecutable,
                                             const QString &folderData, bool windowsForm);

// Whether two paths name one file or folder: compared by their real paths (links resolved;
// a path that does not exist by its cleaned absolute form), in any letter case where the file
// system ignores it. The same game reached through Steam's ~/.steam/steam link or its real
// folder is one game.
bool sameLocation(const QString &a, const QString &b);
