#pragma once

#include "config/Rc4.h"

#include <QByteArray>

#include <functional>
#include <memory>

// A payload is the file's content in the framework's compressed-buffer form (4-byte big-endian
// length, then a zlib stream), RC4-encrypted with the package key. Four zero bytes stand for
// empty content. Unlike qUncompress, decoding insists that the stream ends and that its length
// matches the header, so a damaged payload is never written as a file.

// The payload for content; what a package builder writes.
QByteArray encodePayload(const QByteArray &content, const QByteArray &packageKey);

// Decodes a whole payload held in memory. False when it is damaged. The content is allocated
// at the size the header announces: large payloads belong to PayloadDecoder.
bool decodePayload(QByteArray payload, const QByteArray &packageKey, QByteArray &content);

// Reads the length header of a payload without decoding the rest; false when shorter than 4.
bool peekPayloadLength(const QByteArray &encryptedHead, const QByteArray &packageKey,
                       quint32 &length);

// Decodes a payload fed in chunks of any size; output goes to the sink as it is inflated.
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
    bool inflateChunk(const char *data, qsizetype length);

    Rc4Stream m_rc4;
    Sink m_sink;
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
    char m_header[4];
    int m_headerFill = 0;
    quint32 m_expected = 0;
    quint64 m_produced = 0;
    bool m_bodySeen = false;
    bool m_ended = false;
    bool m_failed = false;
    bool m_sinkFailed = false;
};
