/*
 * Turns file content into an encrypted payload and back: a four-byte big-endian content length,
 * then a zlib stream, all run through RC4 with the package key. Free functions work on whole
 * buffers, while the decoder and encoder classes handle the same format piece by piece and pass
 * their output to a sink. The cipher runs on from header to body, so pieces must be fed in order.
 * After the last piece finish must be called, since only it tells whether the content was
 * complete.
 */
#include "PayloadCodec.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace {
quint32 readBigEndian32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

// Payloads stay below 2 GiB, so one zlib call per buffer is enough (its counters are 32-bit).
constexpr qsizetype kMaxZlibChunk = 1 << 30;
} // namespace

// qCompress already puts the big-endian length in front of the stream, so no header is added here.
QByteArray encodePayload(const QByteArray &content, const QByteArray &packageKey)
{
    QByteArray payload = content.isEmpty() ? QByteArray(4, '\0') : qCompress(content);
    rc4Apply(payload, packageKey);
    return payload;
}

// RC4 is a stream cipher, so the first four bytes can be decrypted without the rest. The result is
// only what the header claims; the body is not looked at.
bool peekPayloadLength(const QByteArray &encryptedHead, const QByteArray &packageKey,
                       quint32 &length)
{
    if (encryptedHead.size() < 4)
        return false;
    const QByteArray head = rc4Copy(encryptedHead.left(4), packageKey);
    length = readBigEndian32(head.constData());
    return true;
}

// The payload is taken by value because it is decrypted in place; the caller's bytes stay as they
// were.
bool decodePayload(QByteArray payload, const QByteArray &packageKey, QByteArray &content)
{
    if (payload.size() < 4)
        return false;
    rc4Apply(payload, packageKey);
    const quint32 expected = readBigEndian32(payload.constData());
    const qsizetype bodyLength = payload.size() - 4;
    // A zero length with a body still goes through inflate and must decode to nothing.
    if (expected == 0 && bodyLength == 0) {
        content.clear();
        return true;
    }
    if (bodyLength > kMaxZlibChunk)
        return false;
    content.resize(qsizetype(expected));
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef *>(payload.data() + 4);
    zs.avail_in = uInt(bodyLength);
    // One spare byte of room lets a stream that is longer than its header be noticed.
    char spare = 0;
    zs.next_out = reinterpret_cast<Bytef *>(expected ? content.data() : &spare);
    zs.avail_out = expected ? uInt(expected) : 1;
    int rc = inflate(&zs, Z_FINISH);
    // With a header of 10 and a stream of 11 bytes, the first call fills the buffer and this one
    // puts the eleventh byte in spare, so total_out is 11 and the comparison below fails.
    if (rc != Z_STREAM_END && zs.avail_out == 0 && expected) {
        zs.next_out = reinterpret_cast<Bytef *>(&spare);
        zs.avail_out = 1;
        rc = inflate(&zs, Z_FINISH);
    }
    const bool ok = rc == Z_STREAM_END && zs.total_out == expected;
    inflateEnd(&zs);
    if (!ok)
        content.clear();
    return ok;
}

struct PayloadDecoder::Inflater
{
    z_stream zs;
    bool initialised = false;
    QByteArray out = QByteArray(256 * 1024, Qt::Uninitialized);

    Inflater()
    {
        std::memset(&zs, 0, sizeof(zs));
        initialised = inflateInit(&zs) == Z_OK;
    }
    ~Inflater()
    {
        if (initialised)
            inflateEnd(&zs);
    }
};

PayloadDecoder::PayloadDecoder(const QByteArray &packageKey, Sink sink)
    : m_rc4(packageKey)
    , m_sink(std::move(sink))
    , m_inflater(new Inflater)
{
}

PayloadDecoder::~PayloadDecoder() = default;

// Decrypts in the caller's buffer, which is overwritten. The header may be split over calls: with
// pieces of 3 and 5 bytes, the second gives one byte to the header and four to the inflater. A
// failure is remembered, and later calls return false.
bool PayloadDecoder::feed(char *data, qsizetype length)
{
    if (m_failed)
        return false;
    if (length <= 0)
        return true;
    m_rc4.apply(data, length);
    qsizetype offset = 0;
    while (m_headerFill < 4 && offset < length)
        m_header[m_headerFill++] = data[offset++];
    if (m_headerFill < 4)
        return true;
    m_expected = readBigEndian32(m_header);
    if (offset < length) {
        m_bodySeen = true;
        if (!inflateChunk(data + offset, length - offset))
            m_failed = true;
    }
    return !m_failed;
}

// True means that nothing has gone wrong so far, not that the stream is complete.
bool PayloadDecoder::inflateChunk(const char *data, qsizetype length)
{
    if (m_ended)
        return true; // bytes after the end of the zlib stream are ignored
    Inflater &inf = *m_inflater;
    if (!inf.initialised)
        return false;
    while (length > 0) {
        const qsizetype piece = qMin(length, kMaxZlibChunk);
        inf.zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        inf.zs.avail_in = uInt(piece);
        data += piece;
        length -= piece;
        // A full output buffer may mean that zlib still holds output after taking all the input,
        // so another round follows. If nothing was left, that round gives Z_BUF_ERROR with no
        // input, which ends the loop without being an error.
        do {
            inf.zs.next_out = reinterpret_cast<Bytef *>(inf.out.data());
            inf.zs.avail_out = uInt(inf.out.size());
            const int rc = inflate(&inf.zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return false;
            const qsizetype produced = inf.out.size() - qsizetype(inf.zs.avail_out);
            m_produced += quint64(produced);
            // Checked before the sink is called, so the sink is never handed more bytes than the
            // header announced.
            if (m_produced > m_expected)
                return false;
            if (produced > 0 && !m_sink(inf.out.constData(), produced)) {
                // Keeps a refusal by the sink apart from damaged data, as both return false.
                m_sinkFailed = true;
                return false;
            }
            if (rc == Z_STREAM_END) {
                m_ended = true;
                return true;
            }
            if (rc == Z_BUF_ERROR && inf.zs.avail_in == 0)
                break;
        } while (inf.zs.avail_in > 0 || inf.zs.avail_out == 0);
    }
    return true;
}

// A truncated stream raises no error while feeding; it shows up here, as the end marker was never
// reached.
bool PayloadDecoder::finish()
{
    if (m_failed || m_headerFill < 4)
        return false;
    if (!m_bodySeen)
        return m_expected == 0; // four zero bytes: empty content
    return m_ended && m_produced == m_expected;
}

struct PayloadEncoder::Deflater
{
    z_stream zs;
    bool initialised = false;
    QByteArray out = QByteArray(256 * 1024, Qt::Uninitialized);

    Deflater()
    {
        std::memset(&zs, 0, sizeof(zs));
        // The level and zlib wrapper qCompress uses by default, so the bytes match.
        initialised = deflateInit(&zs, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
    ~Deflater()
    {
        if (initialised)
            deflateEnd(&zs);
    }
};

// The content size must be known in advance, because it goes out in the header before any
// compressed data.
PayloadEncoder::PayloadEncoder(const QByteArray &packageKey, quint32 contentSize, Sink sink)
    : m_rc4(packageKey)
    , m_sink(std::move(sink))
    // Empty content is four zero bytes and no zlib stream at all.
    , m_deflater(contentSize ? new Deflater : nullptr)
    , m_contentSize(contentSize)
{
}

PayloadEncoder::~PayloadEncoder() = default;

// Encrypts in place, so data must be a scratch buffer, and each byte must pass here once, in
// output order.
bool PayloadEncoder::emitEncrypted(char *data, qsizetype length)
{
    m_rc4.apply(data, length);
    if (!m_sink(data, length)) {
        m_sinkFailed = true;
        return false;
    }
    return true;
}

bool PayloadEncoder::emitHeader()
{
    if (m_headerSent)
        return true;
    m_headerSent = true;
    char header[4];
    qToBigEndian(m_contentSize, header);
    return emitEncrypted(header, 4);
}

bool PayloadEncoder::deflateChunk(const char *data, qsizetype length, int flush)
{
    Deflater &def = *m_deflater;
    if (!def.initialised)
        return false;
    // The body runs once even for zero length, which finish relies on to drain zlib and write the
    // end of the stream.
    do {
        const qsizetype piece = qMin(length, kMaxZlibChunk);
        def.zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        def.zs.avail_in = uInt(piece);
        data += piece;
        length -= piece;
        int rc;
        do {
            def.zs.next_out = reinterpret_cast<Bytef *>(def.out.data());
            def.zs.avail_out = uInt(def.out.size());
            rc = deflate(&def.zs, flush);
            // Z_BUF_ERROR is tolerated: when the previous round filled the buffer exactly, there
            // may be nothing left to do.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return false;
            const qsizetype produced = def.out.size() - qsizetype(def.zs.avail_out);
            if (produced > 0 && !emitEncrypted(def.out.data(), produced))
                return false;
            // Ending the stream must make progress each round, or it would never end.
            if (flush == Z_FINISH && rc != Z_STREAM_END && produced == 0)
                return false;
            // Without flushing, output room left over means all input was taken.
        } while (flush == Z_FINISH ? rc != Z_STREAM_END : def.zs.avail_out == 0);
    } while (length > 0);
    return true;
}

bool PayloadEncoder::feed(const char *data, qsizetype length)
{
    if (m_failed || m_finished)
        return false;
    if (length <= 0)
        return true;
    m_fed += quint64(length);
    // The size is tested first: with 10 announced, feeds of 6 and 5 fail on the second, and none
    // of its bytes are compressed.
    if (m_fed > m_contentSize || !emitHeader() || !deflateChunk(data, length, Z_NO_FLUSH))
        m_failed = true;
    return !m_failed;
}

// A repeated call returns the first outcome and writes nothing. Too little input fails as well,
// since the header has already promised the full size.
bool PayloadEncoder::finish()
{
    if (m_finished)
        return !m_failed;
    m_finished = true;
    if (m_failed || m_fed != m_contentSize) {
        m_failed = true;
        return false;
    }
    // No header has gone out yet in this case, because feed rejects any byte when the announced
    // size is zero.
    if (!m_contentSize) {
        char zeros[4] = {0, 0, 0, 0};
        m_failed = !emitEncrypted(zeros, 4);
    } else {
        m_failed = !deflateChunk(nullptr, 0, Z_FINISH);
    }
    return !m_failed;
}
