#pragma once

#include "config/Rc4.h"

#include <QByteArray>

#include <functional>
#include <memory>

class StreamInflater;

// A payload is the file's content in the framework's compressed-buffer form (4-byte big-endian
// length, then a zlib stream), RC4-encrypted with the package key. Four zero bytes stand for
// empty content. Unlike qUncompress, decoding insists that the stream ends and that its length
// matches the header, so a damaged payload is never written as a file.

// The payload for content; what a package builder writes. Large content belongs to
// PayloadEncoder, which gives the same bytes without holding either side in memory.
QByteArray encodePayload(const QByteArray &content, const QByteArray &packageKey);

// Decodes a whole payload held in memory. False when it is damaged. The content is allocated
// at the size the header announces: large payloads belong to PayloadDecoder.
bool decodePayload(QByteArray payload, const QByteArray &packageKey, QByteArray &content);

// Reads the length header of a payload without decoding the rest; false when shorter than 4.
bool peekPayloadLength(const QByteArray &encryptedHead, const QByteArray &packageKey,
                       quint32 &length);

// Decodes a payload fed in chunks of any size, on the calling thread; output goes to the sink as
// it is inflated (by StreamInflater, as decodePayloadStream does on its threads).
class PayloadDecoder
{
public:
    using Sink = std::function<bool(const char *data, qsizetype length)>;

    PayloadDecoder(const QByteArray &packageKey, Sink sink);
    ~PayloadDecoder();
    PayloadDecoder(const PayloadDecoder &) = delete;
    PayloadDecoder &operator=(const PayloadDecoder &) = delete;

    // Decrypts data in place and inflates it. False once the payload is known to be damaged
    // or the sink refused the output.
    bool feed(char *data, qsizetype length);
    // True when the whole payload was well formed.
    bool finish();

    bool sinkFailed() const { return m_sinkFailed; }

private:
    Rc4Stream m_rc4;
    Sink m_sink;
    std::unique_ptr<StreamInflater> m_inflater; // once the length header is in
    char m_header[4];
    int m_headerFill = 0;
    quint32 m_expected = 0;
    quint32 m_adler = 1; // of the content the sink got
    bool m_bodySeen = false;
    bool m_failed = false;
    bool m_sinkFailed = false;
};

// Decodes a payload of payloadSize bytes that source delivers (as QIODevice::read does: a count,
// 0 or less when nothing more comes), on threads of its own: one reads, one decrypts, the
// calling one inflates, one hands the content to the sink in order and, when there is an
// observer, one more hands the same content to it (a hash, say) at the same time. A few chunks of
// chunkSize are in flight at most, whatever the payload's size.
enum class PayloadStreamResult
{
    Decoded,
    Damaged, // the payload is not well formed, or source gave out before its end
    SinkFailed
};
using PayloadObserver = std::function<void(const char *data, qsizetype length)>;
PayloadStreamResult decodePayloadStream(const QByteArray &packageKey, qint64 payloadSize,
                                        qint64 chunkSize,
                                        const std::function<qint64(char *, qint64)> &source,
                                        const PayloadDecoder::Sink &sink,
                                        const PayloadObserver &observer = {});

// Encodes content fed in chunks of any size; the encrypted payload goes to the sink as it is
// deflated. For the same content the bytes are those of encodePayload.
class PayloadEncoder
{
public:
    using Sink = std::function<bool(const char *data, qsizetype length)>;

    // contentSize is written into the length header, so it must be known up front; feeding
    // more or fewer bytes than that is a failure rather than a payload that cannot be decoded.
    PayloadEncoder(const QByteArray &packageKey, quint32 contentSize, Sink sink);
    ~PayloadEncoder();
    PayloadEncoder(const PayloadEncoder &) = delete;
    PayloadEncoder &operator=(const PayloadEncoder &) = delete;

    // Deflates data and hands what is ready to the sink. False once zlib or the sink failed,
    // or more than contentSize bytes were fed.
    bool feed(const char *data, qsizetype length);
    // Ends the stream and hands over the rest. False on any failure, including fed bytes
    // that do not add up to contentSize; the sink's output is then not a usable payload.
    bool finish();

    bool sinkFailed() const { return m_sinkFailed; }

private:
    bool emitHeader();
    bool emitEncrypted(char *data, qsizetype length);
    bool deflateChunk(const char *data, qsizetype length, int flush);

    Rc4Stream m_rc4;
    Sink m_sink;
    struct Deflater;
    std::unique_ptr<Deflater> m_deflater;
    quint32 m_contentSize = 0;
    quint64 m_fed = 0;
    bool m_headerSent = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_sinkFailed = false;
};
