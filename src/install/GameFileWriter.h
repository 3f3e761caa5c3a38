#pragma once

#include <QSaveFile>
#include <QString>

// Every change that install and uninstall make inside the game folder goes through here, so
// that each one is atomic: new content is written beside the target and renamed over it, and a
// failed or interrupted write leaves the previous file untouched.
namespace GameFiles {

// Creates the folder that holds filePath, with all missing parents.
bool makeParentFolder(const QString &filePath);

// New content for one file, invisible until commit().
class Replacement
{
public:
    explicit Replacement(const QString &target);
    bool open();
    bool write(const char *data, qsizetype length);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Renames the new content over the target; false when anything before failed.
    bool commit();
    void cancel();

private:
    QSaveFile m_file;
    bool m_writeFailed = false;
};

enum class CopyResult { Ok, SourceUnreadable, TargetUnwritable, ReplaceFailed };
// Copies from over to atomically (temporary file beside to, then rename).
CopyResult copyAtomically(const QString &from, const QString &to);

bool removeFile(const QString &path);

} // namespace GameFiles
