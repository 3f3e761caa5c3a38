#include "StreamInflater.h"

#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <string_view>

namespace {
constexpr qsizetype kWindow = 32 * 1024; // all that deflate can refer back to
// A block boundary is looked for in at most this many stream bytes, and a block may inflate to
// at most this many; past either, zlib streams the rest. A package's blocks hold 1 MiB each.
constexpr qsizetype kMaxBlockInput = 4 << 20;
constexpr qsizetype kMaxBlockOutput = 4 << 20;
// Each false boundary costs inflating the block so far again; after this many for one block,
// zlib takes over rather than trying on.
constexpr int kMaxFalseBoundaries = 16;
// Spent stream bytes are dropped once there are this many.
constexpr qsizetype kCompactAbove = 4 << 20;
// Payloads stay below 2 GiB, so one zlib call per piece is enough (its counters are 32-bit).
constexpr qsizetype kMaxZlibChunk = 1 << 30;

// What a full flush ends with: an empty stored block's length and its complement. The same
// four bytes can also occur inside a block; such a false boundary fails to inflate.
constexpr std::string_view kFlushEnd("\0\0\xff\xff", 4);
// Appended after a block tried with libdeflate, which insists on a final block: a final stored
// block of eight known bytes. A block that really ends at its boundary is followed by them,
// consumed exactly; in a block cut elsewhere they are read as part of the block, and giving
// back these bytes and consuming exactly the input by chance is all but impossible.
constexpr std::string_view kProbe("\x01\x08\x00\xf7\xff"
                                  "nyx:end.",
                                  13);
constexpr qsizetype kProbeContent = 8;

// A non-final stored block holding the window: libdeflate takes no dictionary, but what it has
// already put out in the same call is one.
void putStoredHeader(char *p, qsizetype length)
{
    p[0] = 0;
    qToLittleEndian(quint16(length), p + 1);
    qToLittleEndian(quint16(~quint16(length)), p + 3);
}
} // namespace

struct StreamInflater::Impl
{
    enum class Mode
    {
        Header,  // the two-byte zlib header
        Blocks,  // looking for block boundaries, inflating a block at a time
        Zlib,    // zlib's streaming inflate from the last boundary on
        Trailer, // the stream ended: its Adler-32
        Ended,
        Failed
    };

    Impl(quint64 expectedSize, Sink s)
        : expected(expectedSize)
        , sink(std::move(s))
    {
        std::memset(&zs, 0, sizeof(zs));
    }
    ~Impl()
    {
        if (zlibReady)
            inflateEnd(&zs);
        if (blocks)
            libdeflate_free_decompressor(blocks);
    }

    bool put(const char *data, qsizetype length)
    {
        produced += quint64(length);
        if (produced > expected)
            return false;
        if (length > 0 && !sink(data, length)) {
            sinkFailed = true;
            return false;
        }
        return true;
    }
    // The block just inflated into output, its content from `from` on.
    bool putBlock(qsizetype from, qsizetype length)
    {
        if (!blockSink)
            return put(output.constData() + from, length);
        produced += quint64(length);
        if (produced > expected)
            return false;
        output.resize(from + length);
        if (length > 0 && !blockSink(std::exchange(output, QByteArray()), from)) {
            sinkFailed = true;
            return false;
        }
        return true;
    }

    qsizetype takeHeader(const char *data, qsizetype length);
    bool inflateBlocks();
    enum class Tried
    {
        Inflated,
        NotABlock,
        TooLarge,
        Refused // the output was refused: damage or the sink
    };
    Tried tryBlock(qsizetype end, bool last);
    bool startZlib();
    qsizetype inflateZlib(const char *data, qsizetype length);
    qsizetype takeTrailer(const char *data, qsizetype length);

    Mode mode = Mode::Header;
    const quint64 expected;
    quint64 produced = 0;
    Sink sink;
    BlockSink blockSink;
    Buffers take;
    bool sinkFailed = false;
    unsigned char header[2] = {0, 0};
    int headerFill = 0;
    int windowBits = 15;

    // pending[start..] is the stream not yet inflated; boundaries are looked for from scanFrom.
    QByteArray pending;
    qsizetype start = 0;
    qsizetype scanFrom = 0;
    int falseBoundaries = 0;
    QByteArray window; // the last output, up to 32 KiB
    QByteArray input;
    QByteArray output;
    libdeflate_decompressor *blocks = nullptr;
    int wholeBlocks = 0;

    z_stream zs;
    bool zlibReady = false;
    QByteArray zlibOut;

    char trailer[4] = {0, 0, 0, 0};
    int trailerFill = 0;
};

qsizetype StreamInflater::Impl::takeHeader(const char *data, qsizetype length)
{
    qsizetype used = 0;
    while (headerFill < 2 && used < length)
        header[headerFill++] = static_cast<unsigned char>(data[used++]);
    if (headerFill < 2)
        return used;
    // What zlib checks before a stream (RFC 1950): deflate, a window of at most 32 KiB, the
    // check bits, and no preset dictionary, which a payload never has.
    const unsigned method = header[0] & 0x0f;
    const unsigned info = header[0] >> 4;
    if (method != 8 || info > 7 || ((header[0] << 8) | header[1]) % 31 != 0 || (header[1] & 0x20))
        return -1;
    windowBits = int(info) + 8;
    // libdeflate does not hold a stream to a smaller window than 32 KiB, as zlib does.
    if (windowBits == 15) {
        blocks = libdeflate_alloc_decompressor();
        if (blocks) {
            mode = Mode::Blocks;
            return used;
        }
    }
    return startZlib() ? used : -1;
}

bool StreamInflater::Impl::inflateBlocks()
{
    for (;;) {
        const std::string_view seen(pending.constData(), size_t(pending.size()));
        const size_t at = seen.find(kFlushEnd, size_t(scanFrom));
        if (at == std::string_view::npos) {
            scanFrom = qMax(start, pending.size() - qsizetype(kFlushEnd.size()) + 1);
            if (pending.size() - start > kMaxBlockInput)
                return startZlib();
            break;
        }
        const qsizetype end = qsizetype(at + kFlushEnd.size());
        scanFrom = qsizetype(at) + 1;
        if (end - start > kMaxBlockInput)
            return startZlib();
        const Tried tried = tryBlock(end, false);
        if (tried == Tried::Refused)
            return false;
        if (tried == Tried::TooLarge)
            return startZlib();
        if (tried == Tried::Inflated) {
            scanFrom = start = end;
            falseBoundaries = 0;
        } else if (++falseBoundaries > kMaxFalseBoundaries) {
            return startZlib();
        }
    }
    // What was inflated is dropped now and then, all but the room a window needs in front of the
    // next block, so that few bytes move.
    const qsizetype spent = start - (5 + kWindow);
    if (spent >= kCompactAbove || (spent > 0 && start == pending.size())) {
        pending.remove(0, spent);
        scanFrom -= spent;
        start -= spent;
    }
    return true;
}

StreamInflater::Impl::Tried StreamInflater::Impl::tryBlock(qsizetype end, bool last)
{
    const qsizetype held = window.size();
    const qsizetype prefix = held ? 5 + held : 0;
    const qsizetype length = end - start;
    const qsizetype suffix = last ? 0 : qsizetype(kProbe.size());
    const qsizetype inputLength = prefix + length + suffix;
    // Where the bytes before the block are spent ones, the window goes in front of it in place
    // and the probe behind it over the next block's first bytes, kept aside meanwhile; only
    // otherwise is the block copied.
    const bool inPlace = start >= prefix;
    const qsizetype heldBytes = pending.size();
    char aside[kProbe.size()];
    const qsizetype keptLength = qMin(suffix, heldBytes - end);
    char *in;
    if (inPlace) {
        std::memcpy(aside, pending.constData() + end, size_t(keptLength));
        if (end + suffix > heldBytes)
            pending.resize(end + suffix);
        in = pending.data() + start - prefix;
    } else {
        input.resize(inputLength);
        in = input.data();
        std::memcpy(in + prefix, pending.constData() + start, size_t(length));
    }
    if (held) {
        putStoredHeader(in, held);
        std::memcpy(in + 5, window.constData(), size_t(held));
    }
    if (!last)
        std::memcpy(in + prefix + length, kProbe.data(), kProbe.size());
    const auto restore = [&] {
        if (inPlace) {
            std::memcpy(pending.data() + end, aside, size_t(keptLength));
            pending.resize(heldBytes);
        }
    };

    const quint64 left = expected - produced;
    const qsizetype most = qsizetype(qMin(left, quint64(kMaxBlockOutput)));
    const qsizetype room = held + most + (last ? 0 : kProbeContent);
    if (output.isNull() && take)
        output = take(room);
    else
        output.resize(room);
    size_t read = 0;
    size_t written = 0;
    const libdeflate_result rc = libdeflate_deflate_decompress_ex(
        blocks, in, size_t(inputLength), output.data(), size_t(room), &read, &written);
    restore();
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE)
        return Tried::TooLarge;
    if (rc != LIBDEFLATE_SUCCESS || qsizetype(written) < held)
        return Tried::NotABlock;
    qsizetype content = qsizetype(written) - held;
    if (last) {
        // The stream ends here; its Adler-32 follows it. Short of the expected size is for zlib
        // to judge, as is a stream that is not followed by four more bytes.
        const qsizetype after = start + qsizetype(read) - prefix;
        if (quint64(content) != left || pending.size() - after < 4)
            return Tried::NotABlock;
        std::memcpy(trailer, pending.constData() + after, 4);
        trailerFill = 4;
    } else {
        if (qsizetype(read) != inputLength || content < kProbeContent ||
            std::memcmp(output.constData() + written - kProbeContent, kProbe.data() + 5,
                        kProbeContent) != 0)
            return Tried::NotABlock;
        content -= kProbeContent;
    }
    ++wholeBlocks;
    const qsizetype kept = qMin(kWindow, held + content);
    window = output.mid(held + content - kept, kept);
    return putBlock(held, content) ? Tried::Inflated : Tried::Refused;
}

bool StreamInflater::Impl::startZlib()
{
    if (inflateInit2(&zs, -windowBits) != Z_OK)
        return false;
    zlibReady = true;
    if (!window.isEmpty() &&
        inflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(window.constData()),
                             uInt(window.size())) != Z_OK)
        return false;
    zlibOut.resize(256 * 1024);
    mode = Mode::Zlib;
    const QByteArray rest = pending.mid(start);
    pending = QByteArray();
    start = scanFrom = 0;
    const qsizetype used = inflateZlib(rest.constData(), rest.size());
    return used >= 0 &&
           (mode != Mode::Trailer || takeTrailer(rest.constData() + used, rest.size() - used) >= 0);
}

qsizetype StreamInflater::Impl::inflateZlib(const char *data, qsizetype length)
{
    qsizetype used = 0;
    while (used < length) {
        const qsizetype piece = qMin(length - used, kMaxZlibChunk);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + used));
        zs.avail_in = uInt(piece);
        int rc;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(zlibOut.data());
            zs.avail_out = uInt(zlibOut.size());
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return -1;
            if (!put(zlibOut.constData(), zlibOut.size() - qsizetype(zs.avail_out)))
                return -1;
        } while (rc != Z_STREAM_END && (zs.avail_in > 0 || zs.avail_out == 0) &&
                 !(rc == Z_BUF_ERROR && zs.avail_in == 0));
        used += piece - qsizetype(zs.avail_in);
        if (rc == Z_STREAM_END) {
            mode = Mode::Trailer;
            break;
        }
    }
    return used;
}

qsizetype StreamInflater::Impl::takeTrailer(const char *data, qsizetype length)
{
    qsizetype used = 0;
    while (trailerFill < 4 && used < length)
        trailer[trailerFill++] = data[used++];
    if (trailerFill == 4)
        mode = Mode::Ended;
    return length; // bytes after the stream are ignored
}

StreamInflater::StreamInflater(quint64 expected, Sink sink)
    : d(new Impl(expected, std::move(sink)))
{
}

StreamInflater::~StreamInflater() = default;

bool StreamInflater::feed(const char *data, qsizetype length)
{
    while (length > 0 && d->mode != Impl::Mode::Failed) {
        qsizetype used = 0;
        switch (d->mode) {
        case Impl::Mode::Header:
            used = d->takeHeader(data, length);
            break;
        case Impl::Mode::Blocks:
            d->pending.append(data, length);
            used = d->inflateBlocks() ? length : -1;
            break;
        case Impl::Mode::Zlib:
            used = d->inflateZlib(data, length);
            break;
        case Impl::Mode::Trailer:
        case Impl::Mode::Ended:
            used = d->takeTrailer(data, length);
            break;
        case Impl::Mode::Failed:
            break;
        }
        if (used < 0) {
            d->mode = Impl::Mode::Failed;
            break;
        }
        data += used;
        length -= used;
    }
    return d->mode != Impl::Mode::Failed;
}

bool StreamInflater::finish()
{
    if (d->mode == Impl::Mode::Blocks) {
        const Impl::Tried tried = d->tryBlock(d->pending.size(), true);
        if (tried == Impl::Tried::Inflated)
            d->mode = Impl::Mode::Ended;
        else if (tried == Impl::Tried::Refused || !d->startZlib())
            d->mode = Impl::Mode::Failed;
    }
    return d->mode == Impl::Mode::Ended && d->produced == d->expected;
}

void StreamInflater::handBlocksWhole(BlockSink sink, Buffers take)
{
    d->blockSink = std::move(sink);
    d->take = std::move(take);
}

bool StreamInflater::sinkFailed() const
{
    return d->sinkFailed;
}

quint32 StreamInflater::storedAdler() const
{
    return qFromBigEndian<quint32>(d->trailer);
}

int StreamInflater::wholeBlocks() const
{
    return d->wholeBlocks;
}
