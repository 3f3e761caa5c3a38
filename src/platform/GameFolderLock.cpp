#include "GameFolderLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {
// The real path of the folder, also before it exists: the nearest existing ancestor resolved,
// the rest appended.
QString realFolderPath(const QString &gameFolder)
{
    QString path = QDir::cleanPath(QDir(QDir::fromNativeSeparators(gameFolder)).absolutePath());
    QString tail;
    QString existing = path;
    while (!QFileInfo(existing).exists()) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        tail.prepend(QLatin1Char('/') + QFileInfo(existing).fileName());
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (!canonical.isEmpty())
        path = QDir::cleanPath(canonical + tail);
#ifdef Q_OS_WIN
    // Windows folders do not tell letter case apart.
    path = path.toLower();
#endif
    return path;
}
// Where the lock files are: one place for every account of the machine, so a window started
// with "Run as administrator" (another account's temporary folder) still meets the other runs.
QString lockFolder()
{
#ifdef Q_OS_WIN
    const QString common = qEnvironmentVariable("ProgramData");
    if (!common.isEmpty()) {
        const QString folder = QDir::fromNativeSeparators(common) + QStringLiteral("/Nyxor");
        if (QDir().mkpath(folder))
            return folder;
    }
#endif
    return QDir::tempPath();
}
} // namespace

GameFolderLock::~GameFolderLock()
{
    unlock();
}

QString GameFolderLock::lockFilePath(const QString &gameFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(realFolderPath(gameFolder).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return lockFolder() + QStringLiteral("/nyxor-") + QString::fromLatin1(hash) +
           QStringLiteral(".lock");
}

bool GameFolderLock::tryLock(const QString &gameFolder, Mode mode)
{
    unlock();
    // The file is never removed: removing it would let a second run lock a new file of the
    // same name while the first still holds the old one.
    const QString path = lockFilePath(gameFolder);
#ifdef Q_OS_WIN
    const auto open = [&path](DWORD access) {
        return CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = open(GENERIC_READ | GENERIC_WRITE);
    // A file another account made may be read-only to this one; reading is enough to lock it.
    if (file == INVALID_HANDLE_VALUE)
        file = open(GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED at = {};
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (mode == Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(file, flags, 0, 1, 0, &at)) {
        CloseHandle(file);
        return false;
    }
    m_handle = reinterpret_cast<qintptr>(file);
#else
    const QByteArray name = QFile::encodeName(path);
    // Not through a symbolic link: the name is predictable in a folder every user writes to.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Another user's file in the shared temporary folder: it may be read-only to this one, and
    // a protected sticky folder refuses O_CREAT on it; reading is enough to lock it.
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::flock(fd, (mode == Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
#endif
    return true;
}

bool GameFolderLock::tryLockForReading(const QString &gameFolder,
                                       const std::function<void()> &whileAlone)
{
    if (tryLock(gameFolder, Exclusive)) {
        if (whileAlone)
            whileAlone();
        // Shared from here on, so other readers can go ahead; a writer that takes the lock in
        // between wins, and this run reports the folder busy.
        unlock();
    }
    return tryLock(gameFolder, Shared);
}

void GameFolderLock::unlock()
{
    if (m_handle == -1)
        return;
#ifdef Q_OS_WIN
    // Closing the handle releases its lock.
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
#else
    ::close(int(m_handle));
#endif
    m_handle = -1;
}
