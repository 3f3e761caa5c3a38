#pragma once

#include <QString>

// Where Windows' multimedia command interface is missing, the interpreter (MciInterpreter.h)
// and the multimedia framework under it live in a module of their own, loaded on the audio
// thread when the first command arrives. The window does not link the framework: mapping it
// and its two dozen libraries would hold up every start before the first frame.

// The module's entry points, with C names so they can be looked up.
extern "C" {
using NyxorInterpretMciCommand = void (*)(const QString &command);
using NyxorReleaseMciDevices = void (*)();
}
inline constexpr char nyxorInterpretMciCommandName[] = "nyxor_interpret_mci_command";
inline constexpr char nyxorReleaseMciDevicesName[] = "nyxor_release_mci_devices";
