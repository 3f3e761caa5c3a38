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
