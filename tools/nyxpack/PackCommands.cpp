/*
 * Builds a package from a folder (packCommand) and reads one back to check it (listCommand). Both
 * load the configuration into the shared store, take InstallSettings from it and derive the
 * package key from those, so a package lists properly only with settings that give the same key.
 * The bytes run in a fixed order: optional carrier, marker line, flag line, then the records,
 * which a flag of 1 moves to a side file in the same folder. Packing finishes its checks of names,
 * carrier and output place before it opens an output.
 */
#include "Cli.h"
#include "FolderListing.h"
#include "ReleaseRules.h"

#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "install/EntryPath.h"
#include "install/Manifest.h"
#include "install/PackageFormat.h"
#include "install/PackageWriter.h"
#include "install/PatchPlacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

int packCommand(const QStringList &args)
{
    cli::Command command(
        QStringLiteral("pack"),
        QStringLiteral("Build a package of every file under PATCH_DIR. OUT is the carrier's bytes "
                       "(if given), the marker line, the flag line and the entry records; with "
                       "--side the flag is 1 and the records go to \"Nyxor.nyx\" beside OUT."),
        QStringLiteral("PATCH_DIR --config CFG -o OUT [--carrier FILE] [--side] [--level N]"));
    command.addConfigOption();
    command.addOption({QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("Package to write."), QStringLiteral("OUT"));
    command.addOption(QStringLiteral("carrier"),
                      QStringLiteral("File whose bytes lead the package."), QStringLiteral("FILE"));
    command.addOption(QStringLiteral("side"),
                      QStringLiteral("Write the records to Nyxor.nyx beside OUT."));
    command.addOption(
        QStringLiteral("level"),
        QStringLiteral("Compression level, %1 (fastest) to %2 (smallest); default %3.")
            .arg(PackageWriter::MinLevel)
            .arg(PackageWriter::MaxLevel)
            .arg(PackageWriter::DefaultLevel),
        QStringLiteral("N"));
    command.addPositional(QStringLiteral("PATCH_DIR"),
                          QStringLiteral("Folder laid out like the game folder."));
    // --help gives 0 and bad usage gives 2, and both end the command here; only -1 goes on.
    if (const int rc = command.parse(args, {QStringLiteral("config"), QStringLiteral("output")});
        rc >= 0)
        return rc;
    PackageWriter::Options options;
    if (command.isSet(QStringLiteral("level"))) {
        // toInt() gives 0 when it fails, so ok is tested as well as the range. With base 10, "3x"
        // and "0x3" are both refused.
        bool ok = false;
        options.level = command.value(QStringLiteral("level")).toInt(&ok, 10);
        if (!ok || options.level < PackageWriter::MinLevel ||
            options.level > PackageWriter::MaxLevel)
            return command.usageError(QStringLiteral("--level takes a number from %1 to %2, not %3")
                                          .arg(PackageWriter::MinLevel)
                                          .arg(PackageWriter::MaxLevel)
                                          .arg(command.value(QStringLiteral("level"))));
    }
    QString error;
    if (!cli::loadConfig(command.value(QStringLiteral("config")), &error))
        return cli::fail(QStringLiteral("nyxpack: ") + error);
    const InstallSettings settings = InstallSettings::fromConfig(ConfigStore::instance());

    // Made absolute once, since the files are later opened by joining their relative path to it.
    const QString dir = QFileInfo(command.positional().at(0)).absoluteFilePath();
    if (!QFileInfo(dir).isDir())
        return cli::fail(QStringLiteral("nyxpack: %1 is not a folder").arg(dir));

    // Settings are checked before the patch folder's name is taken from them, as that name decides
    // which entries are refused below.
    if (const QString problem = patchPlacementProblem(settings); !problem.isEmpty())
        return cli::fail(QStringLiteral("nyxpack pack: ") + problem);
    const QString patchFolder = patchFolderName(settings);

    const std::vector<cli::ListedFile> files = cli::listFilesUnder(dir);
    // A folder with nothing to pack is almost always the wrong folder given, and its package
    // would install nothing while reporting success: refused like any other unusable input.
    if (files.empty())
        return cli::fail(
            QStringLiteral("nyxpack pack: %1 holds no file to pack; nothing written").arg(dir));
    // Every refused file is reported before the command stops, so one run shows all the names to
    // mend.
    int refused = 0;
    for (const cli::ListedFile &file : files) {
        // The path is judged first and the size only if the path passes, so a file gets one reason
        // and counts once.
        QString problem = entryPathProblem(file.rel, patchFolder);
        if (problem.isEmpty() && file.size > PackageWriter::MaxContent)
            problem = QStringLiteral("larger than the package format allows (2 GiB)");
        if (!problem.isEmpty()) {
            cli::err(QStringLiteral("nyxpack pack: refused %1: %2").arg(file.rel, problem));
            ++refused;
        }
    }
    if (refused)
        return cli::fail(
            QStringLiteral("nyxpack pack: %1 file(s) cannot be installed; nothing written")
                .arg(refused));

    // Stays empty without --carrier, and the package then begins with the marker itself.
    QByteArray lead;
    if (command.isSet(QStringLiteral("carrier"))) {
        QFile carrier(command.value(QStringLiteral("carrier")));
        if (!carrier.open(QIODevice::ReadOnly))
            return cli::fail(
                QStringLiteral("nyxpack: cannot read the carrier %1").arg(carrier.fileName()));
        // Read whole, because the marker has to be searched for in all of it and the same bytes
        // are written out below.
        lead = carrier.readAll();
        // The installer reads from the first marker; one inside the carrier would hide ours.
        if (lead.contains(PackageFormat::Marker))
            return cli::fail(QStringLiteral("nyxpack pack: the carrier %1 already contains the "
                                            "package marker \"%2\"")
                                 .arg(carrier.fileName(), QLatin1String(PackageFormat::Marker)));
    }
    const bool side = command.isSet(QStringLiteral("side"));
    const QString outPath = command.value(QStringLiteral("output"));
    // The side file has a fixed name and sits in the folder of OUT, which is where listCommand
    // looks for it.
    const QString recordsPath = side ? QFileInfo(outPath).absolutePath() + QLatin1Char('/') +
                                           QLatin1String(PackageFormat::SideFileName)
                                     : outPath;

    // Written inside the folder it packs, the next run would pack this package into itself.
    for (const QString &written : side ? QStringList{outPath, recordsPath} : QStringList{outPath}) {
        if (liesInsideFolder(written, dir))
            return cli::fail(
                QStringLiteral("nyxpack pack: the output %1 lies inside the folder "
                               "being packed, %2; write it elsewhere")
                    .arg(QDir::toNativeSeparators(written), QDir::toNativeSeparators(dir)));
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a run that
    // fails before then leaves an earlier package as it was.
    QSaveFile out(outPath);
    QSaveFile sideOut(recordsPath);
    // Without --side both objects name the same path, so sideOut must stay unopened; it is opened
    // and committed only when side is set.
    if (!out.open(QIODevice::WriteOnly) || (side && !sideOut.open(QIODevice::WriteOnly)))
        return cli::fail(
            QStringLiteral("nyxpack: cannot write %1").arg(side ? recordsPath : outPath));
    // Results of these writes are not tested here: QSaveFile remembers a write error and commit()
    // then returns false.
    out.write(lead);
    // A package without carrier or side file starts with the marker, a line break, "0", a line
    // break, and the first record follows directly.
    out.write(QByteArray(PackageFormat::Marker) + '\n' + (side ? "1\n" : "0\n"));
    QSaveFile &records = side ? sideOut : out;

    // Blocks are compressed on every processor and written in sorted order; a large entry's
    // payload is put together beside the output rather than in the system temp folder, which
    // may be held in memory.
    options.spillFolder = QFileInfo(recordsPath).absolutePath();
    PackageWriter writer(records, PackageFormat::packageKey(settings), options);
    qint64 contentBytes = 0;
    bool ok = true;
    for (const cli::ListedFile &file : files) {
        contentBytes += file.size;
        // The first failure ends the loop, as the package is given up anyway.
        if (!(ok = writer.addFile(file.rel, dir + QLatin1Char('/') + file.rel, file.size)))
            break;
    }
    // finish() stands on the left of && so that it runs even after a failed addFile(); the other
    // way round it would be skipped.
    ok = writer.finish() && ok;
    if (!ok) {
        // Drops the temporary files, so neither target changes.
        out.cancelWriting();
        sideOut.cancelWriting();
        // A failing output device is reported with the path being written; any other failure has
        // its own text in the writer.
        if (writer.deviceFailed())
            return cli::fail(
                QStringLiteral("nyxpack: cannot write %1").arg(side ? recordsPath : outPath));
        return cli::fail(QStringLiteral("nyxpack pack: ") + writer.errorString());
    }
    if (!out.commit() || (side && !sideOut.commit()))
        return cli::fail(QStringLiteral("nyxpack: cannot write %1").arg(outPath));
    // A program as carrier makes a program: the output runs as the carrier did.
    if (command.isSet(QStringLiteral("carrier"))) {
        const QFileDevice::Permissions exec =
            QFileInfo(command.value(QStringLiteral("carrier"))).permissions() &
            (QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
             QFileDevice::ExeOther);
        // Only execute bits are added and the output keeps its others: a carrier with 0755 turns
        // an output with 0644 into 0755.
        if (exec)
            QFile::setPermissions(outPath, QFileInfo(outPath).permissions() | exec);
    }
    // The byte count is the sum of the sizes found by the listing, before compression, not the
    // size of the package.
    cli::out(QStringLiteral("%1 files (%2 bytes) packed into %3")
                 .arg(qsizetype(files.size()))
                 .arg(contentBytes)
                 .arg(side ? outPath + QStringLiteral(" + ") + recordsPath : outPath));
    return cli::Ok;
}

// Nothing is extracted: the entries are decoded only to check and measure them. Refused or damaged
// entries go to stderr and the good ones to stdout, and a single bad one makes the exit code
// Failed.
int listCommand(const QStringList &args)
{
    cli::Command command(QStringLiteral("list"),
                         QStringLiteral("Decode and check every entry of the package in CARRIER "
                                        "and print its size and path."),
                         QStringLiteral("CARRIER --config CFG"));
    command.addConfigOption();
    command.addPositional(QStringLiteral("CARRIER"),
                          QStringLiteral("Carrier file holding the package."));
    if (const int rc = command.parse(args, {QStringLiteral("config")}); rc >= 0)
        return rc;
    QString error;
    if (!cli::loadConfig(command.value(QStringLiteral("config")), &error))
        return cli::fail(QStringLiteral("nyxpack: ") + error);
    const InstallSettings settings = InstallSettings::fromConfig(ConfigStore::instance());

    const QString carrierPath = command.positional().at(0);
    QFile carrier(carrierPath);
    if (!carrier.open(QIODevice::ReadOnly))
        return cli::fail(QStringLiteral("Lỗi khi cài đặt. Vui lòng chạy đúng file cài."));
    const qint64 markerAt = PackageFormat::findMarker(carrier);
    if (markerAt < 0)
        return cli::fail(QStringLiteral("Không tìm thấy dữ liệu game trong file."));
    // Reading must resume at the marker, so that skipping its line leaves the device at the flag.
    carrier.seek(markerAt);
    PackageFormat::skipLine(carrier);
    // Declared outside the branch below because device may point to it until the scan ends.
    QFile side(QFileInfo(carrierPath).path() + QLatin1Char('/') +
               QLatin1String(PackageFormat::SideFileName));
    QIODevice *device = &carrier;
    // With flag 0 the carrier now stands at its first record. Otherwise the records are read from
    // the very start of the side file, which has no marker or flag of its own.
    if (PackageFormat::readFlag(carrier) != 0) {
        if (!side.open(QIODevice::ReadOnly))
            return cli::fail(QStringLiteral("Không tìm thấy file 'Nyxor.nyx'!"));
        device = &side;
    }

    const QByteArray key = PackageFormat::packageKey(settings);
    // No entry is written to disk, so this folder only serves to tell whether a path would leave
    // its root.
    const QString prefix = rootPrefixOf(QStringLiteral("/root"));
    int count = 0;
    int bad = 0;
    int undecoded = 0;
    qint64 totalSize = 0;
    scanRecords(*device, key, [&](const ScannedRecord &record) {
        ++count;
        QString problem = entryPathRefusal(QStringLiteral("/root"), prefix, record.path);
        // Counted whether or not the path was refused, so that the comparison with count after the
        // scan covers every entry seen.
        if (!record.decoded)
            ++undecoded;
        if (problem.isEmpty() && !record.decoded)
            problem = damagedEntryMessage(record.path);
        if (!problem.isEmpty()) {
            cli::err(problem);
            ++bad;
            // Leaving here keeps a bad entry out of totalSize, since a payload that broke off has
            // counted only part of its bytes.
            return;
        }
        totalSize += record.size;
        // Sizes are padded to 12 places, so the paths line up.
        cli::out(QStringLiteral("%1  %2").arg(record.size, 12).arg(record.path));
    });
    // Damage hits an entry or two; every entry failing is a package for another key.
    if (count > 0 && undecoded == count)
        cli::err(QStringLiteral("nyxpack list: ") + otherPackageKeyMessage());
    // The entry count includes the unusable ones while the byte total leaves them out.
    cli::out(QStringLiteral("%1 entries, %2 bytes%3")
                 .arg(count)
                 .arg(totalSize)
                 .arg(bad ? QStringLiteral(", %1 unusable").arg(bad) : QString()));
    return bad ? cli::Failed : cli::Ok;
}
