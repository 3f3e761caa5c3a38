// Writes the binary seeds of the package fuzzer: carriers whose payloads are encrypted with
// the fuzzer's package key, so mutations start from records that decode.
// Usage: make_package_seeds <output folder>

#include "PackageSetup.h"

#include "config/Rc4.h"
#include "install/PackageFormat.h"
#include "install/PackageWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

struct Carrier
{
    QByteArray lead = "MZ-stub\n"; // odd first byte: the fuzzer installs twice
    QByteArray flag = "0";
    QByteArray records;
    QByteArray tail;

    // Appends one encrypted record after those already added. It returns the carrier itself so
    // that calls can be chained, and the order of the calls is the order in the stream.
    Carrier &add(const QString &path, const QByteArray &content)
    {
        records += PackageWriter::record(path, content, key());
        return *this;
    }
    QByteArray bytes() const
    {
        // The lead, the flag and the tail go in unencrypted; only the record payloads depend on
        // the key.
        return lead + QByteArray(PackageFormat::Marker) + " nyxor\n" + flag + '\n' + records + tail;
    }
    static QByteArray key()
    {
        return PackageFormat::packageKey(packagefuzz::gameExecutable(), packagefuzz::gameVersion());
    }
};

bool save(const QString &folder, const char *name, const QByteArray &content)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    // A short write counts as a failure, because a seed cut off on disk would exercise a different
    // case.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_package_seeds <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The result is not tested: if the folder cannot be made, the saves below fail and main
    // returns 1.
    QDir().mkpath(out);
    bool ok = true;

    Carrier typical;
    typical.add(QStringLiteral("data/a.pak"), "patched a")
        .add(QStringLiteral("data/new/c.txt"), "added c")
        .add(QStringLiteral("readme.txt"), QByteArray(300, 'r'));
    // The right side of &= runs even when ok is already false, so one failed write does not keep
    // the other seeds from being written.
    ok &= save(out, "typical", typical.bytes());

    Carrier once = typical;
    // 'L' is 76, with its lowest bit clear, while the 'M' of the default lead is 77.
    once.lead = "LZ-stub\n"; // even first byte: one install
    ok &= save(out, "typical-once", once.bytes());

    Carrier side = typical;
    // With the line break from bytes() the line reads " 1\r\n", a non-zero flag with white space
    // on both sides of its digit.
    side.flag = " 1\r";
    ok &= save(out, "side-file", side.bytes());

    Carrier twice;
    // The second record meets the file the first one wrote, so a backup taken at that point would
    // hold "first" and not the original.
    twice.add(QStringLiteral("data/a.pak"), "first").add(QStringLiteral("data/a.pak"), "second");
    ok &= save(out, "same-path-twice", twice.bytes());

    Carrier aliases;
    // With the backslash taken as a separator, both spellings clean to data/sub/b.dat, so one file
    // is reached under two names.
    aliases.add(QStringLiteral("data/./sub/b.dat"), "alias b")
        .add(QStringLiteral("x/../data\\sub/b.dat"), "alias b again")
        .add(QStringLiteral("Game.exe"), "patched exe");
    ok &= save(out, "aliases", aliases.bytes());

    Carrier temporary;
    temporary.add(QStringLiteral("Nyxor_temp/x.bin"), "temporary")
        .add(QStringLiteral("data/nyxor_TEMP/y.bin"), "temporary too")
        .add(QStringLiteral("data/a.pak"), "patched a");
    ok &= save(out, "temporary", temporary.bytes());

    Carrier empty;
    empty.add(QStringLiteral("data/empty.bin"), QByteArray()).add(QStringLiteral("readme.txt"), "");
    ok &= save(out, "empty-content", empty.bytes());

    Carrier guarded;
    guarded.add(QStringLiteral("data/a.pak"), "patched a")
        .add(QStringLiteral("../escape.txt"), "outside");
    ok &= save(out, "traversal-after-write", guarded.bytes());

    Carrier truncated = typical;
    // The cut falls in the last record, whose header still announces the full payload size.
    truncated.records.chop(5);
    ok &= save(out, "truncated", truncated.bytes());

    Carrier terminated = typical;
    terminated.tail = "data/after.bin\n0\n";
    ok &= save(out, "terminating-record", terminated.bytes());

    // A payload announcing more content than is held in memory: the streamed path.
    Carrier streamed;
    QByteArray big = PackageWriter::payload("x", Carrier::key());
    {
        // A fresh RC4 stream starts at the first key byte, so the first four bytes can be
        // decrypted and encrypted again on their own while the rest stays valid.
        QByteArray head = rc4Copy(big.left(4), Carrier::key());
        head[0] = char(0x03); // about 50 MiB announced, one byte present
        big.replace(0, 4, rc4Copy(head, Carrier::key()));
    }
    // The header is built by hand because add() would encode the content anew. Four bytes replaced
    // four, so big.size() is still the true payload size.
    streamed.records =
        PackageFormat::recordHeaderBytes(QStringLiteral("data/big.bin"), big.size()) + big;
    ok &= save(out, "streamed-damaged", streamed.bytes());

    if (!ok) {
        std::fprintf(stderr, "make_package_seeds: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
