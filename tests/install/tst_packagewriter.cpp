// The package writer: its records decode with the installer's decoders and with a plain zlib
// inflate, entries of many blocks make one valid zlib stream, the order and the bytes never
// depend on the threads, and failures are reported rather than written.

#include "InstallHarness.h"
#include "NyxpackRun.h"

#include "install/PackageFormat.h"
#include "install/PackageWriter.h"
#include "install/PayloadCodec.h"

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

#include <cstring>

namespace {

constexpr qsizetype kBlock = PackageWriter::BlockSize;

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.generate());
    return bytes;
}

QByteArray textBytes(qsizetype size, int seed)
{
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += QByteArray::number(line * 7919 + seed) + " nyx kalo mira tanvel " +
                QByteArray::number(line % 97) + "\n";
    text.truncate(size);
    return text;
}

// Text and random runs that do not line up with the blocks.
QByteArray mixedBytes(qsizetype size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += i % 2 ? randomBytes(300000 + 977 * i, quint32(i)) : textBytes(420000 + 31 * i, i);
    bytes.truncate(size);
    return bytes;
}

struct Record
{
    QString path;
    QByteArray payload;
};

// Splits a record stream into its records; fails the test on a malformed one.
QList<Record> splitRecords(const QByteArray &stream)
{
    QList<Record> records;
    QBuffer device;
    device.setData(stream);
    device.open(QIODevice::ReadOnly);
    while (!device.atEnd()) {
        const PackageFormat::RecordHeader header = PackageFormat::readRecordHeader(device);
        const QByteArray payload = device.read(header.size);
        if (header.size < 1 || payload.size() != header.size) {
            qWarning("record %s: size %lld, %lld bytes left", qPrintable(header.path), header.size,
                     qlonglong(payload.size()));
            return {};
        }
        records.append({header.path, payload});
    }
    return records;
}

// The zlib stream of a payload: decrypted, its length header taken off.
QByteArray zlibStream(const QByteArray &payload, const QByteArray &key, quint32 *declared)
{
    const QByteArray plain = rc4Copy(payload, key);
    *declared = quint32(uchar(plain[0])) << 24 | quint32(uchar(plain[1])) << 16 |
                quint32(uchar(plain[2])) << 8 | quint32(uchar(plain[3]));
    return plain.mid(4);
}

// zlib's own inflate over the whole stream: the zlib header, the deflate data and the Adler-32
// at the end are all checked by it. Returns zlib's last result.
int plainInflate(const QByteArray &stream, QByteArray &content, qsizetype expected)
{
    content = QByteArray(expected + 1, Qt::Uninitialized);
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK)
        return Z_STREAM_ERROR;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    zs.next_out = reinterpret_cast<Bytef *>(content.data());
    zs.avail_out = uInt(content.size());
    const int rc = inflate(&zs, Z_FINISH);
    content.truncate(qsizetype(zs.total_out));
    const bool allTaken = zs.avail_in == 0;
    inflateEnd(&zs);
    return rc == Z_STREAM_END && !allTaken ? Z_DATA_ERROR : rc; // nothing may follow the stream
}

QByteArray decodeStreamed(const QByteArray &payload, const QByteArray &key, qsizetype chunk,
                          bool *ok)
{
    QByteArray content;
    PayloadDecoder decoder(key, [&content](const char *data, qsizetype n) {
        content.append(data, n);
        return true;
    });
    QByteArray copy = payload;
    bool fed = true;
    for (qsizetype at = 0; at < copy.size() && fed; at += chunk)
        fed = decoder.feed(copy.data() + at, qMin(chunk, copy.size() - at));
    *ok = fed && decoder.finish();
    return content;
}

struct Written
{
    QByteArray bytes;
    bool ok = false;
    QString error;
    bool deviceFailed = false;
};

struct Input
{
    QString path;
    QByteArray content;
    bool fromFile = false;
};

Written writeEntries(const QList<Input> &inputs, int threads,
                     int level = PackageWriter::DefaultLevel,
                     const QString &spillFolder = QString())
{
    TestDir files;
    Written written;
    QBuffer device(&written.bytes);
    device.open(QIODevice::WriteOnly);
    PackageWriter::Options options;
    options.threads = threads;
    options.level = level;
    options.spillFolder = spillFolder;
    PackageWriter writer(device, testKey(), options);
    bool queued = true;
    for (const Input &input : inputs) {
        if (!queued)
            break;
        queued = input.fromFile
                     ? writer.addFile(input.path, files.createFile(input.path, input.content),
                                      input.content.size())
                     : writer.addContent(input.path, input.content);
    }
    written.ok = writer.finish() && queued;
    written.error = writer.errorString();
    written.deviceFailed = writer.deviceFailed();
    return written;
}

// Entries of every shape: empty, small, a block exactly, one byte past it, several blocks.
QList<Input> everyShape(bool fromFile)
{
    return {{QStringLiteral("empty.txt"), QByteArray(), fromFile},
            {QStringLiteral("data/small.txt"), "bản dịch", fromFile},
            {QStringLiteral("data/one-block.bin"), mixedBytes(kBlock), fromFile},
            {QStringLiteral("data/block-and-a-byte.bin"), mixedBytes(kBlock + 1), fromFile},
            {QStringLiteral("data/mixed.dat"), mixedBytes(3 * kBlock + 12345), fromFile},
            {QStringLiteral("fonts/random.ttf"), randomBytes(2 * kBlock + 7, 3), fromFile},
            {QStringLiteral("z.txt"), "last", fromFile}};
}

} // namespace

class TestPackageWriter : public QObject
{
    Q_OBJECT

private slots:
    void entriesDecode_data();
    void entriesDecode();
    void singleBlockEntryIsTodaysPayload_data();
    void singleBlockEntryIsTodaysPayload();
    void blocksAreOneZlibStream();
    void blocksUseTheWindowBeforeThem();
    void sameBytesWhateverTheThreads();
    void denseBlocksJoin();
    void largeEntryIsPutTogetherOnDisk();
    void installsThroughTheWorker();
    void failuresAreReported_data();
    void failuresAreReported();
    void packLevel_data();
    void packLevel();
};

// Every record comes back in order, through the installer's whole and streamed decoders and
// through zlib's own inflate, at zlib's levels and libdeflate's denser ones.
void TestPackageWriter::entriesDecode_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("threads");
    QTest::newRow("memory, default level, 4 threads") << false << 6 << 4;
    QTest::newRow("files, default level, 3 threads") << true << 6 << 3;
    QTest::newRow("files, level 1, calling thread") << true << 1 << 1;
    QTest::newRow("memory, level 9, 2 threads") << false << 9 << 2;
    QTest::newRow("files, level 12, 3 threads") << true << 12 << 3;
    QTest::newRow("memory, level 10, calling thread") << false << 10 << 1;
}

void TestPackageWriter::entriesDecode()
{
    QFETCH(bool, fromFile);
    QFETCH(int, level);
    QFETCH(int, threads);
    const QList<Input> inputs = everyShape(fromFile);
    const Written written = writeEntries(inputs, threads, level);
    QVERIFY2(written.ok, qPrintable(written.error));
    const QList<Record> records = splitRecords(written.bytes);
    QCOMPARE(records.size(), inputs.size());
    for (int i = 0; i < inputs.size(); ++i) {
        const QByteArray &content = inputs[i].content;
        QCOMPARE(records[i].path, inputs[i].path);
        QByteArray whole;
        QVERIFY2(decodePayload(records[i].payload, testKey(), whole), qPrintable(records[i].path));
        QVERIFY2(whole == content, qPrintable(records[i].path));
        bool streamedOk = false;
        QVERIFY(decodeStreamed(records[i].payload, testKey(), 65536, &streamedOk) == content);
        QVERIFY2(streamedOk, qPrintable(records[i].path));
        quint32 declared = 0;
        const QByteArray stream = zlibStream(records[i].payload, testKey(), &declared);
        QCOMPARE(qsizetype(declared), content.size());
        if (content.isEmpty()) {
            QVERIFY(stream.isEmpty()); // four zero bytes, as qCompress writes it
            continue;
        }
        QByteArray inflated;
        QCOMPARE(plainInflate(stream, inflated, content.size()), Z_STREAM_END);
        QVERIFY(inflated == content);
    }
}

// An entry of one block keeps the payload packages have always had, byte for byte.
void TestPackageWriter::singleBlockEntryIsTodaysPayload_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("text") << textBytes(70000, 1);
    QTest::newRow("random") << randomBytes(5000, 2);
    QTest::newRow("exactly one block") << mixedBytes(kBlock);
}

void TestPackageWriter::singleBlockEntryIsTodaysPayload()
{
    QFETCH(QByteArray, content);
    QCOMPARE(PackageWriter::payload(content, testKey()), encodePayload(content, testKey()));
    const QByteArray record = PackageWriter::record(QStringLiteral("a/b.txt"), content, testKey());
    const QByteArray payload = encodePayload(content, testKey());
    QCOMPARE(record,
             PackageFormat::recordHeaderBytes(QStringLiteral("a/b.txt"), payload.size()) + payload);
}

// Blocks end on a byte boundary and join into one stream: zlib reads it to its end, and the
// Adler-32 combined from the blocks is the one of the whole content (a wrong one is refused).
// The joins cost little: within 1 % of one stream compressed whole.
void TestPackageWriter::blocksAreOneZlibStream()
{
    const QByteArray content = mixedBytes(5 * kBlock + 999);
    const QByteArray payload = PackageWriter::payload(content, testKey());
    quint32 declared = 0;
    QByteArray stream = zlibStream(payload, testKey(), &declared);
    QCOMPARE(qsizetype(declared), content.size());
    QCOMPARE(stream.left(2), QByteArray("\x78\x9c"));
    const uLong adler =
        adler32(1, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size()));
    const QByteArray tail = stream.right(4);
    QCOMPARE(quint32(uchar(tail[0])) << 24 | quint32(uchar(tail[1])) << 16 |
                 quint32(uchar(tail[2])) << 8 | quint32(uchar(tail[3])),
             quint32(adler));
    QByteArray inflated;
    QCOMPARE(plainInflate(stream, inflated, content.size()), Z_STREAM_END);
    QVERIFY(inflated == content);

    const qsizetype whole = qCompress(content).size();
    QVERIFY2(payload.size() <= whole + whole / 100,
             qPrintable(QStringLiteral("%1 against %2").arg(payload.size()).arg(whole)));

    stream[stream.size() - 1] = char(stream[stream.size() - 1] ^ 0x01);
    QCOMPARE(plainInflate(stream, inflated, content.size()), Z_DATA_ERROR);
    QByteArray refused;
    QByteArray damaged = rc4Copy(payload, testKey());
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0x01);
    QVERIFY(!decodePayload(rc4Copy(damaged, testKey()), testKey(), refused));
}

// A random pattern repeating every 20 KiB across block boundaries: each block starts from the
// window before it, so only the first copy of the pattern costs its literal bytes, as in one
// stream compressed whole. Blocks started cold would pay 20 KiB more each.
void TestPackageWriter::blocksUseTheWindowBeforeThem()
{
    const QByteArray pattern = randomBytes(20 * 1024, 9);
    QByteArray content;
    while (content.size() < 4 * kBlock)
        content += pattern;
    const QByteArray payload = PackageWriter::payload(content, testKey());
    const qsizetype whole = qCompress(content).size();
    QVERIFY2(payload.size() < whole + 4 * 1024,
             qPrintable(QStringLiteral("%1 against %2").arg(payload.size()).arg(whole)));
    QByteArray decoded;
    QVERIFY(decodePayload(payload, testKey(), decoded));
    QVERIFY(decoded == content);
}

// The bytes depend on the entries and the level only: any thread count, a file or the same
// content from memory, twice over.
void TestPackageWriter::sameBytesWhateverTheThreads()
{
    const Written reference = writeEntries(everyShape(false), 1);
    QVERIFY2(reference.ok, qPrintable(reference.error));
    for (const int threads : {2, 5, 16}) {
        for (const bool fromFile : {false, true}) {
            const Written again = writeEntries(everyShape(fromFile), threads);
            QVERIFY2(again.ok, qPrintable(again.error));
            QVERIFY2(again.bytes == reference.bytes,
                     qPrintable(QStringLiteral("%1 threads, %2").arg(threads).arg(fromFile)));
        }
    }
    // The level reaches every block: the fastest is larger on text.
    const QList<Input> text = {{QStringLiteral("t.txt"), textBytes(3 * kBlock, 5), false}};
    const Written fast = writeEntries(text, 4, 1);
    const Written normal = writeEntries(text, 4);
    QVERIFY(fast.ok && normal.ok);
    QVERIFY2(fast.bytes.size() > normal.bytes.size() + normal.bytes.size() / 10,
             qPrintable(QStringLiteral("%1, %2").arg(fast.bytes.size()).arg(normal.bytes.size())));
}

// libdeflate's blocks join into one stream as zlib's do, wherever in its last byte a block
// ends (each content below ends its first block at another bit), and come out denser than
// zlib's densest level.
void TestPackageWriter::denseBlocksJoin()
{
    QList<Input> inputs;
    for (int i = 0; i < 8; ++i)
        inputs.append(
            {QStringLiteral("t%1.txt").arg(i), textBytes(kBlock + 4096 * i + i, 20 + i), false});
    inputs.append({QStringLiteral("mixed.dat"), mixedBytes(3 * kBlock + 5), false});
    const Written dense = writeEntries(inputs, 4, PackageWriter::MaxLevel);
    const Written zlibBest = writeEntries(inputs, 4, PackageWriter::MaxZlibLevel);
    QVERIFY2(dense.ok && zlibBest.ok, qPrintable(dense.error + zlibBest.error));
    QVERIFY2(
        dense.bytes.size() < zlibBest.bytes.size(),
        qPrintable(
            QStringLiteral("%1 against %2").arg(dense.bytes.size()).arg(zlibBest.bytes.size())));
    const QList<Record> records = splitRecords(dense.bytes);
    QCOMPARE(records.size(), inputs.size());
    for (int i = 0; i < inputs.size(); ++i) {
        quint32 declared = 0;
        const QByteArray stream = zlibStream(records[i].payload, testKey(), &declared);
        QByteArray inflated;
        QCOMPARE(plainInflate(stream, inflated, inputs[i].content.size()), Z_STREAM_END);
        QVERIFY2(inflated == inputs[i].content, qPrintable(records[i].path));
    }
    QCOMPARE(writeEntries(inputs, 1, PackageWriter::MaxLevel).bytes, dense.bytes);
}

// A payload too large to hold goes through a temporary file in the folder given, which is gone
// afterwards; the entries around it stay in order.
void TestPackageWriter::largeEntryIsPutTogetherOnDisk()
{
    TestDir spill;
    const QByteArray large = randomBytes(17 * kBlock + 5, 17);
    const QList<Input> inputs = {{QStringLiteral("a.txt"), "before", true},
                                 {QStringLiteral("big/data.pak"), large, true},
                                 {QStringLiteral("c.txt"), "after", false}};
    const Written written = writeEntries(inputs, 4, PackageWriter::DefaultLevel, spill.path());
    QVERIFY2(written.ok, qPrintable(written.error));
    QVERIFY(QDir(spill.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
    const QList<Record> records = splitRecords(written.bytes);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[1].path, QStringLiteral("big/data.pak"));
    QVERIFY(records[1].payload.size() > 16 << 20);
    bool ok = false;
    QVERIFY(decodeStreamed(records[1].payload, testKey(), 1 << 20, &ok) == large);
    QVERIFY(ok);
    QByteArray small;
    QVERIFY(decodePayload(records[2].payload, testKey(), small));
    QCOMPARE(small, QByteArray("after"));
}

// A carrier of the writer's records installs through the worker, large entries streamed.
void TestPackageWriter::installsThroughTheWorker()
{
    QList<Input> inputs = everyShape(true);
    inputs.append({QStringLiteral("data/streamed.pak"), mixedBytes(20 * kBlock + 3), true});
    const Written written = writeEntries(inputs, 4);
    QVERIFY2(written.ok, qPrintable(written.error));
    TestDir game;
    const QString exe = game.createFile(QStringLiteral("Game.exe"), "MZ");
    const QString carrier = game.createFile(
        QStringLiteral("Setup.exe"), "MZ-stub" + PackageFormat::Marker + "\n0\n" + written.bytes);
    const auto run = runInstall(carrier, exe, testSettings(kTestConfig));
    QVERIFY2(run.finished, qPrintable(run.error()));
    for (const Input &input : std::as_const(inputs))
        QVERIFY2(game.read(input.path) == input.content, qPrintable(input.path));
}

void TestPackageWriter::failuresAreReported_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message"); // the start of errorString()
    QTest::addColumn<bool>("device");
    QTest::newRow("missing file") << "missing"
                                  << "cannot read " << false;
    QTest::newRow("shorter than listed") << "shrunk"
                                         << "" << false;
    QTest::newRow("longer than listed") << "grown"
                                        << "" << false;
    QTest::newRow("too large") << "huge"
                               << "big.bin is too large for the package format" << false;
    QTest::newRow("device refuses") << "device"
                                    << "cannot write the package" << true;
}

void TestPackageWriter::failuresAreReported()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(bool, device);
    TestDir files;
    const QString source = files.createFile(QStringLiteral("big.bin"), mixedBytes(2 * kBlock));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(failure == QLatin1String("device") ? QIODevice::ReadOnly : QIODevice::WriteOnly);
    PackageWriter::Options options;
    options.threads = 3;
    PackageWriter writer(buffer, testKey(), options);
    QVERIFY(writer.addContent(QStringLiteral("first.txt"), "first"));
    qint64 listed = 2 * kBlock;
    if (failure == QLatin1String("shrunk"))
        listed += 10;
    else if (failure == QLatin1String("grown"))
        listed -= 10;
    else if (failure == QLatin1String("huge"))
        listed = PackageWriter::MaxContent + 1;
    const QString path =
        failure == QLatin1String("missing") ? files.filePath(QStringLiteral("no")) : source;
    bool queued = writer.addFile(QStringLiteral("big.bin"), path, listed);
    for (int i = 0; queued && i < 40; ++i) // more than the writer holds at once
        queued = writer.addContent(QStringLiteral("later%1.txt").arg(i), textBytes(9000, i));
    QVERIFY(!writer.finish());
    if (message.isEmpty())
        message = source + QStringLiteral(" changed while it was being packed");
    else if (message == QLatin1String("cannot read "))
        message += path;
    QVERIFY2(writer.errorString().startsWith(message), qPrintable(writer.errorString()));
    QCOMPARE(writer.deviceFailed(), device);
    QVERIFY(!writer.addContent(QStringLiteral("after.txt"), "after")); // stays failed
    // Nothing of the failed entry or after it was written.
    const QList<Record> records = splitRecords(bytes);
    QVERIFY(records.size() <= 1);
}

// nyxpack pack --level: each level makes a package that installs (the fastest the largest,
// the default that of no option, the densest the smallest); anything but 1 to 12 is bad usage.
void TestPackageWriter::packLevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("1") << "1" << 0;
    QTest::newRow("6") << "6" << 0;
    QTest::newRow("9") << "9" << 0;
    QTest::newRow("12") << "12" << 0;
    QTest::newRow("0") << "0" << 2;
    QTest::newRow("13") << "13" << 2;
    QTest::newRow("not a number") << "fast" << 2;
}

void TestPackageWriter::packLevel()
{
    QFETCH(QString, level);
    QFETCH(int, exitCode);
    TestDir box;
    const QByteArray text = textBytes(3 * kBlock + 77, 8);
    box.createFile(QStringLiteral("patch/data/script.txt"), text);
    box.createFile(QStringLiteral("patch/readme.txt"), "bản dịch");
    const QString config = box.createFile(QStringLiteral("config.json"), kTestConfig);
    const auto pack = [&](const QString &out, const QStringList &extra) {
        return runNyxpack(QStringList{QStringLiteral("pack"), box.filePath(QStringLiteral("patch")),
                                      QStringLiteral("--config"), config, QStringLiteral("-o"),
                                      box.filePath(out)} +
                          extra);
    };
    const NyxpackRun run = pack(QStringLiteral("level.bin"), {QStringLiteral("--level"), level});
    QVERIFY2(run.exitCode == exitCode, run.describe());
    if (exitCode != 0) {
        QVERIFY2(
            run.err.contains(QStringLiteral("--level takes a number from 1 to 12, not ") + level),
            run.describe());
        QVERIFY(!box.exists(QStringLiteral("level.bin")));
        return;
    }
    const NyxpackRun plain = pack(QStringLiteral("default.bin"), {});
    QVERIFY2(plain.exitCode == 0, plain.describe());
    const QByteArray packed = box.read(QStringLiteral("level.bin"));
    const qsizetype defaultSize = box.read(QStringLiteral("default.bin")).size();
    if (level == QLatin1String("6"))
        QCOMPARE(packed, box.read(QStringLiteral("default.bin")));
    else if (level == QLatin1String("1"))
        QVERIFY2(packed.size() > defaultSize, qPrintable(QString::number(packed.size())));
    else if (level == QLatin1String("12"))
        QVERIFY2(packed.size() < defaultSize, qPrintable(QString::number(packed.size())));

    TestDir game;
    const QString exe = game.createFile(QStringLiteral("Game.exe"), "MZ");
    const QString carrier = game.createFile(QStringLiteral("Setup.exe"), packed);
    const auto install = runInstall(carrier, exe, testSettings(kTestConfig));
    QVERIFY2(install.finished, qPrintable(install.error()));
    QVERIFY(game.read(QStringLiteral("data/script.txt")) == text);
    QCOMPARE(game.read(QStringLiteral("readme.txt")), QByteArray("bản dịch"));
}

QTEST_GUILESS_MAIN(TestPackageWriter)
#include "tst_packagewriter.moc"
