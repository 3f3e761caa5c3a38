#include "FileReplace.h"

#include <QFile>
#include <QFileDevice>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFileInfo>

#include <io.h>
#include <string>
#include <windows.h>

namespace {
// A path as the wide Win32 calls take it: backslashes, and past MAX_PATH the "\\?\" form
// (absolute and already clean), so a deep game folder works whether or not the system has
// long paths switched on for programs that declare themselves long-path aware.
std::wstring win32Path(const QString &path)
{
    QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(QLatin1String("\\\\?\\")))
        return native.toStdWString();
    if (native.size() >= MAX_PATH - 12) { // a folder's limit is 12 below a file's
        native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        if (native.startsWith(QLatin1String("\\\\")))
            native = QLatin1String("\\\\?\\UNC\\") + native.mid(2);
        else
            native = QLatin1String("\\\\?\\") + native;
    }
    return native.toStdWString();
}

// The name of an existing file as the disk spells it. A rename over "Data/Text.pak" by the
// name "data/text.pak" would otherwise leave the game's file spelt the package's way, which
// writing into the file never does.
std::wstring spelledAsOnDisk(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L'\\');
    const size_t nameAt = slash == std::wstring::npos ? 0 : slash + 1;
    // Wildcards would let the search name another file.
    if (path.find_first_of(L"*?", nameAt) != std::wstring::npos)
        return path;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return path;
    FindClose(search);
    return path.substr(0, nameAt) + found.cFileName;
}

bool moveOver(const std::wstring &from, const std::wstring &to)
{
    // Write-through: the rename is on the disk before the call returns, which is what
    // syncFolder() gives on Linux.
    return MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
} // namespace

bool replaceFile(const QString &from, const QString &to, bool *crossVolume)
{
    const std::wstring source = win32Path(from);
    const std::wstring target = spelledAsOnDisk(win32Path(to));
    bool ok = moveOver(source, target);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (!ok && error == ERROR_ACCESS_DENIED) {
        // Windows refuses to replace a read-only file. The attribute guards the old content,
        // which is going anyway; put it back if the rename still fails.
        const DWORD attributes = GetFileAttributesW(target.c_str());
        const DWORD writable = attributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            SetFileAttributesW(target.c_str(), writable ? writable : FILE_ATTRIBUTE_NORMAL)) {
            ok = moveOver(source, target);
            error = ok ? ERROR_SUCCESS : GetLastError();
            if (!ok)
                SetFileAttributesW(target.c_str(), attributes);
        }
    }
    if (crossVolume)
        *crossVolume = !ok && error == ERROR_NOT_SAME_DEVICE;
    return ok;
}

bool hardLink(const QString &from, const QString &to)
{
    const std::wstring source = win32Path(from);
    const DWORD attributes = GetFileAttributesW(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return CreateHardLinkW(win32Path(to).c_str(), source.c_str(), nullptr) != 0;
}

bool syncFileData(QFileDevice &file)
{
    if (!file.flush())
        return false;
    const int fd = file.handle();
    if (fd < 0)
        return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

void startWriteBack(QFileDevice &, qint64) {}

bool syncFolder(const QString &)
{
    return true;
}

bool syncVolumes(const QStringList &)
{
    return false;
}

bool volumesCanBeSynced()
{
    return false;
}

bool fileCanBeReplaced(const QString &path)
{
    // Asking for delete access is refused exactly when another handle lacks delete sharing.
    const HANDLE handle = CreateFileW(win32Path(path).c_str(), DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return true;
}

Qt::CaseSensitivity fileNameCaseSensitivity()
{
    return Qt::CaseInsensitive;
}
#else
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

void startWriteBack(QFileDevice &file, qint64 offset)
{
#if defined(Q_OS_LINUX)
    const int fd = file.handle();
    if (fd >= 0 && file.flush())
        ::sync_file_range(fd, offset, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file)
    Q_UNUSED(offset)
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

bool syncVolumes(const QStringList &folders)
{
#if defined(Q_OS_LINUX)
    // One syncfs per file system: folders on the same one share it.
    QSet<dev_t> synced;
    for (const QString &folder : folders) {
        const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info;
        bool ok = ::fstat(fd, &info) == 0;
        if (ok && !synced.contains(info.st_dev)) {
            ok = ::syncfs(fd) == 0;
            synced.insert(info.st_dev);
        }
        ::close(fd);
        if (!ok)
            return false;
    }
    return true;
#else
    Q_UNUSED(folders)
    return false;
#endif
}

bool volumesCanBeSynced()
{
#if defined(Q_OS_LINUX)
    return true;
#else
    return false;
#endif
}

bool fileCanBeReplaced(const QString &)
{
    return true;
}

Qt::CaseSensitivity fileNameCaseSensitivity()
{
    return Qt::CaseSensitive;
}
#endif
