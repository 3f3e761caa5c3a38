/*
 * Each timed step reports to one process-wide state when its Span is destroyed. A Convert marks a
 * frame as pending, and the next Draw consumes that mark; the first such Draw opens the measuring
 * period and arms a timer, which prints the totals and ends the event loop. The state has no lock,
 * so all spans must run on one thread.
 */
#include "BgFrameProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace BgFrameProbe {
namespace {

struct State
{
    double seconds = 0; // 0: the probe is off
    QElapsedTimer clock;
    bool measuring = false;
    bool finished = false;
    bool framePending = false; // converted but not yet painted
    qint64 frames = 0;
    qint64 repaints = 0;
    qint64 cpuStartNs = -1;
    QList<qint64> convertNs;
    QList<qint64> drawNs;
};

State &state()
{
    static State s = [] {
        State init;
        bool ok = false;
        const double seconds = qEnvironmentVariable("NYXOR_BG_FRAME_PROBE").toDouble(&ok);
        if (ok && seconds > 0) {
            init.seconds = seconds;
            init.clock.start();
        }
        return init;
    }();
    return s;
}

// On-CPU time of the calling thread, where the kernel keeps scheduler statistics; -1 elsewhere.
qint64 threadCpuNs()
{
    // The first field is the time on a processor in nanoseconds.
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 ns = file.readLine().split(' ').value(0).toLongLong(&ok);
    return ok ? ns : -1;
}

void printMs(const char *name, QList<qint64> samples)
{
    if (samples.isEmpty())
        return;
    std::sort(samples.begin(), samples.end());
    // Nearest rank, rounded up: 10 samples give index 8, the ninth smallest, and a single sample
    // gives index 0.
    const qsizetype p90 = std::min(samples.size() - 1, (samples.size() * 9 + 9) / 10 - 1);
    std::fprintf(stderr, "bg-probe %s median=%.3f p90=%.3f max=%.3f\n", name,
                 samples[samples.size() / 2] / 1e6, samples[p90] / 1e6, samples.last() / 1e6);
}

void finish()
{
    State &s = state();
    s.finished = true;
    const qint64 cpuEndNs = threadCpuNs();
    std::fprintf(stderr, "bg-probe seconds=%.3f frames-shown=%lld fps=%.2f repaints=%lld\n",
                 s.seconds, static_cast<long long>(s.frames), double(s.frames) / s.seconds,
                 static_cast<long long>(s.repaints));
    printMs("convert-ms", s.convertNs);
    printMs("draw-ms", s.drawNs);
    // Needs both CPU readings, and at least one frame to divide by.
    if (s.cpuStartNs >= 0 && cpuEndNs >= 0 && s.frames > 0)
        std::fprintf(stderr, "bg-probe gui-thread-cpu-ms-per-frame=%.3f\n",
                     double(cpuEndNs - s.cpuStartNs) / 1e6 / double(s.frames));
    std::fflush(stderr);
    QCoreApplication::exit(0);
}

} // namespace

Span::Span(Stage stage)
    : m_stage(stage)
{
    const State &s = state();
    // When off or finished, m_startNs stays -1 and the destructor does nothing.
    if (s.seconds > 0 && !s.finished)
        m_startNs = s.clock.nsecsElapsed();
}

Span::~Span()
{
    if (m_startNs < 0)
        return;
    State &s = state();
    const qint64 ns = s.clock.nsecsElapsed() - m_startNs;
    if (m_stage == Convert) {
        // A flag, not a count: two conversions before one paint make one shown frame, though both
        // are timed.
        s.framePending = true;
        if (s.measuring)
            s.convertNs.append(ns);
        return;
    }
    // No new frame since the last paint, so this is a repaint and its time is not sampled.
    if (!s.framePending) {
        if (s.measuring)
            ++s.repaints;
        return;
    }
    s.framePending = false;
    if (!s.measuring) {
        // The first frame on screen opens the span; it is not counted itself.
        s.measuring = true;
        s.cpuStartNs = threadCpuNs();
        QTimer::singleShot(int(s.seconds * 1000), QCoreApplication::instance(), finish);
        return;
    }
    ++s.frames;
    s.drawNs.append(ns);
}

} // namespace BgFrameProbe
