#pragma once

#include <QString>

class QFileDevice;

// Renames from over to in one step, replacing an existing file. The building block of every
// atomic change to the game folder. crossVolume (when given) tells a refusal because the two
// names lie on different volumes, which a copy can still get around.
bool replaceFile(const QString &from, const QString &to, bool *crossVolume = nullptr);

// A second name for the file at from (same volume). False where the file system has no hard
// links; callers then copy.
bool hardLink(const QString &from, const QString &to);

// Waits until the open file's data has reached the disk (fdatasync / FlushFileBuffers), so a
// rename that follows can never expose a file whose bytes were lost in a power cut.
bool syncFileData(QFileDevice &file);

// Makes the names in a folder (created, renamed, removed) durable. Windows keeps directory
// entries durable with the file system's own log, so this does nothing there.
bool syncFolder(const QString &path);
