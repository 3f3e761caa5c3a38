#include "Cli.h"
#include "ReleaseRules.h"

#include "install/EntryPath.h"
#include "install/Manifest.h"
#include "install/PatchPlacement.h"
#include "install/PackageFormat.h"
#include "install/PayloadCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// Payload lengths are signed 32-bit counts in the format; stay clear of the limit.
constexpr qint64 kMaxContent = 0x7f000000;
constexpr qint64 kMaxPayload = 0x7fffffff; // exclusive

// Files above this are streamed through a temporary file instead of being held in memory.
constexpr qint64 kStreamAbove = 64 * 1024 * 1024;
constexpr qint64 kStreamChunk = 1024 * 1024;

struct PackJob
{
    QString rel;
    QString source;
    qint64 size = 0;
    bool streamed = false; // encoded by the writer when its turn comes, not on the pool
    QByteArray payload;
    QString error;
    QSemaphore done;
};

// Encodes job's file a chunk at a time into a temporary file in tempDir, then writes the
// record to records. Memory stays at a few chunks whatever the file's size.
bool writeStreamed(const PackJob &job, const QByteArray &key, const QString &tempDir,
                   QIODevice &records, QString &error)
{
    if (job.size > kMaxContent) { // grew since it was checked
        error = QStringLiteral("%1 is too large for the package format").arg(job.rel);
        return false;
    }
    QFile file(job.source);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(job.source);
        return false;
    }
    // Beside the output rather than in the system temp folder, which may be held in memory.
    QTemporaryFile temp(tempDir + QStringLiteral("/.nyxpack-XXXXXX"));
    if (!temp.open()) {
        error = QStringLiteral("cannot create a temporary file in %1").arg(tempDir);
        return false;
    }
    qint64 payloadSize = 0;
    PayloadEncoder encoder(key, quint32(job.size), [&](const char *data, qsizetype n) {
        payloadSize += n;
        return payloadSize < kMaxPayload && temp.write(data, n) == n;
    });
    QByteArray chunk(kStreamChunk, Qt::Uninitialized);
    qint64 read = 0;
    bool encoded = true;
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) {
            error = QStringLiteral("cannot read %1").arg(job.source);
            return false;
        }
        if (n == 0)
            break;
        read += n;
        if (read > job.size || !(encoded = encoder.feed(chunk.constData(), n)))
            break;
    }
    encoded = encoded && encoder.finish();
    if (!encoded || read != job.size) {
        if (payloadSize >= kMaxPayload)
            error = QStringLiteral("%1 is too large for the package format").arg(job.rel);
        else if (encoder.sinkFailed())
            error = QStringLiteral("cannot write the temporary file %1").arg(temp.fileName());
        else if (read != job.size)
            error = QStringLiteral("%1 changed while it was being packed").arg(job.source);
        else
            error = QStringLiteral("cannot compress %1").arg(job.source);
        return false;
    }
    if (!temp.flush() || !temp.seek(0)) {
        error = QStringLiteral("cannot read back the temporary file %1").arg(temp.fileName());
        return false;
    }
    records.write(PackageFormat::recordHeaderBytes(job.rel, payloadSize));
    for (qint64 left = payloadSize; left > 0;) {
        const qint64 n = temp.read(chunk.data(), qMin(left, qint64(chunk.size())));
        if (n <= 0) {
            error = QStringLiteral("cannot read back the temporary file %1").arg(temp.fileName());
            return false;
        }
        records.write(chunk.constData(), n);
        left -= n;
    }
    return true;
}

} // namespace

int packCommand(const QStringList &args)
{
    cli::Command command(
        QStringLiteral("pack"),
        QStringLiteral("Build a package of every file under PATCH_DIR. OUT is the carrier's bytes "
                       "(if given), the marker line, the flag line and the entry records; with "
                       "--side the flag is 1 and the records go to \"Nyxor.nyx\" beside OUT."),
        QStringLiteral("PATCH_DIR --config CFG -o OUT [--carrier FILE] [--side]"));
    cli::addConfigOption(command.parser());
    command.parser().addOption(QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                                                  QStringLiteral("Package to write."),
                                                  QStringLiteral("OUT")));
    command.parser().addOption(QCommandLineOption(
        QStringLiteral("carrier"), QStringLiteral("File whose bytes lead the package."),
        QStringLiteral("FILE")));
    command.parser().addOption(QCommandLineOption(
        QStringLiteral("side"), QStringLiteral("Write the records to Nyxor.nyx beside OUT.")));
    command.parser().addPositionalArgument(QStringLiteral("PATCH_DIR"),
                                           QStringLiteral("Folder laid out like the game folder."));
    if (const int rc = command.parse(args, 1); rc >= 0)
        return rc;
    if (const int rc = command.requireOptions({QStringLiteral("config"), QStringLiteral("output")});
        rc >= 0)
        return rc;
    QString error;
    if (!cli::loadConfig(command.value(QStringLiteral("config")), &error))
        return cli::fail(QStringLiteral("nyxpack: ") + error);

    const QString dir = QFileInfo(command.positional().at(0)).absoluteFilePath();
    if (!QFileInfo(dir).isDir())
        return cli::fail(QStringLiteral("nyxpack: %1 is not a folder").arg(dir));

    if (const QString problem = patchPlacementProblem(); !problem.isEmpty())
        return cli::fail(QStringLiteral("nyxpack pack: ") + problem);
    const QString patchFolder = patchFolderName();

    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(dir).relativeFilePath(it.next()));
    std::sort(files.begin(), files.end());
    // A folder with nothing to pack is almost always the wrong folder given, and its package
    // would install nothing while reporting success: refused like any other unusable input.
    if (files.isEmpty())
        return cli::fail(
            QStringLiteral("nyxpack pack: %1 holds no file to pack; nothing written").arg(dir));
    int refused = 0;
    for (const QString &rel : files) {
        QString problem = entryPathProblem(rel, patchFolder);
        if (problem.isEmpty() && QFileInfo(dir + QLatin1Char('/') + rel).size() > kMaxContent)
            problem = QStringLiteral("larger than the package format allows (2 GiB)");
        if (!problem.isEmpty()) {
            cli::err(QStringLiteral("nyxpack pack: refused %1: %2").arg(rel, problem));
            ++refused;
        }
    }
    if (refused)
        return cli::fail(
            QStringLiteral("nyxpack pack: %1 file(s) cannot be installed; nothing written")
                .arg(refused));

    QByteArray lead;
    if (command.isSet(QStringLiteral("carrier"))) {
        QFile carrier(command.value(QStringLiteral("carrier")));
        if (!carrier.open(QIODevice::ReadOnly))
            return cli::fail(
                QStringLiteral("nyxpack: cannot read the carrier %1").arg(carrier.fileName()));
        lead = carrier.readAll();
        // The installer reads from the first marker; one inside the carrier would hide ours.
        if (lead.contains(PackageFormat::Marker))
            return cli::fail(QStringLiteral("nyxpack pack: the carrier %1 already contains the "
                                            "package marker \"%2\"")
                                 .arg(carrier.fileName(), QLatin1String(PackageFormat::Marker)));
    }
    const bool side = command.isSet(QStringLiteral("side"));
    const QString outPath = command.value(QStringLiteral("output"));
    const QString recordsPath = side ? QFileInfo(outPath).absolutePath() + QLatin1Char('/') +
                                           QLatin1String(PackageFormat::SideFileName)
                                     : outPath;

    // Written inside the folder it packs, the next run would pack this package into itself.
    for (const QString &written : side ? QStringList{outPath, recordsPath} : QStringList{outPath}) {
        if (liesInsideFolder(written, dir))
            return cli::fail(QStringLiteral("nyxpack pack: the output %1 lies inside the folder "
                                            "being packed, %2; write it elsewhere")
                                 .arg(QDir::toNativeSeparators(written),
                                      QDir::toNativeSeparators(dir)));
    }

    QSaveFile out(outPath);
    QSaveFile sideOut(recordsPath);
    if (!out.open(QIODevice::WriteOnly) || (side && !sideOut.open(QIODevice::WriteOnly)))
        return cli::fail(
            QStringLiteral("nyxpack: cannot write %1").arg(side ? recordsPath : outPath));
    out.write(lead);
    out.write(QByteArray(PackageFormat::Marker) + '\n' + (side ? "1\n" : "0\n"));
    QSaveFile &records = side ? sideOut : out;

    // Files are compressed on several threads and written in sorted order; large ones are
    // streamed by this thread when their turn comes, while the pool goes on with the next.
    const QByteArray key = PackageFormat::packageKeyFromConfig();
    QThreadPool pool;
    pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), 8));
    std::deque<std::shared_ptr<PackJob>> window;
    qint64 contentBytes = 0;
    auto writeFront = [&]() -> bool {
        const std::shared_ptr<PackJob> job = window.front();
        window.pop_front();
        if (job->streamed)
            return writeStreamed(*job, key, QFileInfo(recordsPath).absolutePath(), records, error);
        job->done.acquire();
        if (!job->error.isEmpty()) {
            error = job->error;
            return false;
        }
        records.write(PackageFormat::recordHeaderBytes(job->rel, job->payload.size()));
        records.write(job->payload);
        return true;
    };
    bool ok = true;
    for (const QString &rel : std::as_const(files)) {
        auto job = std::make_shared<PackJob>();
        job->rel = rel;
        job->source = dir + QLatin1Char('/') + rel;
        job->size = QFileInfo(job->source).size();
        contentBytes += job->size;
        job->streamed = job->size > kStreamAbove;
        window.push_back(job);
        if (!job->streamed) {
            pool.start([job, key] {
                QFile file(job->source);
                if (!file.open(QIODevice::ReadOnly)) {
                    job->error = QStringLiteral("cannot read %1").arg(job->source);
                } else {
                    job->payload = encodePayload(file.readAll(), key);
                    if (job->payload.size() >= kMaxPayload)
                        job->error =
                            QStringLiteral("%1 is too large for the package format").arg(job->rel);
                }
                job->done.release();
            });
        }
        if (int(window.size()) >= 2 * pool.maxThreadCount() && !(ok = writeFront()))
            break;
    }
    while (ok && !window.empty())
        ok = writeFront();
    pool.waitForDone();
    if (!ok) {
        out.cancelWriting();
        sideOut.cancelWriting();
        return cli::fail(QStringLiteral("nyxpack pack: ") + error);
    }
    if (!out.commit() || (side && !sideOut.commit()))
        return cli::fail(QStringLiteral("nyxpack: cannot write %1").arg(outPath));
    // A program as carrier makes a program: the output runs as the carrier did.
    if (command.isSet(QStringLiteral("carrier"))) {
        const QFileDevice::Permissions exec =
            QFileInfo(command.value(QStringLiteral("carrier"))).permissions() &
            (QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
             QFileDevice::ExeOther);
        if (exec)
            QFile::setPermissions(outPath, QFileInfo(outPath).permissions() | exec);
    }
    cli::out(QStringLiteral("%1 files (%2 bytes) packed into %3")
                 .arg(files.size())
                 .arg(contentBytes)
                 .arg(side ? outPath + QStringLiteral(" + ") + recordsPath : outPath));
    return cli::Ok;
}

int listCommand(const QStringList &args)
{
    cli::Command command(QStringLiteral("list"),
                         QStringLiteral("Decode and check every entry of the package in CARRIER "
                                        "and print its size and path."),
                         QStringLiteral("CARRIER --config CFG"));
    cli::addConfigOption(command.parser());
    command.parser().addPositionalArgument(QStringLiteral("CARRIER"),
                                           QStringLiteral("Carrier file holding the package."));
    if (const int rc = command.parse(args, 1); rc >= 0)
        return rc;
    if (const int rc = command.requireOptions({QStringLiteral("config")}); rc >= 0)
        return rc;
    QString error;
    if (!cli::loadConfig(command.value(QStringLiteral("config")), &error))
        return cli::fail(QStringLiteral("nyxpack: ") + error);

    const QString carrierPath = command.positional().at(0);
    QFile carrier(carrierPath);
    if (!carrier.open(QIODevice::ReadOnly))
        return cli::fail(QStringLiteral("Lỗi khi cài đặt. Vui lòng chạy đúng file cài."));
    const qint64 markerAt = PackageFormat::findMarker(carrier);
    if (markerAt < 0)
        return cli::fail(QStringLiteral("Không tìm thấy dữ liệu game trong file."));
    carrier.seek(markerAt);
    PackageFormat::skipLine(carrier);
    QFile side(QFileInfo(carrierPath).path() + QLatin1Char('/') +
               QLatin1String(PackageFormat::SideFileName));
    QIODevice *device = &carrier;
    if (PackageFormat::readFlag(carrier) != 0) {
        if (!side.open(QIODevice::ReadOnly))
            return cli::fail(QStringLiteral("Không tìm thấy file 'Nyxor.nyx'!"));
        device = &side;
    }

    const QByteArray key = PackageFormat::packageKeyFromConfig();
    const QString prefix = rootPrefixOf(QStringLiteral("/root"));
    int count = 0;
    int bad = 0;
    int undecoded = 0;
    qint64 totalSize = 0;
    scanRecords(*device, key, [&](const ScannedRecord &record) {
        ++count;
        QString problem = entryPathRefusal(QStringLiteral("/root"), prefix, record.path);
        if (!record.decoded)
            ++undecoded;
        if (problem.isEmpty() && !record.decoded)
            problem = damagedEntryMessage(record.path);
        if (!problem.isEmpty()) {
            cli::err(problem);
            ++bad;
            return;
        }
        totalSize += record.size;
        cli::out(QStringLiteral("%1  %2").arg(record.size, 12).arg(record.path));
    });
    // Damage hits an entry or two; every entry failing is a package for another key.
    if (count > 0 && undecoded == count)
        cli::err(QStringLiteral("nyxpack list: ") + otherPackageKeyMessage());
    cli::out(QStringLiteral("%1 entries, %2 bytes%3")
                 .arg(count)
                 .arg(totalSize)
                 .arg(bad ? QStringLiteral(", %1 unusable").arg(bad) : QString()));
    return bad ? cli::Failed : cli::Ok;
}
