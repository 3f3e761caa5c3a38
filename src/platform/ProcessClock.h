#pragma once

#include <cstdint>

// When the operating system started this process, for start-up measurements. All values are
// nanoseconds on the clock the system keeps the process start on; -1 when it cannot tell.

std::int64_t processClockNowNs();
// The tick the start time is counted in (0 when unknown): a start figure may read up to one
// tick late.
std::int64_t processStartTickNs();
std::int64_t processStartNs();
