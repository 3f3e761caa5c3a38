// The large-entry inflater: block by block where the stream is cut by full flushes, zlib from
// the last boundary where it is not, and in every case zlib's verdict and zlib's output.

#include "install/StreamInflater.h"

#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

namespace {
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() >> 24);
    return bytes;
}

// Text-like and random runs, so deflate writes both Huffman and stored blocks.
QByteArray mixedBytes(int runs, qsizetype runSize)
{
    QByteArray bytes;
    const QByteArray line = QByteArray("0004711 nyx kalo mira tanvel 12345.67 dữ liệu\n");
    for (int i = 0; i < runs; ++i) {
        if (i % 2)
            bytes += randomBytes(runSize + 13 * i, quint32(40 + i));
        else
            bytes += line.repeated(int(runSize / line.size())) + QByteArray::number(i);
    }
    return bytes;
}

// Random data with the bytes a full flush ends with planted all through it: stored as it is, the
// stream is full of boundaries that are not boundaries.
QByteArray plantedFlushEnds(qsizetype size, qsizetype every)
{
    QByteArray bytes = randomBytes(size, 99);
    for (qsizetype at = 17; at + 4 <= size; at += every)
        std::memcpy(bytes.data() + at, "\0\0\xff\xff", 4);
    return bytes;
}

// A zlib stream of content, cut by a full flush after each of blocks' sizes in turn, the last
// one repeating (none: one piece), as packages are written; windowBits below 15 gives a
// smaller window, level 0 stored blocks only.
QByteArray deflated(const QByteArray &content, const QList<qsizetype> &blocks, int windowBits = 15,
                    int level = 6)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out(qsizetype(deflateBound(&zs, uLong(content.size()))) + content.size() / 8 + 64,
                   Qt::Uninitialized);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    qsizetype at = 0;
    int rc = Z_OK;
    for (int i = 0; rc == Z_OK && (at < content.size() || i == 0); ++i) {
        const qsizetype block =
            blocks.isEmpty() ? content.size() : blocks.at(qMin(i, int(blocks.size()) - 1));
        const qsizetype piece = qMin(block, content.size() - at);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData() + at));
        zs.avail_in = uInt(piece);
        at += piece;
        rc = deflate(&zs, at >= content.size() ? Z_FINISH : Z_FULL_FLUSH);
    }
    const bool ended = rc == Z_STREAM_END;
    out.resize(out.size() - qsizetype(zs.avail_out));
    deflateEnd(&zs);
    return ended ? out : QByteArray();
}

struct Outcome
{
    bool ok = false; // ended with the expected size and its own Adler-32
    QByteArray content;
    int wholeBlocks = 0;
};

Outcome inflateInPieces(const QByteArray &stream, quint64 expected, qsizetype piece)
{
    Outcome outcome;
    StreamInflater inflater(expected, [&](const char *data, qsizetype length) {
        outcome.content.append(data, length);
        return true;
    });
    bool fed = true;
    for (qsizetype at = 0; fed && at < stream.size(); at += piece)
        fed = inflater.feed(stream.constData() + at, qMin(piece, stream.size() - at));
    const bool finished = fed && inflater.finish(); // the last block comes out here
    const quint32 adler =
        quint32(adler32_z(1, reinterpret_cast<const Bytef *>(outcome.content.constData()),
                          size_t(outcome.content.size())));
    outcome.ok = finished && inflater.storedAdler() == adler;
    outcome.wholeBlocks = inflater.wholeBlocks();
    return outcome;
}

// zlib's own verdict: the stream ends, with exactly the expected size and a good Adler-32.
Outcome inflateWithZlib(const QByteArray &stream, quint64 expected)
{
    Outcome outcome;
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    QByteArray out(64 * 1024, Qt::Uninitialized);
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        outcome.content.append(out.constData(), out.size() - qsizetype(zs.avail_out));
    } while (rc == Z_OK && quint64(outcome.content.size()) <= expected);
    inflateEnd(&zs);
    outcome.ok = rc == Z_STREAM_END && quint64(outcome.content.size()) == expected;
    return outcome;
}
} // namespace

class TestStreamInflater : public QObject
{
    Q_OBJECT

private slots:
    void inflatesLikeZlib_data();
    void inflatesLikeZlib();
    void damageIsZlibsVerdict_data();
    void damageIsZlibsVerdict();
    void refusedOutputStops();
};

void TestStreamInflater::inflatesLikeZlib_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("stream");
    // -1: every block whole; 0: none (zlib throughout); n: at least n, and not all.
    QTest::addColumn<int>("wholeBlocks");

    const QByteArray mixed = mixedBytes(12, 150000);
    QTest::newRow("blocks of 1 MiB") << mixed << deflated(mixed, {1 << 20}) << -1;
    QTest::newRow("blocks of 64 KiB") << mixed << deflated(mixed, {64 * 1024}) << -1;
    QTest::newRow("blocks of 1000 bytes")
        << mixed.left(200000) << deflated(mixed.left(200000), {1000}) << -1;
    QTest::newRow("one stream, no flushes") << mixed << deflated(mixed, {}) << -1;
    const QByteArray large = mixedBytes(40, 500000);
    QTest::newRow("blocks of 1 MiB, 20 MB in all") << large << deflated(large, {1 << 20}) << -1;
    const QByteArray text = QByteArray("Xin chào, thế giới!\n").repeated(400000);
    QTest::newRow("a block inflating past the limit")
        << text << deflated(text, {1 << 20, 6 << 20}) << 1;
    const QByteArray noise = mixed + randomBytes(5 << 20, 5) + mixed;
    QTest::newRow("a block stored past the limit")
        << noise << deflated(noise, {512 * 1024, 512 * 1024, mixed.size() - (1 << 20), 5 << 20})
        << 3;
    QTest::newRow("smaller window") << mixed << deflated(mixed, {64 * 1024}, 12) << 0;
    const QByteArray planted = plantedFlushEnds(900000, 50000);
    QTest::newRow("false boundaries in stored blocks")
        << planted << deflated(planted, {300000}, 15, 0) << -1;
    const QByteArray crowded = plantedFlushEnds(400000, 300);
    QTest::newRow("too many false boundaries") << crowded << deflated(crowded, {}, 15, 0) << 0;
    QTest::newRow("empty") << QByteArray() << deflated(QByteArray(), {}) << -1;
    QTest::newRow("one byte") << QByteArray("x") << deflated(QByteArray("x"), {}) << -1;
    QTest::newRow("bytes after the stream")
        << mixed << deflated(mixed, {64 * 1024}) + QByteArray("\0\0\xff\xff junk\0\0\xff\xff", 15)
        << -1;
}

void TestStreamInflater::inflatesLikeZlib()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, stream);
    QFETCH(int, wholeBlocks);
    QVERIFY(!stream.isEmpty());
    QVERIFY(inflateWithZlib(stream, quint64(content.size())).ok);
    for (qsizetype piece :
         {qsizetype(1) << 30, qsizetype(1) << 20, qsizetype(4093), qsizetype(3)}) {
        if (piece < 4093 && stream.size() > 300000)
            continue; // byte-sized pieces of a large stream only make the test slow
        const Outcome outcome = inflateInPieces(stream, quint64(content.size()), piece);
        QVERIFY2(outcome.ok, qPrintable(QString::number(piece)));
        QVERIFY(outcome.content == content);
        if (wholeBlocks == 0)
            QCOMPARE(outcome.wholeBlocks, 0);
        else if (wholeBlocks > 0)
            QVERIFY2(outcome.wholeBlocks >= wholeBlocks,
                     qPrintable(QString::number(outcome.wholeBlocks)));
        else
            QVERIFY(outcome.wholeBlocks > 0);
    }
}

// Flipped, cut and mislabelled streams: the inflater says what zlib says, and where zlib
// refuses, so does it.
void TestStreamInflater::damageIsZlibsVerdict_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("expected");
    const QByteArray mixed = mixedBytes(6, 60000);
    const QByteArray blocks = deflated(mixed, {32 * 1024});
    const qint64 size = mixed.size();
    for (int i = 1; i <= 40; ++i) {
        QByteArray flipped = blocks;
        const qsizetype at = blocks.size() * i / 41;
        flipped[at] = char(flipped[at] ^ (1 << (i % 8)));
        QTest::addRow("flip at %lld", qlonglong(at)) << flipped << size;
    }
    for (qsizetype cut : {qsizetype(1), qsizetype(2), blocks.size() / 3, blocks.size() - 5,
                          blocks.size() - 4, blocks.size() - 1})
        QTest::addRow("cut to %lld", qlonglong(cut)) << blocks.left(cut) << size;
    QTest::newRow("one byte more announced") << blocks << size + 1;
    QTest::newRow("one byte less announced") << blocks << size - 1;
    QTest::newRow("nothing announced") << blocks << qint64(0);
    QByteArray header = blocks;
    header[1] = char(header[1] ^ 1);
    QTest::newRow("header check") << header << size;
    QByteArray dictionary = blocks;
    const int flags = (uchar(blocks[1]) & 0xc0) | 0x20; // check bits made right again
    dictionary[1] = char(flags + (31 - ((uchar(blocks[0]) << 8) | flags) % 31) % 31);
    QTest::newRow("preset dictionary") << dictionary << size;
    QTest::newRow("not deflate") << QByteArray("\x79\x9c", 2) + blocks.mid(2) << size;
    QTest::newRow("random") << randomBytes(50000, 3) << qint64(50000);
}

void TestStreamInflater::damageIsZlibsVerdict()
{
    QFETCH(QByteArray, stream);
    QFETCH(qint64, expected);
    const Outcome zlib = inflateWithZlib(stream, quint64(expected));
    const quint32 adler = quint32(adler32_z(
        1, reinterpret_cast<const Bytef *>(zlib.content.constData()), size_t(zlib.content.size())));
    const bool zlibAccepts =
        zlib.ok && stream.size() >= 4 &&
        qFromBigEndian<quint32>(stream.constData() + stream.size() - 4) == adler;
    for (qsizetype piece : {qsizetype(1) << 20, qsizetype(1000)}) {
        const Outcome outcome = inflateInPieces(stream, quint64(expected), piece);
        QCOMPARE(outcome.ok, zlibAccepts);
        if (zlibAccepts)
            QVERIFY(outcome.content == zlib.content);
        else
            QVERIFY(quint64(outcome.content.size()) <= quint64(expected));
    }
}

// A sink that refuses ends the inflating at once, wherever the output came from.
void TestStreamInflater::refusedOutputStops()
{
    const QByteArray mixed = mixedBytes(8, 200000);
    // Whole blocks, and zlib's streaming (a smaller window keeps it to zlib).
    for (const QByteArray &stream : {deflated(mixed, {256 * 1024}), deflated(mixed, {}, 12)}) {
        int calls = 0;
        StreamInflater inflater(quint64(mixed.size()),
                                [&](const char *, qsizetype) { return ++calls < 3; });
        bool fed = true;
        for (qsizetype at = 0; fed && at < stream.size(); at += 100000)
            fed =
                inflater.feed(stream.constData() + at, qMin(qsizetype(100000), stream.size() - at));
        QVERIFY(!(fed && inflater.finish()));
        QVERIFY(inflater.sinkFailed());
        QCOMPARE(calls, 3);
    }
}

QTEST_GUILESS_MAIN(TestStreamInflater)
#include "tst_streaminflater.moc"
