#include "MciCommand.h"

#include <QtGlobal>

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first: mmsystem.h relies on its types.
#include <mmsystem.h>

#include <string>
#else
#include "MciInterpreter.h"

#include <QCoreApplication>
#include <QThread>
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
        QObject::connect(audioThread, &QThread::finished, audioContext, releaseMciDevices,
                         Qt::DirectConnection);
        audioThread->start();
        qAddPostRoutine(stopAudioThread);
    }
    return audioContext;
}
} // namespace
#endif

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
        QMetaObject::invokeMethod(worker, [command] { interpretMciCommand(command); },
                                  Qt::QueuedConnection);
#endif
}
