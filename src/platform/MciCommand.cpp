#include "MciCommand.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first: mmsystem.h relies on its types.
#include <mmsystem.h>
#include <objbase.h>

#include <string>
#else
#include "MciAudioModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#endif

namespace {
MciCommandSink &commandSink()
{
    static MciCommandSink sink;
    return sink;
}
} // namespace

namespace {
// The commands are carried out on a thread of their own: opening a device decodes the whole
// file (the interpreter) or builds a media graph (winmm: a few hundred milliseconds under Wine,
// even when it fails), which must hold up neither the window's first frame nor its animation.
// One thread keeps the commands in the order they were sent; their results were never looked
// at, so nothing waits for them.
QThread *audioThread = nullptr;
QObject *audioContext = nullptr;

#ifndef Q_OS_WIN
// The sound module, loaded by the audio thread before its first command; only that thread
// touches these.
struct AudioModule
{
    bool tried = false;
    NyxorInterpretMciCommand interpret = nullptr;
    NyxorReleaseMciDevices release = nullptr;
};
AudioModule audioModule;

// Only the module built with this program, from the program's own folder: never a search path.
void loadAudioModule()
{
    audioModule.tried = true;
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                         QLatin1String(NYXOR_AUDIO_MODULE);
    // Like a failing command: no sound, and the window goes on. Said once.
    if (!QFileInfo(path).isFile()) {
        qWarning("nyxor: sound is off: %s is missing", qPrintable(QDir::toNativeSeparators(path)));
        return;
    }
    QLibrary library(path);
    auto interpret =
        reinterpret_cast<NyxorInterpretMciCommand>(library.resolve(nyxorInterpretMciCommandName));
    auto release =
        reinterpret_cast<NyxorReleaseMciDevices>(library.resolve(nyxorReleaseMciDevicesName));
    if (!interpret || !release) {
        qWarning("nyxor: sound is off: %s", qPrintable(library.errorString()));
        return;
    }
    // Stays loaded: its devices and the framework's threads live until the process ends.
    audioModule.interpret = interpret;
    audioModule.release = release;
}
#else
// winmm's media driver is a COM client; the thread is set up as the GUI thread is (a
// single-threaded apartment, whose messages Qt's event loop pumps).
bool comInitialised = false;
#endif

// The start-up hold: the audio thread waits here before its first command.
struct CommandHold
{
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::chrono::steady_clock::time_point until;
};
CommandHold commandHold;

void waitWhileHeld()
{
    std::unique_lock<std::mutex> lock(commandHold.mutex);
    if (commandHold.held)
        commandHold.released.wait_until(lock, commandHold.until, [] { return !commandHold.held; });
    commandHold.held = false;
}

// Before each command on the audio thread.
void readyAudioThread()
{
    waitWhileHeld();
#ifdef Q_OS_WIN
    if (!comInitialised)
        comInitialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
#endif
}

void carryOutOnAudioThread(const QString &command)
{
    readyAudioThread();
#ifdef Q_OS_WIN
    const std::wstring wide = command.toStdWString();
    mciSendStringW(wide.c_str(), nullptr, 0, nullptr);
#else
    if (!audioModule.tried)
        loadAudioModule();
    if (audioModule.interpret)
        audioModule.interpret(command);
#endif
}

// Runs on the audio thread as its event loop ends: the devices go with the thread, also those
// whose close commands were still queued.
void releaseOnAudioThread()
{
#ifdef Q_OS_WIN
    mciSendStringW(L"close all", nullptr, 0, nullptr);
    if (comInitialised)
        CoUninitialize();
    comInitialised = false;
#else
    if (audioModule.release)
        audioModule.release();
#endif
}

void stopAudioThread()
{
    if (!audioThread)
        return;
    audioThread->quit();
    audioThread->wait();
    delete audioContext;
    delete audioThread;
    audioContext = nullptr;
    audioThread = nullptr;
}

QObject *audioWorker()
{
    if (!audioContext && QCoreApplication::instance()) {
        audioThread = new QThread;
        audioThread->setObjectName(QStringLiteral("nyxor-audio"));
        audioContext = new QObject;
        audioContext->moveToThread(audioThread);
        QObject::connect(audioThread, &QThread::finished, audioContext, releaseOnAudioThread,
                         Qt::DirectConnection);
        audioThread->start();
        qAddPostRoutine(stopAudioThread);
    }
    return audioContext;
}
} // namespace

void holdMciCommands(int maxWaitMs)
{
    std::lock_guard<std::mutex> lock(commandHold.mutex);
    commandHold.held = true;
    commandHold.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
}

void releaseMciCommands()
{
    {
        std::lock_guard<std::mutex> lock(commandHold.mutex);
        commandHold.held = false;
    }
    commandHold.released.notify_all();
}

bool mciCommandsHeld()
{
    std::lock_guard<std::mutex> lock(commandHold.mutex);
    return commandHold.held && std::chrono::steady_clock::now() < commandHold.until;
}

void setMciCommandSink(MciCommandSink sink)
{
    commandSink() = std::move(sink);
}

void sendMciCommand(const QString &command)
{
    if (commandSink()) {
        commandSink()(command);
        return;
    }
    if (QObject *worker = audioWorker())
        QMetaObject::invokeMethod(
            worker, [command] { carryOutOnAudioThread(command); }, Qt::QueuedConnection);
}

#ifdef Q_OS_WIN
void askMciCommand(const QString &command, QObject *context,
                   std::function<void(const QString &answer, unsigned code)> answered)
{
    QObject *worker = audioWorker();
    if (!worker)
        return;
    QMetaObject::invokeMethod(
        worker,
        [command, context = QPointer<QObject>(context), answered = std::move(answered)] {
            readyAudioThread();
            wchar_t answer[256] = {};
            const std::wstring wide = command.toStdWString();
            const MCIERROR code = mciSendStringW(wide.c_str(), answer, 256, nullptr);
            const QString text = code ? QString() : QString::fromWCharArray(answer);
            if (context)
                QMetaObject::invokeMethod(
                    context, [answered, text, code] { answered(text, unsigned(code)); },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
#endif
