#include "ProcessClock.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <time.h>
#include <unistd.h>
#endif

namespace {
constexpr std::int64_t UnknownTime = -1;

#if defined(Q_OS_WIN)
// A FILETIME (100 ns since 1601) as nanoseconds since 2020-01-01, so it fits 64 bits.
std::int64_t fileTimeNs(const FILETIME &t)
{
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return (std::int64_t(v.QuadPart) - 132223104000000000LL) * 100;
}
#endif
} // namespace

// Now, in nanoseconds, on the clock the OS keeps the process start on.
std::int64_t processClockNowNs()
{
#if defined(Q_OS_WIN)
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return fileTimeNs(now);
#elif defined(Q_OS_LINUX)
    timespec ts;
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        return UnknownTime;
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#else
    return UnknownTime;
#endif
}

// Length of the OS tick the start time is counted in, in nanoseconds (0 when unknown).
std::int64_t processStartTickNs()
{
#if defined(Q_OS_WIN)
    return 100;
#elif defined(Q_OS_LINUX)
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? 1000000000 / ticks : 0;
#else
    return 0;
#endif
}

// When the OS started this process, on clockNowNs()'s clock.
std::int64_t processStartNs()
{
#if defined(Q_OS_WIN)
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return UnknownTime;
    return fileTimeNs(created);
#elif defined(Q_OS_LINUX)
    // Field 22 (starttime, in clock ticks since boot). Field 2 is the command name in
    // parentheses and may hold spaces, so the fields are counted from the last ')'.
    std::FILE *f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return UnknownTime;
    char buffer[1024];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    const char *p = std::strrchr(buffer, ')');
    if (!p)
        return UnknownTime;
    ++p;
    for (int field = 3; field < 22; ++field) { // skip fields 3..21
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    char *end = nullptr;
    const unsigned long long ticks = std::strtoull(p, &end, 10);
    const std::int64_t tick = processStartTickNs();
    if (end == p || tick <= 0)
        return UnknownTime;
    return std::int64_t(ticks) * tick;
#else
    return UnknownTime;
#endif
}
