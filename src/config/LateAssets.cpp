#include "LateAssets.h"

#include "SealedFile.h"

#include <QtEndian>

#include <atomic>
#include <mutex>

namespace {
struct LatePart
{
    std::mutex mutex;
    std::unique_ptr<SealedFileReader> reader; // guarded by mutex
    char *data = nullptr;                     // the bundle, guarded by mutex
    QList<qint64> lateFiles;                  // guarded by mutex
    std::atomic<bool> pending{false};
};

LatePart &latePart()
{
    static LatePart part;
    return part;
}

// Called with the mutex held.
void finishLocked(LatePart &part)
{
    if (!part.reader)
        return;
    // A read error or a shorter file leaves the rest as it is (zeros): the frames then fail to
    // decode, nothing worse. Qt trusts a file's length, so none may reach past what was read.
    part.reader->readUpTo(part.reader->payloadSize());
    const qint64 got = part.reader->bytesRead();
    for (const qint64 begin : std::as_const(part.lateFiles)) {
        auto *length = reinterpret_cast<uchar *>(part.data + begin);
        if (begin > got - 4 || qFromBigEndian<quint32>(length) > got - begin - 4)
            qToBigEndian<quint32>(0, length);
    }
    part.reader.reset();
    part.lateFiles.clear();
    part.pending.store(false, std::memory_order_release);
}
} // namespace

void deferLateAssets(std::unique_ptr<SealedFileReader> reader, const QList<qint64> &lateFiles)
{
    LatePart &part = latePart();
    std::lock_guard<std::mutex> lock(part.mutex);
    finishLocked(part);
    if (!reader)
        return;
    part.reader = std::move(reader);
    part.data = part.reader->destination();
    part.lateFiles = lateFiles;
    if (part.reader->atEnd()) {
        finishLocked(part); // nothing left to read; the lengths are still checked
        return;
    }
    part.pending.store(true, std::memory_order_release);
}

void finishLateAssets()
{
    LatePart &part = latePart();
    // Acquire: the bytes the finishing thread wrote are visible once the flag is seen clear.
    if (!part.pending.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(part.mutex);
    finishLocked(part);
}

bool lateAssetsPending()
{
    return latePart().pending.load(std::memory_order_acquire);
}
