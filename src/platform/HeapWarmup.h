#pragma once

#include <cstddef>
#include <thread>

// While the window is built and first painted, the GUI thread allocates a few dozen large blocks
// (images, shadow and font buffers). Each one is fresh memory from the OS, faulted in a page at
// a time on that thread: a couple of thousand page faults, milliseconds on a virtual machine.
// HeapWarmup lets a worker fault in a stretch of the GUI thread's heap beforehand, in large
// pages where the system gives them, and hands it to the allocator, which serves the following
// blocks from it.
//
// Only with the GNU C library on Linux (its mallopt thresholds keep large blocks on the heap and
// freed memory in the process); elsewhere start() does nothing. The process keeps up to 64 MiB
// of freed heap memory for reuse afterwards instead of returning it to the system at once.
class HeapWarmup
{
public:
    HeapWarmup() = default;
    HeapWarmup(const HeapWarmup &) = delete;
    HeapWarmup &operator=(const HeapWarmup &) = delete;
    // Waits for the worker; the block is handed back as by finish().
    ~HeapWarmup();

    // On the thread whose heap is to be warmed (the main thread: other threads have heaps of
    // their own), before the work that allocates. Once.
    void start(std::size_t bytes);
    // Waits for the worker and returns the block to the allocator. Returns the bytes warmed, 0
    // when nothing was done.
    std::size_t finish();

private:
    void *m_block = nullptr;
    std::size_t m_bytes = 0;
    std::thread m_filler;
};

// The process-wide warm-up of nyxor's main thread: started in main before the application object
// is built (only with at least four processors to run on, so the worker never competes with the
// start-up's own threads for a core), finished before the window is built.
void startMainHeapWarmup();
void finishMainHeapWarmup();
