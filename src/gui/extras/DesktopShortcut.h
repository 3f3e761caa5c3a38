#pragma once

#include <QString>

// Puts a link to the game executable on the user's desktop, named after the FolderGame
// setting plus ".lnk": a shell shortcut on Windows, a symbolic link elsewhere. Nothing for an
// executable that is not there; failures are silent.
void createDesktopShortcut(const QString &gameExePath);
