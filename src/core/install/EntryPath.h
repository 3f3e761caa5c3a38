#pragma once

#include <QString>

// Every join of a root folder with a path taken from a package or a manifest goes through
// here. Package paths mean the same on every platform: a backslash is a separator, and a path
// that starts with a separator or has ":" as its second character is not relative.

// Cleaned form of root + "/" + rel, with rel's backslashes read as separators.
QString joinClean(const QString &root, const QString &rel);
// The cleaned root followed by "/": what every path inside it must begin with.
QString rootPrefixOf(const QString &root);
// False for "/x", "\\server\share", "C:/x", "C:x" and the like.
bool isRelativeEntryPath(const QString &path);
// True when joinClean(root, rel) lies strictly inside root.
bool isInsideRoot(const QString &rootPrefix, const QString &cleanedPath);

// The key of one file on disk for a cleaned path: the path itself where names are
// case-sensitive, its case-folded form on Windows, so that every spelling of one game file
// gets one backup decision and one journal group.
QString filePathKey(const QString &cleanedPath);
// True when cleanedPath lies inside the folder whose cleaned path + "/" is folderPrefix, in
// any letter case the file system takes for the same folder. For the patch's own folders,
// which a differently spelt path must not reach either.
bool isInsideFolder(const QString &folderPrefix, const QString &cleanedPath);

// The installer's message for an entry path it refuses ("Bảo mật: ..." followed by the path),
// or empty when the path may be written; target gets its cleaned destination under root.
QString entryPathRefusal(const QString &root, const QString &rootPrefix, const QString &path,
                         QString *target = nullptr);
// The installer's message for an entry whose payload does not decode.
QString damagedEntryMessage(const QString &path);
