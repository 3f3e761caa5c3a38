// The backing store warm-up: the window's first paint finds the store's pages already in place.

#include "platform/BackingStoreWarmup.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QWidget>
#include <QtTest>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <sys/resource.h>
#endif

namespace {
// Null when the window has no store yet, or when its store paints on something other than a
// QImage; the device type check is what makes the cast valid. The image belongs to the store, so
// ask for it again after a resize or a paint.
QImage *storeImage(QWidget *window)
{
    QBackingStore *store = window->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<QImage *>(device)
                                                           : nullptr;
}

#if defined(Q_OS_LINUX)
// Page faults this thread takes to write every page of the window's store.
long faultsToFill(QImage *image)
{
    rusage before{};
    // RUSAGE_THREAD counts the calling thread alone, so pages faulted in by pool threads do not
    // show up in the difference.
    getrusage(RUSAGE_THREAD, &before);
    auto *bytes = reinterpret_cast<volatile uchar *>(image->bits());
    // The step is below the usual 4 KiB page, so no page is skipped: 1000 x 640 pixels of 4 bytes
    // are 2,560,000 bytes, or 625 such pages and 2500 writes.
    for (qsizetype i = 0; i < image->sizeInBytes(); i += 1024)
        bytes[i] = uchar(i);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    return after.ru_minflt - before.ru_minflt;
}
#endif
} // namespace

class BackingStoreWarmupTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyForCreatedWindows();
    void paintingAfterwardsTakesNoFreshPages();
    void firstPaintKeepsTheWarmedStore();
};

void BackingStoreWarmupTest::onlyForCreatedWindows()
{
    QVERIFY(!prefaultBackingStore(nullptr));
    QWidget window;
    window.resize(300, 200);
    // No native window yet, so no store.
    QVERIFY(!prefaultBackingStore(&window));
    // The parent has its native window by the time of the call, so the refusal here is about the
    // child being no window of its own.
    auto *child = new QWidget(&window);
    window.winId();
    QVERIFY(!prefaultBackingStore(child));
    QThreadPool::globalInstance()->waitForDone();
}

void BackingStoreWarmupTest::paintingAfterwardsTakesNoFreshPages()
{
#if !defined(Q_OS_LINUX) || !defined(MADV_POPULATE_WRITE)
    QSKIP("the warm-up needs Linux");
#else
    const QSize size(1000, 640);
    QWidget cold;
    cold.resize(size);
    cold.winId();
    // Nothing has painted this window, so the store gets its size by hand; its pages stay
    // untouched until the count.
    cold.backingStore()->resize(size);
    QImage *coldImage = storeImage(&cold);
    QVERIFY(coldImage && coldImage->size() == size);
    const long coldFaults = faultsToFill(coldImage);
    // 2.5 MB: hundreds of pages, unless the allocator handed out memory used before.
    if (coldFaults < 256)
        QSKIP("this allocator reuses pages for the store; nothing to compare with");

    QWidget warm;
    warm.resize(size);
    warm.winId();
    if (!prefaultBackingStore(&warm))
        QSKIP("the store here is not an image in memory");
    // Work on the global pool must end before the count, or this thread could still meet pages
    // that are not yet in place.
    QThreadPool::globalInstance()->waitForDone();
    QImage *warmImage = storeImage(&warm);
    QVERIFY(warmImage && warmImage->size() == size);
    const long warmFaults = faultsToFill(warmImage);
    QVERIFY2(warmFaults < 32, qPrintable(QStringLiteral("%1 faults after the warm-up, %2 without")
                                              .arg(warmFaults)
                                              .arg(coldFaults)));
#endif
}

void BackingStoreWarmupTest::firstPaintKeepsTheWarmedStore()
{
    QWidget window;
    window.resize(640, 400);
    window.winId();
    if (!prefaultBackingStore(&window))
        QSKIP("the warm-up does nothing here");
    QThreadPool::globalInstance()->waitForDone();
    // constBits() never detaches the image, so the address compared at the end is that of the
    // store's own memory.
    const uchar *warmed = storeImage(&window)->constBits();

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // repaint() paints before it returns, so the store read next has been through a paint.
    window.repaint();
    QImage *painted = storeImage(&window);
    QVERIFY(painted);
    QCOMPARE(painted->size(), window.size());
    // Still the same memory: the paint did not make a store of its own.
    QCOMPARE(painted->constBits(), warmed);
}

QTEST_MAIN(BackingStoreWarmupTest)
#include "tst_backingstorewarmup.moc"
