// The sound module: the interpreter's two entry points under C names.

#include "MciAudioModule.h"

#include "MciInterpreter.h"

extern "C" Q_DECL_EXPORT void nyxor_interpret_mci_command(const QString &command)
{
    interpretMciCommand(command);
}

extern "C" Q_DECL_EXPORT void nyxor_release_mci_devices()
{
    releaseMciDevices();
}
