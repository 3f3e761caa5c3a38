#include "Terminal.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The console behind stream, or nullptr when it goes to a file, a pipe or the NUL device
// (which _isatty also calls a terminal).
HANDLE consoleOf(std::FILE *stream)
{
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle == -1)
        return nullptr;
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode)
               ? reinterpret_cast<HANDLE>(handle)
               : nullptr;
}

} // namespace

bool isTerminal(std::FILE *stream)
{
    return consoleOf(stream) != nullptr;
}

void writeTerminalText(std::FILE *stream, const QString &text)
{
    std::fflush(stream); // anything written through the C runtime goes first
    if (HANDLE console = consoleOf(stream)) {
        // In pieces: older consoles refuse very long writes. A piece never ends between the
        // two halves of a surrogate pair.
        constexpr qsizetype piece = 8192;
        for (qsizetype at = 0; at < text.size();) {
            qsizetype n = qMin(piece, text.size() - at);
            if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate())
                --n;
            DWORD written = 0;
            if (!WriteConsoleW(console, reinterpret_cast<const wchar_t *>(text.utf16() + at),
                               DWORD(n), &written, nullptr))
                return;
            at += n;
        }
        return;
    }
    _setmode(_fileno(stream), _O_BINARY);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
#else
#include <unistd.h>

bool isTerminal(std::FILE *stream)
{
    return isatty(fileno(stream)) != 0;
}

void writeTerminalText(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
#endif
