#pragma once

#include <QString>

// What Steam says about an installed game: its app manifest in the library's steamapps folder.
struct SteamAppState
{
    bool found = false; // an appmanifest of the game's library names this game folder
    QString appId;
    QString buildId;
    qint64 stateFlags = 0;
    QString manifestPath; // the appmanifest_<appid>.acf that was read
    bool fullyInstalled() const { return stateFlags == 4; }
};

// The Steam state of a game folder that lies in a library's steamapps/common/ (any letter
// case of "steamapps"/"SteamApps" and "common" on a case-sensitive disk): the
// steamapps/appmanifest_*.acf whose "installdir" names the folder (compared as Windows would,
// ignoring letter case). Not found otherwise, or when no such file is readable.
SteamAppState steamAppStateOf(const QString &gameFolder);
