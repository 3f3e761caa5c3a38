/*
 * Asks the operating system for the program's own path and returns its folder, or an empty string
 * on failure.
 */
#include "ExecutablePath.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

#include <iterator>

QString executableDirectory()
{
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    // A length equal to the buffer size means the path was cut short, so it is refused too.
    if (length == 0 || length >= std::size(buffer))
        return QString();
    return QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length))))
        .absolutePath();
}
#else
QString executableDirectory()
{
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).absolutePath();
}
#endif
