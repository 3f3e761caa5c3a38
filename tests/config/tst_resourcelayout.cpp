// The bundle layout nyxpack writes: tree and names first, the background frames' data last,
// every file reading the same as in the bundle rcc wrote.

#include "RunRcc.h"
#include "TestDir.h"
#include "config/ResourceLayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QResource>
#include <QtEndian>
#include <QtTest>

#include <algorithm>

namespace {
// Early and late files, some compressible (rcc compresses those unless told not to).
const QMap<QString, QByteArray> &skinFiles()
{
    // The map is a function-local static, so begin() and end() taken from two separate calls
    // belong to the same container. background.jpg sits next to the background folder on purpose
    // of the layout rule: it is early data, while the three files inside the folder are late.
    static const QMap<QString, QByteArray> files = {
        {QStringLiteral("top.txt"), QByteArray("top level\n")},
        {QStringLiteral("Assets/Font/face.ttf"), QByteArray(5000, 'f')},
        {QStringLiteral("Assets/Image/logo.png"), QByteArray("\x89PNG not really", 15)},
        {QStringLiteral("Assets/Image/background.jpg"), QByteArray(2000, 'b')},
        {QStringLiteral("Assets/Image/background/frame_001.jpg"), QByteArray(7000, '1')},
        {QStringLiteral("Assets/Image/background/frame_002.jpg"), QByteArray("second frame")},
        {QStringLiteral("Assets/Image/background/nested/deep.bin"), QByteArray(300, '\0')},
        {QStringLiteral("Assets/Sound/click.wav"), QByteArray(4000, 'w')},
    };
    return files;
}

// What rcc itself writes for the skin files (tree last). rcc gets names relative to its
// working folder only: under Wine it is the build host's, which reads no drive path.
QByteArray rccBundle(const TestDir &dir, int formatVersion, bool compress)
{
    QString qrc = QStringLiteral("<RCC><qresource prefix=\"/\">\n");
    // Writes the files under skin/ and gives them an alias without that prefix, so resource paths
    // equal the map's keys. Both %1 markers are replaced by the same name.
    for (auto it = skinFiles().begin(); it != skinFiles().end(); ++it) {
        dir.createFile(QStringLiteral("skin/") + it.key(), it.value());
        qrc += QStringLiteral("<file alias=\"%1\">skin/%1</file>\n").arg(it.key());
    }
    qrc += QStringLiteral("</qresource></RCC>\n");
    dir.createFile(QStringLiteral("skin.qrc"), qrc.toUtf8());
    QStringList args = {QStringLiteral("--format-version"), QString::number(formatVersion),
                        QStringLiteral("-o"), QStringLiteral("skin.rcc")};
    // Without this flag rcc may compress a file when that saves space; with it the contents lie in
    // the bundle as they are.
    if (!compress)
        args << QStringLiteral("--no-compress");
    args << QStringLiteral("skin.qrc");
    // A failed run is reported as an empty array, so callers have to check for that before using
    // the bundle.
    if (!runRcc(QStringLiteral(NYXOR_RCC), dir.path(), args))
        return QByteArray();
    return dir.read(QStringLiteral("skin.rcc"));
}

// The callback is asked whether the bytes up to a given end offset are available. The whole bundle
// is in memory here, so it always agrees.
bool mapInMemory(const QByteArray &bundle, ResourceMap *map)
{
    return mapResourceBundle(
        bundle.constData(), bundle.size(), [](qint64) { return true; }, map);
}

// Every file under root, as path -> content, and every folder's listing.
QMap<QString, QByteArray> readTree(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The root is cut off but the slash after it stays, so paths read from two different roots
        // compare equal and start with a slash.
        const QString rel = path.mid(root.size());
        if (it.fileInfo().isDir()) {
            // A folder's key ends in a slash, which keeps it apart from file keys. Its value is
            // the list of names inside, so a directory that lists wrongly is caught even if its
            // files open by path.
            out.insert(
                rel + QLatin1Char('/'),
                QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toUtf8());
            continue;
        }
        QFile file(path);
        // A file that cannot be opened gets a marker text, because an empty result would look like
        // an empty file.
        out.insert(rel, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return out;
}
} // namespace

class TestResourceLayout : public QObject
{
    Q_OBJECT

private slots:
    void arrangedBundleReadsTheSame_data();
    void arrangedBundleReadsTheSame();
    void rccLayoutNeedsEverythingFirst();
    void damagedBundlesAreNotMapped_data();
    void damagedBundlesAreNotMapped();
};

void TestResourceLayout::arrangedBundleReadsTheSame_data()
{
    QTest::addColumn<int>("formatVersion");
    QTest::addColumn<bool>("compress");
    // Three format versions, compressed and stored, give six rows.
    for (int version = 1; version <= 3; ++version) {
        QTest::addRow("format %d, compressed", version) << version << true;
        QTest::addRow("format %d, stored", version) << version << false;
    }
}

// Read back through Qt under two roots, the arranged bundle gives every path and listing the
// original gives; the frames' data lies after everything else, and mapping the arranged bundle
// never asks for a byte of it.
void TestResourceLayout::arrangedBundleReadsTheSame()
{
    QFETCH(int, formatVersion);
    QFETCH(bool, compress);
    TestDir dir;
    const QByteArray original = rccBundle(dir, formatVersion, compress);
    QVERIFY(!original.isEmpty());
    const QByteArray arranged = arrangeResourceBundle(original);
    QVERIFY(!arranged.isEmpty());

    ResourceMap map;
    QVERIFY(mapInMemory(arranged, &map));
    QCOMPARE(map.version, quint32(formatVersion));
    QCOMPARE(map.files.size(), skinFiles().size());
    // These three checks fix the order with no gaps: header, tree, names, data. The node size is
    // taken from the map rather than written as a number, so the check is the same for all three
    // versions.
    QCOMPARE(map.treeOffset, map.headerSize);
    QCOMPARE(map.namesOffset, map.treeOffset + map.nodeCount * map.nodeSize);
    QCOMPARE(map.dataOffset, map.namesEnd);
    // The starting values are the opposite extremes, so the first file of either kind replaces
    // them.
    qint64 lastEarly = 0;
    qint64 firstLate = arranged.size();
    qint64 lastEnd = 0;
    int late = 0;
    for (const ResourceMap::File &file : std::as_const(map.files)) {
        QCOMPARE(file.end < 0, file.late); // a late file's length is never read
        // An entry is a four-byte big-endian length followed by its bytes. A late file's end is
        // therefore computed from the bundle itself: 12 stored bytes end at begin + 16.
        const qint64 end =
            file.late ? file.begin + 4 +
                            qFromBigEndian<quint32>(
                                reinterpret_cast<const uchar *>(arranged.constData()) + file.begin)
                      : file.end;
        lastEnd = std::max(lastEnd, end);
        // The slash at the end of the prefix matters: without it background.jpg would count as a
        // frame.
        QCOMPARE(file.late, file.path.startsWith(QLatin1String("Assets/Image/background/")));
        if (file.late) {
            ++late;
            firstLate = std::min(firstLate, file.begin);
        } else {
            lastEarly = std::max(lastEarly, end);
        }
    }
    // The two frames and nested/deep.bin; files in subfolders of the background folder are late as
    // well.
    QCOMPARE(late, 3);
    QCOMPARE(map.earlyEnd(), lastEarly);
    // Equality is allowed, since the first late file may start right where the last early one
    // ends.
    QVERIFY(lastEarly <= firstLate);
    QCOMPARE(lastEnd, qint64(arranged.size())); // nothing but the files' data after the names

    qint64 furthest = 0;
    ResourceMap prefixMap;
    // Maps the bundle again with a callback that records the furthest end asked for. That must not
    // pass earlyEnd, so a reader holding just that prefix can already map the bundle.
    QVERIFY(mapResourceBundle(
        arranged.constData(), arranged.size(),
        [&furthest](qint64 end) {
            furthest = std::max(furthest, end);
            return true;
        },
        &prefixMap));
    QVERIFY2(furthest <= map.earlyEnd(), qPrintable(QString::number(furthest)));

    const auto *originalData = reinterpret_cast<const uchar *>(original.constData());
    const auto *arrangedData = reinterpret_cast<const uchar *>(arranged.constData());
    // Registering takes a raw pointer, so both arrays have to stay alive and unmodified until they
    // are unregistered. Separate roots keep the identical paths of the two bundles from mixing.
    QVERIFY(QResource::registerResource(originalData, QStringLiteral("/original")));
    QVERIFY(QResource::registerResource(arrangedData, QStringLiteral("/arranged")));
    const QMap<QString, QByteArray> before = readTree(QStringLiteral(":/original"));
    const QMap<QString, QByteArray> after = readTree(QStringLiteral(":/arranged"));
    // Unregistering needs the same pointer and root as registering. The contents have been read
    // into maps by now.
    QVERIFY(QResource::unregisterResource(originalData, QStringLiteral("/original")));
    QVERIFY(QResource::unregisterResource(arrangedData, QStringLiteral("/arranged")));
    // The original is checked against the source files first; otherwise two bundles that were
    // wrong in the same way would compare equal.
    for (auto it = skinFiles().begin(); it != skinFiles().end(); ++it)
        QCOMPARE(before.value(QLatin1Char('/') + it.key()), it.value());
    QCOMPARE(after, before);
}

// Straight from rcc the tree lies after the data: nothing can be registered early.
void TestResourceLayout::rccLayoutNeedsEverythingFirst()
{
    TestDir dir;
    const QByteArray original = rccBundle(dir, 3, false);
    QVERIFY(!original.isEmpty());
    ResourceMap map;
    QVERIFY(mapInMemory(original, &map));
    // With the tree at the back, the prefix needed for mapping is the complete bundle.
    QCOMPARE(map.earlyEnd(), qint64(original.size()));
}

void TestResourceLayout::damagedBundlesAreNotMapped_data()
{
    // The column holds a keyword that selects a branch in the test; the row names describe the
    // damage in words.
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut inside the header") << QStringLiteral("cut 10");
    QTest::newRow("cut inside the tree") << QStringLiteral("cut tree");
    QTest::newRow("cut inside the data") << QStringLiteral("cut data");
    QTest::newRow("not qres") << QStringLiteral("magic");
    QTest::newRow("version 4") << QStringLiteral("version");
    QTest::newRow("tree past the end") << QStringLiteral("tree offset");
    QTest::newRow("root as its own child") << QStringLiteral("loop");
    QTest::newRow("more children than nodes") << QStringLiteral("children");
    QTest::newRow("file data past the end") << QStringLiteral("length");
    QTest::newRow("frame data past the end") << QStringLiteral("late length");
}

void TestResourceLayout::damagedBundlesAreNotMapped()
{
    QFETCH(QString, damage);
    TestDir dir;
    QByteArray bundle = arrangeResourceBundle(rccBundle(dir, 2, false));
    QVERIFY(!bundle.isEmpty());
    ResourceMap map;
    // The intact bundle is mapped first because the damage is placed at offsets taken from this
    // map.
    QVERIFY(mapInMemory(bundle, &map));
    auto *bytes = reinterpret_cast<uchar *>(bundle.data());
    const qint64 root = map.treeOffset; // node 0, a directory
    // Finds the start of the first early or late file. The skin files include both kinds, so the
    // search does not run off the end.
    const auto fileBegin = [&map](bool late) {
        return std::find_if(map.files.begin(), map.files.end(),
                            [late](const ResourceMap::File &f) { return f.late == late; })
            ->begin;
    };
    // Numbers are written big-endian, as the format stores them: the version is at byte 4 and the
    // tree offset at byte 8. Within the root node the child count is at byte 6 and the first child
    // at byte 10, so writing 0 there makes the root its own child. Using the bundle size as a
    // length puts the file's end at begin + 4 + size, past the last byte. "cut tree" leaves three
    // bytes of the second node, and "cut data" removes the late data and one early byte.
    if (damage == QLatin1String("cut 10"))
        bundle.truncate(10);
    else if (damage == QLatin1String("cut tree"))
        bundle.truncate(map.treeOffset + map.nodeSize + 3);
    else if (damage == QLatin1String("cut data"))
        bundle.truncate(map.earlyEnd() - 1);
    else if (damage == QLatin1String("magic"))
        bytes[0] = 'Q';
    else if (damage == QLatin1String("version"))
        qToBigEndian<quint32>(4, bytes + 4);
    else if (damage == QLatin1String("tree offset"))
        qToBigEndian<quint32>(quint32(bundle.size()), bytes + 8);
    else if (damage == QLatin1String("loop"))
        qToBigEndian<quint32>(0, bytes + root + 10);
    else if (damage == QLatin1String("children"))
        qToBigEndian<quint32>(quint32(bundle.size()), bytes + root + 6);
    else if (damage == QLatin1String("length"))
        qToBigEndian<quint32>(quint32(bundle.size()), bytes + fileBegin(false));
    else if (damage == QLatin1String("late length"))
        qToBigEndian<quint32>(quint32(bundle.size()), bytes + fileBegin(true));
    // A late file's length is only checked where the whole bundle is at hand.
    ResourceMap damaged;
    // Mapping is expected to succeed for the late length alone, because mapping does not read that
    // field.
    QCOMPARE(mapInMemory(bundle, &damaged), damage == QLatin1String("late length"));
    // Rearranging has to copy the late data too, so it must refuse all ten kinds of damage, and it
    // reports this with an empty array.
    QVERIFY(arrangeResourceBundle(bundle).isEmpty());
}

QTEST_GUILESS_MAIN(TestResourceLayout)
#include "tst_resourcelayout.moc"
