// The large-entry inflater on any stream. The first byte picks the size of the pieces it is
// fed in, the next three the size the stream is expected to give (at most 16 MiB), the rest is
// the stream. Checks that it never gives more than expected, and that when both it and zlib
// accept the stream (its end, its size and its Adler-32), they give the same bytes.

#include "FuzzSupport.h"

#include "install/StreamInflater.h"

#include <zlib.h>

namespace {
struct Verdict
{
    bool accepted = false;
    QByteArray content;
};

Verdict withZlib(const QByteArray &stream, quint64 expected)
{
    Verdict verdict;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return verdict;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    zs.avail_in = uInt(stream.size());
    QByteArray out(64 * 1024, Qt::Uninitialized);
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        verdict.content.append(out.constData(), out.size() - qsizetype(zs.avail_out));
    } while (rc == Z_OK && quint64(verdict.content.size()) <= expected);
    inflateEnd(&zs);
    verdict.accepted = rc == Z_STREAM_END && quint64(verdict.content.size()) == expected;
    return verdict;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const QByteArray input = fuzz::bytes(data, size);
    static const qsizetype kPieces[] = {1, 7, 512, 4093, 65536, 1 << 20};
    const qsizetype piece = kPieces[data[0] % 6];
    const quint64 expected = (quint64(data[1]) << 16 | quint64(data[2]) << 8 | data[3]);
    const QByteArray stream = input.mid(4);

    Verdict ours;
    StreamInflater inflater(expected, [&](const char *bytes, qsizetype length) {
        ours.content.append(bytes, length);
        return true;
    });
    bool fed = true;
    for (qsizetype at = 0; fed && at < stream.size(); at += piece)
        fed = inflater.feed(stream.constData() + at, qMin(piece, stream.size() - at));
    const bool finished = fed && inflater.finish();
    FUZZ_CHECK(quint64(ours.content.size()) <= expected,
               QStringLiteral("gave %1 bytes of %2").arg(ours.content.size()).arg(expected));
    const quint32 adler = quint32(adler32_z(
        1, reinterpret_cast<const Bytef *>(ours.content.constData()), size_t(ours.content.size())));
    ours.accepted = finished && inflater.storedAdler() == adler;

    const Verdict zlib = withZlib(stream, expected);
    if (ours.accepted && zlib.accepted)
        FUZZ_CHECK(ours.content == zlib.content, QStringLiteral("the two gave different bytes"));
    return 0;
}
