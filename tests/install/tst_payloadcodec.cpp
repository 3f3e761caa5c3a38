// Payload decoding: whole and chunked decoding agree, and damage is always noticed.

#include "install/PayloadCodec.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
const QByteArray kKey = QByteArray("0123456789abcdef0123456789abcdef");

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

bool decodeInChunks(const QByteArray &payload, int chunk, QByteArray &content)
{
    content.clear();
    PayloadDecoder decoder(kKey, [&content](const char *data, qsizetype n) {
        content.append(data, n);
        return true;
    });
    QByteArray copy = payload;
    for (int at = 0; at < copy.size(); at += chunk)
        decoder.feed(copy.data() + at, qMin(chunk, int(copy.size()) - at));
    return decoder.finish();
}

// The framework's compressed form with its length header replaced.
QByteArray withLength(const QByteArray &content, quint32 length)
{
    QByteArray plain = qCompress(content);
    plain[0] = char(length >> 24);
    plain[1] = char(length >> 16);
    plain[2] = char(length >> 8);
    plain[3] = char(length);
    return rc4Copy(plain, kKey);
}
} // namespace

class TestPayloadCodec : public QObject
{
    Q_OBJECT

private slots:
    void roundTrips_data();
    void roundTrips();
    void rejectsDamage_data();
    void rejectsDamage();
};

void TestPayloadCodec::roundTrips_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("text") << QByteArray("Xin chào, thế giới!\n").repeated(5000);
    QTest::newRow("incompressible") << randomBytes(700000, 7);
}

void TestPayloadCodec::roundTrips()
{
    QFETCH(QByteArray, content);
    const QByteArray payload = encodePayload(content, kKey);
    QByteArray whole;
    QVERIFY(decodePayload(payload, kKey, whole));
    QCOMPARE(whole, content);
    for (int chunk : {1, 3, 4, 5, 4096, 1 << 20}) {
        QByteArray chunked;
        QVERIFY2(decodeInChunks(payload, chunk, chunked), qPrintable(QString::number(chunk)));
        QCOMPARE(chunked, content);
    }
}

void TestPayloadCodec::rejectsDamage_data()
{
    QTest::addColumn<QByteArray>("payload");
    const QByteArray text = QByteArray("dữ liệu ").repeated(1000);
    QByteArray flipped = encodePayload(text, kKey);
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    QTest::newRow("random bytes") << randomBytes(4000, 3);
    QTest::newRow("shorter than its header") << QByteArray("ab");
    QTest::newRow("four bytes that are not zero") << rc4Copy(QByteArray("\0\0\0\1", 4), kKey);
    QTest::newRow("a flipped byte") << flipped;
    const QByteArray whole = encodePayload(text, kKey);
    QTest::newRow("cut short") << whole.left(whole.size() - 5);
    QTest::newRow("header one too long") << withLength(text, quint32(text.size() + 1));
    QTest::newRow("header one too short") << withLength(text, quint32(text.size() - 1));
    QTest::newRow("header zero with content") << withLength(text, 0);
    QTest::newRow("wrong key") << rc4Copy(rc4Copy(encodePayload(text, kKey), kKey),
                                          QByteArray("another key"));
}

void TestPayloadCodec::rejectsDamage()
{
    QFETCH(QByteArray, payload);
    QByteArray content;
    QVERIFY(!decodePayload(payload, kKey, content));
    QVERIFY(!decodeInChunks(payload, 1000, content));
    QVERIFY(!decodeInChunks(payload, 1, content));
}

QTEST_GUILESS_MAIN(TestPayloadCodec)
#include "tst_payloadcodec.moc"
