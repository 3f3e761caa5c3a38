/*
 * Holds one zero-filled block at a time: an anonymous mapping aligned for large pages on Linux, a
 * calloc block elsewhere. Both variants release the earlier block before looking at the size, so
 * an empty or failed request leaves no block behind.
 */
#include "ResidentMemory.h"

#include <cstdlib>

#ifdef Q_OS_LINUX
#include <sys/mman.h>

#include <cstdint>
#endif

ResidentMemory::~ResidentMemory()
{
    // Only the destructor honours m_kept; another allocate() gives back even a kept block.
    if (!m_kept)
        release();
}

#ifdef Q_OS_LINUX
namespace {
constexpr std::uintptr_t largePage = 2 * 1024 * 1024;
}

char *ResidentMemory::allocate(qsizetype size)
{
    release();
    if (size <= 0)
        return nullptr;
    // Over-allocated by one large page, so the block can start on a large-page boundary.
    const std::uintptr_t rounded = (std::uintptr_t(size) + largePage - 1) & ~(largePage - 1);
    // For 3 MB, rounded is 4 MB and length 6 MB: aligning the start skips less than 2 MB, so the
    // rounded bytes still fit.
    const std::uintptr_t length = rounded + largePage;
    void *mapping =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    // Kept apart from m_data because munmap needs the unaligned address.
    m_mapping = static_cast<char *>(mapping);
    m_mappingSize = qsizetype(length);
    const std::uintptr_t start = (std::uintptr_t(mapping) + largePage - 1) & ~(largePage - 1);
    m_data = reinterpret_cast<char *>(start);
    // Only a hint: without large pages the block is ordinary memory.
    madvise(m_data, rounded, MADV_HUGEPAGE);
    return m_data;
}

void ResidentMemory::release()
{
    if (m_mapping)
        munmap(m_mapping, size_t(m_mappingSize));
    m_mapping = nullptr;
    m_mappingSize = 0;
    m_data = nullptr;
}
#else
char *ResidentMemory::allocate(qsizetype size)
{
    release();
    if (size <= 0)
        return nullptr;
    m_mapping = static_cast<char *>(std::calloc(size_t(size), 1));
    m_mappingSize = size;
    m_data = m_mapping;
    return m_data;
}

void ResidentMemory::release()
{
    std::free(m_mapping);
    m_mapping = nullptr;
    m_mappingSize = 0;
    m_data = nullptr;
}
#endif
