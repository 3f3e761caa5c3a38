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
};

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

QTEST_GUILESS_MAIN(TestSealedFile)
#include "tst_sealedfile.moc"
