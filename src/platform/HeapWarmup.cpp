#include "HeapWarmup.h"

#include <QThread>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#define NYXOR_HEAP_WARMUP 1
#endif

HeapWarmup::~HeapWarmup()
{
    finish();
}

#ifdef NYXOR_HEAP_WARMUP
namespace {
constexpr std::size_t largePage = 2 * 1024 * 1024;
// Blocks below this come from the heap instead of a mapping of their own; the most glibc
// accepts on 64-bit systems. The warmed block must be below it too.
constexpr int mmapThreshold = 32 * 1024 * 1024;
// Freed memory up to this much stays with the process, the warmed block included.
constexpr int trimThreshold = 64 * 1024 * 1024;
} // namespace

void HeapWarmup::start(std::size_t bytes)
{
    if (m_block || bytes == 0 || bytes >= std::size_t(mmapThreshold))
        return;
    if (!mallopt(M_MMAP_THRESHOLD, mmapThreshold) || !mallopt(M_TRIM_THRESHOLD, trimThreshold))
        return;
    m_block = std::malloc(bytes);
    if (!m_block)
        return;
    m_bytes = bytes;
    // Only a hint, for the large-page-aligned part of the block.
    const std::uintptr_t begin = (std::uintptr_t(m_block) + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t end = (std::uintptr_t(m_block) + bytes) & ~(largePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    void *block = m_block;
    m_filler = std::thread([block, bytes] { std::memset(block, 0, bytes); });
}
#else
void HeapWarmup::start(std::size_t)
{
}
#endif

std::size_t HeapWarmup::finish()
{
    if (m_filler.joinable())
        m_filler.join();
    const std::size_t warmed = m_bytes;
    std::free(m_block);
    m_block = nullptr;
    m_bytes = 0;
    return warmed;
}

namespace {
HeapWarmup &mainHeapWarmup()
{
    static HeapWarmup warmup;
    return warmup;
}
} // namespace

void startMainHeapWarmup()
{
    // Room for the window's large blocks up to its first frame; 12 MiB started no faster or slower
    // with the demo skin.
    constexpr std::size_t bytes = 24 * 1024 * 1024;
    // The processors this process may run on, as the image warm-up counts them.
    if (QThread::idealThreadCount() >= 4)
        mainHeapWarmup().start(bytes);
}

void finishMainHeapWarmup()
{
    mainHeapWarmup().finish();
}
