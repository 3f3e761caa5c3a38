/*
 * Runs an install, an uninstall or a check of a game folder from the command line, printing
 * results where a window would show them. The three commands start alike: parse the arguments,
 * load the configuration into the shared ConfigStore, then build InstallSettings from it, so the
 * load has to come first. Installing hands the work to a StartInstall object on a second thread
 * and runs the event loop until that thread ends. Uninstalling and verifying stay on the calling
 * thread, and hold a GameFolderLock from before the journal is folded until they return.
 */
#include "Cli.h"

#include "config/ConfigStore.h"
#include "config/InstallSettings.h"
#include "game/SteamAppState.h"
#include "install/EntryPath.h"
#include "install/EntryState.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"
#include "install/Manifest.h"
#include "install/PatchPlacement.h"
#include "install/Sha256.h"
#include "install/StartInstall.h"
#include "platform/GameFolderLock.h"
#include "platform/Terminal.h"
#include "uninstall/Restore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QThread>

#include <cstdio>

namespace {

// Returns -1 to go on, or the exit status to stop with. That is the convention of Command::parse
// too, so callers test both with rc >= 0.
int loadConfigOf(const cli::Command &command)
{
    QString error;
    if (!cli::loadConfig(command.value(QStringLiteral("config")), &error))
        return cli::fail(QStringLiteral("nyxpack: ") + error);
    return -1;
}

// Reads the shared ConfigStore, so it belongs after loadConfigOf. The fallback has to carry the
// same %1 placeholders as the configured text, because callers apply arg() to whichever comes
// back.
QString constant(const char *key, const QString &fallback)
{
    return ConfigStore::instance().constantString(QLatin1String(key), fallback);
}

} // namespace

int installCommand(const QStringList &args)
{
    cli::Command command(QStringLiteral("install"),
                         QStringLiteral("Install the package in CARRIER into the folder of the "
                                        "game executable EXE, as the window does. Progress goes "
                                        "to stderr."),
                         QStringLiteral("CARRIER --game-exe EXE --config CFG"));
    command.addConfigOption();
    command.addOption(QStringLiteral("game-exe"),
                      QStringLiteral("The game's executable; its folder is the install root."),
                      QStringLiteral("EXE"));
    command.addPositional(QStringLiteral("CARRIER"),
                          QStringLiteral("Carrier file holding the package."));
    // Any result from 0 up ends the command with that status. Testing for rc > 0 instead would let
    // a status of 0 fall through into the install.
    if (const int rc = command.parse(args, {QStringLiteral("game-exe"), QStringLiteral("config")});
        rc >= 0)
        return rc;
    if (const int rc = loadConfigOf(command); rc >= 0)
        return rc;
    const InstallSettings settings = InstallSettings::fromConfig(ConfigStore::instance());

    const QString carrier = command.positional().at(0);
    // Made absolute once, since the place check, the worker and the root named in the closing
    // message all start from this one path.
    const QString gameExe = QFileInfo(command.value(QStringLiteral("game-exe"))).absoluteFilePath();
    if (const QString problem = installPlaceProblem(gameExe, true, settings); !problem.isEmpty())
        return cli::fail(problem);
    // Decides how progress looks: on a terminal one line is rewritten through \r, elsewhere each
    // step is a line of its own, such as "progress 40%", which suits a log.
    const bool live = isTerminal(stderr);

    // The same wiring the window makes: the worker on its own thread, values through queued
    // signals, the thread quitting on either outcome.
    QThread thread;
    // Created without a parent because moveToThread refuses an object that has one. Nothing else
    // owns it, hence the delete further down.
    auto *worker = new StartInstall(settings);
    worker->moveToThread(&thread);
    bool finished = false;
    QString failure;
    // Lives on the main thread and is the receiver of the lambdas below, so they run there through
    // the event loop. That lets finished and failure be plain locals without a lock.
    QObject context;
    // With the worker as receiver, exportGameData runs on the new thread and not on the one that
    // called start().
    QObject::connect(&thread, &QThread::started, worker,
                     [worker, carrier, gameExe] { worker->exportGameData(carrier, gameExe); });
    QObject::connect(worker, &StartInstall::logUpdated, &context,
                     [](const QString &message) { cli::err(message); });
    QObject::connect(worker, &StartInstall::progressUpdated, &context, [live](int percentage) {
        writeTerminalText(stderr, live ? QStringLiteral("\rInstalling... %1%").arg(percentage, 3)
                                       : QStringLiteral("progress %1%\n").arg(percentage));
    });
    QObject::connect(worker, &StartInstall::installationFinished, &context,
                     [&finished] { finished = true; });
    QObject::connect(worker, &StartInstall::errorOccurred, &context,
                     [&failure](const QString &message) { failure = message; });
    // The QThread object itself belongs to the main thread, so quit is queued there behind the
    // lambda connected earlier for the same signal. The outcome is therefore stored before the
    // thread is told to stop; keep these two connections after those above.
    QObject::connect(worker, &StartInstall::installationFinished, &thread, &QThread::quit);
    QObject::connect(worker, &StartInstall::errorOccurred, &thread, &QThread::quit);
    QObject::connect(&thread, &QThread::finished, &context, [] { QCoreApplication::quit(); });
    thread.start();
    QCoreApplication::exec();
    // The finished signal goes out shortly before the thread has really ended. Waiting closes that
    // gap, so the worker can be read and deleted here and the QThread is not destroyed while
    // running.
    thread.wait();
    const int entries = int(worker->recordedEntries().size());
    delete worker; // its thread has ended
    if (live)
        writeTerminalText(stderr, QStringLiteral("\n"));

    // Success needs the explicit finished signal; the loop having ended is not enough. An empty
    // failure means no error text arrived either, which gets the general message.
    if (!finished)
        return cli::fail(failure.isEmpty() ? QStringLiteral("nyxpack install: the run was stopped")
                                           : failure);
    const QString root = QFileInfo(gameExe).absolutePath();
    // Tested before the backup setting, or an empty package would be announced as 0 files recorded
    // in a manifest.
    if (entries == 0)
        cli::out(QStringLiteral("installed into %1; the package held no files, so nothing was "
                                "written or recorded")
                     .arg(root));
    else if (settings.backupEnabled)
        cli::out(QStringLiteral("installed into %1; %2 file(s) recorded in %3")
                     .arg(root)
                     .arg(entries)
                     .arg(installManifestPath(root, settings)));
    else
        cli::out(QStringLiteral("installed into %1 (EnableBackup is off: no backups, no manifest)")
                     .arg(root));
    return cli::Ok;
}

int uninstallCommand(const QStringList &args)
{
    cli::Command command(QStringLiteral("uninstall"),
                         QStringLiteral("Put the game in DIR back from its install manifest: "
                                        "restore replaced files, delete added ones."),
                         QStringLiteral("--game-dir DIR --config CFG"));
    command.addConfigOption();
    command.addGameDirOption();
    if (const int rc = command.parse(args, {QStringLiteral("game-dir"), QStringLiteral("config")});
        rc >= 0)
        return rc;
    if (const int rc = loadConfigOf(command); rc >= 0)
        return rc;
    const InstallSettings settings = InstallSettings::fromConfig(ConfigStore::instance());

    const QString gameDir = QFileInfo(command.value(QStringLiteral("game-dir"))).absoluteFilePath();
    // Only for the message below; the install functions work out the place themselves from gameDir
    // and settings.
    const QString manifest = installManifestPath(gameDir, settings);
    // Held to the end: nothing is looked at or changed while another run is going.
    GameFolderLock lock;
    if (!lock.tryLock(gameDir, GameFolderLock::Exclusive))
        return cli::fail(settings.texts.installBusy);
    // An install that was killed left a journal: it becomes part of the manifest first.
    foldInstallJournal(gameDir, settings);
    // Asked after the fold, so that a killed install which left nothing but its journal still
    // counts as something to remove.
    if (!hasInstallRecord(gameDir, settings))
        return cli::fail(QStringLiteral("nyxpack uninstall: nothing to remove, no install "
                                        "manifest at %1")
                             .arg(manifest));
    // A locked or read-only file ends the run here, before the restore begins, and its name goes
    // into the %1 of the message.
    QString blocked;
    if (!checkManifestFilesWritable(gameDir, settings, &blocked))
        return cli::fail(constant("MsgUninstallBlockedText",
                                  QStringLiteral("Không gỡ được vì file này đang bị khoá hoặc chỉ "
                                                 "đọc:\n%1\n\nNếu game đang mở thì tắt game rồi "
                                                 "thử lại nhé."))
                             .arg(blocked));
    QString error;
    // Filled by the restore with the files it did not put back. They are listed after the success
    // message and leave the exit status at Ok.
    QList<LeftFile> left;
    if (!restoreFromManifest(gameDir, settings, &error, &left))
        return cli::fail(error);
    cli::out(constant("MsgUninstallDoneText", QStringLiteral("Đã gỡ xong Việt hóa nhé!")));
    // Not an error: the game changed these files since the install, so they are its own now.
    for (const LeftFile &file : std::as_const(left)) {
        // An empty backup means there is no kept original to point at, so the line names the file
        // alone.
        if (file.backup.isEmpty())
            cli::out(QStringLiteral("left as it is (changed since install): %1").arg(file.path));
        else
            cli::out(QStringLiteral("left as it is (changed since install): %1; original kept "
                                    "at %2")
                         .arg(file.path, file.backup));
    }
    return cli::Ok;
}

int verifyCommand(const QStringList &args)
{
    cli::Command command(QStringLiteral("verify"),
                         QStringLiteral("Compare every file of the install manifest in DIR with "
                                        "the file on disk: patched (as installed), original (the "
                                        "game's own file is back), foreign (changed since) or "
                                        "missing. Exits 1 unless every file is patched."),
                         QStringLiteral("--game-dir DIR --config CFG"));
    command.addConfigOption();
    command.addGameDirOption();
    if (const int rc = command.parse(args, {QStringLiteral("game-dir"), QStringLiteral("config")});
        rc >= 0)
        return rc;
    if (const int rc = loadConfigOf(command); rc >= 0)
        return rc;
    const InstallSettings settings = InstallSettings::fromConfig(ConfigStore::instance());

    const QString gameDir = QFileInfo(command.value(QStringLiteral("game-dir"))).absoluteFilePath();
    const QString manifestPath = installManifestPath(gameDir, settings);
    // Only reads: a killed install's journal is folded when no other run is going, and a
    // running install or uninstall is never looked at half-way.
    GameFolderLock lock;
    if (!lock.tryLockForReading(gameDir, [&] { foldInstallJournal(gameDir, settings); }))
        return cli::fail(settings.texts.installBusy);
    // Read under the lock and after any fold, so the record is not one that another run is halfway
    // through changing.
    const InstallRecord record = readInstallRecord(gameDir, settings);
    if (!record.opened)
        return cli::fail(QStringLiteral("Không đọc được danh sách file đã cài: ") + manifestPath);
    if (record.damaged)
        return cli::fail(QStringLiteral("Danh sách file đã cài bị hỏng, không gỡ tự động được."));

    // One line per file: what the install wrote, the game's original again (the store undid
    // the patch), something else (the game changed it since), or nothing.
    const QString prefix = rootPrefixOf(gameDir);
    QMap<EntryState, int> counts;
    // Recorded paths that lead out of the game folder. They are kept apart from counts because
    // they have no EntryState.
    int outside = 0;
    for (const RecordedFile &file : recordedFiles(record.files, prefix)) {
        const QString rel = file.entry.value(QLatin1String("path")).toString();
        // Comes before entryStateOf, so a path outside the root is reported and never compared
        // with the disk.
        if (!isInsideRoot(prefix, file.full)) {
            ++outside;
            // The width of -9 pads on the right: "outside" takes nine columns, then one space, and
            // the path starts in the eleventh. The state names below use the same width, so the
            // paths line up.
            cli::out(QStringLiteral("%1 %2").arg(QStringLiteral("outside"), -9).arg(rel));
            continue;
        }
        const EntryState state = entryStateOf(prefix, file.entry);
        ++counts[state];
        cli::out(QStringLiteral("%1 %2").arg(entryStateName(state), -9).arg(rel));
    }
    // value() gives 0 for a state that never occurred. Outside entries are not in these totals:
    // ten patched files and one outside print "10 patched" with zeros after it, yet the command
    // fails.
    cli::out(QStringLiteral("%1 patched, %2 original, %3 foreign, %4 missing")
                 .arg(counts.value(EntryState::Patched))
                 .arg(counts.value(EntryState::Original))
                 .arg(counts.value(EntryState::Foreign))
                 .arg(counts.value(EntryState::Missing)));
    // Twelve patched files and one missing give false. A record without files leaves every number
    // at 0 and gives true.
    const bool allPatched = outside == 0 && counts.value(EntryState::Original) == 0 &&
                            counts.value(EntryState::Foreign) == 0 &&
                            counts.value(EntryState::Missing) == 0;
    // The game's build when the patch went in against Steam's now: an update since may have
    // changed what the patch translates, even where every file still looks patched.
    bool sameBuild = true;
    const QString installedBuild = record.steamBuildId;
    // Builds are compared only when both are known. Without Steam's state or a recorded build,
    // sameBuild stays true and the files alone decide.
    if (const SteamAppState steam = steamAppStateOf(gameDir);
        steam.found && !installedBuild.isEmpty()) {
        sameBuild = steam.buildId == installedBuild;
        cli::out(QStringLiteral("steam build: %1 when installed, %2 now%3")
                     .arg(installedBuild, steam.buildId,
                          sameBuild ? QString() : QStringLiteral(" (the game was updated since)")));
    }
    // Both must hold: with every file patched but build 100 recorded and 101 now, the result is
    // still Failed.
    return allPatched && sameBuild ? cli::Ok : cli::Failed;
}
