#pragma once

#include <QStringList>

// The Steam client folders whose steamapps/libraryfolders.vdf lists the libraries, most likely
// first. Windows: the user's SteamPath in the registry, or when that is absent or empty the
// machine-wide InstallPath (none when both are). Elsewhere: every existing usual install
// folder, each real folder once.
QStringList steamRoots();

// True where the library list uses Windows' layout (drive letters, doubled backslashes).
bool steamLibraryWindowsForm();
