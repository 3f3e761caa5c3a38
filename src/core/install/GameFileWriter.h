#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Every change that install and uninstall make inside the game folder goes through here, so
// that each one is atomic and durable: new content is written to a temporary file, synced to
// the disk and only then renamed over the target, and a failed or interrupted write leaves the
// previous file untouched.
namespace GameFiles {

// Creates the folder that holds filePath, with all missing parents.
bool makeParentFolder(const QString &filePath);

// New content for one file, written to a temporary file and invisible until commit() renames
// it over the target. Dropped without a trace when not committed. The temporary lies in
// tempFolder when one is given (the patch folder, which uninstall removes whole, so an
// interrupted run leaves nothing in the game's own folders), otherwise beside the target.
class Replacement
{
public:
    explicit Replacement(const QString &target, const QString &tempFolder = QString());
    ~Replacement();
    Replacement(Replacement &&) noexcept;
    Replacement &operator=(Replacement &&) noexcept;
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    bool open();
    bool write(const char *data, qsizetype length);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    enum class Sync
    {
        Now,  // the data is on the disk when seal() returns
        Later // left to syncData() or a sync of the whole volume (markDurable())
    };
    // Flushes, syncs the data to the disk (unless told Later) and closes the temporary; false
    // when any write failed. May run on another thread than commit().
    bool seal(Sync sync = Sync::Now);
    // Syncs the data of a temporary sealed with Sync::Later; true at once when it needs none.
    bool syncData();
    // The temporary's data is on the disk by other means (its volume was synced).
    void markDurable() { m_needsSync = false; }
    // Seals when not yet done and syncs what is still unsynced, then renames over the target.
    // False when anything before failed or the rename did; the target is then untouched.
    bool commit();
    void cancel();

    const QString &target() const { return m_target; }
    // The new file takes the access rights of path instead of those of the file it replaces.
    void keepPermissionsOf(const QString &path) { m_permissionsFrom = path; }

private:
    bool moveInto(const QString &from);

    QString m_target;
    QString m_tempFolder;
    QString m_tempPath;
    QString m_permissionsFrom;
    std::unique_ptr<QFile> m_temp;
    qint64 m_written = 0;
    qint64 m_writtenBack = 0; // where the last write-back began
    bool m_writeFailed = false;
    bool m_sealed = false;
    bool m_needsSync = false;
};

enum class CopyResult
{
    Ok,
    SourceUnreadable,
    TargetUnwritable,
    ReplaceFailed
};
// Copies from over to atomically (temporary file, synced, then rename), with from's access
// rights, as a link would have them.
CopyResult copyAtomically(const QString &from, const QString &to,
                          const QString &tempFolder = QString());

// Keeps the current content of from at to without copying it where the file system allows:
// a hard link to a temporary name, renamed over to (a link is never half made). The file at
// from is then only ever replaced by a new file, never changed in place, so both names keep
// the original bytes. Falls back to copyAtomically.
CopyResult preserveAtomically(const QString &from, const QString &to,
                              const QString &tempFolder = QString());

bool removeFile(const QString &path);

// Whether both files can be read and hold the same bytes.
bool sameContent(const QString &a, const QString &b);

// Whether a file name is one of the temporaries made here.
bool isTemporaryName(const QString &fileName);
// Removes the temporaries an interrupted run left directly in folder.
void removeTemporaries(const QString &folder);

} // namespace GameFiles
