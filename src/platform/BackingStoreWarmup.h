#pragma once

class QWidget;

// A top-level window's backing store is fresh memory the first paint clears and fills page by
// page: for a 1070×626 translucent window some 650 page faults on the GUI thread, 3 ms on a
// virtual machine. prefaultBackingStore sizes the store now (as the first paint would) and has a
// worker of the global thread pool fault its pages in while the window is being mapped. The
// kernel does the faulting (MADV_POPULATE_WRITE): no byte of the store is read or written, so
// the worker never races the GUI thread's painting.
//
// Call on the GUI thread once the window's native window exists (its show event), before it is
// painted. Linux 5.14 or later only; elsewhere, or when the store is not an image in memory,
// it does nothing. Returns whether a worker was started.
bool prefaultBackingStore(QWidget *window);
