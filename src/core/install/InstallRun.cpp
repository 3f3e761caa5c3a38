// An install run: decodes package records and writes them into the game folder.
//
// Small payloads are decoded (RC4, inflate, SHA-256) on a pool of threads while the install
// thread reads ahead, and each lands in a temporary file; every change to the game folder
// (folders, backups, journal lines, renames, the manifest records and progress) still happens
// on the install thread, strictly in stream order. Large payloads are streamed through in
// bounded chunks, so memory stays small whatever their size.
//
// With backups on, each recorded file goes: content synced in a temporary of the patch folder,
// backup of the game's file (link or synced copy, renamed into place), journal line appended
// and synced, rename over the target. A kill between any two of these leaves a state that the
// journal's fold turns into a manifest that undoes exactly what happened.
//
// Small files take these steps a batch at a time, so that the syncs are paid per batch, not
// per file: the batch's temporaries and backups are made durable together (one sync of the
// volume where the system has one, the pool's sync of each file where it has not), then one
// journal append and sync for all their lines, then the renames in stream order, then one sync
// of each folder they touched. The order per file is the one above, so the fold needs no rule
// of its own for a batch.

#include "InstallRun.h"
#include "Backup.h"
#include "DiskCase.h"
#include "EntryLimits.h"
#include "EntryPath.h"
#include "EntryState.h"
#include "FaultPoint.h"
#include "GameFileWriter.h"
#include "InstallRecord.h"
#include "Journal.h"
#include "Manifest.h"
#include "PackageFormat.h"
#include "PayloadCodec.h"
#include "Sha256.h"
#include "config/InstallSettings.h"

#include "platform/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>

namespace {

// A batch ends at whichever comes first.
constexpr int kBatchFiles = 256;
constexpr qint64 kBatchBytes = 32 << 20;

struct DecodeJob
{
    enum Result
    {
        Damaged,
        OpenFailed,
        WriteFailed,
        Ready
    };
    QByteArray payload;
    QString target;
    QString tempFolder;
    Result result = Damaged;
    std::unique_ptr<GameFiles::Replacement> file; // sealed, when Ready
    QString sha256;
    qint64 size = 0;
    QSemaphore done;
};

void runDecodeJob(DecodeJob &job, const QByteArray &key)
{
    QByteArray content;
    const bool decoded = decodePayload(std::move(job.payload), key, content);
    job.payload = QByteArray();
    if (!decoded)
        return;
    job.sha256 = QString::fromLatin1(Sha256::hash(content).toHex());
    job.size = content.size();
    auto file = std::make_unique<GameFiles::Replacement>(job.target, job.tempFolder);
    if (!file->open()) {
        job.result = DecodeJob::OpenFailed;
        return;
    }
    // Synced here, in parallel, where the system cannot sync a volume at once; otherwise the
    // batch makes its files durable together. The rename waits for the install thread's turn.
    const auto sync = volumesCanBeSynced() ? GameFiles::Replacement::Sync::Later
                                           : GameFiles::Replacement::Sync::Now;
    if (!file->write(content) || !file->seal(sync)) {
        job.result = DecodeJob::WriteFailed;
        return;
    }
    NYX_FAULT_POINT("content-sealed");
    job.file = std::move(file);
    job.result = DecodeJob::Ready;
}

struct Pending
{
    enum Kind
    {
        Decoded,
        StreamFromMemory,
        Failure
    } kind = Decoded;
    QString path;
    QString target;
    bool recorded = false;
    qint64 positionAfter = 0;
    qint64 heldBytes = 0;
    std::shared_ptr<DecodeJob> job;
    QByteArray payload; // StreamFromMemory
    QString failure;    // Failure
};

InstallJournal::Record journalLine(const Pending &p, bool overwritten, const QString &backup,
                                   const QString &sha256, qint64 size)
{
    InstallJournal::Record line;
    line.path = p.path;
    line.action = overwritten ? QStringLiteral("overwritten") : QStringLiteral("added");
    line.backup = overwritten ? backup : QString();
    line.sha256 = sha256;
    line.size = size;
    return line;
}

// A decoded file waiting in the batch for its backup, journal line and rename.
struct Staged
{
    Pending p;
    std::unique_ptr<GameFiles::Replacement> file;
    QString sha256;
    qint64 size = 0;
    QString backup;
    bool overwritten = false;
    bool fresh = false; // its backup was made in this batch
};

} // namespace

class InstallRun::Impl
{
public:
    Impl(QIODevice &device, const QString &root, const InstallSettings &settings, int start,
         int end, Progress progress)
        : m_progress(std::move(progress))
        , m_device(device)
        , m_root(root)
        , m_settings(settings)
        , m_start(start)
        , m_end(end)
        , m_diskCase(root)
    {
        m_pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 8));
        // A batch's worth read ahead: the pool decodes the next batch while this thread waits
        // for the syncs of the last one. ReadAheadBytes still bounds the memory.
        m_maxPending = qMax(2 * m_pool.maxThreadCount(), kBatchFiles);
    }

    ~Impl() { discardPending(); }

    bool run();

    QJsonArray entries;
    QString error;

private:
    using Source = std::function<qint64(char *, qint64)>;

    bool readOne(bool &streamEnded);
    bool commitFront();
    bool commitAll();
    bool stage(Pending p);
    bool commitBatch();
    bool backUpBatch(std::vector<Staged> &batch, QStringList &folders);
    bool renameBatch(std::vector<Staged> &batch);
    void removeFreshBackups(const std::vector<Staged> &batch);
    bool commitPrepared(const Pending &p, GameFiles::Replacement &file, const QString &sha256,
                        qint64 size);
    bool commitStreamed(const Pending &p, qint64 payloadSize, const Source &source);
    bool startRecord();
    bool prepareBackup(const Pending &p, QString &backup, bool &overwritten, bool &fresh,
                       QString *unsyncedFolder = nullptr);
    void record(const Pending &p, bool overwritten, const QString &backup, const QString &sha256,
                qint64 size);
    void progressAfter(qint64 position);
    void carryOver();
    bool finish();
    bool fail(const QString &message);
    void discardPending();
    bool makeFolderFor(const QString &filePath);
    bool makeFolder(const QString &folder);
    void removeCreatedFolders();

    const Progress m_progress;
    QIODevice &m_device;
    const QString m_root;
    const InstallSettings m_settings;
    const int m_start;
    const int m_end;
    qint64 m_total = 0;
    QString m_rootPrefix;
    QString m_backupPrefix; // the backup folder followed by "/", when it lies inside the root
    QByteArray m_key;
    bool m_recordSwitch = false;
    QMap<QString, QJsonObject> m_previous;
    int m_recordedThisRun = 0;
    QString m_tempFolder;
    InstallJournal::Writer m_journal;
    bool m_journalOpen = false;
    // The backup chosen in this run for each existing game file, by its file key.
    struct KeptBackup
    {
        QString backup;
        bool overwritten = false;
    };
    QHash<QString, KeptBackup> m_kept;
    // The previous install's record of each file by file key, every spelling of it merged in
    // record order (the last content, the first action and backup): what the file held when
    // that install ended, whichever spelling this package uses (letter case too, where names
    // ignore it).
    QHash<QString, QJsonObject> m_previousByTarget;
    // The files this run recorded, by file key: an earlier entry under another spelling of one
    // of them is not carried over beside the new one.
    QSet<QString> m_recordedKeys;
    // Folders this run made, parents first: a failed run takes away those it left empty, so
    // the game folder is as it was before it.
    QStringList m_createdFolders;
    // Folders seen or made this run: each is looked up once, not once for every file in it.
    QSet<QString> m_knownFolders;

    DiskCase m_diskCase;

    QThreadPool m_pool;
    int m_maxPending = 2;
    std::deque<Pending> m_pending;
    qint64 m_heldBytes = 0;
    std::vector<Staged> m_batch;
    qint64 m_batchBytes = 0;
};

bool InstallRun::Impl::run()
{
    m_total = m_device.size();
    m_key = PackageFormat::packageKey(m_settings);
    m_recordSwitch = m_settings.backupEnabled;
    m_rootPrefix = rootPrefixOf(QFileInfo(m_root).absoluteFilePath());
    if (const QString backups = joinClean(m_rootPrefix, m_settings.backupDir);
        isInsideRoot(m_rootPrefix, backups))
        m_backupPrefix = backups + QLatin1Char('/');
    m_tempFolder = QFileInfo(m_root).absoluteFilePath();
    if (!startRecord())
        return false;

    while (!m_device.atEnd()) {
        if (QThread::currentThread()->isInterruptionRequested()) {
            discardPending();
            return fail(QString());
        }
        bool streamEnded = false;
        if (!readOne(streamEnded))
            return false;
        if (streamEnded)
            break;
    }
    if (!commitAll())
        return false;
    return finish();
}

bool InstallRun::Impl::startRecord()
{
    // A journal that an interrupted run left is folded first, so that its backups are kept.
    const QString manifest = joinClean(m_root, m_settings.manifestFile);
    const bool folded = foldInstallJournal(m_root, m_settings);
    if (!m_recordSwitch)
        return true;
    if (!folded)
        return fail(QStringLiteral("Không thể ghi file tại: ") + manifest);
    const QJsonArray previousFiles = readManifestFile(manifest).files;
    m_previous = manifestEntriesByPath(previousFiles);
    for (const RecordedFile &file : recordedFiles(previousFiles, m_rootPrefix))
        m_previousByTarget.insert(filePathKey(file.full), file.entry);
    const QString work = patchWorkFolder(m_root, m_settings);
    if (!work.isEmpty() && makeFolder(work))
        m_tempFolder = work;
    const QString journal = InstallJournal::pathFor(manifest);
    if (!makeFolderFor(journal) || !m_journal.open(journal)) {
        // A read-only volume or folder: name the folder, not a file of ours the user never
        // heard of.
        QString folder = QFileInfo(journal).absolutePath();
        while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
            folder = QFileInfo(folder).absolutePath();
        return fail(QStringLiteral("Không có quyền ghi vào thư mục này: ") +
                    QDir::toNativeSeparators(folder));
    }
    m_journalOpen = true;
    return true;
}

bool InstallRun::Impl::readOne(bool &streamEnded)
{
    const PackageFormat::RecordHeader header = PackageFormat::readRecordHeader(m_device);
    // The size taken at the start: asking the file again costs a system call per entry, a
    // round trip to the server under Wine. A file cut short meanwhile reads short below.
    if (header.size < 1 || m_total - m_device.pos() < header.size) {
        streamEnded = true;
        return true;
    }

    Pending p;
    p.path = header.path;
    p.failure = entryPathRefusal(m_root, m_rootPrefix, header.path, &p.target);
    // A Windows game on a case-sensitive disk: the package's "data/Text.pak" is the game's
    // "Data/text.pak", as Windows would open it; the record and the backup use that spelling.
    if (p.failure.isEmpty()) {
        const QString relative = p.target.mid(m_rootPrefix.size());
        bool ambiguous = false;
        const QString onDisk = m_diskCase.resolve(relative, &ambiguous);
        if (ambiguous) {
            p.failure = diskCaseAmbiguousMessage(header.path);
        } else {
            if (onDisk != relative) {
                p.path = onDisk;
                p.target = m_rootPrefix + onDisk;
            }
            // Told now, not once written: entries read ahead of the writes that spell the
            // same new folder differently must land in it too.
            m_diskCase.noteCreated(onDisk);
        }
    }
    // The backup folder holds the game's own files; a package writing there would replace
    // what the uninstall puts back.
    if (p.failure.isEmpty() && !m_backupPrefix.isEmpty() &&
        isInsideFolder(m_backupPrefix, p.target))
        p.failure =
            QStringLiteral("Bảo mật: Phát hiện đường dẫn ghi đè bản sao lưu -> ") + header.path;
    if (!p.failure.isEmpty()) {
        p.kind = Pending::Failure;
        m_pending.push_back(std::move(p));
        return commitAll(); // reports the failure after the entries before it are written
    }
    // A temporary file is one that really lies in such a folder: "Nyxor_temp/../x" names x,
    // which is recorded and backed up like any other file.
    const QLatin1String temporary("Nyxor_temp/");
    p.recorded = m_recordSwitch &&
                 !(header.path.contains(temporary, Qt::CaseInsensitive) &&
                   p.target.mid(m_rootPrefix.size()).contains(temporary, Qt::CaseInsensitive));

    if (header.size > EntryLimits::InMemoryPayload) {
        if (!commitAll())
            return false;
        p.positionAfter = m_device.pos() + header.size;
        qint64 left = header.size;
        QIODevice &device = m_device;
        return commitStreamed(p, header.size, [&device, &left](char *buffer, qint64 max) {
            const qint64 n = device.read(buffer, qMin(max, left));
            if (n > 0)
                left -= n;
            return n;
        });
    }

    QByteArray payload = m_device.read(header.size);
    p.positionAfter = m_device.pos();
    if (payload.size() != header.size) {
        p.kind = Pending::Failure;
        p.failure = damagedEntryMessage(header.path);
        m_pending.push_back(std::move(p));
        return commitAll();
    }
    quint32 announced = 0;
    peekPayloadLength(payload, m_key, announced);
    if (payload.size() >= 4 && announced > EntryLimits::InMemoryContent) {
        p.kind = Pending::StreamFromMemory;
        p.heldBytes = payload.size();
        p.payload = std::move(payload);
    } else {
        p.heldBytes = payload.size() + qint64(announced);
        auto job = std::make_shared<DecodeJob>();
        job->payload = std::move(payload);
        job->target = p.target;
        job->tempFolder = m_tempFolder;
        p.job = job;
        const QByteArray key = m_key;
        m_pool.start([job, key] {
            runDecodeJob(*job, key);
            job->done.release();
        });
    }
    while (!m_pending.empty() && (int(m_pending.size()) >= m_maxPending ||
                                  m_heldBytes + p.heldBytes > EntryLimits::ReadAheadBytes)) {
        if (!commitFront())
            return false;
    }
    m_heldBytes += p.heldBytes;
    m_pending.push_back(std::move(p));
    return true;
}

bool InstallRun::Impl::commitFront()
{
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    m_heldBytes -= p.heldBytes;
    // Whatever comes before a failure or a streamed entry is written first, as one by one.
    if (p.kind != Pending::Decoded && !commitBatch())
        return false;
    switch (p.kind) {
    case Pending::Failure:
        return fail(p.failure);
    case Pending::StreamFromMemory: {
        qint64 offset = 0;
        const QByteArray &payload = p.payload;
        return commitStreamed(p, payload.size(), [&payload, &offset](char *buffer, qint64 max) {
            const qint64 n = qMin(max, qint64(payload.size()) - offset);
            memcpy(buffer, payload.constData() + offset, size_t(n));
            offset += n;
            return n;
        });
    }
    case Pending::Decoded:
        p.job->done.acquire();
        if (p.job->result == DecodeJob::Ready)
            return stage(std::move(p));
        if (!commitBatch())
            return false;
        switch (p.job->result) {
        case DecodeJob::Damaged:
            return fail(damagedEntryMessage(p.path));
        case DecodeJob::OpenFailed:
            return fail(QStringLiteral("Không thể ghi file tại: ") + p.target);
        case DecodeJob::WriteFailed:
            return fail(QStringLiteral("Khong ghi duoc day du file: ") + p.target);
        case DecodeJob::Ready:
            break;
        }
    }
    return false;
}

bool InstallRun::Impl::commitAll()
{
    while (!m_pending.empty()) {
        if (!commitFront())
            return false;
    }
    return commitBatch();
}

bool InstallRun::Impl::stage(Pending p)
{
    Staged s;
    s.file = std::move(p.job->file);
    s.sha256 = p.job->sha256;
    s.size = p.job->size;
    p.job.reset();
    s.p = std::move(p);
    m_batchBytes += s.size;
    m_batch.push_back(std::move(s));
    if (int(m_batch.size()) >= kBatchFiles || m_batchBytes >= kBatchBytes)
        return commitBatch();
    return true;
}

bool InstallRun::Impl::commitBatch()
{
    if (m_batch.empty())
        return true;
    std::vector<Staged> batch = std::move(m_batch);
    m_batch.clear();
    m_batchBytes = 0;
    NYX_FAULT_POINT("batch-written");

    // A backup that cannot be made ends the batch before its file; the files before it are
    // installed all the same, as they would have been one by one.
    QStringList folders{m_tempFolder};
    const bool backedUp = backUpBatch(batch, folders);
    const QString backupFailure =
        backedUp ? QString()
                 : QStringLiteral("Không sao lưu được bản gốc của file: ") + batch.back().p.path;
    if (!backedUp)
        batch.pop_back();

    // Contents and backup names durable before any journal line names them.
    if (syncVolumes(folders)) {
        for (Staged &s : batch)
            s.file->markDurable();
    } else {
        for (Staged &s : batch) {
            if (!s.file->syncData()) {
                removeFreshBackups(batch);
                return fail(QStringLiteral("Khong ghi duoc day du file: ") + s.p.target);
            }
        }
        for (qsizetype i = 1; i < folders.size(); ++i)
            syncFolder(folders.at(i));
    }
    NYX_FAULT_POINT("batch-durable");

    QList<InstallJournal::Record> lines;
    for (const Staged &s : batch) {
        if (s.p.recorded)
            lines.append(journalLine(s.p, s.overwritten, s.backup, s.sha256, s.size));
    }
    if (!lines.isEmpty()) {
        if (!m_journal.append(lines)) {
            // No line names the copies made for this batch, and its game files are untouched.
            removeFreshBackups(batch);
            return fail(QStringLiteral("Không thể ghi file tại: ") + m_journal.path());
        }
        NYX_FAULT_POINT("batch-journaled");
    }
    if (!renameBatch(batch))
        return false;
    return backedUp || fail(backupFailure);
}

bool InstallRun::Impl::backUpBatch(std::vector<Staged> &batch, QStringList &folders)
{
    for (size_t i = 0; i < batch.size(); ++i) {
        Staged &s = batch[i];
        QString folder;
        if (!prepareBackup(s.p, s.backup, s.overwritten, s.fresh, &folder)) {
            // The failed one stays last, for its message; those after it are dropped.
            batch.erase(batch.begin() + qsizetype(i) + 1, batch.end());
            return false;
        }
        if (!folder.isEmpty() && !folders.contains(folder))
            folders.append(folder);
    }
    return true;
}

bool InstallRun::Impl::renameBatch(std::vector<Staged> &batch)
{
    QStringList touched;
    const qsizetype foldersBefore = m_createdFolders.size();
    QString failure;
    for (Staged &s : batch) {
        if (!makeFolderFor(s.p.target)) {
            failure = QStringLiteral("Không tạo được thư mục cài đặt: ") + s.p.target;
            break;
        }
        if (!s.file->commit()) {
            failure = QStringLiteral("Khong ghi duoc day du file: ") + s.p.target;
            break;
        }
        const QString folder = QFileInfo(s.p.target).absolutePath();
        if (touched.isEmpty() || touched.constLast() != folder)
            touched.append(folder);
        NYX_FAULT_POINT("content-renamed");
        record(s.p, s.overwritten, s.backup, s.sha256, s.size);
        progressAfter(s.p.positionAfter);
    }
    // A folder made here is a new name in its parent.
    for (qsizetype i = foldersBefore; i < m_createdFolders.size(); ++i)
        touched.append(QFileInfo(m_createdFolders.at(i)).absolutePath());
    touched.removeDuplicates();
    NYX_FAULT_POINT("batch-renamed");
    // The renames done are on the disk before the manifest, written after them, can say so.
    for (const QString &folder : std::as_const(touched))
        syncFolder(folder);
    return failure.isEmpty() || fail(failure);
}

void InstallRun::Impl::removeFreshBackups(const std::vector<Staged> &batch)
{
    for (const Staged &s : batch) {
        if (s.fresh)
            GameFiles::removeFile(joinClean(m_root, s.backup));
    }
}

bool InstallRun::Impl::prepareBackup(const Pending &p, QString &backup, bool &overwritten,
                                     bool &fresh, QString *unsyncedFolder)
{
    backup.clear();
    overwritten = false;
    fresh = false;
    if (!p.recorded)
        return true;
    // A file written twice in one run (the same path or another spelling of it) keeps the
    // decision made the first time: a new copy would put the patch's own content in the
    // place of the game's original, and a file the run added stays added.
    const QString key = filePathKey(p.target);
    const auto kept = m_kept.constFind(key);
    if (kept != m_kept.constEnd()) {
        backup = kept->backup;
        overwritten = kept->overwritten;
        return true;
    }
    // By the file, not the spelling: two spellings of one file in the earlier record hold the
    // content of the last one, and judging the file by the first would take the patch's own
    // content for a game update and back it up over the original.
    const QJsonObject *previous = nullptr;
    if (const auto found = m_previousByTarget.constFind(key);
        found != m_previousByTarget.constEnd())
        previous = &found.value();
    const bool exists = QFileInfo::exists(p.target);
    // Where the game's copy goes: the one an earlier install made, replaced in place, so every
    // record of this file keeps naming one backup.
    QString destination = m_settings.backupDir + QLatin1Char('/') + p.path;
    if (previous) {
        const QString earlier = previous->value(QLatin1String("backup")).toString();
        const bool hadBackup = !entryBackupPath(m_rootPrefix, *previous).isEmpty();
        const EntryState state =
            exists ? entryStateOf(m_rootPrefix, *previous) : EntryState::Missing;
        // The patch's content (or, after a store repair, the backup's own) is still there:
        // the copy made the first time stays the game's original. A missing file keeps it
        // too: nothing newer exists to replace it with.
        if (state != EntryState::Foreign) {
            backup = hadBackup ? earlier : QString();
            overwritten = hadBackup;
            m_kept.insert(key, {backup, overwritten});
            return true;
        }
        // Neither: the game was updated since. Its new file is the original now, and the
        // stale copy gives way to it.
        if (hadBackup && isInsideFolder(m_backupPrefix, joinClean(m_rootPrefix, earlier)))
            destination = earlier;
    } else if (!exists) {
        m_kept.insert(key, {QString(), false});
        return true;
    }
    if (!makeFolderFor(joinClean(m_root, destination)) ||
        !backupGameFile(m_root, p.path, destination, unsyncedFolder))
        return false;
    NYX_FAULT_POINT("backup-made");
    backup = destination;
    overwritten = true;
    fresh = true;
    m_kept.insert(key, {backup, overwritten});
    return true;
}

bool InstallRun::Impl::commitPrepared(const Pending &p, GameFiles::Replacement &file,
                                      const QString &sha256, qint64 size)
{
    QString backup;
    bool overwritten = false;
    bool fresh = false;
    if (!prepareBackup(p, backup, overwritten, fresh))
        return fail(QStringLiteral("Không sao lưu được bản gốc của file: ") + p.path);
    if (p.recorded) {
        if (!m_journal.append(journalLine(p, overwritten, backup, sha256, size))) {
            // No line names the copy made for this entry, and the game file is untouched.
            if (fresh)
                GameFiles::removeFile(joinClean(m_root, backup));
            return fail(QStringLiteral("Không thể ghi file tại: ") + m_journal.path());
        }
        NYX_FAULT_POINT("journal-appended");
    }
    if (!makeFolderFor(p.target))
        return fail(QStringLiteral("Không tạo được thư mục cài đặt: ") + p.target);
    if (!file.commit())
        return fail(QStringLiteral("Khong ghi duoc day du file: ") + p.target);

    NYX_FAULT_POINT("content-renamed");
    record(p, overwritten, backup, sha256, size);
    progressAfter(p.positionAfter);
    return true;
}

bool InstallRun::Impl::commitStreamed(const Pending &p, qint64 payloadSize, const Source &source)
{
    GameFiles::Replacement file(p.target, m_tempFolder);
    if (!file.open())
        return fail(QStringLiteral("Không thể ghi file tại: ") + p.target);

    Sha256 sha;
    qint64 written = 0;
    const PayloadStreamResult decoded = decodePayloadStream(
        m_key, payloadSize, EntryLimits::StreamChunk, source,
        [&](const char *data, qsizetype length) {
            written += length;
            return file.write(data, length);
        },
        [&](const char *data, qsizetype length) { sha.addData(data, length); });
    if (decoded == PayloadStreamResult::SinkFailed) {
        file.cancel();
        return fail(QStringLiteral("Khong ghi duoc day du file: ") + p.target);
    }
    if (decoded == PayloadStreamResult::Damaged) {
        file.cancel();
        return fail(damagedEntryMessage(p.path));
    }
    if (!file.seal())
        return fail(QStringLiteral("Khong ghi duoc day du file: ") + p.target);
    NYX_FAULT_POINT("content-sealed");
    return commitPrepared(p, file, QString::fromLatin1(sha.result().toHex()), written);
}

void InstallRun::Impl::record(const Pending &p, bool overwritten, const QString &backup,
                              const QString &sha256, qint64 size)
{
    if (!p.recorded)
        return;
    QJsonObject entry;
    entry.insert(QLatin1String("path"), p.path);
    entry.insert(QLatin1String("action"),
                 overwritten ? QLatin1String("overwritten") : QLatin1String("added"));
    entry.insert(QLatin1String("sha256"), sha256);
    entry.insert(QLatin1String("size"), size);
    if (overwritten)
        entry.insert(QLatin1String("backup"), backup);
    entries.append(entry);
    m_previous.remove(p.path);
    m_recordedKeys.insert(filePathKey(p.target));
    ++m_recordedThisRun;
}

void InstallRun::Impl::progressAfter(qint64 position)
{
    const double fraction = m_total > 0 ? double(position) / double(m_total) : 0.0;
    m_progress(m_start + int(fraction * double(m_end - m_start)), false);
}

void InstallRun::Impl::carryOver()
{
    for (auto it = m_previous.constBegin(); it != m_previous.constEnd(); ++it) {
        const QString full = joinClean(m_rootPrefix, it.key());
        if (isInsideRoot(m_rootPrefix, full) && !m_recordedKeys.contains(filePathKey(full)) &&
            QFileInfo::exists(full))
            entries.append(it.value());
    }
    m_previous.clear();
}

bool InstallRun::Impl::finish()
{
    carryOver();
    m_progress(m_end, true);
    return true;
}

bool InstallRun::Impl::fail(const QString &message)
{
    discardPending();
    // What this run already changed stays uninstallable, and a retry keeps the first backups;
    // the journal goes once the manifest says the same.
    if (m_journalOpen) {
        m_journal.close();
        m_journalOpen = false;
        if (m_recordedThisRun > 0)
            carryOver();
        recordInstallRun(m_root, entries, m_settings);
    }
    removeCreatedFolders();
    error = message;
    return false;
}

bool InstallRun::Impl::makeFolderFor(const QString &filePath)
{
    return makeFolder(QFileInfo(filePath).absolutePath());
}

bool InstallRun::Impl::makeFolder(const QString &folder)
{
    if (m_knownFolders.contains(folder))
        return true;
    QStringList missing;
    for (QString f = folder; !QFileInfo::exists(f);) {
        missing.prepend(f);
        const QString parent = QFileInfo(f).absolutePath();
        if (parent == f)
            break;
        f = parent;
    }
    if (missing.isEmpty()) {
        m_knownFolders.insert(folder);
        return true;
    }
    const bool made = QDir().mkpath(folder);
    for (const QString &f : std::as_const(missing)) {
        if (QFileInfo(f).isDir())
            m_createdFolders.append(f);
    }
    if (made)
        m_knownFolders.insert(folder);
    return made;
}

void InstallRun::Impl::removeCreatedFolders()
{
    m_knownFolders.clear();
    // Deepest first; rmdir takes only the ones left empty.
    for (auto it = m_createdFolders.crbegin(); it != m_createdFolders.crend(); ++it)
        QDir().rmdir(*it);
    m_createdFolders.clear();
}

void InstallRun::Impl::discardPending()
{
    m_pending.clear();
    m_heldBytes = 0;
    m_batch.clear(); // their temporaries go; nothing else of them was done yet
    m_batchBytes = 0;
    m_pool.waitForDone();
}

InstallRun::InstallRun(QIODevice &device, const QString &root, const InstallSettings &settings,
                       int start, int end, Progress progress)
    : d(std::make_unique<Impl>(device, root, settings, start, end, std::move(progress)))
{
}

InstallRun::~InstallRun() = default;

InstallRun::Outcome InstallRun::run()
{
    Outcome outcome;
    outcome.finished = d->run();
    outcome.error = d->error;
    outcome.entries = d->entries;
    return outcome;
}
