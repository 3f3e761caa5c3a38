#pragma once

class QWidget;

// Start-up timing for bench/startup.sh, compiled only into a bench build (NYXOR_BENCH_PROBES):
// the shipped window has no probe, and watchFirstPaint does nothing there. In a bench build it
// is off unless the environment holds NYXOR_FIRST_PAINT_PROBE=1; off, it installs nothing and
// prints nothing.
//
// On, an application event filter (installed from inside the QApplication constructor) waits
// for the first QEvent::Paint of a widget, lets the event loop come round once more so the
// whole frame has been painted and flushed, then writes one line to stderr
//     first-paint-ms <milliseconds since the OS started the process>
// and leaves the event loop with QCoreApplication::exit(0). With NYXOR_FIRST_PAINT_MARKS=1 as
// well, a second line
//     first-paint-marks tick-ms=<OS clock tick> loaded=<ms> app=<ms> ... frame=<ms>
// lists when each start-up stage was first seen (same clock, same origin; a stage never seen
// is left out):
//     loaded   static initialisation of this file: the shared libraries are mapped
//     app      inside the QApplication constructor (Qt's start-up routines)
//     palette  first ApplicationPaletteChange  (style and palette set)
//     font     first ApplicationFontChange     (application font set)
//     widget   first event to any widget       (the window's constructor is building it)
//     create   first native window created     (show() has begun)
//     shown    first Show of a window
//     called   watchFirstPaint() called        (show() has returned)
//     expose   first Expose of a native window
//     paint    first Paint of a widget
//     frame    the loop came round after that paint: the number on the first line
// With NYXOR_FIRST_PAINT_THREADS=1, one line per thread still running
//     first-paint-thread <id> <name> cpu-ms=<ms on a processor> wait-ms=<ms ready to run>
// from the kernel's scheduler statistics (Linux only): who else worked while the frame was made;
// and one line with the GUI thread's two figures at each mark
//     first-paint-gui-thread loaded=<cpu>/<wait> app=<cpu>/<wait> ...
// (a stage's wall time less both differences is the time the thread slept).
//
// The process start comes from the OS (Linux: /proc/self/stat starttime, whole clock ticks;
// Windows: GetProcessTimes); elsewhere the times are -1.
#ifdef NYXOR_BENCH_PROBES
void watchFirstPaint(QWidget *window);
#else
inline void watchFirstPaint(QWidget *) {}
#endif
