#include "PackageWriter.h"

#include "PackageFormat.h"
#include "config/Rc4.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr qint64 kMaxPayload = 0x7fffffff; // exclusive
constexpr qsizetype kWindow = 32 * 1024;   // all that deflate can refer back to
// A payload up to this is put together in memory; a larger one in a temporary file.
constexpr qsizetype kSpillAbove = 16 << 20;
constexpr qsizetype kCopyChunk = 1 << 20;
// Small entries go to the pool in runs, so the threads are woken per run rather than per file.
constexpr int kRunEntries = 8;
constexpr qsizetype kRunBytes = 256 * 1024;
// A result buffer grown past this by a large block is given back once written.
constexpr qsizetype kKeptResult = 256 * 1024;

void putBigEndian32(char *p, quint32 value)
{
    qToBigEndian(value, p);
}

// The two bytes zlib puts before a stream (RFC 1950) for a 32 KiB window at this level.
void putZlibHeader(char *p, int level)
{
    const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (levelFlags << 6);
    header += 31 - header % 31;
    p[0] = char(header >> 8);
    p[1] = char(header);
}

// Raw deflate, kept open and reset for each block: its 256 KiB of state is allocated once.
struct Deflater
{
    z_stream zs;
    bool ready = false;

    Deflater() { std::memset(&zs, 0, sizeof(zs)); }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&zs);
    }
    bool begin(int level)
    {
        if (ready)
            return deflateReset(&zs) == Z_OK;
        ready = deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return ready;
    }
};

struct Entry
{
    QString path;
    QString source; // empty: the content is in memory
    QByteArray content;
    qint64 size = 0;
    int blocks = 1;

    QString name() const { return source.isEmpty() ? path : source; }
};

// libdeflate ends what it compresses with a final block, and a block of a larger entry must
// not end the stream: zlib's inflate walks the blocks (stopping at each boundary) to find where
// the final one starts, its final bit is cleared, and an empty stored block (what a full flush
// writes) brings the next block onto a byte boundary.
struct BlockJoiner
{
    z_stream zs;
    bool ready = false;
    QByteArray scratch = QByteArray(64 * 1024, Qt::Uninitialized);

    BlockJoiner() { std::memset(&zs, 0, sizeof(zs)); }
    ~BlockJoiner()
    {
        if (ready)
            inflateEnd(&zs);
    }
    bool join(QByteArray &out, qsizetype length)
    {
        if (!(ready ? inflateReset(&zs) == Z_OK : (ready = inflateInit2(&zs, -MAX_WBITS) == Z_OK)))
            return false;
        zs.next_in = reinterpret_cast<Bytef *>(out.data());
        zs.avail_in = uInt(length);
        qint64 finalStart = 0; // in bits
        qint64 end = -1;       // in bits: where the final block ends
        while (end < 0) {
            zs.next_out = reinterpret_cast<Bytef *>(scratch.data());
            zs.avail_out = uInt(scratch.size());
            const int rc = inflate(&zs, Z_BLOCK);
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_out == 0))
                return false;
            // At a block's end, 64 tells whether that block was the final one.
            const qint64 at = qint64(zs.total_in) * 8 - (zs.data_type & 7);
            if (zs.data_type & 128)
                (zs.data_type & 64 ? end : finalStart) = at;
        }
        if ((end + 7) / 8 != length)
            return false;
        out[finalStart / 8] = char(out[finalStart / 8] & ~(1 << (finalStart % 8)));
        const int used = int(end % 8); // bits of the last byte; those after them are made zero
        out.resize(length);
        if (used)
            out[length - 1] = char(out[length - 1] & ((1 << used) - 1));
        if (used == 0 || used > 5) // the stored block's three header bits reach the next byte
            out.append('\0');
        out.append("\0\0\xff\xff", 4);
        return true;
    }
};

struct Compressor
{
    libdeflate_compressor *compressor = nullptr;
    int level = 0;

    ~Compressor() { libdeflate_free_compressor(compressor); }
    libdeflate_compressor *at(int wanted)
    {
        if (!compressor || level != wanted) {
            libdeflate_free_compressor(compressor);
            compressor = libdeflate_alloc_compressor(wanted);
            level = wanted;
        }
        return compressor;
    }
};

// What a compressing task works with: one per thread at most, taken for a whole run of blocks.
struct Workspace
{
    QByteArray in; // grown as needed, never shrunk: reused from file to file
    Deflater deflater;
    Compressor dense; // the levels above zlib's
    BlockJoiner joiner;
};

// One block of one entry on its way: what it is, and the result the writing thread takes when
// its turn comes.
struct Slot
{
    std::shared_ptr<const Entry> entry;
    int block = 0;
    QByteArray out;
    qsizetype length = 0;    // content bytes in this block
    qint64 queuedLength = 0; // the same as the writing thread counts it, before reading
    uLong adler = 1;
    QString error;
    QSemaphore done;
    bool queued = false;
};

// Reads block of the entry's file into in: the window before it (for the dictionary), then the
// block. A single-block entry is read to its end as found, like a whole-file read; a larger one
// must still have the size it was listed with.
bool readFileBlock(Slot &slot, QByteArray &in, const Entry &entry, qint64 start, qsizetype window)
{
    QFile file(entry.source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        slot.error = QStringLiteral("cannot read %1").arg(entry.source);
        return false;
    }
    const bool whole = entry.blocks == 1;
    const bool last = slot.block == entry.blocks - 1;
    qint64 wanted = whole ? qMin(entry.size, PackageWriter::BlockSize) + 1
                          : window + qMin(PackageWriter::BlockSize, entry.size - start) + last;
    if (start - window > 0 && !file.seek(start - window)) {
        slot.error = QStringLiteral("cannot read %1").arg(entry.source);
        return false;
    }
    in.reserve(qsizetype(wanted)); // exactly: a resize alone would round a block up to 2 MiB
    in.resize(qsizetype(wanted));
    qsizetype got = 0;
    for (;;) {
        const qsizetype asked = in.size() - got;
        const qint64 n = file.read(in.data() + got, asked);
        if (n < 0) {
            slot.error = QStringLiteral("cannot read %1").arg(entry.source);
            return false;
        }
        if (n == 0)
            break;
        got += qsizetype(n);
        if (n < asked) // a file reads short only at its end
            break;
        if (!whole || got > PackageWriter::BlockSize)
            break;
        in.resize(qMin(qsizetype(got) * 2, qsizetype(PackageWriter::BlockSize) + 1));
    }
    const qsizetype expected = whole ? got : qsizetype(wanted - (last ? 1 : 0));
    if (got != expected || (whole && got > PackageWriter::BlockSize)) {
        slot.error = QStringLiteral("%1 changed while it was being packed").arg(entry.source);
        return false;
    }
    slot.length = got - window;
    return true;
}

// compressBlock for the levels above zlib's: libdeflate on the block alone.
void compressDenseBlock(Slot &slot, Workspace &work, int level, const QByteArray &key,
                        const Bytef *block, bool whole, bool last)
{
    const Entry &entry = *slot.entry;
    libdeflate_compressor *compressor = work.dense.at(level);
    if (!compressor) {
        slot.error = QStringLiteral("cannot compress %1").arg(entry.name());
        return;
    }
    const size_t length = size_t(slot.length);
    const qsizetype prefix = whole ? 4 : 0; // length header
    const size_t room = whole ? libdeflate_zlib_compress_bound(compressor, length)
                              : libdeflate_deflate_compress_bound(compressor, length);
    slot.out.reserve(prefix + qsizetype(room) + 5); // and what joining adds
    slot.out.resize(prefix + qsizetype(room));
    char *out = slot.out.data() + prefix;
    const size_t produced = whole
                                ? libdeflate_zlib_compress(compressor, block, length, out, room)
                                : libdeflate_deflate_compress(compressor, block, length, out, room);
    if (produced == 0 || (!whole && !last && !work.joiner.join(slot.out, qsizetype(produced)))) {
        slot.error = QStringLiteral("cannot compress %1").arg(entry.name());
        return;
    }
    if (!whole) {
        if (last)
            slot.out.resize(qsizetype(produced));
        return;
    }
    slot.out.resize(prefix + qsizetype(produced));
    putBigEndian32(slot.out.data(), quint32(slot.length));
    Rc4Stream(key).apply(slot.out.data(), slot.out.size());
}

// Compresses slot's block. A single-block entry leaves its whole payload in slot.out,
// encrypted; a block of a larger entry leaves its raw deflate bytes for the writing thread to
// join with the others.
void compressBlock(Slot &slot, Workspace &work, int level, const QByteArray &key)
{
    const Entry &entry = *slot.entry;
    slot.error.clear();
    const bool whole = entry.blocks == 1;
    const bool last = slot.block == entry.blocks - 1;
    const qint64 start = qint64(slot.block) * PackageWriter::BlockSize;
    const qsizetype window = whole ? 0 : qsizetype(qMin(qint64(kWindow), start));
    const char *data;
    if (entry.source.isEmpty()) {
        data = entry.content.constData() + start - window;
        slot.length = qsizetype(qMin(PackageWriter::BlockSize, entry.size - start));
        if (whole)
            slot.length = entry.content.size();
    } else {
        if (!readFileBlock(slot, work.in, entry, start, window))
            return;
        data = work.in.data();
    }
    const auto *block = reinterpret_cast<const Bytef *>(data + window);
    slot.adler = adler32(1, block, uInt(slot.length));
    if (whole && slot.length == 0) { // four zero bytes and no zlib stream
        slot.out.resize(4);
        std::memset(slot.out.data(), 0, 4);
        Rc4Stream(key).apply(slot.out.data(), 4);
        return;
    }

    if (level > PackageWriter::MaxZlibLevel) {
        compressDenseBlock(slot, work, level, key, block, whole, last);
        return;
    }
    z_stream &zs = work.deflater.zs;
    if (!work.deflater.begin(level) ||
        (window &&
         deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(data), uInt(window)) != Z_OK)) {
        slot.error = QStringLiteral("cannot compress %1").arg(entry.name());
        return;
    }
    const qsizetype prefix = whole ? 6 : 0; // length header and zlib header
    const qsizetype suffix = whole ? 4 : 0; // Adler-32
    qsizetype room = qsizetype(deflateBound(&zs, uLong(slot.length))) + 16;
    slot.out.reserve(prefix + room + suffix);
    slot.out.resize(prefix + room + suffix);
    zs.next_in = const_cast<Bytef *>(block);
    zs.avail_in = uInt(slot.length);
    const int flush = last ? Z_FINISH : Z_FULL_FLUSH;
    qsizetype produced = 0;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(slot.out.data() + prefix + produced);
        zs.avail_out = uInt(room - produced);
        const int rc = deflate(&zs, flush);
        produced = room - qsizetype(zs.avail_out);
        if (last ? rc == Z_STREAM_END : (rc == Z_OK && zs.avail_out > 0 && zs.avail_in == 0))
            break;
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || zs.avail_out > 0) {
            slot.error = QStringLiteral("cannot compress %1").arg(entry.name());
            return;
        }
        room += room / 2; // the bound was not enough: more room, and go on
        slot.out.resize(prefix + room + suffix);
    }
    slot.out.resize(prefix + produced + suffix);
    if (!whole)
        return;
    char *out = slot.out.data();
    putBigEndian32(out, quint32(slot.length));
    putZlibHeader(out + 4, level);
    putBigEndian32(out + prefix + produced, quint32(slot.adler));
    Rc4Stream(key).apply(out, slot.out.size());
}

} // namespace

struct PackageWriter::Private
{
    Private(QIODevice &device, const QByteArray &packageKey, const Options &options)
        : records(device)
        , key(packageKey)
        , level(qBound(MinLevel, options.level, MaxLevel))
        , spillFolder(options.spillFolder)
        , rc4(packageKey)
    {
        const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
        // Room for two runs per thread: the pool goes on while the writing thread waits for the
        // oldest. The content in flight stays within two blocks per thread.
        const int count = threads > 1 ? 2 * kRunEntries * threads : 1;
        for (int i = 0; i < count; ++i)
            ring.push_back(std::make_unique<Slot>());
        budget = 2 * qMax(threads, 1) * BlockSize;
        if (threads > 1) {
            pool = std::make_unique<QThreadPool>();
            pool->setMaxThreadCount(threads);
        } else {
            spare.push_back(std::make_unique<Workspace>());
        }
    }

    ~Private()
    {
        cancelled = true;
        startRun();
        while (!queue.empty()) {
            queue.front()->done.acquire();
            queue.pop_front();
        }
        if (pool)
            pool->waitForDone();
    }

    bool submit(std::shared_ptr<const Entry> entry);
    void startRun();
    void compressRun(size_t first, int count);
    std::unique_ptr<Workspace> takeWorkspace();
    void giveBack(std::unique_ptr<Workspace> workspace);
    bool drainOldest();
    bool assemble(const Entry &entry, Slot &slot);
    bool appendPayload(char *data, qsizetype length);
    bool writeRecord(const QString &path, qint64 payloadLength, const char *data, qsizetype length);
    bool writeSpill(qint64 length);
    bool fail(const QString &message, bool device = false)
    {
        if (!failed) {
            error = message;
            deviceError = device;
        }
        failed = true;
        cancelled = true;
        return false;
    }

    QIODevice &records;
    const QByteArray key;
    const int level;
    const QString spillFolder;
    std::vector<std::unique_ptr<Slot>> ring;
    size_t next = 0;          // the slot the next block goes to
    std::deque<Slot *> queue; // queued blocks, oldest first (the ring in its order)
    qint64 queuedBytes = 0;   // content of the queued blocks
    qint64 budget = 0;
    size_t runFirst = 0; // the blocks queued but not yet handed to the pool
    int runCount = 0;
    qint64 runBytes = 0;
    std::unique_ptr<QThreadPool> pool;
    QMutex spareLock;
    std::vector<std::unique_ptr<Workspace>> spare;
    std::atomic<bool> cancelled{false};
    bool failed = false;
    bool deviceError = false;
    QString error;

    // The payload of the entry of many blocks being put together.
    Rc4Stream rc4;
    qint64 payloadSize = 0;
    uLong adler = 1;
    QByteArray pending;
    std::unique_ptr<QTemporaryFile> spill;
    QByteArray copy;
};

bool PackageWriter::Private::submit(std::shared_ptr<const Entry> entry)
{
    for (int block = 0; block < entry->blocks; ++block) {
        const qint64 length = qMin(BlockSize, entry->size - qint64(block) * BlockSize);
        // The slots are used in turn, so the oldest queued block holds the next one.
        while (!queue.empty() && (ring[next]->queued || queuedBytes + length > budget)) {
            if (!drainOldest())
                return false;
        }
        if (failed)
            return false;
        Slot &slot = *ring[next];
        slot.entry = entry;
        slot.block = block;
        slot.queuedLength = length;
        slot.queued = true;
        queue.push_back(&slot);
        queuedBytes += length;
        if (runCount == 0)
            runFirst = next;
        next = (next + 1) % ring.size();
        ++runCount;
        runBytes += length;
        if (entry->blocks > 1 || runCount >= kRunEntries || runBytes >= kRunBytes)
            startRun();
    }
    return true;
}

// Hands the blocks queued since the last run to the pool as one task (or compresses them here
// when there is no pool).
void PackageWriter::Private::startRun()
{
    if (runCount == 0)
        return;
    const size_t first = runFirst;
    const int count = runCount;
    runCount = 0;
    runBytes = 0;
    if (!pool) {
        compressRun(first, count);
        return;
    }
    pool->start([this, first, count] { compressRun(first, count); });
}

void PackageWriter::Private::compressRun(size_t first, int count)
{
    std::unique_ptr<Workspace> work = takeWorkspace();
    for (int i = 0; i < count; ++i) {
        Slot &slot = *ring[(first + size_t(i)) % ring.size()];
        if (!cancelled)
            compressBlock(slot, *work, level, key);
        slot.done.release();
    }
    giveBack(std::move(work));
}

std::unique_ptr<Workspace> PackageWriter::Private::takeWorkspace()
{
    QMutexLocker locker(&spareLock);
    if (spare.empty())
        return std::make_unique<Workspace>();
    std::unique_ptr<Workspace> work = std::move(spare.back());
    spare.pop_back();
    return work;
}

void PackageWriter::Private::giveBack(std::unique_ptr<Workspace> workspace)
{
    QMutexLocker locker(&spareLock);
    spare.push_back(std::move(workspace));
}

bool PackageWriter::Private::drainOldest()
{
    startRun(); // the oldest may still be in the run being gathered
    Slot &slot = *queue.front();
    queue.pop_front();
    slot.done.acquire();
    slot.queued = false;
    queuedBytes -= slot.queuedLength;
    const std::shared_ptr<const Entry> entry = std::move(slot.entry);
    bool ok = !failed;
    if (ok && !slot.error.isEmpty())
        ok = fail(slot.error);
    else if (ok && entry->blocks > 1)
        ok = assemble(*entry, slot);
    else if (ok && slot.out.size() >= kMaxPayload)
        ok = fail(QStringLiteral("%1 is too large for the package format").arg(entry->path));
    else if (ok)
        ok = writeRecord(entry->path, slot.out.size(), slot.out.data(), slot.out.size());
    if (slot.out.capacity() > kKeptResult)
        slot.out = QByteArray();
    return ok;
}

bool PackageWriter::Private::assemble(const Entry &entry, Slot &slot)
{
    if (slot.block == 0) {
        rc4 = Rc4Stream(key);
        payloadSize = 0;
        adler = 1;
        pending.resize(0);
        spill.reset();
        char head[6];
        putBigEndian32(head, quint32(entry.size));
        putZlibHeader(head + 4, level);
        if (!appendPayload(head, sizeof(head)))
            return false;
    }
    if (!appendPayload(slot.out.data(), slot.out.size()))
        return false;
    adler = adler32_combine(adler, slot.adler, z_off_t(slot.length));
    if (slot.block < entry.blocks - 1)
        return true;
    char tail[4];
    putBigEndian32(tail, quint32(adler));
    if (!appendPayload(tail, sizeof(tail)))
        return false;
    if (payloadSize >= kMaxPayload)
        return fail(QStringLiteral("%1 is too large for the package format").arg(entry.path));
    if (!spill)
        return writeRecord(entry.path, payloadSize, pending.data(), pending.size());
    const bool ok = writeRecord(entry.path, payloadSize, nullptr, 0) && writeSpill(payloadSize);
    spill.reset();
    return ok;
}

// Encrypts the next bytes of the payload in place and keeps them, in memory or, past
// kSpillAbove, in a temporary file (beside the output, where there is room for it).
bool PackageWriter::Private::appendPayload(char *data, qsizetype length)
{
    rc4.apply(data, length);
    payloadSize += length;
    if (!spill && pending.size() + length > kSpillAbove) {
        const QString folder = spillFolder.isEmpty() ? QDir::tempPath() : spillFolder;
        spill = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.nyxpack-XXXXXX"));
        if (!spill->open())
            return fail(QStringLiteral("cannot create a temporary file in %1").arg(folder));
        if (spill->write(pending.data(), pending.size()) != pending.size())
            return fail(
                QStringLiteral("cannot write the temporary file %1").arg(spill->fileName()));
        pending.resize(0);
    }
    if (!spill) {
        if (pending.capacity() < kSpillAbove)
            pending.reserve(kSpillAbove); // once, exactly: appending alone would double it
        pending.append(data, length);
        return true;
    }
    if (spill->write(data, length) != length)
        return fail(QStringLiteral("cannot write the temporary file %1").arg(spill->fileName()));
    return true;
}

// The record's header lines and the first length bytes of its payload (all of them, unless
// the rest comes from the spill file).
bool PackageWriter::Private::writeRecord(const QString &path, qint64 payloadLength,
                                         const char *data, qsizetype length)
{
    const QByteArray header = PackageFormat::recordHeaderBytes(path, payloadLength);
    if (records.write(header) != header.size() || (length && records.write(data, length) != length))
        return fail(QStringLiteral("cannot write the package"), true);
    return true;
}

bool PackageWriter::Private::writeSpill(qint64 length)
{
    if (!spill->flush() || !spill->seek(0))
        return fail(
            QStringLiteral("cannot read back the temporary file %1").arg(spill->fileName()));
    copy.resize(kCopyChunk);
    for (qint64 left = length; left > 0;) {
        const qint64 n = spill->read(copy.data(), qMin(left, qint64(copy.size())));
        if (n <= 0)
            return fail(
                QStringLiteral("cannot read back the temporary file %1").arg(spill->fileName()));
        if (records.write(copy.data(), n) != n)
            return fail(QStringLiteral("cannot write the package"), true);
        left -= n;
    }
    return true;
}

PackageWriter::PackageWriter(QIODevice &records, const QByteArray &packageKey)
    : PackageWriter(records, packageKey, Options())
{
}

PackageWriter::PackageWriter(QIODevice &records, const QByteArray &packageKey,
                             const Options &options)
    : d(std::make_unique<Private>(records, packageKey, options))
{
}

PackageWriter::~PackageWriter() = default;

bool PackageWriter::addFile(const QString &path, const QString &sourceFile, qint64 size)
{
    if (d->failed)
        return false;
    if (size > MaxContent)
        return d->fail(QStringLiteral("%1 is too large for the package format").arg(path));
    auto entry = std::make_shared<Entry>();
    entry->path = path;
    entry->source = sourceFile;
    entry->size = qMax(size, qint64(0));
    entry->blocks = int(qMax(qint64(1), (entry->size + BlockSize - 1) / BlockSize));
    return d->submit(std::move(entry));
}

bool PackageWriter::addContent(const QString &path, const QByteArray &content)
{
    if (d->failed)
        return false;
    if (content.size() > MaxContent)
        return d->fail(QStringLiteral("%1 is too large for the package format").arg(path));
    auto entry = std::make_shared<Entry>();
    entry->path = path;
    entry->content = content;
    entry->size = content.size();
    entry->blocks = int(qMax(qint64(1), (entry->size + BlockSize - 1) / BlockSize));
    return d->submit(std::move(entry));
}

bool PackageWriter::finish()
{
    while (!d->queue.empty() && d->drainOldest()) {
    }
    d->startRun();
    while (!d->queue.empty()) { // after a failure: let the blocks still out come back
        d->queue.front()->done.acquire();
        d->queue.front()->queued = false;
        d->queue.pop_front();
    }
    return !d->failed;
}

QString PackageWriter::errorString() const
{
    return d->error;
}

bool PackageWriter::deviceFailed() const
{
    return d->deviceError;
}

QByteArray PackageWriter::record(const QString &path, const QByteArray &content,
                                 const QByteArray &packageKey, int level)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Options options;
    options.level = level;
    options.threads = 1;
    PackageWriter writer(buffer, packageKey, options);
    if (!writer.addContent(path, content) || !writer.finish())
        return QByteArray();
    return bytes;
}

QByteArray PackageWriter::payload(const QByteArray &content, const QByteArray &packageKey,
                                  int level)
{
    // The record of an empty path: a line feed, the size line, the payload.
    const QByteArray bytes = record(QString(), content, packageKey, level);
    return bytes.mid(bytes.indexOf('\n', 1) + 1);
}
