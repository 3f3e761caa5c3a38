#pragma once

// Deterministic crash points for the fault-injection tests. They exist only in the engine's
// test build (NYXOR_FAULT_POINTS, used by nyxpack_faults); the shipped window and nyxpack are
// compiled without them, so nothing outside can arm one.
#ifdef NYXOR_FAULT_POINTS
#include <QtGlobal>

namespace FaultPoints {
// Records the point in the trace and ends the process at once (as kill -9 does) when it is
// the armed one.
void hit(const char *name);
// True when hard links are to be taken as unsupported, so the copying paths run.
bool linksRefused();
// True when a write of length bytes is to fail as on a full disk.
bool refuseWrite(qint64 length);
} // namespace FaultPoints

#define NYX_FAULT_POINT(name) ::FaultPoints::hit(name)
#define NYX_LINKS_REFUSED() ::FaultPoints::linksRefused()
#define NYX_WRITE_REFUSED(length) ::FaultPoints::refuseWrite(length)
#else
#define NYX_FAULT_POINT(name) static_cast<void>(0)
#define NYX_LINKS_REFUSED() false
#define NYX_WRITE_REFUSED(length) false
#endif
