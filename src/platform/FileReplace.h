#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QFileDevice;

// Renames from over to in one step, replacing an existing file. The building block of every
// atomic change to the game folder. crossVolume (when given) tells a refusal because the two
// names lie on different volumes, which a copy can still get around. A read-only file at to is
// replaced as rename() replaces one on Linux: the new file brings its own rights. On Windows
// the rename is on the disk when this returns.
bool replaceFile(const QString &from, const QString &to, bool *crossVolume = nullptr);

// A second name for the file at from (same volume). False where the file system has no hard
// links, and on Windows for a read-only file (its links share the attribute, so replacing one
// name would clear it on the other); callers then copy.
bool hardLink(const QString &from, const QString &to);

// Waits until the open file's data has reached the disk (fdatasync / FlushFileBuffers), so a
// rename that follows can never expose a file whose bytes were lost in a power cut.
bool syncFileData(QFileDevice &file);

// Starts writing the open file's data from offset on to the disk, without waiting, so that the
// sync that ends a large file finds most of it written already. Only a hint: nothing is made
// durable by it, and where the system has no such call (Windows) it does nothing.
void startWriteBack(QFileDevice &file, qint64 offset);

// Makes the names in a folder (created, renamed, removed) durable. Windows keeps directory
// entries durable with the file system's own log, so this does nothing there.
bool syncFolder(const QString &path);

// Makes everything written so far on the volumes that hold these folders durable at once: the
// data of files closed unsynced and the names made in them, as a sync of each file and folder
// would, for the cost of one. False where the system has no such call (Windows, where each file
// is flushed by itself) or when it failed; the caller then syncs each file.
bool syncVolumes(const QStringList &folders);

// Whether syncVolumes() can succeed here at all, so that a writer may close files unsynced and
// make a whole batch of them durable together afterwards.
bool volumesCanBeSynced();

// Whether nothing holds the file in a way that stops it being deleted or renamed over. On
// Windows a program that has it open without delete sharing (the running game) does, even
// when the file can still be opened for writing; on Linux nothing does.
bool fileCanBeReplaced(const QString &path);

// How this system's file names compare: Windows takes "Data/Text.pak" and "data/text.pak" for
// one file, Linux for two.
Qt::CaseSensitivity fileNameCaseSensitivity();
