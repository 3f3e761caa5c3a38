#include "FileReplace.h"

#include <QFile>
#include <QFileDevice>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>

bool replaceFile(const QString &from, const QString &to, bool *crossVolume)
{
    const bool ok =
        MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                    reinterpret_cast<const wchar_t *>(to.utf16()), MOVEFILE_REPLACE_EXISTING) != 0;
    if (crossVolume)
        *crossVolume = !ok && GetLastError() == ERROR_NOT_SAME_DEVICE;
    return ok;
}

bool hardLink(const QString &from, const QString &to)
{
    return CreateHardLinkW(reinterpret_cast<const wchar_t *>(to.utf16()),
                           reinterpret_cast<const wchar_t *>(from.utf16()), nullptr) != 0;
}

bool syncFileData(QFileDevice &file)
{
    if (!file.flush())
        return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

bool syncFolder(const QString &)
{
    return true;
}
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool replaceFile(const QString &from, const QString &to, bool *crossVolume)
{
    const bool ok =
        std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    if (crossVolume)
        *crossVolume = !ok && errno == EXDEV;
    return ok;
}

bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool syncFileData(QFileDevice &file)
{
    if (!file.flush())
        return false;
    const int fd = file.handle();
    if (fd < 0)
        return false;
#if defined(Q_OS_MACOS)
    return ::fsync(fd) == 0;
#else
    return ::fdatasync(fd) == 0;
#endif
}

bool syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
#endif
