// Payload encoding and decoding: streamed encoding gives the bytes of whole encoding, whole,
// chunked and threaded decoding agree, and damage is always noticed.

#include "install/PayloadCodec.h"

#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

namespace {
// Runs contents through the ways of encoding and decoding a payload and compares the results. A
// payload is a 4-byte big-endian length and a zlib stream, the form qCompress() gives, encrypted
// with RC4; applying the same key twice gives the plain bytes back, which the damage tests use.
// The helpers wrap the chunked and threaded decoders and the streamed encoder, and the tests hold
// them against decodePayload() and encodePayload(), also for bad input and refusing sinks. Encoder
// and decoder objects are fed first and then finished, and success is known only once finish()
// returns true.
const QByteArray kKey = QByteArray("0123456789abcdef0123456789abcdef");

// Writes size / 4 whole 32-bit words, so 4000 bytes take 1000 of them; a fixed seed gives the same
// words in every run.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The results of feed() are not looked at, so feeding goes on after a failure and finish() alone
// must report it. chunk must be above 0 or the loop would not move on.
bool decodeInChunks(const QByteArray &payload, int chunk, QByteArray &content)
{
    content.clear();
    PayloadDecoder decoder(kKey, [&content](const char *data, qsizetype n) {
        content.append(data, n);
        return true;
    });
    // copy.data() detaches, so feed() works on a writable buffer of its own and payload can be
    // decoded again afterwards.
    QByteArray copy = payload;
    for (int at = 0; at < copy.size(); at += chunk)
        decoder.feed(copy.data() + at, qMin(chunk, int(copy.size()) - at));
    return decoder.finish();
}

// Decodes payload through decodePayloadStream, the source handing over at most `chunk` bytes a
// call and nothing past `available` bytes; the sink takes `accepted` calls, then refuses.
PayloadStreamResult decodeThreaded(const QByteArray &payload, qint64 chunk, QByteArray &content,
                                   int *sinkCalls = nullptr, int accepted = -1,
                                   qint64 available = -1)
{
    content.clear();
    // decodePayloadStream() is still told payload.size(), so a smaller available makes the source
    // run dry before the promised end.
    const qint64 end = available < 0 ? payload.size() : available;
    qint64 at = 0;
    int calls = 0;
    const PayloadStreamResult result = decodePayloadStream(
        kKey, payload.size(), chunk,
        [&](char *buffer, qint64 max) {
            const qint64 n = qMin(max, end - at);
            memcpy(buffer, payload.constData() + at, size_t(qMax(n, qint64(0))));
            at += n;
            return n;
        },
        [&](const char *data, qsizetype n) {
            // The refused call is counted too: with accepted at 2, calls 1 and 2 pass and call 3
            // is refused, leaving calls at 3. When accepted is negative the && stops early and
            // calls stays 0.
            if (accepted >= 0 && calls++ >= accepted)
                return false;
            content.append(data, n);
            return true;
        });
    if (sinkCalls)
        *sinkCalls = calls;
    return result;
}

// Text-like and random runs of uneven lengths, so deflate blocks of both kinds alternate.
QByteArray mixedBytes(int runs)
{
    QByteArray bytes;
    const QByteArray line = QByteArray("0004711 nyx kalo mira tanvel 12345.67\n");
    for (int i = 0; i < runs; ++i) {
        // The target size grows by 37 bytes a run, so the runs do not line up with blocks or
        // chunks. Run 0 is text: 200000 / 38 gives 5263 lines, 199994 bytes, and then the digit 0
        // is added.
        const int size = 200000 + 37 * i;
        if (i % 2)
            bytes += randomBytes(size, quint32(100 + i));
        else
            bytes += line.repeated(size / line.size()) + QByteArray::number(i);
    }
    return bytes + QByteArray("end");
}

// The payload of content as PayloadEncoder gives it when fed chunk bytes at a time.
bool encodeInChunks(const QByteArray &content, qsizetype chunk, QByteArray &payload)
{
    // Empty content never enters the loop, so finish() on its own has to produce the whole
    // payload.
    payload.clear();
    PayloadEncoder encoder(kKey, quint32(content.size()),
                           [&payload](const char *data, qsizetype n) {
                               payload.append(data, n);
                               return true;
                           });
    for (qsizetype at = 0; at < content.size(); at += chunk)
        if (!encoder.feed(content.constData() + at, qMin(chunk, content.size() - at)))
            return false;
    return encoder.finish();
}

// The payload of content with a full flush after every `block` bytes, as packages cut large
// files.
QByteArray flushedPayload(const QByteArray &content, qsizetype block)
{
    z_stream zs;
    // zlib reads zalloc, zfree and opaque in deflateInit(), and zero picks its default allocator.
    std::memset(&zs, 0, sizeof(zs));
    deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    // deflateBound() is meant for one unbroken stream; the 4 bytes are for the length header and
    // the 4096 for what the flushes add. The room must suffice from the start, as each piece gets
    // a single deflate() call.
    QByteArray out(4 + qsizetype(deflateBound(&zs, uLong(content.size()))) + 4096,
                   Qt::Uninitialized);
    qToBigEndian(quint32(content.size()), out.data());
    zs.next_out = reinterpret_cast<Bytef *>(out.data() + 4);
    zs.avail_out = uInt(out.size() - 4);
    for (qsizetype at = 0; at < content.size(); at += block) {
        const qsizetype piece = qMin(block, content.size() - at);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(content.constData() + at));
        zs.avail_in = uInt(piece);
        // A full flush ends the piece on a byte boundary and makes later data independent of
        // earlier data. Only the last piece finishes the stream: 11 MiB cut at 6 MiB gives one
        // flush and one finish.
        deflate(&zs, at + piece >= content.size() ? Z_FINISH : Z_FULL_FLUSH);
    }
    out.resize(out.size() - qsizetype(zs.avail_out));
    deflateEnd(&zs);
    return rc4Copy(out, kKey);
}

// The framework's compressed form with its length header replaced.
QByteArray withLength(const QByteArray &content, quint32 length)
{
    // qCompress() already starts with four length bytes, high byte first, so only these change and
    // the zlib stream stays whole. A length of 12001, 0x2EE1, becomes 00 00 2E E1.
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
    void bytesAfterTheStreamAreIgnored();
    void threadedDecoderTakesAnyStream_data();
    void threadedDecoderTakesAnyStream();
    void threadedDecoderStops_data();
    void threadedDecoderStops();
    void encoderMatchesWholeEncoding_data();
    void encoderMatchesWholeEncoding();
    void encoderStopsWhenSinkRefuses_data();
    void encoderStopsWhenSinkRefuses();
    void encoderRefusesWrongLength_data();
    void encoderRefusesWrongLength();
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
    // Chunks of 1 and 3 split the 4-byte header, 4 ends exactly with it and 5 takes one byte of
    // the stream along; 1 << 20 is larger than any payload here and feeds it in one go.
    for (int chunk : {1, 3, 4, 5, 4096, 1 << 20}) {
        QByteArray chunked;
        QVERIFY2(decodeInChunks(payload, chunk, chunked), qPrintable(QString::number(chunk)));
        QCOMPARE(chunked, content);
    }
    for (int chunk : {1001, 1 << 20}) {
        QByteArray threaded;
        QCOMPARE(decodeThreaded(payload, chunk, threaded), PayloadStreamResult::Decoded);
        QCOMPARE(threaded, content);
    }
}

// Bytes after the end of the zlib stream have always been ignored, by every decoder.
void TestPayloadCodec::bytesAfterTheStreamAreIgnored()
{
    const QByteArray content = QByteArray("Xin chào, thế giới!\n").repeated(3000);
    // The 13 extra bytes are encrypted along with the stream. Fed 7 at a time, at least one chunk
    // lies wholly after the stream's end.
    const QByteArray payload = rc4Copy(qCompress(content) + QByteArray("trailing junk"), kKey);
    QByteArray whole;
    QVERIFY(decodePayload(payload, kKey, whole));
    QCOMPARE(whole, content);
    QByteArray chunked;
    QVERIFY(decodeInChunks(payload, 7, chunked));
    QCOMPARE(chunked, content);
    QByteArray threaded;
    QCOMPARE(decodeThreaded(payload, 3, threaded), PayloadStreamResult::Decoded);
    QCOMPARE(threaded, content);
}

// Whether the stream is cut into blocks (as packages are) or not, and however large its
// blocks, the threaded decoder gives the content, in chunks no larger than it was asked for.
void TestPayloadCodec::threadedDecoderTakesAnyStream_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("payload");
    // About 11.3 million bytes: 30 mixed runs make some 6 million, and the random tail of 5 MiB
    // hardly compresses. Cut at 1 MiB that is 11 pieces, at 6 MiB two.
    const QByteArray mixed = mixedBytes(30) + randomBytes(5 << 20, 11);
    QTest::newRow("one unbroken stream past the block limit")
        << mixed << encodePayload(mixed, kKey);
    QTest::newRow("cut into 1 MiB blocks, as packages are")
        << mixed << flushedPayload(mixed, 1 << 20);
    QTest::newRow("cut into 6 MiB blocks") << mixed << flushedPayload(mixed, 6 << 20);
}

void TestPayloadCodec::threadedDecoderTakesAnyStream()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, payload);
    for (qint64 chunk : {qint64(1) << 20, qint64(4093)}) {
        QByteArray threaded;
        qint64 largest = 0;
        qint64 at = 0;
        const PayloadStreamResult result = decodePayloadStream(
            kKey, payload.size(), chunk,
            [&](char *buffer, qint64 max) {
                const qint64 n = qMin(max, qint64(payload.size()) - at);
                memcpy(buffer, payload.constData() + at, size_t(n));
                at += n;
                return n;
            },
            [&](const char *data, qsizetype n) {
                threaded.append(data, n);
                largest = qMax(largest, qint64(n));
                return true;
            });
        QCOMPARE(result, PayloadStreamResult::Decoded);
        QVERIFY(threaded == content);
        QVERIFY(largest <= chunk);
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
    // The length 4 is needed, as the literal would otherwise end at its first zero byte. The
    // header promises one byte and no stream follows; four zero bytes would be the valid empty
    // payload.
    QTest::newRow("four bytes that are not zero") << rc4Copy(QByteArray("\0\0\0\1", 4), kKey);
    QTest::newRow("a flipped byte") << flipped;
    const QByteArray whole = encodePayload(text, kKey);
    // Takes off the 4-byte Adler-32 and one byte before it.
    QTest::newRow("cut short") << whole.left(whole.size() - 5);
    QTest::newRow("header one too long") << withLength(text, quint32(text.size() + 1));
    QTest::newRow("header one too short") << withLength(text, quint32(text.size() - 1));
    QTest::newRow("header zero with content") << withLength(text, 0);
    QByteArray wrongSum = qCompress(text);
    // Changes the third of the four Adler-32 bytes, so the deflate data is intact and only the
    // checksum disagrees.
    wrongSum[wrongSum.size() - 2] = char(wrongSum[wrongSum.size() - 2] ^ 0x10);
    QTest::newRow("wrong checksum") << rc4Copy(wrongSum, kKey);
    // The inner rc4Copy() undoes the encryption and the outer one encrypts the plain bytes again
    // under a different key.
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
    QCOMPARE(decodeThreaded(payload, 1000, content), PayloadStreamResult::Damaged);
    QCOMPARE(decodeThreaded(payload, 3, content), PayloadStreamResult::Damaged);
}

// The threaded decoder stops at the sink's first refusal (and calls it no more), and a source
// that gives out before the payload's end is a damaged payload, even when the sink took all.
void TestPayloadCodec::threadedDecoderStops_data()
{
    QTest::addColumn<int>("accepted"); // sink calls before the refusal; -1: never refuses
    QTest::addColumn<qint64>("available");
    QTest::addColumn<int>("expected");
    QTest::newRow("sink refuses at once")
        << 0 << qint64(-1) << int(PayloadStreamResult::SinkFailed);
    QTest::newRow("sink refuses later") << 2 << qint64(-1) << int(PayloadStreamResult::SinkFailed);
    // The four random runs in mixedBytes(9) keep the payload far above 30000 bytes, so the source
    // stops in the middle of the stream; the 2 bytes of the next row do not even fill the header.
    QTest::newRow("source ends early") << -1 << qint64(30000) << int(PayloadStreamResult::Damaged);
    QTest::newRow("source ends in the header")
        << -1 << qint64(2) << int(PayloadStreamResult::Damaged);
}

void TestPayloadCodec::threadedDecoderStops()
{
    QFETCH(int, accepted);
    QFETCH(qint64, available);
    QFETCH(int, expected);
    const QByteArray payload = encodePayload(mixedBytes(9), kKey);
    QByteArray content;
    int calls = 0;
    QCOMPARE(int(decodeThreaded(payload, 16384, content, &calls, accepted, available)), expected);
    // An accepted of 2 must end with 3 calls, the third being the refusal. decodeThreaded() does
    // not count calls when accepted is negative, so those rows skip the check.
    if (accepted >= 0)
        QCOMPARE(calls, accepted + 1);
}

void TestPayloadCodec::encoderMatchesWholeEncoding_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qsizetype>("chunk");
    const QList<QPair<const char *, QByteArray>> contents = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"text", QByteArray("Xin chào, thế giới!\n").repeated(5000)},
        {"random 700 KB", randomBytes(700000, 11)},
        {"mixed 3 MiB", mixedBytes(15)},
    };
    for (const auto &[name, content] : contents) {
        for (qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(4096), qsizetype(1 << 20)})
            QTest::addRow("%s, chunks of %lld", name, qlonglong(chunk)) << content << chunk;
        // Empty content gets a chunk of 1 instead of 0, keeping the step of the loop in
        // encodeInChunks() above zero.
        QTest::addRow("%s, whole", name) << content << qMax(content.size(), qsizetype(1));
    }
}

void TestPayloadCodec::encoderMatchesWholeEncoding()
{
    QFETCH(QByteArray, content);
    QFETCH(qsizetype, chunk);
    QByteArray payload;
    QVERIFY(encodeInChunks(content, chunk, payload));
    // Equal bytes are asked for, which is stricter than decoding to the same content: the chunk
    // size must leave no trace in the payload.
    QCOMPARE(payload, encodePayload(content, kKey));
    QByteArray decoded;
    QVERIFY(decodePayload(payload, kKey, decoded));
    QCOMPARE(decoded, content);
}

void TestPayloadCodec::encoderStopsWhenSinkRefuses_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("accepted"); // sink calls that succeed before the first refusal
    QTest::newRow("empty content, refused at once") << QByteArray() << 0;
    QTest::newRow("header refused") << QByteArray("x") << 0;
    QTest::newRow("first block refused") << randomBytes(700000, 5) << 1;
    QTest::newRow("refused later") << mixedBytes(9) << 3;
    QTest::newRow("end of stream refused") << QByteArray("abc").repeated(1000) << 1;
}

void TestPayloadCodec::encoderStopsWhenSinkRefuses()
{
    QFETCH(QByteArray, content);
    QFETCH(int, accepted);
    int calls = 0;
    PayloadEncoder encoder(kKey, quint32(content.size()),
                           [&](const char *, qsizetype) { return ++calls <= accepted; });
    const qsizetype chunk = 64 * 1024;
    bool fed = true;
    for (qsizetype at = 0; fed && at < content.size(); at += chunk)
        fed = encoder.feed(content.constData() + at, qMin(chunk, content.size() - at));
    // Small content may meet the refusal only in finish(), so finish() has to run before
    // sinkFailed() is asked.
    QVERIFY(!encoder.finish());
    QVERIFY(encoder.sinkFailed());
    // Nothing is handed over after the refusal, and the encoder stays failed.
    QCOMPARE(calls, accepted + 1);
    QVERIFY(!encoder.feed("more", 4));
    QVERIFY(!encoder.finish());
    QCOMPARE(calls, accepted + 1);
}

void TestPayloadCodec::encoderRefusesWrongLength_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<quint32>("declared");
    const QByteArray text = QByteArray("dữ liệu ").repeated(1000);
    QTest::newRow("fewer bytes than declared") << text << quint32(text.size() + 1);
    QTest::newRow("more bytes than declared") << text << quint32(text.size() - 1);
    QTest::newRow("content declared empty") << QByteArray("x") << quint32(0);
    QTest::newRow("nothing fed") << QByteArray() << quint32(10);
}

void TestPayloadCodec::encoderRefusesWrongLength()
{
    QFETCH(QByteArray, content);
    QFETCH(quint32, declared);
    QByteArray payload;
    PayloadEncoder encoder(kKey, declared, [&payload](const char *data, qsizetype n) {
        payload.append(data, n);
        return true;
    });
    const bool fed = encoder.feed(content.constData(), content.size());
    // Surplus bytes may be refused by feed(), while missing ones can show only in finish(), so a
    // failure of either will do; after a failed feed() the && skips finish().
    QVERIFY(!(fed && encoder.finish()));
    QVERIFY(!encoder.sinkFailed());
    // Whatever reached the sink is not a payload that decodes.
    QByteArray decoded;
    QVERIFY(!decodePayload(payload, kKey, decoded));
}

QTEST_GUILESS_MAIN(TestPayloadCodec)
#include "tst_payloadcodec.moc"
