/*
 * Checks that sealing and unsealing undo each other, and that a sealed file is a four-byte magic
 * followed by the RC4 of its payload. The buffer tests pass byte arrays through sealBytes and
 * unsealInPlace, while the reader tests write a file into a temporary directory and stream it back
 * through SealedFileReader. A reader is opened with the expected magic, given a destination buffer
 * and then asked to read up to given payload offsets.
 */
#include "config/Rc4.h"
#include "config/SealedFile.h"

#include <nyxor/BuildSettings.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt Test finds its tests as private slots. A slot whose name ends in _data runs before the test
// of the same name, which then runs once for each row.
class TestSealedFile : public QObject
{
    Q_OBJECT

private slots:
    void keyComesFromTheBuildSettings();
    void processKeyIsTheBuiltKey();
    void unsealRejectsAWrongMagic_data();
    void unsealRejectsAWrongMagic();
    void unsealAcceptsAMagicWithoutPayload();
    void sealThenUnsealRoundTrips_data();
    void sealThenUnsealRoundTrips();
    void sealedBodyIsRc4OfThePayload();
    void readWholeFileReadsEveryByte();
    void readWholeFileFailsOnAMissingFile();
    void readerDecryptsAcrossPieces_data();
    void readerDecryptsAcrossPieces();
    void readerStopsAtAShortenedFile();
    void readerRefuses_data();
    void readerRefuses();
};

namespace {
// Returns void because QVERIFY and QCOMPARE leave the function they stand in with a bare return.
// The QFile closes on leaving, so the bytes are written out before a caller opens the path.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

// payload sealed as an asset bundle, as Resource.nyx in dir; returns its path.
QString writeSealedBundle(const QTemporaryDir &dir, const QByteArray &payload)
{
    const QString path = dir.filePath(QStringLiteral("Resource.nyx"));
    writeFile(path, sealBytes(payload, SealedMagic::Assets));
    return path;
}
} // namespace

void TestSealedFile::keyComesFromTheBuildSettings()
{
    const QByteArray key = buildSealedKey();
    QCOMPARE(key.size(), 32);
    for (int i = 0; i < 32; ++i) {
        // The settings hold the key XORed with a mask, so the expected byte is table entry ^ mask.
        // The XOR widens to int and plain char may be signed, so without the casts 0x80 could
        // compare as -128 against 128.
        const auto expected = static_cast<unsigned char>(nyxor::build::kSealedKeyTable[i] ^
                                                         nyxor::build::kSealedKeyMask);
        QCOMPARE(static_cast<unsigned char>(key.at(i)), expected);
    }
}

void TestSealedFile::processKeyIsTheBuiltKey()
{
    // RC4 uses one key both ways: if these two differed, bytes sealed under one would not unseal
    // under the other.
    QCOMPARE(sealedKey().toHex(), buildSealedKey().toHex());
}

void TestSealedFile::unsealRejectsAWrongMagic_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("three bytes") << QByteArray("NYX");
    // Only the first three bytes belong to the array; the fourth must not be looked at.
    QTest::newRow("three bytes of a longer buffer") << QByteArray::fromRawData("NYX1", 3);
    QTest::newRow("config magic") << QByteArray("NYX2payload");
    QTest::newRow("lower-case magic") << QByteArray("nyx1payload");
    QTest::newRow("magic not at the start") << QByteArray(" NYX1payload");
}

void TestSealedFile::unsealRejectsAWrongMagic()
{
    QFETCH(QByteArray, bytes);

    QVERIFY(!unsealInPlace(bytes, SealedMagic::Assets));
}

void TestSealedFile::unsealAcceptsAMagicWithoutPayload()
{
    // The shortest input that unseals: the magic is cut off, and the empty payload left over
    // counts as success.
    QByteArray bytes("NYX1");
    QVERIFY(unsealInPlace(bytes, SealedMagic::Assets));
    QVERIFY(bytes.isEmpty());
}

void TestSealedFile::sealThenUnsealRoundTrips_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("magic");

    // 31 is odd, so each full run of 256 bytes holds all 256 values, zero included; code that
    // stopped at a NUL would lose data.
    QByteArray binary(70000, Qt::Uninitialized);
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 31) & 0xff);

    QTest::newRow("json config") << QByteArray(R"({"general": {"checkSteam": true}})")
                                 << QByteArray(SealedMagic::Config);
    QTest::newRow("binary assets with zero bytes") << binary << QByteArray(SealedMagic::Assets);
    QTest::newRow("empty payload") << QByteArray() << QByteArray(SealedMagic::Assets);
}

void TestSealedFile::sealThenUnsealRoundTrips()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, magic);

    QByteArray sealed = sealBytes(payload, magic.constData());
    QCOMPARE(sealed.size(), magic.size() + payload.size());
    QVERIFY(sealed.startsWith(magic));
    // An empty payload leaves nothing after the magic, so both sides would be equal and this check
    // would fail.
    if (!payload.isEmpty())
        QVERIFY(sealed.mid(magic.size()) != payload);

    QVERIFY(unsealInPlace(sealed, magic.constData()));
    QCOMPARE(sealed, payload);
}

// A published RC4 vector through an explicit key, and the default key used when none is given.
void TestSealedFile::sealedBodyIsRc4OfThePayload()
{
    const QByteArray sealed = sealBytes("Plaintext", SealedMagic::Assets, "Key");
    QCOMPARE(sealed.toHex(),
             (QByteArray("NYX1") + QByteArray::fromHex("bbf316e8d940af0ad3")).toHex());

    // Unsealing rewrites its argument, so it works on a copy.
    QByteArray unsealed = sealed;
    QVERIFY(unsealInPlace(unsealed, SealedMagic::Assets, "Key"));
    QCOMPARE(unsealed, QByteArray("Plaintext"));

    const QByteArray payload("{\"widgets\": {}}");
    QCOMPARE(sealBytes(payload, SealedMagic::Config).mid(4), rc4Copy(payload, buildSealedKey()));
}

void TestSealedFile::readWholeFileReadsEveryByte()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Resource.nyx"));
    // Bytes that text handling would damage: a NUL ends a C string, and Windows text mode can
    // alter CR LF and 0x1a. The NULs come from the fill constructor because a QByteArray made from
    // a plain literal stops at the first one.
    const QByteArray contents =
        QByteArray("NYX1") + QByteArray(3, '\0') + QByteArray("\r\n\x1a end");
    {
        // The inner scope closes the file, which flushes it before readWholeFile opens the same
        // path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }

    // Starts filled so that appending to old contents, instead of replacing them, would fail the
    // comparison.
    QByteArray out("stale");
    QVERIFY(readWholeFile(path, out));
    QCOMPARE(out, contents);
}

void TestSealedFile::readWholeFileFailsOnAMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray out;
    QVERIFY(!readWholeFile(dir.filePath(QStringLiteral("config.nyx")), out));
}

// The payload is read and decrypted a piece at a time, as far as asked; the keystream must run
// on across the pieces, the last shorter one and the stops in between, whatever the size.
void TestSealedFile::readerDecryptsAcrossPieces_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<qint64>>("stops"); // readUpTo calls before the one to the end

    // Taken as the reader's piece size. With another piece size the rows could still pass, but
    // would no longer fall on its edges.
    const int mib = 1024 * 1024;
    QTest::newRow("one byte") << 1 << QList<qint64>{};
    QTest::newRow("one byte under a piece") << mib - 1 << QList<qint64>{};
    QTest::newRow("one piece") << mib << QList<qint64>{};
    QTest::newRow("one byte over a piece") << mib + 1 << QList<qint64>{};
    QTest::newRow("three and a half pieces") << 3 * mib + mib / 2 << QList<qint64>{};
    // The second 7 asks for nothing new and must not advance the keystream; mib stops exactly on a
    // boundary, the last two 3 and 5 bytes past one.
    QTest::newRow("stops inside and at piece ends")
        << 3 * mib + mib / 2 << QList<qint64>{7, 7, mib, mib + 3, 2 * mib + 5};
    QTest::newRow("a stop past the end") << 5000 << QList<qint64>{100, 9000};
}

void TestSealedFile::readerDecryptsAcrossPieces()
{
    QFETCH(int, size);
    QFETCH(QList<qint64>, stops);

    // i * 131 alone repeats every 256 bytes, so all 1 MiB pieces would look alike and a misplaced
    // one would go unseen. The i / 977 term sets them apart: at i = 1048576 the byte is 1073 &
    // 0xff = 49, at i = 0 it is 0.
    QByteArray payload(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        payload[i] = char((i * 131 + i / 977) & 0xff);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeSealedBundle(dir, payload);

    SealedFileReader reader;
    QVERIFY(reader.open(path, SealedMagic::Assets));
    QCOMPARE(reader.payloadSize(), qint64(size));
    QByteArray out(size, 'x');
    // The reader writes through this raw pointer, so out must stay alive and keep its buffer until
    // the last read.
    reader.setDestination(out.data());
    for (const qint64 stop : std::as_const(stops)) {
        QVERIFY(reader.readUpTo(stop));
        // Asking for 9000 of 5000 bytes succeeds and gives 5000.
        const qint64 got = qMin<qint64>(stop, size);
        QCOMPARE(reader.bytesRead(), got);
        QVERIFY(out.left(got) == payload.left(got));
        QVERIFY(out.mid(got) == QByteArray(size - got, 'x')); // nothing past the stop
    }
    // Offsets count from the start of the payload, not from the last stop, so this reads only what
    // remains.
    QVERIFY(reader.readUpTo(size));
    QCOMPARE(reader.bytesRead(), qint64(size));
    QVERIFY(reader.atEnd());
    QVERIFY(out == payload);
}

// A file that lost its end after it was opened: what it still holds is the payload.
void TestSealedFile::readerStopsAtAShortenedFile()
{
    const QByteArray payload(10000, 'p');
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeSealedBundle(dir, payload);
    SealedFileReader reader;
    QVERIFY(reader.open(path, SealedMagic::Assets));
    QByteArray out(payload.size(), 'x');
    reader.setDestination(out.data());
    QVERIFY(reader.readUpTo(1000));
    // Leaves the magic and 6000 payload bytes. The next call asks for 10000 and still returns
    // true, so only bytesRead tells a caller how much arrived.
    QVERIFY(QFile::resize(path, 4 + 6000));
    QVERIFY(reader.readUpTo(payload.size()));
    QCOMPARE(reader.bytesRead(), qint64(6000));
    QVERIFY(reader.atEnd());
    QVERIFY(out.left(6000) == payload.left(6000));
}

void TestSealedFile::readerRefuses_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::addColumn<bool>("opens");

    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("shorter than the magic") << QByteArray("NYX") << false;
    QTest::newRow("config magic") << QByteArray("NYX2abc") << false;
    QTest::newRow("lower-case magic") << QByteArray("nyx1abc") << false;
    QTest::newRow("magic alone: an empty payload") << QByteArray("NYX1") << true;
}

void TestSealedFile::readerRefuses()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, opens);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Resource.nyx"));
    if (!contents.isEmpty())
        writeFile(path, contents);
    SealedFileReader reader;
    QCOMPARE(reader.open(path, SealedMagic::Assets), opens);
    if (opens) {
        // Nothing has been read and no destination is set: an empty payload is at its end as soon
        // as the file opens.
        QCOMPARE(reader.payloadSize(), qint64(0));
        QVERIFY(reader.atEnd());
    }
}

// Runs the slots under a QCoreApplication, without a display. The moc output is included below
// because the Q_OBJECT class is declared in a source file rather than a header.
QTEST_GUILESS_MAIN(TestSealedFile)
#include "tst_sealedfile.moc"
