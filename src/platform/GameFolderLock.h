#pragma once

#include <QString>

#include <functional>

// One run at a time on a game folder: an operating-system lock (flock on Linux, LockFileEx on
// Windows) that dies with its process, so a crash never leaves a stale lock behind. The lock
// file lives outside the game (ProgramData on Windows, the temporary folder elsewhere) under a
// name taken from the game folder's real path: it is never listed by an install, never stands
// in the way of uninstall removing the patch folder, and a read-only run creates nothing in the
// game.
class GameFolderLock
{
public:
    enum Mode
    {
        Shared,
        Exclusive
    };

    GameFolderLock() = default;
    ~GameFolderLock();
    GameFolderLock(const GameFolderLock &) = delete;
    GameFolderLock &operator=(const GameFolderLock &) = delete;

    // Takes the lock without waiting; false when another holder stands in the way (or the
    // lock file cannot be opened). A lock already held by this object is released first.
    bool tryLock(const QString &gameFolder, Mode mode);
    // For a run that only reads: exclusive when nobody else holds the lock, so whileAlone (the
    // journal fold) may change the record, then shared; shared alone while other readers hold
    // it, whileAlone then not called. False when a writer holds it.
    bool tryLockForReading(const QString &gameFolder, const std::function<void()> &whileAlone);
    void unlock();
    bool isLocked() const { return m_handle != -1; }

    // The lock file of a game folder: every spelling of one folder gives the same file.
    static QString lockFilePath(const QString &gameFolder);

private:
    qintptr m_handle = -1;
};
