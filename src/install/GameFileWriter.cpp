/*
 * Puts new file content in place by way of a temporary file and a rename. A Replacement goes
 * through open(), any number of write() calls and then commit(); leaving before the commit drops
 * the temporary through the destructor. Copying is built on that class, while preserving tries a
 * hard link first and copies only when that fails.
 */
#include "GameFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/FileReplace.h"

namespace GameFiles {

namespace {
// A short name of our own, so a target name near the length limit still gets a temporary.
QString temporaryNameBeside(const QString &path)
{
    // The same folder means the same volume, so the final step can be a rename; a 64-bit number in
    // base 36 adds at most 13 characters.
    return QFileInfo(path).absolutePath() + QLatin1String("/.nyxtmp-") +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}
} // namespace

bool makeParentFolder(const QString &filePath)
{
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

Replacement::Replacement(const QString &target)
    : m_target(target)
{
}

Replacement::~Replacement()
{
    cancel();
}

bool Replacement::open()
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_temp.setFileName(temporaryNameBeside(m_target));
        // NewOnly refuses a name that already exists, so another file is never overwritten; a
        // clash just draws a new name.
        if (m_temp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!QFileInfo(m_temp.fileName()).exists())
            return false; // not a name clash: the folder refuses new files
    }
    return false;
}

bool Replacement::write(const char *data, qsizetype length)
{
    if (m_writeFailed || !m_temp.isOpen())
        return false;
    // A short write counts as a failure and is remembered, so later writes are refused and
    // commit() drops the file.
    if (m_temp.write(data, length) != length)
        m_writeFailed = true;
    return !m_writeFailed;
}

bool Replacement::commit()
{
    if (!m_temp.isOpen())
        return false;
    // Closing flushes buffered bytes, so a full disk may show up only now; the error is therefore
    // checked after it, and before the rename.
    m_temp.close();
    if (m_writeFailed || m_temp.error() != QFileDevice::NoError) {
        QFile::remove(m_temp.fileName());
        return false;
    }
    // The new file keeps the access rights of the one it replaces.
    const QFileInfo existing(m_target);
    if (existing.exists() && !existing.isDir())
        QFile::setPermissions(m_temp.fileName(), existing.permissions());
    if (!replaceFile(m_temp.fileName(), m_target)) {
        QFile::remove(m_temp.fileName());
        return false;
    }
    return true;
}

void Replacement::cancel()
{
    // After commit() the file is already closed, so the destructor's call does nothing here.
    if (m_temp.isOpen()) {
        m_temp.close();
        QFile::remove(m_temp.fileName());
    }
}

CopyResult copyAtomically(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return CopyResult::SourceUnreadable;
    Replacement target(to);
    if (!target.open())
        return CopyResult::TargetUnwritable;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(chunk.data(), chunk.size());
        if (n < 0) {
            target.cancel();
            return CopyResult::SourceUnreadable;
        }
        // Zero bytes read is the end of the source; an empty source gets here at once and commits
        // an empty target.
        if (n == 0)
            break;
        if (!target.write(chunk.constData(), n)) {
            target.cancel();
            return CopyResult::TargetUnwritable;
        }
    }
    return target.commit() ? CopyResult::Ok : CopyResult::ReplaceFailed;
}

CopyResult preserveAtomically(const QString &from, const QString &to)
{
    if (!QFileInfo(from).isFile())
        return CopyResult::SourceUnreadable;
    const QString temp = temporaryNameBeside(to);
    // A link cannot be made over an existing name, so it gets a temporary one and the rename
    // replaces any older copy.
    if (hardLink(from, temp)) {
        if (replaceFile(temp, to))
            return CopyResult::Ok;
        QFile::remove(temp);
    }
    return copyAtomically(from, to);
}

bool removeFile(const QString &path)
{
    return QFile::remove(path);
}

} // namespace GameFiles
