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
#endif

namespace {
MciCommandSink &commandSink()
{
    static MciCommandSink sink;
    return sink;
}
} // namespace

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
    interpretMciCommand(command);
#endif
}
