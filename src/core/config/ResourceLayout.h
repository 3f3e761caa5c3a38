#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The layout of a binary Qt resource bundle (what `rcc --binary` writes): a header with the
// offsets of the file tree, the names and the file data, in any order. The tree is a table of
// fixed-size nodes (directories point at a run of child nodes, files at their data); the data
// block holds each file as a 4-byte length and its bytes.
//
// nyxpack stores the tree and the names first and the background frames' data last, so the
// window can unseal and register everything else before the frames, which the first frame of
// the window does not need. Every bundle Qt accepts still loads: one laid out otherwise is
// simply unsealed whole first.

// The folder of the background frames, relative to the bundle's root.
inline constexpr char lateAssetsFolder[] = "Assets/Image/background/";
// True for a path (relative to the bundle's root) whose data may be unsealed after the rest.
bool isLateAssetPath(const QString &path);

struct ResourceMap
{
    struct File
    {
        QString path;     // relative to the root, '/'-separated
        qint64 node = 0;  // index in the tree
        qint64 begin = 0; // offset of its length field in the bundle
        // One past its last byte; -1 for a late file, whose length is not read (it may still be
        // sealed while the map is made).
        qint64 end = -1;
        bool late = false; // isLateAssetPath(path)
    };

    quint32 version = 0;
    qint64 headerSize = 0;
    qint64 treeOffset = 0;
    qint64 nodeSize = 0;
    qint64 nodeCount = 0;
    qint64 namesOffset = 0;
    qint64 namesEnd = 0; // one past the last name a node uses
    qint64 dataOffset = 0;
    QList<File> files; // in tree order

    // One past the last byte of the header, the tree, the names and every file that is not
    // late: what must be in place before the bundle is registered.
    qint64 earlyEnd() const;
};

// Walks the bundle of size bytes at data. need(end) is called before bytes below end are
// read and must make them available (or return false); nothing of a late file is read. Fails
// for anything that is not a version 1-3 bundle whose header, nodes, names, early files' data
// and late files' lengths lie inside size, and for a tree that names a node twice.
bool mapResourceBundle(const char *data, qint64 size, const std::function<bool(qint64)> &need,
                       ResourceMap *map);

// The same bundle laid out as header, tree, names, the data of the files that are not late,
// then the data of the late files (each group in tree order). Every path reads the same bytes
// from it. Returns an empty array when bundle cannot be mapped.
QByteArray arrangeResourceBundle(const QByteArray &bundle);
