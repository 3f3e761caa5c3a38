/*
 * Tests an RC4 cipher through its three entry points: rc4Apply changes a buffer in place, rc4Copy
 * returns the result, and Rc4Stream carries its position from one call to the next. Published
 * keystreams and ciphertexts pin the algorithm, and further tests compare the entry points with
 * one another on generated data. RC4 combines data with a key-dependent keystream by XOR, so the
 * same operation both encrypts and decrypts, and several tests rely on that.
 */
#include "config/Rc4.h"

#include <QTest>

#include <vector>

// Test columns travel through Qt's meta-type system, which has to know this type before addColumn
// and QFETCH can use it. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Bytes 0, 1, 2, ... 255, 0, 1, ...: a payload where no two neighbouring bytes are equal.
QByteArray countingBytes(qsizetype length)
{
    // Skipping initialisation is fine because the loop writes each byte before the array is
    // returned.
    QByteArray bytes(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char(i & 0xff);
    return bytes;
}

} // namespace

class TestRc4 : public QObject
{
    Q_OBJECT

private slots:
    void publishedKeystream_data();
    void publishedKeystream();
    void publishedCiphertext_data();
    void publishedCiphertext();
    void emptyInputsAreLeftUnchanged_data();
    void emptyInputsAreLeftUnchanged();
    void oneByteKeyActsAsItsRepetition();
    void applyingTwiceRestores();
    void copyLeavesInputAndItsSharersUnchanged();
    void streamInChunksMatchesOneShot_data();
    void streamInChunksMatchesOneShot();
};

// RFC 6229: encrypting zero bytes exposes the keystream itself.
void TestRc4::publishedKeystream_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("keystream");

    const QByteArray key40 = QByteArray::fromHex("0102030405");
    const QByteArray key128 = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    QTest::newRow("40-bit key @0")
        << key40 << 0 << QByteArray::fromHex("b2396305f03dc027ccc3524a0a1118a8");
    QTest::newRow("40-bit key @16")
        << key40 << 16 << QByteArray::fromHex("6982944f18fc82d589c403a47a0d0919");
    // Offset 240 plus 16 bytes ends exactly at 256, the last block before the cipher's one-byte
    // index wraps.
    QTest::newRow("40-bit key @240")
        << key40 << 240 << QByteArray::fromHex("28cb1132c96ce286421dcaadb8b69eae");
    // Position 4096 lies 16 wraps of that index further on, so an error in the carried state has
    // had time to spread.
    QTest::newRow("40-bit key @4096")
        << key40 << 4096 << QByteArray::fromHex("ff25b58995996707e51fbdf08b34d875");
    QTest::newRow("128-bit key @0")
        << key128 << 0 << QByteArray::fromHex("9ac7cc9a609d1ef7b2932899cde41b97");
    QTest::newRow("128-bit key @16")
        << key128 << 16 << QByteArray::fromHex("5248c4959014126a6e8a84f11d1a9e1c");
    QTest::newRow("128-bit key @4096")
        << key128 << 4096 << QByteArray::fromHex("a36a4c301ae8ac13610ccbc12256cacc");
}

void TestRc4::publishedKeystream()
{
    QFETCH(QByteArray, key);
    QFETCH(int, offset);
    QFETCH(QByteArray, keystream);

    // RC4 cannot jump ahead in its keystream, so the bytes before the offset are generated as
    // well: offset 4096 needs a buffer of 4112 zeros.
    QByteArray zeros(offset + keystream.size(), '\0');
    rc4Apply(zeros, key);
    QCOMPARE(zeros.mid(offset).toHex(), keystream.toHex());
}

void TestRc4::publishedCiphertext_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QByteArray>("ciphertext");

    QTest::newRow("Key / Plaintext") << QByteArray("Key") << QByteArray("Plaintext")
                                     << QByteArray::fromHex("bbf316e8d940af0ad3");
    QTest::newRow("Wiki / pedia") << QByteArray("Wiki") << QByteArray("pedia")
                                  << QByteArray::fromHex("1021bf0420");
    QTest::newRow("Secret / Attack at dawn") << QByteArray("Secret") << QByteArray("Attack at dawn")
                                             << QByteArray::fromHex("45a01f645fc35b383552544b9bf5");
}

void TestRc4::publishedCiphertext()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plaintext);
    QFETCH(QByteArray, ciphertext);

    // Encryption goes through rc4Copy and decryption through rc4Apply, so one row checks both
    // functions against the published pair.
    QCOMPARE(rc4Copy(plaintext, key).toHex(), ciphertext.toHex());

    QByteArray decrypted = ciphertext;
    rc4Apply(decrypted, key);
    QCOMPARE(decrypted, plaintext);
}

void TestRc4::emptyInputsAreLeftUnchanged_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("empty data") << QByteArray() << QByteArray("Key");
    // RC4's key schedule takes positions modulo the key length, which is impossible for length
    // zero. The rule kept here is that an empty key changes nothing.
    QTest::newRow("empty key") << QByteArray("Plaintext") << QByteArray();
    QTest::newRow("both empty") << QByteArray() << QByteArray();
}

void TestRc4::emptyInputsAreLeftUnchanged()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, key);

    QByteArray inPlace = data;
    rc4Apply(inPlace, key);
    QCOMPARE(inPlace, data);
    QCOMPARE(rc4Copy(data, key), data);

    Rc4Stream stream(key);
    // Whether a stream is null depends on the key alone; empty data with a real key still gives a
    // usable stream.
    QCOMPARE(stream.isNull(), key.isEmpty());
    QByteArray streamed = data;
    // Applying a null stream must leave the data as it was, matching the two one-shot functions.
    stream.apply(streamed);
    QCOMPARE(streamed, data);
}

// The key schedule cycles the key over 256 positions, so a one-byte key must behave exactly
// like that byte repeated; a short-key shortcut or an off-by-one in the cycling breaks this.
void TestRc4::oneByteKeyActsAsItsRepetition()
{
    // 300 bytes carry the comparison past position 256, where the generator's index wraps.
    const QByteArray data = countingBytes(300);
    const QByteArray encrypted = rc4Copy(data, QByteArray("a"));

    // Without this check, a function that did nothing would pass the equalities that follow.
    QVERIFY(encrypted != data);
    QCOMPARE(encrypted, rc4Copy(data, QByteArray("aa")));
    // A 256-byte key fills the schedule without any cycling, so it is the reference for the
    // shorter repetitions.
    QCOMPARE(encrypted, rc4Copy(data, QByteArray(256, 'a')));
    QVERIFY(encrypted != rc4Copy(data, QByteArray("b")));
    QCOMPARE(rc4Copy(encrypted, QByteArray("a")), data);
}

void TestRc4::applyingTwiceRestores()
{
    const QByteArray original = countingBytes(5000);
    const QByteArray key = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");

    QByteArray data = original;
    rc4Apply(data, key);
    // Rules out a function that leaves data alone, which would also appear to restore it.
    QVERIFY(data != original);
    rc4Apply(data, key);
    QCOMPARE(data, original);
}

// QByteArray shares its buffer between copies; writing through it without detaching would
// corrupt every copy of the input.
void TestRc4::copyLeavesInputAndItsSharersUnchanged()
{
    const QByteArray pristine("Attack at dawn");
    QByteArray input = pristine;
    const QByteArray sharer = input;

    const QByteArray encrypted = rc4Copy(input, QByteArray("Secret"));
    QVERIFY(encrypted != pristine);
    QCOMPARE(input, pristine);
    QCOMPARE(sharer, pristine);

    QByteArray applied = sharer;
    rc4Apply(applied, QByteArray("Secret"));
    // The in-place and the copying function must produce the same bytes for the same key.
    QCOMPARE(applied, encrypted);
    QCOMPARE(sharer, pristine);
    QCOMPARE(input, pristine);
}

void TestRc4::streamInChunksMatchesOneShot_data()
{
    QTest::addColumn<std::vector<int>>("chunks");

    QTest::newRow("one byte at a time") << std::vector<int>(600, 1);
    // These chunks add up to 5374 bytes and mix sizes below and above 256.
    QTest::newRow("uneven sizes") << std::vector<int>{1, 7, 250, 3, 1000, 17, 4096};
    // An empty chunk must not advance the keystream, or the bytes after it would come out
    // differently.
    QTest::newRow("empty chunks between") << std::vector<int>{5, 0, 0, 300, 0, 2};
    // The second chunk covers positions 255 and 256 and so crosses the first boundary; the third
    // ends exactly at 512.
    QTest::newRow("chunks straddling 256") << std::vector<int>{255, 2, 255, 257, 511};
    QTest::newRow("single chunk") << std::vector<int>{3000};
}

void TestRc4::streamInChunksMatchesOneShot()
{
    QFETCH(std::vector<int>, chunks);

    qsizetype total = 0;
    // The buffer length is the sum of the chunks, so the loop below consumes it exactly.
    for (int size : chunks)
        total += size;
    const QByteArray key = QByteArray::fromHex("0102030405");
    const QByteArray expected = rc4Copy(countingBytes(total), key);

    QByteArray data = countingBytes(total);
    // One stream serves the whole loop. A new one per chunk would restart at the first keystream
    // byte and agree with the one-shot result for the first chunk alone.
    Rc4Stream stream(key);
    QVERIFY(!stream.isNull());
    qsizetype at = 0;
    for (int size : chunks) {
        stream.apply(data.data() + at, size);
        at += size;
    }
    // Hex text keeps a mismatch readable in the test output.
    QCOMPARE(data.toHex(), expected.toHex());
}

QTEST_GUILESS_MAIN(TestRc4)
#include "tst_rc4.moc"
