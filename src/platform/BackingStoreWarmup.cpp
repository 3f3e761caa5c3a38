#include "BackingStoreWarmup.h"

#include <QBackingStore>
#include <QImage>
#include <QThreadPool>
#include <QWidget>

#include <cstdint>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

bool prefaultBackingStore(QWidget *window)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    if (!window || !window->isWindow())
        return false;
    QBackingStore *store = window->backingStore();
    if (!store)
        return false;
    // The size the repaint manager gives it before the first paint, so it keeps this store.
    if (store->size() != window->size())
        store->resize(window->size());
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    const auto *image = static_cast<QImage *>(device);
    if (image->isNull())
        return false;
    const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(image->constBits());
    const std::uintptr_t begin = first & ~(pageSize - 1);
    const std::uintptr_t end = first + std::uintptr_t(image->sizeInBytes());
    // Should the store be replaced meanwhile, the call fails or faults in whatever lies there
    // now; either way no content changes.
    QThreadPool::globalInstance()->start([begin, end] {
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    });
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}
