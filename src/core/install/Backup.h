#pragma once

#include <QString>

// Keeps the current content of the game file root/path as root/backupRelative: linked or
// copied to a temporary and renamed into place, so an existing copy there is replaced whole,
// and its name synced to the disk before anything may refer to it. With unsyncedFolder given,
// the name is not synced here: the copy's folder is stored there for the caller, which syncs
// a whole batch of them at once before any journal line names one. The copy's folder must
// exist already.
bool backupGameFile(const QString &root, const QString &path, const QString &backupRelative,
                    QString *unsyncedFolder = nullptr);
