#include "config/Rc4.h"
#include "config/SealedFile.h"

#include <nyxor/BuildSettings.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    void readSealedFileDecryptsAcrossPieces_data();
    void readSealedFileDecryptsAcrossPieces();
    void readSealedFileRefuses_data();
    void readSealedFileRefuses();
};

namespace {
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}
} // namespace

void TestSealedFile::keyComesFromTheBuildSettings()
{
    const QByteArray key = buildSealedKey();
    QCOMPARE(key.size(), 32);
    for (int i = 0; i < 32; ++i) {
        const auto expected = static_cast<unsigned char>(nyxor::build::kSealedKeyTable[i] ^
                                                         nyxor::build::kSealedKeyMask);
        QCOMPARE(static_cast<unsigned char>(key.at(i)), expected);
    }
}

void TestSealedFile::processKeyIsTheBuiltKey()
{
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
    QByteArray bytes("NYX1");
    QVERIFY(unsealInPlace(bytes, SealedMagic::Assets));
    QVERIFY(bytes.isEmpty());
}

void TestSealedFile::sealThenUnsealRoundTrips_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("magic");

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
    const QByteArray contents =
        QByteArray("NYX1") + QByteArray(3, '\0') + QByteArray("\r\n\x1a end");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }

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

// The payload is read and decrypted a piece at a time; the keystream must run on across the
// pieces and the last, shorter piece, whatever the size.
void TestSealedFile::readSealedFileDecryptsAcrossPieces_data()
{
    QTest::addColumn<int>("size");

    const int mib = 1024 * 1024;
    QTest::newRow("one byte") << 1;
    QTest::newRow("one byte under a piece") << mib - 1;
    QTest::newRow("one piece") << mib;
    QTest::newRow("one byte over a piece") << mib + 1;
    QTest::newRow("three and a half pieces") << 3 * mib + mib / 2;
}

void TestSealedFile::readSealedFileDecryptsAcrossPieces()
{
    QFETCH(int, size);

    QByteArray payload(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        payload[i] = char((i * 131 + i / 977) & 0xff);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Resource.nyx"));
    writeFile(path, sealBytes(payload, SealedMagic::Assets));

    QByteArray out;
    int allocations = 0;
    const qsizetype got = readSealedFile(path, SealedMagic::Assets, [&](qsizetype n) {
        ++allocations;
        out = QByteArray(n, 'x');
        return out.data();
    });
    QCOMPARE(got, qsizetype(size));
    QCOMPARE(allocations, 1);
    QVERIFY(out == payload);
}

void TestSealedFile::readSealedFileRefuses_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::addColumn<bool>("allocatorFails");
    QTest::addColumn<qsizetype>("expected");

    QTest::newRow("missing file") << QByteArray() << false << qsizetype(-1);
    QTest::newRow("shorter than the magic") << QByteArray("NYX") << false << qsizetype(-1);
    QTest::newRow("config magic") << QByteArray("NYX2abc") << false << qsizetype(-1);
    QTest::newRow("lower-case magic") << QByteArray("nyx1abc") << false << qsizetype(-1);
    QTest::newRow("no memory") << QByteArray("NYX1abc") << true << qsizetype(-1);
    QTest::newRow("magic alone: empty payload, nothing allocated")
        << QByteArray("NYX1") << true << qsizetype(0);
}

void TestSealedFile::readSealedFileRefuses()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, allocatorFails);
    QFETCH(qsizetype, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Resource.nyx"));
    if (!contents.isEmpty())
        writeFile(path, contents);
    QByteArray out;
    const qsizetype got = readSealedFile(path, SealedMagic::Assets, [&](qsizetype n) -> char * {
        if (allocatorFails)
            return nullptr;
        out.resize(n);
        return out.data();
    });
    QCOMPARE(got, expected);
}

QTEST_GUILESS_MAIN(TestSealedFile)
#include "tst_sealedfile.moc"
