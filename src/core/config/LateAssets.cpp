#include "LateAssets.h"

#include <QtEndian>

#include <atomic>
#include <mutex>

namespace {
struct LatePart
{
    std::mutex mutex;
    LateAssetsJob job; // guarded by mutex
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
    if (!part.job.readRest)
        return;
    // A read error or a shorter file leaves the rest as it is (zeros): the frames then fail to
    // decode, nothing worse.
    const qint64 got = part.job.readRest();
    for (const qint64 begin : std::as_const(part.job.lateFiles)) {
        auto *length = reinterpret_cast<uchar *>(part.job.data + begin);
        if (begin > got - 4 || qFromBigEndian<quint32>(length) > got - begin - 4)
            qToBigEndian<quint32>(0, length);
    }
    part.job = LateAssetsJob();
    part.pending.store(false, std::memory_order_release);
}
} // namespace

void deferLateAssets(LateAssetsJob job)
{
    LatePart &part = latePart();
    std::lock_guard<std::mutex> lock(part.mutex);
    finishLocked(part);
    if (!job.readRest)
        return;
    part.job = std::move(job);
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
