#include "MciCommand.h"

#include <QtGlobal>

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first: mmsystem.h relies on its types.
#include <mmsystem.h>

#include <string>
#else
#include "MciAudioModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#endif

namespace {
MciCommandSink &commandSink()
{
    static MciCommandSink sink;
    return sink;
}
} // namespace

#ifndef Q_OS_WIN
namespace {
// The interpreter works on a thread of its own: opening a device starts the decoder framework
// and decodes the whole file, which must hold up neither the window's first frame nor its
// animation. One thread keeps the commands in the order they were sent; their results were
// never looked at, so nothing waits for them.
QThread *audioThread = nullptr;
QObject *audioContext = nullptr;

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
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/')
                         + QLatin1String(NYXOR_AUDIO_MODULE);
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

void interpretOnAudioThread(const QString &command)
{
    waitWhileHeld();
    if (!audioModule.tried)
        loadAudioModule();
    if (audioModule.interpret)
        audioModule.interpret(command);
}

void releaseOnAudioThread()
{
    if (audioModule.release)
        audioModule.release();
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
        // Runs on the audio thread as its event loop ends: the devices go with the thread.
        QObject::connect(audioThread, &QThread::finished, audioContext, releaseOnAudioThread,
                         Qt::DirectConnection);
        audioThread->start();
        qAddPostRoutine(stopAudioThread);
    }
    return audioContext;
}
} // namespace
#endif

void holdMciCommands(int maxWaitMs)
{
#ifndef Q_OS_WIN
    std::lock_guard<std::mutex> lock(commandHold.mutex);
    commandHold.held = true;
    commandHold.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
#else
    Q_UNUSED(maxWaitMs);
#endif
}

void releaseMciCommands()
{
#ifndef Q_OS_WIN
    {
        std::lock_guard<std::mutex> lock(commandHold.mutex);
        commandHold.held = false;
    }
    commandHold.released.notify_all();
#endif
}

bool mciCommandsHeld()
{
#ifndef Q_OS_WIN
    std::lock_guard<std::mutex> lock(commandHold.mutex);
    return commandHold.held && std::chrono::steady_clock::now() < commandHold.until;
#else
    return false;
#endif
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
#ifdef Q_OS_WIN
    const std::wstring wide = command.toStdWString();
    mciSendStringW(wide.c_str(), nullptr, 0, nullptr);
#else
    if (QObject *worker = audioWorker())
        QMetaObject::invokeMethod(worker, [command] { interpretOnAudioThread(command); },
                                  Qt::QueuedConnection);
#endif
}
