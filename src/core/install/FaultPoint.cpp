#include "FaultPoint.h"

#ifdef NYXOR_FAULT_POINTS
// The test build's switches, read once from the environment:
//   NYXOR_FAULT_KILL=name#n   end the process at the n-th hit of the point name (n from 1);
//                             "#n" counts hits of every point
//   NYXOR_FAULT_TRACE=file    append each point's name as it is hit
//   NYXOR_FAULT_NO_LINKS=1    hard links fail
//   NYXOR_FAULT_DISK_BYTES=n  file writes fail once n bytes in all have been written

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace FaultPoints {
namespace {
struct Settings
{
    QByteArray killName;
    qint64 killAt = 0;
    QString trace;
    bool noLinks = false;
    qint64 diskBytes = -1;

    Settings()
    {
        const QByteArray kill = qgetenv("NYXOR_FAULT_KILL");
        const qsizetype hash = kill.lastIndexOf('#');
        if (hash >= 0) {
            killName = kill.left(hash);
            killAt = kill.mid(hash + 1).toLongLong();
        }
        trace = QString::fromLocal8Bit(qgetenv("NYXOR_FAULT_TRACE"));
        noLinks = qgetenv("NYXOR_FAULT_NO_LINKS") == "1";
        bool ok = false;
        const qint64 bytes = qgetenv("NYXOR_FAULT_DISK_BYTES").toLongLong(&ok);
        if (ok)
            diskBytes = bytes;
    }
};

const Settings &settings()
{
    static const Settings s;
    return s;
}

std::mutex hitMutex;
qint64 hitsOfName = 0;
qint64 hitsOfAll = 0;
std::atomic<qint64> written{0};
} // namespace

void hit(const char *name)
{
    const Settings &s = settings();
    if (s.killAt <= 0 && s.trace.isEmpty())
        return;
    // Points are hit from the decoding threads too; one at a time keeps the count exact.
    const std::lock_guard<std::mutex> lock(hitMutex);
    if (!s.trace.isEmpty()) {
        QFile trace(s.trace);
        if (trace.open(QIODevice::WriteOnly | QIODevice::Append))
            trace.write(QByteArray(name) + '\n');
    }
    bool armed = false;
    if (s.killName.isEmpty())
        armed = ++hitsOfAll == s.killAt;
    else if (s.killName == name)
        armed = ++hitsOfName == s.killAt;
    if (armed) {
#ifdef Q_OS_WIN
        // Windows' kill -9: no handler, no flush, no clean-up of any kind. The code is the one
        // QProcess::kill() ends a process with, so a parent sees a killed process.
        TerminateProcess(GetCurrentProcess(), 0xf291);
#elif defined(SIGKILL)
        std::raise(SIGKILL);
#endif
        std::_Exit(137);
    }
}

bool linksRefused()
{
    return settings().noLinks;
}

bool refuseWrite(qint64 length)
{
    const qint64 budget = settings().diskBytes;
    if (budget < 0)
        return false;
    return written.fetch_add(length) + length > budget;
}

} // namespace FaultPoints
#endif
