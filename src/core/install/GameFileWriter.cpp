#include "GameFileWriter.h"

#include "FaultPoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstring>

#include "platform/FileReplace.h"

namespace GameFiles {

namespace {
const QLatin1String kTempPrefix(".nyxtmp-");
constexpr qint64 kWriteBackStep = 8 << 20;

// A short name of our own, so a target name near the length limit still gets a temporary.
QString temporaryNameIn(const QString &folder)
{
    return folder + QLatin1Char('/') + kTempPrefix +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

QString temporaryNameFor(const QString &target, const QString &tempFolder)
{
    return temporaryNameIn(tempFolder.isEmpty() ? QFileInfo(target).absolutePath() : tempFolder);
}

bool linkFile(const QString &from, const QString &to)
{
    if (NYX_LINKS_REFUSED())
        return false;
    return hardLink(from, to);
}
} // namespace

bool makeParentFolder(const QString &filePath)
{
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

Replacement::Replacement(const QString &target, const QString &tempFolder)
    : m_target(target)
    , m_tempFolder(tempFolder)
{
}

Replacement::~Replacement()
{
    cancel();
}

Replacement::Replacement(Replacement &&) noexcept = default;
Replacement &Replacement::operator=(Replacement &&) noexcept = default;

bool Replacement::open()
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = temporaryNameFor(m_target, m_tempFolder);
        auto file = std::make_unique<QFile>(name);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_tempPath = name;
            m_temp = std::move(file);
            return true;
        }
        if (!QFileInfo(name).exists())
            return false; // not a name clash: the folder refuses new files
    }
    return false;
}

bool Replacement::write(const char *data, qsizetype length)
{
    if (m_writeFailed || !m_temp || !m_temp->isOpen())
        return false;
    if (NYX_WRITE_REFUSED(length) || m_temp->write(data, length) != length) {
        m_writeFailed = true;
        return false;
    }
    // A large file goes to the disk while the rest of it is still being decoded, instead of
    // all at once when it is sealed.
    m_written += length;
    if (m_written - m_writtenBack >= kWriteBackStep) {
        startWriteBack(*m_temp, m_writtenBack);
        m_writtenBack = m_written;
    }
    return true;
}

bool Replacement::seal(Sync sync)
{
    if (m_sealed)
        return !m_writeFailed;
    if (!m_temp)
        return false;
    // Buffered bytes that do not fit on the disk fail here, not at the rename.
    const bool written = sync == Sync::Now ? syncFileData(*m_temp) : m_temp->flush();
    if (!m_writeFailed && (!written || m_temp->error() != QFileDevice::NoError))
        m_writeFailed = true;
    m_needsSync = sync == Sync::Later && !m_writeFailed;
    m_temp->close();
    if (m_temp->error() != QFileDevice::NoError)
        m_writeFailed = true;
    m_temp.reset();
    m_sealed = true;
    return !m_writeFailed;
}

bool Replacement::syncData()
{
    if (!m_needsSync)
        return m_sealed && !m_writeFailed;
    // Opened for writing: Windows flushes a file only through a handle that may write it.
    QFile file(m_tempPath);
    if (!file.open(QIODevice::ReadWrite) || !syncFileData(file)) {
        m_writeFailed = true;
        return false;
    }
    m_needsSync = false;
    return true;
}

bool Replacement::commit()
{
    if (m_tempPath.isEmpty() || !seal() || !syncData()) {
        cancel();
        return false;
    }
    // The new file keeps the access rights of the one it replaces. Only the file's own bits:
    // the "User" ones say what this process may do (everything, for root), and set back they
    // would make a read-only file writable.
    const QFileInfo existing(m_permissionsFrom.isEmpty() ? m_target : m_permissionsFrom);
    if (existing.exists() && !existing.isDir())
        QFile::setPermissions(m_tempPath, existing.permissions() &
                                              ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                QFileDevice::ExeUser));
    if (!moveInto(m_target)) {
        cancel();
        return false;
    }
    m_tempPath.clear();
    NYX_FAULT_POINT("renamed");
    return true;
}

bool Replacement::moveInto(const QString &target)
{
    bool crossVolume = false;
    if (replaceFile(m_tempPath, target, &crossVolume))
        return true;
    if (!crossVolume || m_tempFolder.isEmpty())
        return false;
    // The target's folder lies on another volume than the patch folder (a linked folder):
    // the content goes there by a copy beside the target, synced and renamed like any other.
    return copyAtomically(m_tempPath, target) == CopyResult::Ok;
}

void Replacement::cancel()
{
    if (m_temp) {
        m_temp->close();
        m_temp.reset();
    }
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
    }
}

CopyResult copyAtomically(const QString &from, const QString &to, const QString &tempFolder)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return CopyResult::SourceUnreadable;
    Replacement target(to, tempFolder);
    target.keepPermissionsOf(from);
    if (!target.open())
        return CopyResult::TargetUnwritable;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n < 0) {
            target.cancel();
            return CopyResult::SourceUnreadable;
        }
        if (n == 0)
            break;
        if (!target.write(chunk.constData(), n)) {
            target.cancel();
            return CopyResult::TargetUnwritable;
        }
        NYX_FAULT_POINT("copy-chunk");
    }
    if (!target.seal())
        return CopyResult::TargetUnwritable;
    return target.commit() ? CopyResult::Ok : CopyResult::ReplaceFailed;
}

CopyResult preserveAtomically(const QString &from, const QString &to, const QString &tempFolder)
{
    if (!QFileInfo(from).isFile())
        return CopyResult::SourceUnreadable;
    const QString temp = temporaryNameFor(to, tempFolder);
    if (linkFile(from, temp)) {
        NYX_FAULT_POINT("link-made");
        if (replaceFile(temp, to))
            return CopyResult::Ok;
        QFile::remove(temp);
    }
    return copyAtomically(from, to, tempFolder);
}

bool removeFile(const QString &path)
{
    if (QFile::remove(path))
        return true;
    // A read-only file goes as unlink() takes it on Linux, where only the folder's rights
    // count; Windows refuses to delete one while its read-only attribute is set.
    const QFileInfo info(path);
    const QFileDevice::Permissions rights = info.permissions();
    if (!info.isFile() || info.isSymLink() || (rights & QFileDevice::WriteOwner) ||
        !QFile::setPermissions(path, rights | QFileDevice::WriteOwner))
        return false;
    if (QFile::remove(path))
        return true;
    QFile::setPermissions(path, rights);
    return false;
}

bool sameContent(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    QByteArray x(1 << 20, Qt::Uninitialized);
    QByteArray y(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = first.read(x.data(), x.size());
        if (n < 0 || second.read(y.data(), n) != n)
            return false;
        if (n == 0)
            return second.atEnd();
        if (memcmp(x.constData(), y.constData(), size_t(n)) != 0)
            return false;
    }
}

bool isTemporaryName(const QString &fileName)
{
    return fileName.startsWith(kTempPrefix);
}

void removeTemporaries(const QString &folder)
{
    const QStringList names =
        QDir(folder).entryList({kTempPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        QFile::remove(folder + QLatin1Char('/') + name);
}

} // namespace GameFiles
