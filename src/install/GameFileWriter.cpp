#include "GameFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace GameFiles {

bool makeParentFolder(const QString &filePath)
{
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

Replacement::Replacement(const QString &target)
    : m_file(target)
{
}

bool Replacement::open()
{
    return m_file.open(QIODevice::WriteOnly);
}

bool Replacement::write(const char *data, qsizetype length)
{
    if (m_writeFailed)
        return false;
    if (m_file.write(data, length) != length) {
        m_writeFailed = true;
        m_file.cancelWriting();
        return false;
    }
    return true;
}

bool Replacement::commit()
{
    if (m_writeFailed)
        return false;
    return m_file.commit();
}

void Replacement::cancel()
{
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // discards the temporary file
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
        if (n == 0)
            break;
        if (!target.write(chunk.constData(), n)) {
            target.cancel();
            return CopyResult::TargetUnwritable;
        }
    }
    return target.commit() ? CopyResult::Ok : CopyResult::ReplaceFailed;
}

bool removeFile(const QString &path)
{
    return QFile::remove(path);
}

} // namespace GameFiles
