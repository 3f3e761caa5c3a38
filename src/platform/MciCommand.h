#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

// Sends one multimedia command string ("open ... alias BGM", "play BGM repeat", ...). The result
// is never examined: a command that cannot be carried out simply has no effect. GUI thread only.
// Carried out on an audio thread of its own, in the order the commands were sent: on Windows
// by mciSendStringW, elsewhere by the interpreter in MciInterpreter.h over Qt Multimedia.
void sendMciCommand(const QString &command);

// While a sink is set, commands go to it instead of the audio system (tests record them).
// An empty sink restores the real backend.
using MciCommandSink = std::function<void(const QString &)>;
void setMciCommandSink(MciCommandSink sink);

// Start-up: loading the sound framework (or, on Windows, building the media driver's graph)
// takes tens to hundreds of milliseconds of processor time, which on a machine with few
// processors the window's first frame would share. holdMciCommands keeps the audio thread from
// carrying out commands (and from loading the framework) until releaseMciCommands is called or
// maxWaitMs has passed since the hold, whichever comes first; commands sent meanwhile wait in
// order. GUI thread only.
void holdMciCommands(int maxWaitMs);
void releaseMciCommands();
// Whether a hold is in force: set, not released, its longest wait not yet over.
bool mciCommandsHeld();

#ifdef Q_OS_WIN
// Asks winmm on the audio thread, in turn after the commands sent before ("status BGM mode"):
// winmm knows a device by its alias only on the thread that opened it. `answered` gets the
// answer (empty on an error) and the result code, on `context`'s thread.
void askMciCommand(const QString &command, QObject *context,
                   std::function<void(const QString &answer, unsigned code)> answered);
#endif
