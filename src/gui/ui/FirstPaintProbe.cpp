#include "FirstPaintProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ProcessClock.h"

namespace {

constexpr std::int64_t Unknown = -1;

// ---- the probe ---------------------------------------------------------------------------------

enum Mark
{
    Loaded,
    App,
    Palette,
    Font,
    Widget,
    Create,
    Shown,
    Called,
    Expose,
    Paint,
    Frame,
    MarkCount
};
const char *const markNames[MarkCount] = {"loaded", "app",    "palette", "font",
                                          "widget", "create", "shown",   "called",
                                          "expose", "paint",  "frame"};

struct ProbeState
{
    bool on = false;
    bool threads = false; // NYXOR_FIRST_PAINT_THREADS=1
    bool done = false;
    bool frameScheduled = false;
    std::int64_t startNs = Unknown;
    std::int64_t marks[MarkCount];
    // This thread's scheduler statistics at each mark (with threads only): ms on a processor,
    // ms ready to run but waiting for one.
    double onCpuMs[MarkCount] = {};
    double waitingMs[MarkCount] = {};
};

ProbeState &state()
{
    static ProbeState s;
    return s;
}

// A thread's "<ns on the processor> <ns waiting to run> <time slices>" (Linux), in ms.
bool readSchedStat(const char *path, double *onCpuMs, double *waitingMs)
{
    FILE *file = std::fopen(path, "r");
    if (!file)
        return false;
    double onCpu = 0;
    double waiting = 0;
    const bool ok = std::fscanf(file, "%lf %lf", &onCpu, &waiting) == 2;
    std::fclose(file);
    if (ok) {
        *onCpuMs = onCpu / 1e6;
        *waitingMs = waiting / 1e6;
    }
    return ok;
}

void mark(Mark which)
{
    ProbeState &s = state();
    if (s.marks[which] != Unknown)
        return;
    s.marks[which] = processClockNowNs();
    if (s.threads)
        readSchedStat("/proc/thread-self/schedstat", &s.onCpuMs[which], &s.waitingMs[which]);
}

double msOf(std::int64_t ns)
{
    const ProbeState &s = state();
    if (ns == Unknown || s.startNs == Unknown)
        return -1.0;
    return double(ns - s.startNs) / 1e6;
}

bool wantedByEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

// Each thread's processor time up to now, from the kernel's scheduler statistics (Linux only;
// prints nothing where they are missing): who else was working while the frame was made.
void reportThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        double onCpuMs = 0;
        double waitingMs = 0;
        if (!comm.open(QIODevice::ReadOnly) ||
            !readSchedStat(
                QFile::encodeName(tasks.filePath(id + QStringLiteral("/schedstat"))).constData(),
                &onCpuMs, &waitingMs))
            continue;
        std::fprintf(stderr, "first-paint-thread %s %s cpu-ms=%.3f wait-ms=%.3f\n", qPrintable(id),
                     comm.readAll().trimmed().constData(), onCpuMs, waitingMs);
    }
    // The GUI thread at each mark: where it worked, where it waited for a processor.
    const ProbeState &s = state();
    std::fprintf(stderr, "first-paint-gui-thread");
    for (int i = 0; i < MarkCount; ++i)
        if (s.marks[i] != Unknown)
            std::fprintf(stderr, " %s=%.3f/%.3f", markNames[i], s.onCpuMs[i], s.waitingMs[i]);
    std::fprintf(stderr, "\n");
}

void report()
{
    ProbeState &s = state();
    std::fprintf(stderr, "first-paint-ms %.3f\n", msOf(s.marks[Frame]));
    if (wantedByEnv("NYXOR_FIRST_PAINT_MARKS")) {
        std::fprintf(stderr, "first-paint-marks tick-ms=%.3f", double(processStartTickNs()) / 1e6);
        for (int i = 0; i < MarkCount; ++i)
            if (s.marks[i] != Unknown)
                std::fprintf(stderr, " %s=%.3f", markNames[i], msOf(s.marks[i]));
        std::fprintf(stderr, "\n");
    }
    if (wantedByEnv("NYXOR_FIRST_PAINT_THREADS"))
        reportThreads();
    std::fflush(stderr);
}

class FirstPaintFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        ProbeState &s = state();
        if (s.done)
            return false;
        const bool isWidget = object->isWidgetType();
        switch (event->type()) {
        case QEvent::ApplicationPaletteChange:
            mark(Palette);
            break;
        case QEvent::ApplicationFontChange:
            mark(Font);
            break;
        case QEvent::WinIdChange:
            if (isWidget && static_cast<QWidget *>(object)->isWindow())
                mark(Create);
            break;
        case QEvent::Show:
            if (isWidget && static_cast<QWidget *>(object)->isWindow())
                mark(Shown);
            break;
        case QEvent::Expose:
            if (object->isWindowType())
                mark(Expose);
            break;
        case QEvent::Paint:
            if (isWidget) {
                mark(Paint);
                if (!s.frameScheduled) {
                    s.frameScheduled = true;
                    // Posted now, run once the event that is painting the frame (and the flush
                    // that ends it) has returned to the loop.
                    QTimer::singleShot(0, this, [this] { frameDone(); });
                }
            }
            break;
        default:
            break;
        }
        if (isWidget)
            mark(Widget);
        return false;
    }

private:
    void frameDone()
    {
        // Posted events can be delivered before the event loop runs (some platforms paint and
        // flush inside show()); exit() would then be lost, so wait for the loop to run.
        if (QThread::currentThread()->loopLevel() == 0) {
            QTimer::singleShot(0, this, [this] { frameDone(); });
            return;
        }
        ProbeState &s = state();
        mark(Frame);
        s.done = true;
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
        report();
        QCoreApplication::exit(0);
    }
};

// Runs inside the QApplication constructor (a Qt start-up routine), before any window exists.
void installFilter()
{
    ProbeState &s = state();
    if (!s.on)
        return;
    mark(App);
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FirstPaintFilter(app));
}

// Static initialisation of this file: the executable and its libraries are loaded.
struct ProbeSwitch
{
    ProbeSwitch()
    {
        ProbeState &s = state();
        for (std::int64_t &m : s.marks)
            m = Unknown;
        const char *wanted = std::getenv("NYXOR_FIRST_PAINT_PROBE");
        if (!wanted || std::strcmp(wanted, "1") != 0)
            return;
        s.threads = wantedByEnv("NYXOR_FIRST_PAINT_THREADS");
        mark(Loaded);
        s.startNs = processStartNs();
        s.on = true;
    }
};
const ProbeSwitch probeSwitch;

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFilter)

void watchFirstPaint(QWidget *window)
{
    Q_UNUSED(window);
    if (!state().on)
        return;
    mark(Called);
}
