#pragma once

#include <QtGlobal>

// Frame-rate measurement for bench/background.sh, compiled only into a bench build
// (NYXOR_BENCH_PROBES): in the shipped window a Span is empty and does nothing. In a bench build
// it is off unless the environment holds NYXOR_BG_FRAME_PROBE=<seconds> (a positive number);
// off, each hook costs one test of a flag.
//
// On, the window starts a measuring span at the first background frame it paints. During the
// span it counts the frames that bgWidget really painted (a repaint of a frame already shown is
// counted apart) and times the GUI thread's two steps per frame: converting the decoded image to
// a pixmap and drawing it. When the span ends it writes to stderr
//     bg-probe seconds=<s> frames-shown=<n> fps=<n/s> repaints=<same-frame paints>
//     bg-probe convert-ms median=<ms> p90=<ms> max=<ms>
//     bg-probe draw-ms median=<ms> p90=<ms> max=<ms>
//     bg-probe gui-thread-cpu-ms-per-frame=<ms>   (all GUI-thread work, where the OS tells it)
// and leaves the event loop with QCoreApplication::exit(0).
namespace BgFrameProbe {

enum Stage
{
    Convert,
    Draw
};

// Times its own lifetime as one step of the given stage.
#ifdef NYXOR_BENCH_PROBES
class Span
{
public:
    explicit Span(Stage stage);
    ~Span();
    Q_DISABLE_COPY_MOVE(Span)

private:
    Stage m_stage;
    qint64 m_startNs = -1;
};
#else
class Span
{
public:
    explicit Span(Stage) {}
    Q_DISABLE_COPY_MOVE(Span)
};
#endif

} // namespace BgFrameProbe
