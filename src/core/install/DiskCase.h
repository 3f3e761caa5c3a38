#pragma once

#include "platform/FileReplace.h"

#include <QHash>
#include <QString>
#include <QStringList>

// How a package path is spelt on this disk. A Windows game copied to a case-sensitive disk
// has "Data/text.pak" where the package says "data/Text.pak"; Windows would open the game's
// file, so here each component is matched against its folder's entries ignoring letter case,
// an exact match preferred. Components that do not exist yet keep the package's spelling.
//
// Only names are looked at: nothing is created, and a symbolic link stays the name it has in
// its folder (the folder it points to is read only to spell the components below it).
//
// One object per run on one thread. Each folder is read once and kept; whatever the run
// creates afterwards is told through noteCreated() so that the kept listings stay true.
class DiskCase
{
public:
    // root: the game folder. names: whether the disk tells names apart by letter case; where
    // it does not (Windows), the system already matches as the game expects and paths pass
    // unchanged without reading any folder.
    explicit DiskCase(const QString &root, Qt::CaseSensitivity names = fileNameCaseSensitivity());

    // relative: a cleaned "/"-separated path inside root, as the package spells it. Returns
    // the same path as spelt on disk. When a component matches two or more entries that
    // differ only in letter case and none exactly, there is no telling which one the game
    // uses: the result is empty and *ambiguous is set.
    QString resolve(const QString &relative, bool *ambiguous = nullptr);

    // Tells that relative (as resolve() returned it) is being created, file or folder, with
    // any missing folders above it.
    void noteCreated(const QString &relative);

    // How many folders have been read so far.
    int listingCount() const { return m_listings; }

private:
    using Listing = QHash<QString, QStringList>; // folded name -> the names spelt that way

    Listing &listing(const QString &folder);

    QString m_rootPrefix; // the cleaned root followed by "/"
    bool m_matchCase;
    QHash<QString, Listing> m_folders; // key: folder relative to root as spelt on disk
    int m_listings = 0;
};

// The message for a path that resolve() found ambiguous.
QString diskCaseAmbiguousMessage(const QString &relative);
