/*
 * Walks the node tree of a Qt binary resource bundle to find where its tree, names and file data
 * lie, and rebuilds a bundle with the late files' data at the end. The walk asks need() for bytes
 * before it reads them, so it can run while the bundle is still being read in, and it leaves late
 * data alone. earlyEnd() then gives the length of the prefix that holds everything else. Damaged
 * input ends in false or an empty array.
 */
#include "ResourceLayout.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {
// Node flags, as Qt's resource reader defines them.
constexpr quint16 directoryFlag = 0x02;

// A view that owns nothing: data and the function behind need must outlive it. u16() and u32()
// check no bounds, so a successful fetch() of the same bytes has to come first.
struct Reader
{
    const char *data;
    qint64 size;
    const std::function<bool(qint64)> &need;

    // Makes [offset, offset + length) available; false when it lies outside the bundle.
    bool fetch(qint64 offset, qint64 length) const
    {
        // Subtracting from size keeps a huge offset from overflowing a sum. need() comes last and
        // gets an end position, not a length, so it is never asked for bytes past the bundle.
        return offset >= 0 && length >= 0 && offset <= size - length && need(offset + length);
    }
    quint16 u16(qint64 offset) const
    {
        return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(data + offset));
    }
    quint32 u32(qint64 offset) const
    {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(data + offset));
    }
};

// One past the last byte of the file whose 4-byte length field is at begin; false when the
// length or the data lies outside the bundle.
bool readFileEnd(const Reader &in, qint64 begin, qint64 *end)
{
    if (!in.fetch(begin, 4))
        return false;
    // Only the length field is fetched, not the data behind it. With size 100 and begin 90, a
    // length of 6 just fits and 7 is refused.
    const qint64 length = in.u32(begin);
    if (length > in.size - begin - 4)
        return false;
    *end = begin + 4 + length;
    return true;
}

bool readName(const Reader &in, qint64 namesOffset, quint32 nameOffset, QString *name, qint64 *end)
{
    // A name is a 2-byte length, a 4-byte hash that is skipped here, and UTF-16 units in
    // big-endian order. The length counts units, so 3 takes 6 + 2 * 3 = 12 bytes.
    const qint64 at = namesOffset + nameOffset;
    if (!in.fetch(at, 6))
        return false;
    const qint64 length = in.u16(at);
    if (!in.fetch(at + 6, 2 * length))
        return false;
    name->resize(length);
    for (qint64 i = 0; i < length; ++i)
        (*name)[i] = QChar(in.u16(at + 6 + 2 * i));
    *end = at + 6 + 2 * length;
    return true;
}
} // namespace

bool isLateAssetPath(const QString &path)
{
    return path.startsWith(QLatin1String(lateAssetsFolder));
}

qint64 ResourceMap::earlyEnd() const
{
    // The sections may lie in any order, hence the maximum. Late files are skipped because
    // mapResourceBundle() leaves their end unset; one stored between early files still falls
    // inside the prefix.
    qint64 end = std::max({headerSize, treeOffset + nodeCount * nodeSize, namesEnd});
    for (const File &file : files)
        if (!file.late)
            end = std::max(end, file.end);
    return end;
}

bool mapResourceBundle(const char *data, qint64 size, const std::function<bool(qint64)> &need,
                       ResourceMap *map)
{
    const Reader in{data, size, need};
    // Filled locally and copied out at the very end, so the caller's map stays unchanged on
    // failure.
    ResourceMap m;
    if (!in.fetch(0, 20) || std::memcmp(data, "qres", 4) != 0)
        return false;
    m.version = in.u32(4);
    if (m.version < 1 || m.version > 3)
        return false;
    m.treeOffset = in.u32(8);
    m.dataOffset = in.u32(12);
    m.namesOffset = in.u32(16);
    m.headerSize = m.version >= 3 ? 24 : 20;
    m.nodeSize = m.version >= 2 ? 22 : 14;
    if (!in.fetch(0, m.headerSize))
        return false;

    // Breadth first from the root, as rcc numbers the nodes; each node at most once, so a
    // damaged tree cannot send the walk round in circles.
    QList<qint64> pending{0};
    // Runs parallel to pending: the entry at the same index is the path prefix for that node, and
    // both lists must grow together.
    QList<QString> prefixes{QString()};
    QList<bool> seen;
    m.namesEnd = m.namesOffset;
    for (qsizetype next = 0; next < pending.size(); ++next) {
        const qint64 node = pending.at(next);
        const qint64 at = m.treeOffset + node * m.nodeSize;
        // The index is bounded before it sizes seen, so a damaged child number cannot force a huge
        // allocation.
        if (node < 0 || node > (size - m.treeOffset) / m.nodeSize || !in.fetch(at, m.nodeSize))
            return false;
        if (node >= seen.size())
            seen.resize(node + 1, false);
        if (seen.at(node))
            return false;
        seen[node] = true;
        // The highest index plus one, not the number of nodes visited, because it has to span the
        // tree section up to its last node.
        m.nodeCount = std::max(m.nodeCount, node + 1);

        QString path = prefixes.at(next);
        if (node != 0) { // the root's name is never read
            QString name;
            qint64 nameEnd = 0;
            if (!readName(in, m.namesOffset, in.u32(at), &name, &nameEnd))
                return false;
            m.namesEnd = std::max(m.namesEnd, nameEnd);
            path += name;
        }
        const quint16 flags = in.u16(at + 4);
        if (flags & directoryFlag) {
            // A directory stores its child count and the index of its first child; the children
            // are consecutive nodes.
            const qint64 count = in.u32(at + 6);
            const qint64 first = in.u32(at + 10);
            // More children than the bundle has room for nodes: damaged.
            if (pending.size() + count > (size - m.treeOffset) / m.nodeSize + 1)
                return false;
            // Children of the root get no prefix, so paths read "a/b.png" without a leading slash,
            // the form isLateAssetPath() is given here.
            const QString childPrefix = node == 0 ? QString() : path + QLatin1Char('/');
            for (qint64 child = first; child < first + count; ++child) {
                pending.append(child);
                prefixes.append(childPrefix);
            }
        } else {
            ResourceMap::File file;
            file.path = path;
            file.node = node;
            file.begin = m.dataOffset + in.u32(at + 10);
            file.late = isLateAssetPath(path);
            // Even unread, a file's length must lie inside the bundle.
            if (file.begin > size - 4)
                return false;
            // A late file's length may not have been read in yet, so only its begin is recorded.
            if (!file.late && !readFileEnd(in, file.begin, &file.end))
                return false;
            m.files.append(file);
        }
    }
    *map = m;
    return true;
}

QByteArray arrangeResourceBundle(const QByteArray &bundle)
{
    ResourceMap map;
    const std::function<bool(qint64)> inMemory = [](qint64) {
        return true;
    };
    if (!mapResourceBundle(bundle.constData(), bundle.size(), inMemory, &map))
        return QByteArray();
    // The late files' data is all here: checked like the rest.
    const Reader in{bundle.constData(), bundle.size(), inMemory};
    // From here on every file has a valid end, which the copying below relies on.
    for (ResourceMap::File &file : map.files)
        if (file.late && !readFileEnd(in, file.begin, &file.end))
            return QByteArray();
    const qint64 treeSize = map.nodeCount * map.nodeSize;
    // Tree and names are copied as whole blocks, so node indices and name offsets stay valid; only
    // the header's section offsets and each file's data offset change.
    const qint64 namesSize = map.namesEnd - map.namesOffset;

    QByteArray out = bundle.left(map.headerSize);
    const qint64 treeOffset = out.size();
    out += bundle.mid(map.treeOffset, treeSize);
    const qint64 namesOffset = out.size();
    out += bundle.mid(map.namesOffset, namesSize);
    const qint64 dataOffset = out.size();
    // This pointer is good only until out grows again, so the header is patched before any data is
    // appended.
    auto *header = reinterpret_cast<uchar *>(out.data());
    qToBigEndian<quint32>(quint32(treeOffset), header + 8);
    qToBigEndian<quint32>(quint32(dataOffset), header + 12);
    qToBigEndian<quint32>(quint32(namesOffset), header + 16);

    // Two passes over the same list, early files first, keep the walk's order within each group.
    for (const bool late : {false, true}) {
        for (const ResourceMap::File &file : std::as_const(map.files)) {
            if (file.late != late)
                continue;
            // Data offsets count from the data section and point at the length field, which is
            // copied along: after a first file of 10 bytes at 0, the next starts at 14.
            const qint64 offset = out.size() - dataOffset;
            out += bundle.mid(file.begin, file.end - file.begin);
            qToBigEndian<quint32>(quint32(offset), reinterpret_cast<uchar *>(out.data()) +
                                                       treeOffset + file.node * map.nodeSize + 10);
        }
    }
    return out;
}
