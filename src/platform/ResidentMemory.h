#pragma once

#include <QtGlobal>

// A block of memory that is filled once and kept for the rest of the process, such as the
// registered resource bundle. On Linux it is asked for in large pages: filling ten megabytes of
// ordinary pages costs thousands of page faults, several milliseconds at start-up.
class ResidentMemory
{
public:
    ResidentMemory() = default;
    ResidentMemory(const ResidentMemory &) = delete;
    ResidentMemory &operator=(const ResidentMemory &) = delete;
    // Frees the block unless it was kept.
    ~ResidentMemory();

    // Returns size bytes of writable, zero-filled memory, or null. Frees an earlier block of
    // this object.
    char *allocate(qsizetype size);
    char *data() const { return m_data; }
    // The block is never freed; for memory the process points into until it ends.
    void keepForever() { m_kept = true; }

private:
    void release();

    char *m_data = nullptr;
    char *m_mapping = nullptr;
    qsizetype m_mappingSize = 0;
    bool m_kept = false;
};
