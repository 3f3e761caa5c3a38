// The heap warm-up: memory the worker faulted in serves the blocks the thread allocates next.

#include "platform/HeapWarmup.h"

#include <QtTest>

#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <sys/resource.h>
#define HAVE_HEAP_WARMUP 1
#endif

namespace {
#ifdef HAVE_HEAP_WARMUP
// Page faults this thread takes to allocate and fill a block of the given size.
long faultsToFill(std::size_t bytes)
{
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    // Written through a volatile pointer, so the compiler keeps the block and every write.
    auto *block = static_cast<volatile char *>(std::malloc(bytes));
    for (std::size_t i = 0; i < bytes; i += 1024)
        block[i] = char(i);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    std::free(const_cast<char *>(block));
    return after.ru_minflt - before.ru_minflt;
}
#endif
} // namespace

class HeapWarmupTest : public QObject
{
    Q_OBJECT

private slots:
    void startAndFinish();
    void blocksAfterwardsNeedNoFreshPages();
};

void HeapWarmupTest::startAndFinish()
{
    HeapWarmup nothing;
    QCOMPARE(nothing.finish(), std::size_t(0));
    HeapWarmup empty;
    empty.start(0);
    QCOMPARE(empty.finish(), std::size_t(0));
    // Beyond what may come from the heap: refused.
    HeapWarmup huge;
    huge.start(std::size_t(64) << 20);
    QCOMPARE(huge.finish(), std::size_t(0));
}

void HeapWarmupTest::blocksAfterwardsNeedNoFreshPages()
{
#ifndef HAVE_HEAP_WARMUP
    QSKIP("the heap warm-up needs the GNU C library on Linux");
#else
    const std::size_t block = std::size_t(3) << 20;
    // Without it, every page of a large block is a fault of its own.
    QVERIFY2(faultsToFill(block) > 256, "a fresh large block did not fault in its pages");

    HeapWarmup warmup;
    warmup.start(std::size_t(16) << 20);
    warmup.start(std::size_t(8) << 20); // once only
    QCOMPARE(warmup.finish(), std::size_t(16) << 20);
    long worst = 0;
    for (int i = 0; i < 4; ++i)
        worst = std::max(worst, faultsToFill(block));
    QVERIFY2(worst < 32, qPrintable(QStringLiteral("%1 page faults").arg(worst)));
#endif
}

QTEST_GUILESS_MAIN(HeapWarmupTest)
#include "tst_heapwarmup.moc"
