#pragma once

#include <QFile>
#include <QString>

// Every change that install and uninstall make inside the game folder goes through here, so
// that each one is atomic: new content is written beside the target and renamed over it, and a
// failed or interrupted write leaves the previous file untouched.
namespace GameFiles {

// Creates the folder that holds filePath, with all missing parents.
bool makeParentFolder(const QString &filePath);

// New content for one file, written to a temporary file beside the target and invisible
// until commit() renames it over the target. Dropped without a trace when not committed.
class Replacement
{
public:
    explicit Replacement(const QString &target);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    bool open();
    bool write(const char *data, qsizetype length);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // False when anything before failed or the rename did; the target is then untouched.
    bool commit();
    void cancel();

private:
    QString m_target;
    QFile m_temp;
    bool m_writeFailed = false;
};

enum class CopyResult
{
    Ok,
    SourceUnreadable,
    TargetUnwritable,
    ReplaceFailed
};
// Copies from over to atomically (temporary file beside to, then rename).
CopyResult copyAtomically(const QString &from, const QString &to);

// Keeps the current content of from at to without copying it where the file system allows:
// a hard link to a temporary name, renamed over to. The file at from is about to be replaced
// by a new file, never changed in place, so both names keep the original bytes. Falls back
// to copyAtomically.
CopyResult preserveAtomically(const QString &from, const QString &to);

bool removeFile(const QString &path);

} // namespace GameFiles
