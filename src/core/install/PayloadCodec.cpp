#include "PayloadCodec.h"

#include "StreamInflater.h"

#include <QMutex>
#include <QWaitCondition>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace {
quint32 readBigEndian32(const char *p)
{
    return qFromBigEndian<quint32>(p);
}

// Payloads stay below 2 GiB, so one zlib call per buffer is enough (its counters are 32-bit).
constexpr qsizetype kMaxZlibChunk = 1 << 30;
} // namespace

QByteArray encodePayload(const QByteArray &content, const QByteArray &packageKey)
{
    QByteArray payload = content.isEmpty() ? QByteArray(4, '\0') : qCompress(content);
    rc4Apply(payload, packageKey);
    return payload;
}

bool peekPayloadLength(const QByteArray &encryptedHead, const QByteArray &packageKey,
                       quint32 &length)
{
    if (encryptedHead.size() < 4)
        return false;
    const QByteArray head = rc4Copy(encryptedHead.left(4), packageKey);
    length = readBigEndian32(head.constData());
    return true;
}

bool decodePayload(QByteArray payload, const QByteArray &packageKey, QByteArray &content)
{
    if (payload.size() < 4)
        return false;
    rc4Apply(payload, packageKey);
    const quint32 expected = readBigEndian32(payload.constData());
    const qsizetype bodyLength = payload.size() - 4;
    if (expected == 0 && bodyLength == 0) {
        content.clear();
        return true;
    }
    if (bodyLength > kMaxZlibChunk)
        return false;
    // The whole stream and its size are at hand, which is what libdeflate wants: it inflates
    // such a buffer in about half zlib's time. The same streams pass and fail: both check the
    // header, the blocks and the Adler-32, and bytes after the stream are ignored by both.
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater)
        return false;
    content.resize(qsizetype(expected));
    // Without a count to return, anything but exactly `expected` bytes is an error: a stream
    // longer or shorter than its header is refused.
    const libdeflate_result rc =
        libdeflate_zlib_decompress(inflater.get(), payload.constData() + 4, size_t(bodyLength),
                                   content.data(), size_t(expected), nullptr);
    const bool ok = rc == LIBDEFLATE_SUCCESS;
    if (!ok)
        content.clear();
    return ok;
}

PayloadDecoder::PayloadDecoder(const QByteArray &packageKey, Sink sink)
    : m_rc4(packageKey)
    , m_sink(std::move(sink))
{
}

PayloadDecoder::~PayloadDecoder() = default;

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
    if (!m_inflater) {
        m_expected = readBigEndian32(m_header);
        m_inflater.reset(new StreamInflater(m_expected, [this](const char *out, qsizetype n) {
            m_adler = quint32(libdeflate_adler32(m_adler, out, size_t(n)));
            if (m_sink(out, n))
                return true;
            m_sinkFailed = true;
            return false;
        }));
    }
    if (offset < length) {
        m_bodySeen = true;
        if (!m_inflater->feed(data + offset, length - offset))
            m_failed = true;
    }
    return !m_failed;
}

bool PayloadDecoder::finish()
{
    if (m_failed || m_headerFill < 4)
        return false;
    if (!m_bodySeen)
        return m_expected == 0; // four zero bytes: empty content
    return m_inflater->finish() && m_inflater->storedAdler() == m_adler;
}

namespace {
// A chunk's content is length bytes of bytes from `from` on (-1: to its end). A whole block
// comes with its window in front, and a large one is handed on in several pieces of one buffer.
struct Piece
{
    QByteArray bytes;
    qsizetype from = 0;
    qsizetype length = -1;

    const char *data() const { return bytes.constData() + from; }
    qsizetype size() const { return length < 0 ? bytes.size() - from : length; }
};

// Chunks handed from one thread to the next, at most capacity at a time.
class ChunkQueue
{
public:
    explicit ChunkQueue(int capacity)
        : m_capacity(capacity)
    {
    }

    // Waits while the queue is full. False once the other side gave up.
    bool push(Piece chunk)
    {
        QMutexLocker locker(&m_lock);
        while (!m_closed && int(m_chunks.size()) >= m_capacity)
            m_changed.wait(&m_lock);
        if (m_closed)
            return false;
        m_chunks.push_back(std::move(chunk));
        m_changed.wakeAll();
        return true;
    }
    // Waits for the next chunk. False at the end (all taken) or once either side gave up.
    bool pop(Piece &chunk)
    {
        QMutexLocker locker(&m_lock);
        while (!m_closed && !m_ended && m_chunks.empty())
            m_changed.wait(&m_lock);
        if (m_closed || m_chunks.empty())
            return false;
        chunk = std::move(m_chunks.front());
        m_chunks.pop_front();
        m_changed.wakeAll();
        return true;
    }
    // A chunk of size bytes, one given back when there is one: a new chunk each time would be
    // mapped and faulted in afresh.
    QByteArray take(qsizetype size)
    {
        QMutexLocker locker(&m_lock);
        QByteArray chunk;
        if (!m_spare.empty()) {
            chunk = std::move(m_spare.back());
            m_spare.pop_back();
        }
        locker.unlock();
        chunk.resize(size);
        return chunk;
    }
    void giveBack(QByteArray chunk)
    {
        QMutexLocker locker(&m_lock);
        m_spare.push_back(std::move(chunk));
    }
    void end() { settle(m_ended); }
    void close() { settle(m_closed); }

private:
    void settle(bool &flag)
    {
        QMutexLocker locker(&m_lock);
        flag = true;
        m_changed.wakeAll();
    }

    QMutex m_lock;
    QWaitCondition m_changed;
    std::deque<Piece> m_chunks;
    std::vector<QByteArray> m_spare;
    const int m_capacity;
    bool m_ended = false;
    bool m_closed = false;
};
} // namespace

PayloadStreamResult decodePayloadStream(const QByteArray &packageKey, qint64 payloadSize,
                                        qint64 chunkSize,
                                        const std::function<qint64(char *, qint64)> &source,
                                        const PayloadDecoder::Sink &sink,
                                        const PayloadObserver &observer)
{
    // Reading, RC4, inflating, writing and hashing each take a good part of a second for a
    // large entry, and none of them can be split: one thread each.
    ChunkQueue read(4);
    ChunkQueue decrypted(4);
    ChunkQueue written(4);
    ChunkQueue observed(4);
    std::atomic<bool> readFailed{false};
    std::atomic<bool> sinkFailed{false};
    std::thread reader([&] {
        for (qint64 left = payloadSize; left > 0;) {
            QByteArray chunk = read.take(qsizetype(qMin(left, chunkSize)));
            const qint64 n = source(chunk.data(), chunk.size());
            if (n <= 0) {
                readFailed = true;
                break;
            }
            chunk.resize(qsizetype(n));
            left -= n;
            if (!read.push({std::move(chunk), 0}))
                break;
        }
        read.end();
    });
    std::thread decrypter([&] {
        Rc4Stream rc4(packageKey);
        Piece chunk;
        while (read.pop(chunk)) {
            rc4.apply(chunk.bytes.data(), chunk.bytes.size());
            if (!decrypted.push(std::move(chunk)))
                break;
        }
        read.close(); // the reader stops early when the payload is damaged
        decrypted.end();
    });
    // Both consumers read the same chunk; whichever is done last gives it back for reuse.
    auto release = [&written](Piece &chunk) {
        if (chunk.bytes.isDetached())
            written.giveBack(std::move(chunk.bytes));
        chunk = Piece();
    };
    quint32 adler = quint32(libdeflate_adler32(1, nullptr, 0));
    std::thread writer([&] {
        Piece chunk;
        while (written.pop(chunk)) {
            adler = libdeflate_adler32(adler, chunk.data(), size_t(chunk.size()));
            if (!sink(chunk.data(), chunk.size())) {
                sinkFailed = true;
                written.close();
                observed.close();
            }
            release(chunk);
        }
    });
    std::thread watcher;
    if (observer) {
        watcher = std::thread([&] {
            Piece chunk;
            while (observed.pop(chunk)) {
                observer(chunk.data(), chunk.size());
                release(chunk);
            }
        });
    }

    QByteArray out;
    auto hand = [&](Piece chunk) {
        if (observer && !observed.push(chunk))
            return false;
        return written.push(std::move(chunk));
    };
    char header[4];
    int headerFill = 0;
    std::unique_ptr<StreamInflater> inflater;
    bool fed = true;
    bool bodySeen = false;
    Piece chunk;
    while (fed && decrypted.pop(chunk)) {
        qsizetype at = 0;
        while (headerFill < 4 && at < chunk.size())
            header[headerFill++] = chunk.data()[at++];
        if (headerFill == 4 && !inflater) {
            // Content goes on in chunks of chunkSize, however much one block gave.
            auto collect = [&](const char *data, qsizetype length) {
                while (length > 0) {
                    if (out.isEmpty()) {
                        out = written.take(0);
                        out.reserve(qsizetype(chunkSize));
                    }
                    const qsizetype piece = qMin(length, qsizetype(chunkSize) - out.size());
                    out.append(data, piece);
                    data += piece;
                    length -= piece;
                    if (out.size() >= chunkSize && !hand({std::exchange(out, QByteArray()), 0}))
                        return false;
                }
                return true;
            };
            inflater.reset(new StreamInflater(readBigEndian32(header), collect));
            inflater->handBlocksWhole(
                [&](QByteArray buffer, qsizetype from) {
                    if (!out.isEmpty() && !hand({std::exchange(out, QByteArray()), 0}))
                        return false;
                    for (qsizetype at = from; at < buffer.size(); at += chunkSize) {
                        const qsizetype length = qMin(qsizetype(chunkSize), buffer.size() - at);
                        if (!hand({buffer, at, length}))
                            return false;
                    }
                    return true;
                },
                [&](qsizetype size) { return written.take(size); });
        }
        if (at < chunk.size()) {
            bodySeen = true;
            fed = inflater->feed(chunk.data() + at, chunk.size() - at);
        }
        read.giveBack(std::move(chunk.bytes));
    }
    decrypted.close();
    decrypter.join();
    reader.join();
    // A length header and no stream at all stands for empty content.
    const bool decoded = fed && !readFailed && headerFill == 4 &&
                         (bodySeen ? inflater->finish() : readBigEndian32(header) == 0);
    if (decoded && !out.isEmpty())
        hand({std::move(out), 0});
    for (ChunkQueue *queue : {&written, &observed})
        decoded ? queue->end() : queue->close();
    writer.join();
    if (watcher.joinable())
        watcher.join();
    if (sinkFailed)
        return PayloadStreamResult::SinkFailed;
    return decoded && (!bodySeen || inflater->storedAdler() == adler)
               ? PayloadStreamResult::Decoded
               : PayloadStreamResult::Damaged;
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

PayloadEncoder::PayloadEncoder(const QByteArray &packageKey, quint32 contentSize, Sink sink)
    : m_rc4(packageKey)
    , m_sink(std::move(sink))
    // Empty content is four zero bytes and no zlib stream at all.
    , m_deflater(contentSize ? new Deflater : nullptr)
    , m_contentSize(contentSize)
{
}

PayloadEncoder::~PayloadEncoder() = default;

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
    if (m_fed > m_contentSize || !emitHeader() || !deflateChunk(data, length, Z_NO_FLUSH))
        m_failed = true;
    return !m_failed;
}

bool PayloadEncoder::finish()
{
    if (m_finished)
        return !m_failed;
    m_finished = true;
    if (m_failed || m_fed != m_contentSize) {
        m_failed = true;
        return false;
    }
    if (!m_contentSize) {
        char zeros[4] = {0, 0, 0, 0};
        m_failed = !emitEncrypted(zeros, 4);
    } else {
        m_failed = !deflateChunk(nullptr, 0, Z_FINISH);
    }
    return !m_failed;
}
