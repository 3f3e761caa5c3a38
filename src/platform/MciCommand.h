#pragma once

#include <QString>

#include <functional>

// Sends one multimedia command string ("open ... alias BGM", "play BGM repeat", ...). The result
// is never examined: a command that cannot be carried out simply has no effect. GUI thread only.
// Windows: mciSendStringW. Elsewhere: the interpreter in MciInterpreter.h over Qt Multimedia,
// on an audio thread of its own, in the order the commands were sent.
void sendMciCommand(const QString &command);

// While a sink is set, commands go to it instead of the audio system (tests record them).
// An empty sink restores the real backend.
using MciCommandSink = std::function<void(const QString &)>;
void setMciCommandSink(MciCommandSink sink);

// Start-up: loading the sound framework takes tens of milliseconds of processor time, which on
// a machine with few processors the window's first frame would share. holdMciCommands keeps
// the audio thread from carrying out commands (and from loading the framework) until
// releaseMciCommands is called or maxWaitMs has passed since the hold, whichever comes first;
// commands sent meanwhile wait in order. GUI thread only; no effect on Windows, where the
// system carries the commands out.
void holdMciCommands(int maxWaitMs);
void releaseMciCommands();
// Whether a hold is in force: set, not released, its longest wait not yet over.
bool mciCommandsHeld();
