#pragma once

#include <QString>

// Renames from over to in one step, replacing an existing file. The building block of every
// atomic change to the game folder.
bool replaceFile(const QString &from, const QString &to);

// A second name for the file at from (same volume). False where the file system has no hard
// links; callers then copy.
bool hardLink(const QString &from, const QString &to);
