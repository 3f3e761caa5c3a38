#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

// Inflates the zlib stream of a large payload as its bytes arrive, without holding it whole.
// Packages cut a large entry into blocks that end on full flushes; each such block is inflated
// whole by libdeflate, about twice as fast as zlib's streaming inflate. Where no block boundary
// can be found (a stream written in one piece, a block too large, damage) zlib carries on from
// the last boundary, so the verdict on a stream is zlib's either way: the same streams pass and
// fail, with the same output.
//
// Bytes after the stream's end are ignored. The Adler-32 that ends the stream is not checked
// here, so that another thread can compute it: compare storedAdler() with it.
class StreamInflater
{
public:
    using Sink = std::function<bool(const char *data, qsizetype length)>;

    // expected: the content size the payload's length header announces. Producing more is
    // damage, noticed as soon as it happens.
    StreamInflater(quint64 expected, Sink sink);
    ~StreamInflater();
    StreamInflater(const StreamInflater &) = delete;
    StreamInflater &operator=(const StreamInflater &) = delete;

    // The stream's bytes, from its two-byte zlib header on, in order and in pieces of any size.
    // False once the stream is known to be damaged or the sink refused output.
    bool feed(const char *data, qsizetype length);
    // After the last feed: true when the stream ended, gave exactly the expected size and was
    // followed by its Adler-32.
    bool finish();

    // Whole blocks then go on without a copy: the buffer libdeflate filled, the content from
    // `from` to its end. The inflater never touches a buffer once handed on, and takes the next
    // one from `take`. Content zlib inflates still goes to the sink.
    using BlockSink = std::function<bool(QByteArray buffer, qsizetype from)>;
    using Buffers = std::function<QByteArray(qsizetype size)>;
    void handBlocksWhole(BlockSink sink, Buffers take);

    bool sinkFailed() const;
    // The Adler-32 stored after the stream; meaningful once finish() returned true.
    quint32 storedAdler() const;

    // Blocks inflated by libdeflate so far, for tests that must know which way a stream went.
    int wholeBlocks() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
