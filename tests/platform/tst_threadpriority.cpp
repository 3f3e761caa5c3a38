// Lowering a thread's priority: the calling thread's only, and it stays lowered.

#include "platform/ThreadPriority.h"

#include <QtTest>

#include <thread>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
int niceOf(pid_t thread)
{
    errno = 0;
    return getpriority(PRIO_PROCESS, id_t(thread));
}

pid_t thisThread()
{
    return pid_t(syscall(SYS_gettid));
}
} // namespace
#endif

class ThreadPriorityTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheCallingThread();
};

void ThreadPriorityTest::onlyTheCallingThread()
{
#if defined(Q_OS_WIN)
    // Windows: one step below normal, read back from the thread itself.
    const int mainBefore = GetThreadPriority(GetCurrentThread());
    int workerBefore = 0;
    int workerAfter = 0;
    std::thread worker([&] {
        workerBefore = GetThreadPriority(GetCurrentThread());
        lowerCurrentThreadPriority();
        workerAfter = GetThreadPriority(GetCurrentThread());
    });
    worker.join();
    QCOMPARE(workerBefore, THREAD_PRIORITY_NORMAL);
    QCOMPARE(workerAfter, THREAD_PRIORITY_BELOW_NORMAL);
    QCOMPARE(GetThreadPriority(GetCurrentThread()), mainBefore);
    QCOMPARE(GetPriorityClass(GetCurrentProcess()), DWORD(NORMAL_PRIORITY_CLASS));
#elif !defined(Q_OS_LINUX)
    QSKIP("the thread's priority is read back on Linux and Windows only");
#else
    const int mainBefore = niceOf(thisThread());
    int workerBefore = 0;
    int workerAfter = 0;
    std::thread worker([&] {
        workerBefore = niceOf(thisThread());
        lowerCurrentThreadPriority();
        workerAfter = niceOf(thisThread());
    });
    worker.join();
    QCOMPARE(workerBefore, mainBefore);
    QCOMPARE(workerAfter, qMin(workerBefore + 5, 19));
    // Neither the process nor the thread that started the worker is slowed down.
    QCOMPARE(niceOf(thisThread()), mainBefore);
    QCOMPARE(niceOf(getpid()), mainBefore);
#endif
}

QTEST_GUILESS_MAIN(ThreadPriorityTest)
#include "tst_threadpriority.moc"
