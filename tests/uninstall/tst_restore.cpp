/*
 * Runs the uninstall functions against real files: each test builds a small game folder in a
 * scratch folder, writes a manifest or journal into it, makes the call and compares the result,
 * the error text and usually a snapshot of the whole tree. Scratch supplies the folders and the
 * settings, the entry helpers build manifest records, and the guards lock files or folders until
 * the test returns. Most tests are table-driven, with a slot ending in _data filling rows that the
 * slot of the same name then fetches by column name. Expected outcomes cover what must stay
 * untouched as well as what must change.
 */
#include "uninstall/Restore.h"

#include "PackageFixture.h"
#include "TestDir.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

using Tree = QMap<QString, QByteArray>;

// Default place of the manifest, relative to the game folder. The tests also take its first
// folder, Nyxor, as the patch folder that a finished uninstall removes.
const QString kManifest = QStringLiteral("Nyxor/nyxor_install.json");
// Sets no constants, so the defaults apply: the manifest at kManifest and the backups under
// Nyxor/bak.
const QByteArray kNoConfig = "{}";
// Moves the manifest into another folder. The patch folder follows it, so an uninstall with this
// configuration removes Mod and leaves Nyxor.
const QByteArray kModConfig = R"({"constants": {"PatchManifestFile": "Mod/state.json"}})";
// A manifest name without a folder puts the manifest among the game's own files. There is then no
// patch folder to remove as a whole, only the manifest and the backup folder.
const QByteArray kBareConfig = R"({"constants": {"PatchManifestFile": "install.json"}})";

// The messages are compared as whole strings, so a change of wording, punctuation or the space
// before the appended path in the uninstall code has to be made here too.
const QString kReadFailed = QStringLiteral("Không đọc được danh sách file đã cài: ");
const QString kDamaged = QStringLiteral("Danh sách file đã cài bị hỏng, không gỡ tự động được.");
const QString kCopyFailed = QStringLiteral("Không khôi phục được bản gốc của: ");
const QString kDeleteFailed = QStringLiteral("Không xoá được file: ");
const QString kFolderFailed = QStringLiteral("Không xoá được thư mục patch: ");

// Permission bits do not hold root back, so tests that rely on a read-only file or folder ask this
// first and skip.
bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}

// The path is taken by value, so the replacement edits a copy and the caller keeps the spelling it
// passed, which some tests need for the manifest entry.
QString slashed(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Gives the checksum as 64 lowercase hex digits, the form the test manifests record.
QString sha256Hex(const QByteArray &content)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

// A file that cannot be opened and one that does not parse both give an empty array, so a caller
// that expects entries fails on the size comparison.
QJsonArray manifestFiles(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(u"files"_s).toArray();
}

// Carries no checksum, so there is nothing to compare the file on disk with. The tests expect such
// a file to be deleted whatever it holds; an added entry with a checksum that does not match is
// left instead.
QJsonObject addedEntry(const QString &path)
{
    return {{u"path"_s, path}, {u"action"_s, u"added"_s}};
}

// The checksum is that of the patched content, not of the original. It is what lets the restore
// tell a file the patch wrote from one that a game update has changed since.
QJsonObject overwrittenEntry(const QString &path, const QByteArray &patched, const QString &backup)
{
    return {{u"path"_s, path},
            {u"action"_s, u"overwritten"_s},
            {u"sha256"_s, sha256Hex(patched)},
            {u"backup"_s, backup}};
}

// A game folder inside a scratch folder, so that paths leading out of the game land where the
// test can watch them. Game-relative paths may use backslashes.
class Scratch
{
public:
    // The configuration goes through testSettings, so a test and the function it calls agree on
    // where the manifest and backups belong.
    explicit Scratch(const QByteArray &config = kNoConfig)
        : settings(testSettings(config))
    {
        // The game folder sits one level below the scratch folder, so a manifest path such as
        // ../outside.txt ends up beside it and still inside the scratch folder.
        m_dir.createDir(QStringLiteral("game"));
    }

    const InstallSettings settings; // what the uninstall commands would be given

    QString game() const { return m_dir.filePath(QStringLiteral("game")); }
    // Joins without cleaning the path, so "." and ".." parts stay in it and can lead out of the
    // game folder.
    QString path(const QString &rel) const { return game() + QLatin1Char('/') + slashed(rel); }
    const TestDir &outer() const { return m_dir; }

    // Writes the file at the slash form of the path and returns the path of the file on disk,
    // which tests hand to a guard or to QFile.
    QString put(const QString &rel, const QByteArray &content) const
    {
        return m_dir.createFile(QStringLiteral("game/") + slashed(rel), content);
    }
    QString mkdir(const QString &rel) const
    {
        return m_dir.createDir(QStringLiteral("game/") + slashed(rel));
    }
    bool has(const QString &rel) const { return QFileInfo::exists(path(rel)); }
    QByteArray read(const QString &rel) const
    {
        return m_dir.read(QStringLiteral("game/") + slashed(rel));
    }

    // Keys are relative to the game folder. Folders appear too, with a trailing slash and empty
    // content, so an emptied folder left behind makes a comparison fail.
    Tree gameTree() const { return TestDir::snapshot(game()); }
    // Keys here are relative to the scratch folder, so the game's files start with "game/" and
    // files beside the game are compared as well.
    Tree all() const { return TestDir::snapshot(m_dir.path()); }

    // What an install leaves behind for a replaced game file.
    QJsonObject overwrite(const QString &rel, const QByteArray &original,
                          const QByteArray &patched) const
    {
        // For data/a.txt the backup is Nyxor/bak/data/a.txt. The prefix is fixed and does not
        // follow the configuration. A path written with backslashes keeps them in the record,
        // while put() turns them into slashes on disk.
        const QString backup = QStringLiteral("Nyxor/bak/") + rel;
        // The patched content replaces whatever the test wrote at this path before, so the
        // original has to be passed in and is not read from disk.
        put(rel, patched);
        put(backup, original);
        return overwrittenEntry(rel, patched, backup);
    }
    // What an install leaves behind for a file the game did not have.
    QJsonObject add(const QString &rel, const QByteArray &content) const
    {
        put(rel, content);
        return addedEntry(rel);
    }

    // The recorded backupDir is the default whatever the settings say. The path may lead out of
    // the game folder, as in the row that keeps its manifest in ../shared.
    void writeManifest(const QJsonArray &files, const QString &rel = kManifest) const
    {
        const QJsonObject top{
            {u"manifestVersion"_s, 1}, {u"backupDir"_s, u"Nyxor/bak"_s}, {u"files"_s, files}};
        put(rel, QJsonDocument(top).toJson());
    }

private:
    TestDir m_dir;
};

// Changes a path's permissions for the life of the guard.
class PermissionGuard
{
public:
    // The old permissions are read in the initialiser list, before the body changes them; read any
    // later, they would be the new ones and the destructor would restore nothing.
    PermissionGuard(const QString &path, QFileDevice::Permissions permissions)
        : m_path(path)
        , m_saved(QFile::permissions(path))
    {
        QFile::setPermissions(path, permissions);
    }
    // A failing QVERIFY or QCOMPARE returns from the test function, so the permissions come back
    // through this destructor on that path too.
    ~PermissionGuard() { QFile::setPermissions(m_path, m_saved); }

private:
    QString m_path;
    QFileDevice::Permissions m_saved;
};

// Qt has separate flags for the file's owner and for the current user, so both are given along
// with group and others. No write flag is among them.
const QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
// A folder on Unix needs the execute bit before anything in it can be reached. With it the files
// can still be read, and only creating, deleting and renaming in the folder are refused.
const QFileDevice::Permissions kReadOnlyFolder = kReadOnly | QFileDevice::ExeOwner |
                                                 QFileDevice::ExeUser | QFileDevice::ExeGroup |
                                                 QFileDevice::ExeOther;

// Keeps a file from being deleted or replaced for the life of the guard, the way each system
// locks it against a player without administrator rights. Linux: the folder that holds it is
// read-only. Windows: the file is held open, as the running game holds it (Windows opens files
// without delete sharing); the read-only attribute of a folder does not stop changes inside it
// there.
class FileLock
{
public:
    explicit FileLock(const QString &file)
#ifdef Q_OS_WIN
        : m_open(file)
    {
        m_locked = m_open.open(QIODevice::ReadOnly);
    }
#else
    {
        // The guard goes on the folder because on Unix deleting or renaming a file needs write
        // permission on the folder that holds it, not on the file.
        m_folder.emplace(QFileInfo(file).absolutePath(), kReadOnlyFolder);
        // Asks the system again through a fresh QFileInfo. Where the permissions have no effect on
        // the current user, as with root, the folder is still writable and locked() reports false.
        m_locked = !QFileInfo(QFileInfo(file).absolutePath()).isWritable();
    }
#endif
    // Check this before relying on the lock. Without it, a lock that did not take hold would look
    // like an uninstall that fails to report an error.
    bool locked() const
    {
        return m_locked;
    }

private:
#ifdef Q_OS_WIN
    QFile m_open;
#else
    std::optional<PermissionGuard> m_folder;
#endif
    bool m_locked = false;
};

// Restores the working folder when it goes out of scope.
class CurrentFolderGuard
{
public:
    // Create the guard before changing the working folder, since it saves the folder current at
    // that moment. The working folder belongs to the whole process, so a change left in place
    // would reach the tests that run afterwards.
    CurrentFolderGuard()
        : m_saved(QDir::currentPath())
    {
    }
    ~CurrentFolderGuard() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

// Paths are relative to the scratch folder, so files of the game need the "game/" prefix. Each
// file holds its own path as text, which makes the contents differ from one another.
void createAll(const TestDir &dir, const QStringList &files, const QStringList &folders)
{
    for (const QString &folder : folders)
        dir.createDir(folder);
    for (const QString &file : files)
        dir.createFile(file, file.toUtf8());
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of its _data slot. A column's name and type must match between addColumn and QFETCH, or the test
// aborts when it fetches the value.
class TestRestore : public QObject
{
    Q_OBJECT

private slots:

    void manifestPath_data();
    void manifestPath();

    void writableCheckWithoutManifest_data();
    void writableCheckWithoutManifest();
    void writableCheckPasses_data();
    void writableCheckPasses();
    void writableCheckBlocks_data();
    void writableCheckBlocks();
    void writableCheckBlocksReadOnlyFile();
    void writableCheckBlocksFileInUse();

    void restoreWithoutManifest_data();
    void restoreWithoutManifest();
    void restoreRejectsDamagedManifest_data();
    void restoreRejectsDamagedManifest();
    void restoreOverwrittenFile_data();
    void restoreOverwrittenFile();
    void restoreDeletesOtherFiles_data();
    void restoreDeletesOtherFiles();
    void restoreLeavesChangedFiles_data();
    void restoreLeavesChangedFiles();
    void restoreOfLeftFilesFinishesLater();
    void restoreIgnoresPathsOutsideGame_data();
    void restoreIgnoresPathsOutsideGame();
    void restoreRemovesPatchFolder_data();
    void restoreRemovesPatchFolder();
    void restoreReportsUnremovablePatchFolder_data();
    void restoreReportsUnremovablePatchFolder();
    void restoreStopsAtFirstFailure_data();
    void restoreStopsAtFirstFailure();
    void restoreFailsInReadOnlyFolder_data();
    void restoreFailsInReadOnlyFolder();
    void restoreRemovesEmptiedFolders_data();
    void restoreRemovesEmptiedFolders();
    void restoreUndoesAWholeInstall();
    void restoreNeverActsOnTheBackupFolder();
    void restoreFoldsAJournalFirst_data();
    void restoreFoldsAJournalFirst();
    void restoreRefusesAGameFolderAsPatchFolder_data();
    void restoreRefusesAGameFolderAsPatchFolder();
};

// --- installManifestPath ---------------------------------------------------------------------

void TestRestore::manifestPath_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    // An empty folder must give an empty path. The relative Nyxor/nyxor_install.json would be
    // looked up in whatever the working folder happens to be.
    QTest::newRow("empty folder") << kNoConfig << u""_s << u""_s;
    QTest::newRow("empty folder, configured name") << kModConfig << u""_s << u""_s;
    QTest::newRow("drive folder") << kNoConfig << u"C:/Games/X"_s
                                  << u"C:/Games/X/Nyxor/nyxor_install.json"_s;
    QTest::newRow("trailing slash")
        << kNoConfig << u"C:/Games/X/"_s << u"C:/Games/X/Nyxor/nyxor_install.json"_s;
    // The "." and the doubled slash go, and y/.. cancels out, which leaves /games/x before the
    // manifest name is added.
    QTest::newRow("folder needing cleanup")
        << kNoConfig << u"/games/./x//y/.."_s << u"/games/x/Nyxor/nyxor_install.json"_s;
    QTest::newRow("configured name") << kModConfig << u"/games/x"_s << u"/games/x/Mod/state.json"_s;
    // With both a bare name and a trailing slash there must still be exactly one slash between
    // folder and name.
    QTest::newRow("configured name without folder")
        << kBareConfig << u"/games/x/"_s << u"/games/x/install.json"_s;
}

void TestRestore::manifestPath()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, folder);
    QFETCH(QString, expected);

    QCOMPARE(installManifestPath(folder, testSettings(config)), expected);
}

// --- checkManifestFilesWritable --------------------------------------------------------------

void TestRestore::writableCheckWithoutManifest_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("folderAtManifest");
    QTest::addColumn<QString>("expected");

    // Without a manifest the check fails and names the manifest itself, relative to the game
    // folder, as the blocked file.
    QTest::newRow("no manifest") << kNoConfig << false << kManifest;
    QTest::newRow("no manifest, configured name") << kModConfig << false << u"Mod/state.json"_s;
    // Something exists at the manifest's path here but cannot be read as a file, which has to
    // count the same as no manifest.
    QTest::newRow("folder where the manifest goes") << kNoConfig << true << kManifest;
}

void TestRestore::writableCheckWithoutManifest()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, folderAtManifest);
    QFETCH(QString, expected);
    Scratch s(config);
    s.put(u"data/a.txt"_s, "game file");
    if (folderAtManifest)
        s.mkdir(kManifest);

    QString blocked;
    QVERIFY(!checkManifestFilesWritable(s.game(), s.settings, &blocked));
    QCOMPARE(blocked, expected);
    // The same call without the output pointer: the argument is optional and leaving it out must
    // not change the answer.
    QVERIFY(!checkManifestFilesWritable(s.game(), s.settings));
}

void TestRestore::writableCheckPasses_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QStringList>("files");   // relative to the scratch folder
    QTest::addColumn<QStringList>("folders"); // idem

    // Rows list a folder (which cannot be opened for writing) wherever an entry must be skipped.
    QTest::newRow("manifest does not parse") << QByteArray(R"({"files": [{"path": "sub"})")
                                             << QStringList() << QStringList{u"game/sub"_s};
    // Valid JSON, but not an object, so it lists no files. The check lets damaged manifests
    // through; restoreFromManifest is the one that refuses them, with its own message. Were the
    // entry read after all, the folder at game/sub would block.
    QTest::newRow("manifest is an array")
        << QByteArray(R"([{"path": "sub"}])") << QStringList() << QStringList{u"game/sub"_s};
    QTest::newRow("no files listed") << QByteArray("{}") << QStringList() << QStringList();
    QTest::newRow("empty path") << QByteArray(R"({"files": [{"path": ""}]})") << QStringList()
                                << QStringList();
    // The blocker folder exists beside the game and could not be opened for writing, so the check
    // passes only if the entry is skipped.
    QTest::newRow("path outside the game") << QByteArray(R"({"files": [{"path": "../blocker"}]})")
                                           << QStringList() << QStringList{u"blocker"_s};
    // Starts inside the game and then climbs two levels, from game/data to the scratch folder.
    // Looking for a leading ".." would not catch it; the path has to be cleaned first.
    QTest::newRow("path leaving through a subfolder")
        << QByteArray(R"({"files": [{"path": "data/../../blocker"}]})") << QStringList()
        << QStringList{u"blocker"_s, u"game/data"_s};
    // A listed file that is gone has nothing to lock, so it must not hold up the uninstall.
    QTest::newRow("missing file") << QByteArray(R"({"files": [{"path": "data/none.txt"}]})")
                                  << QStringList() << QStringList{u"game/data"_s};
    QTest::newRow("writable files")
        << QByteArray(R"({"files": [{"path": "a.txt"}, {"path": "data\\b.txt"}]})")
        << QStringList{u"game/a.txt"_s, u"game/data/b.txt"_s} << QStringList();
}

void TestRestore::writableCheckPasses()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    Scratch s;
    createAll(s.outer(), files, folders);
    s.put(kManifest, manifest);
    const Tree before = s.all();

    QString blocked;
    QVERIFY2(checkManifestFilesWritable(s.game(), s.settings, &blocked), qPrintable(blocked));
    // The check runs before the player's files are changed, so it must not create, truncate or
    // remove anything itself.
    QCOMPARE(s.all(), before);
}

void TestRestore::writableCheckBlocks_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");

    // A folder at a listed path cannot be opened read-write, whoever runs the test.
    QTest::newRow("folder at a listed path")
        << QByteArray(R"({"files": [{"path": "data/sub"}]})") << QStringList()
        << QStringList{u"game/data/sub"_s} << u"data/sub"_s;
    // The raw string holds an escaped backslash, so the manifest path is data\sub. The entry is
    // found on disk as data/sub, yet it is reported in the manifest's spelling.
    QTest::newRow("backslash path named as written")
        << QByteArray(R"({"files": [{"path": "data\\sub"}]})") << QStringList()
        << QStringList{u"game/data/sub"_s} << u"data\\sub"_s;
    // Cleaning the path serves to find the file; the name handed back keeps its "./" and double
    // slash.
    QTest::newRow("path needing cleanup named as written")
        << QByteArray(R"({"files": [{"path": "./data//sub"}]})") << QStringList()
        << QStringList{u"game/data/sub"_s} << u"./data//sub"_s;
    // a.txt can be written, so the search goes on to "one" and stops there. "two" is blocked as
    // well but is not reported.
    QTest::newRow("first blocked entry named")
        << QByteArray(R"({"files": [{"path": "a.txt"}, {"path": "one"}, {"path": "two"}]})")
        << QStringList{u"game/a.txt"_s} << QStringList{u"game/one"_s, u"game/two"_s} << u"one"_s;
    // An empty path, a path outside the game and a missing file come first. Each must be passed
    // over without ending the loop, or the blocked entry after them would be missed.
    QTest::newRow("skipped entries before it")
        << QByteArray(R"({"files": [{"path": ""}, {"path": "../blocker"}, {"path": "none.txt"},)"
                      R"( {"path": "sub"}]})")
        << QStringList() << QStringList{u"blocker"_s, u"game/sub"_s} << u"sub"_s;
}

void TestRestore::writableCheckBlocks()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    Scratch s;
    createAll(s.outer(), files, folders);
    s.put(kManifest, manifest);
    const Tree before = s.all();

    QString blocked;
    QVERIFY(!checkManifestFilesWritable(s.game(), s.settings, &blocked));
    QCOMPARE(blocked, expected);
    QCOMPARE(s.all(), before);
}

void TestRestore::writableCheckBlocksReadOnlyFile()
{
    if (runningAsRoot())
        QSKIP("root may write to read-only files; the folder rows cover this as root");
    Scratch s;
    s.put(u"data/a.txt"_s, "writable");
    const QString locked = s.put(u"data/b.txt"_s, "read-only");
    s.put(kManifest, R"({"files": [{"path": "data/a.txt"}, {"path": "data/b.txt"}]})");
    // Declared after the Scratch object, so it is destroyed first and the file is writable again
    // while the scratch folder still exists.
    PermissionGuard guard(locked, kReadOnly);

    QString blocked;
    QVERIFY(!checkManifestFilesWritable(s.game(), s.settings, &blocked));
    QCOMPARE(blocked, QStringLiteral("data/b.txt"));
    // Finding out whether a file can be written must not empty it or alter its contents.
    QCOMPARE(s.read(u"data/b.txt"_s), QByteArray("read-only"));
}

void TestRestore::writableCheckBlocksFileInUse()
{
    // The running game holds its files open. Windows then refuses to delete or rename over
    // them although they still open for writing, so the check names the file before anything
    // is changed; on Linux an open file is replaced like any other.
    Scratch s;
    s.put(u"data/a.txt"_s, "free");
    const QString held = s.put(u"data/b.txt"_s, "in use");
    s.put(kManifest, R"({"files": [{"path": "data/a.txt"}, {"path": "data/b.txt"}]})");
    QFile game(held);
    // Opened for reading only, so what blocks on Windows is the missing delete sharing and not a
    // competing writer.
    QVERIFY(game.open(QIODevice::ReadOnly));

    QString blocked;
#ifdef Q_OS_WIN
    QVERIFY(!checkManifestFilesWritable(s.game(), s.settings, &blocked));
    QCOMPARE(blocked, QStringLiteral("data/b.txt"));
#else
    QVERIFY2(checkManifestFilesWritable(s.game(), s.settings, &blocked), qPrintable(blocked));
#endif
    game.close();
    // Cleared so that a failure of the last call does not print the name left by the first one.
    // With the handle closed, the check has to pass on both systems.
    blocked.clear();
    QVERIFY2(checkManifestFilesWritable(s.game(), s.settings, &blocked), qPrintable(blocked));
}

// --- restoreFromManifest: the manifest -------------------------------------------------------

void TestRestore::restoreWithoutManifest_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<QString>("manifest");

    QTest::newRow("default name") << kNoConfig << u""_s << kManifest;
    QTest::newRow("game folder with trailing slash") << kNoConfig << u"/"_s << kManifest;
    // A manifest at the default place must not be taken for the configured one.
    QTest::newRow("configured name") << kModConfig << u""_s << u"Mod/state.json"_s;
}

void TestRestore::restoreWithoutManifest()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, folderSuffix);
    QFETCH(QString, manifest);
    Scratch s(config);
    s.put(u"a.txt"_s, "patched");
    s.put(u"Nyxor/bak/a.txt"_s, "original");
    // Leaves a decoy manifest at the default place when another is configured. If it were read,
    // a.txt would be deleted and the tree comparison below would fail.
    if (manifest != kManifest)
        s.writeManifest({addedEntry(u"a.txt"_s)});
    const Tree before = s.all();

    QString error;
    QVERIFY(!restoreFromManifest(s.game() + folderSuffix, s.settings, &error));
    // The path in the message has a single slash after the game folder even when the folder was
    // passed with one at its end.
    QCOMPARE(error, kReadFailed + s.game() + QLatin1Char('/') + manifest);
    QCOMPARE(s.all(), before);
}

void TestRestore::restoreRejectsDamagedManifest_data()
{
    QTest::addColumn<QByteArray>("manifest");

    // The file exists and can be read, so this counts as damaged. The unreadable message is for a
    // manifest that is not there.
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("nyxor install");
    // The closing brackets are missing, but the entry for a.txt is complete in the text. Nothing
    // may be salvaged from it: a.txt has to stay.
    QTest::newRow("cut short") << QByteArray(R"({"files": [{"path": "a.txt", "action": "added"})");
    QTest::newRow("array") << QByteArray(R"([{"path": "a.txt", "action": "added"}])");
    // A bare string or number is valid JSON text but not the object a manifest must be, so these
    // rows expect the same message as unparsable ones.
    QTest::newRow("string") << QByteArray(R"("files")");
    QTest::newRow("number") << QByteArray("42");
}

void TestRestore::restoreRejectsDamagedManifest()
{
    QFETCH(QByteArray, manifest);
    Scratch s;
    s.put(u"a.txt"_s, "patched");
    s.put(u"Nyxor/bak/b.txt"_s, "original");
    s.put(kManifest, manifest);
    const Tree before = s.all();

    QString error;
    QVERIFY(!restoreFromManifest(s.game(), s.settings, &error));
    QCOMPARE(error, kDamaged);
    QCOMPARE(s.all(), before);
}

// --- restoreFromManifest: entries ------------------------------------------------------------

void TestRestore::restoreOverwrittenFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("recordedSha");
    QTest::addColumn<QString>("backup");    // as the manifest records it
    QTest::addColumn<bool>("backupExists"); // at the recorded place, or the usual one
    QTest::addColumn<QByteArray>("expected");

    const QString path = QStringLiteral("data/a.txt");
    const QString bak = QStringLiteral("Nyxor/bak/data/a.txt");
    const QByteArray patched = "patched text\n";
    const QByteArray original = "original text\n";
    QByteArray big;
    // 5 << 19 is 2621440, so the content is 2621447 bytes long. The odd length leaves a partial
    // last block for a copy made in even-sized blocks, and the pattern repeats every 251 bytes, so
    // a lost or shifted power-of-two block changes the contents.
    for (int i = 0; i < (5 << 19) + 7; ++i)
        big += char(i * 7 % 251);

    QTest::newRow("unchanged since install")
        << path << patched << original << sha256Hex(patched) << bak << true << original;
    // Writing the original over the longer patched file without truncating it would leave a tail
    // of patched text.
    QTest::newRow("original shorter than the patch")
        << path << QByteArray("a much longer patched text") << QByteArray("short")
        << sha256Hex("a much longer patched text") << bak << true << QByteArray("short");
    QTest::newRow("original longer than the patch")
        << path << QByteArray("short") << QByteArray("a much longer original text")
        << sha256Hex("short") << bak << true << QByteArray("a much longer original text");
    // An empty backup is still a backup. The result must be an existing file of zero bytes, not a
    // missing one.
    QTest::newRow("original empty")
        << path << patched << QByteArray() << sha256Hex(patched) << bak << true << QByteArray();
    // Empty content has a real checksum, which matches the empty file on disk. That differs from
    // an empty checksum string, which counts as nothing recorded.
    QTest::newRow("patched file empty")
        << path << QByteArray() << original << sha256Hex(QByteArray()) << bak << true << original;
    QTest::newRow("binary original over a megabyte")
        << path << patched << big << sha256Hex(patched) << bak << true << big;
    // Both recorded paths use backslashes while the files lie at the slash forms, so both must be
    // converted before use.
    QTest::newRow("backslash paths")
        << u"data\\a.txt"_s << patched << original << sha256Hex(patched)
        << u"Nyxor\\bak\\data\\a.txt"_s << true << original;
    // The two cases that leave the file also keep its original and a record of it: see
    // restoreLeavesChangedFiles.
    QTest::newRow("no backup recorded")
        << path << patched << original << sha256Hex(patched) << u""_s << true << patched;
    QTest::newRow("backup missing")
        << path << patched << original << sha256Hex(patched) << bak << false << patched;
}

void TestRestore::restoreOverwrittenFile()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, original);
    QFETCH(QString, recordedSha);
    QFETCH(QString, backup);
    QFETCH(bool, backupExists);
    QFETCH(QByteArray, expected);
    Scratch s;
    s.put(path, onDisk);
    // With no backup recorded, the file goes to the usual place under Nyxor/bak, so a row can have
    // a backup on disk that its entry does not mention.
    if (backupExists)
        s.put(backup.isEmpty() ? QStringLiteral("Nyxor/bak/") + path : backup, original);
    s.writeManifest({QJsonObject{{u"path"_s, path},
                                 {u"action"_s, u"overwritten"_s},
                                 {u"sha256"_s, recordedSha},
                                 {u"backup"_s, backup}}});

    QString error;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error), qPrintable(error));
    // Exactly the one file is left, with no temporary file beside it and no patch folder.
    const Tree expectedTree{{QStringLiteral("data/"), QByteArray()}, {slashed(path), expected}};
    QCOMPARE(s.gameTree(), expectedTree);
}

void TestRestore::restoreNeverActsOnTheBackupFolder()
{
    // A manifest entry naming a backup as an added file, listed before the file it belongs to:
    // deleting it first would lose the game's only copy.
    Scratch s;
    const QJsonObject game = s.overwrite(u"data/a.pak"_s, "original a", "patched a");
    // The second spelling names the same file through "./", so a comparison with the prefix
    // Nyxor/bak on the uncleaned path would let the deletion through.
    s.writeManifest(
        {addedEntry(u"Nyxor/bak/data/a.pak"_s), addedEntry(u"Nyxor/./bak/data/a.pak"_s), game});
    QString error;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error), qPrintable(error));
    QCOMPARE(s.read(u"data/a.pak"_s), QByteArray("original a"));
    QVERIFY(!s.has(u"Nyxor"_s));
}

void TestRestore::restoreDeletesOtherFiles_data()
{
    QTest::addColumn<QJsonObject>("entry");

    const QString path = QStringLiteral("data/a.txt");
    const QString bak = QStringLiteral("Nyxor/bak/data/a.txt");
    const QString onDiskSha = sha256Hex("patch file");

    QTest::newRow("added") << addedEntry(path);
    QTest::newRow("added, matching checksum")
        << QJsonObject{{u"path"_s, path}, {u"action"_s, u"added"_s}, {u"sha256"_s, onDiskSha}};
    // A missing or unknown action is handled like "added": the file is deleted.
    QTest::newRow("no action") << QJsonObject{{u"path"_s, path}};
    QTest::newRow("unknown action") << QJsonObject{{u"path"_s, path}, {u"action"_s, u"replaced"_s}};
    QTest::newRow("backslash path") << addedEntry(u"data\\a.txt"_s);
    // Only the exact word restores, even with a matching checksum and backup.
    QTest::newRow("action in capitals") << QJsonObject{{u"path"_s, path},
                                                       {u"action"_s, u"Overwritten"_s},
                                                       {u"sha256"_s, onDiskSha},
                                                       {u"backup"_s, bak}};
}

void TestRestore::restoreDeletesOtherFiles()
{
    QFETCH(QJsonObject, entry);
    Scratch s;
    s.put(u"data/a.txt"_s, "patch file");
    s.put(u"data/keep.txt"_s, "game file");
    // A backup is present in each row, so an entry wrongly treated as overwritten would bring
    // a.txt back with "original" and show up in the tree.
    s.put(u"Nyxor/bak/data/a.txt"_s, "original");
    s.writeManifest({entry});

    QString error;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error), qPrintable(error));
    // The data folder stays because keep.txt, which no entry lists, is still in it.
    const Tree expected{{QStringLiteral("data/"), QByteArray()},
                        {QStringLiteral("data/keep.txt"), QByteArray("game file")}};
    QCOMPARE(s.gameTree(), expected);
}

void TestRestore::restoreLeavesChangedFiles_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QByteArray>("onDisk");   // empty: no file; "<dir>": a folder
    QTest::addColumn<QByteArray>("expected"); // what the game has afterwards ("<dir>" as above)
    QTest::addColumn<bool>("originalKept");   // the backup stays, with a record of the file

    const QString path = QStringLiteral("data/a.txt");
    const QString bak = QStringLiteral("Nyxor/bak/data/a.txt");
    const QJsonObject overwritten = overwrittenEntry(path, "patched", bak);
    const QJsonObject added{
        {u"path"_s, path}, {u"action"_s, u"added"_s}, {u"sha256"_s, sha256Hex("patched")}};
    // A copy of the overwritten entry with its checksum blanked. Even a file that still holds the
    // patched text must then be left, since nothing proves that it is the patch's.
    QJsonObject noChecksum = overwritten;
    noChecksum.insert(u"sha256"_s, u""_s);

    QTest::newRow("replaced file changed by a game update")
        << overwritten << QByteArray("game update") << QByteArray("game update") << true;
    QTest::newRow("replaced file with no checksum recorded")
        << noChecksum << QByteArray("patched") << QByteArray("patched") << true;
    // An added file has no original to keep. The file on disk stays and is reported, while the
    // record and the whole patch folder go.
    QTest::newRow("added file replaced by one of the game's")
        << added << QByteArray("official file") << QByteArray("official file") << false;
    QTest::newRow("added file's place now a folder")
        << added << QByteArray("<dir>") << QByteArray("<dir>") << false;
    // Not left: already the game's own again, or put back where it went missing.
    QTest::newRow("store put the original back")
        << overwritten << QByteArray("original") << QByteArray("original") << false;
    // No file is there to protect, so the original is put back from its backup.
    QTest::newRow("replaced file deleted since")
        << overwritten << QByteArray() << QByteArray("original") << false;
}

void TestRestore::restoreLeavesChangedFiles()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, expected);
    QFETCH(bool, originalKept);
    Scratch s;
    const QString path = u"data/a.txt"_s;
    const QString bak = u"Nyxor/bak/data/a.txt"_s;
    s.put(u"data/keep.txt"_s, "game file");
    // Creating a file below data/a.txt turns that path into a folder, with a content that can be
    // checked afterwards.
    if (onDisk == "<dir>")
        s.put(path + u"/inner.txt"_s, "inner");
    else if (!onDisk.isEmpty())
        s.put(path, onDisk);
    // Only the entries for replaced files have the backup key, so added files get no original in
    // the backup folder.
    if (entry.contains(u"backup"_s))
        s.put(bak, "original");
    // A file that is still the patch's, beside it, goes as always.
    s.put(u"data/b.txt"_s, "patched b");
    s.put(u"Nyxor/bak/data/b.txt"_s, "original b");
    // The ordinary entry comes second, so it is restored only if leaving the first file does not
    // end the run.
    s.writeManifest(
        {entry, overwrittenEntry(u"data/b.txt"_s, "patched b", u"Nyxor/bak/data/b.txt"_s)});

    QString error;
    QList<LeftFile> left;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error, &left), qPrintable(error));
    QCOMPARE(s.read(u"data/b.txt"_s), QByteArray("original b"));
    QCOMPARE(s.read(u"data/keep.txt"_s), QByteArray("game file"));
    if (expected == "<dir>")
        QCOMPARE(s.read(path + u"/inner.txt"_s), QByteArray("inner"));
    else
        QCOMPARE(s.read(path), expected);
    // The backup of a restored file goes even when the patch folder has to stay for another file.
    QVERIFY(!s.has(u"Nyxor/bak/data/b.txt"_s));
    // The manifest is rewritten to hold just the left file. The entry for b.txt has been dealt
    // with and must be gone, which gives a size of 1. The backup reported to the caller is the
    // recorded path, relative to the game.
    if (originalKept) {
        QCOMPARE(s.read(bak), QByteArray("original"));
        const QJsonArray files = manifestFiles(s.path(kManifest));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).toObject().value(u"path"_s).toString(), path);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.at(0).path, path);
        QCOMPARE(left.at(0).backup, bak);
    } else {
        QVERIFY(!s.has(u"Nyxor"_s));
        // Of the rows without a kept original, only "official file" is a file that differs from
        // both the patch and the original, so it alone is reported. A folder, a missing file and a
        // file already back to "original" give an empty list.
        const bool toldLeft = !onDisk.isEmpty() && onDisk != "<dir>" && onDisk != "original";
        QCOMPARE(left.size(), toldLeft ? 1 : 0);
        if (toldLeft)
            QVERIFY(left.at(0).backup.isEmpty());
    }
}

void TestRestore::restoreOfLeftFilesFinishesLater()
{
    // The record of a left file is one the next uninstall acts on: once the store has put the
    // game's file back, the original goes and so does the patch folder.
    Scratch s;
    const QJsonObject entry = s.overwrite(u"data/a.txt"_s, "original", "patched");
    s.writeManifest({entry});
    // Overwrites the patched file, so its checksum no longer matches the entry written just above.
    s.put(u"data/a.txt"_s, "game update");
    QString error;
    QList<LeftFile> left;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error, &left), qPrintable(error));
    QCOMPARE(left.size(), 1);
    QVERIFY(hasInstallRecord(s.game(), s.settings));
    // Repeating the uninstall with nothing changed must give the same outcome. The same list is
    // passed again, so its size stays 1 only if the call clears it before adding.
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error, &left), qPrintable(error));
    QCOMPARE(left.size(), 1);
    QCOMPARE(s.read(u"Nyxor/bak/data/a.txt"_s), QByteArray("original"));

    // The file now equals its backup, which counts as restored although it does not match the
    // recorded checksum.
    s.put(u"data/a.txt"_s, "original");
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error, &left), qPrintable(error));
    QVERIFY(left.isEmpty());
    const Tree expected{{u"data/"_s, QByteArray()}, {u"data/a.txt"_s, QByteArray("original")}};
    QCOMPARE(s.gameTree(), expected);
}

void TestRestore::restoreIgnoresPathsOutsideGame_data()
{
    QTest::addColumn<QJsonObject>("entry");

    QTest::newRow("parent folder") << addedEntry(u"../outside.txt"_s);
    QTest::newRow("parent folder with backslash") << addedEntry(u"..\\outside.txt"_s);
    QTest::newRow("leaving through a subfolder") << addedEntry(u"data/../../outside.txt"_s);
    // "game2" starts with the game folder's own name, so a prefix comparison without the
    // separating slash would take it for a path inside the game.
    QTest::newRow("folder named like the game") << addedEntry(u"../game2/x.txt"_s);
    // The checksum matches the content of outside.txt and the backup exists, so the location of
    // the path is all that can stop the replacement.
    QTest::newRow("overwritten outside")
        << overwrittenEntry(u"../outside.txt"_s, "outside", u"Nyxor/bak/outside.txt"_s);
    // Its folder must not be taken for one the patch emptied.
    QTest::newRow("missing file beside the game") << addedEntry(u"../sibling/gone.txt"_s);
    // This path and the next both clean up to the game folder itself, which must be neither
    // deleted nor counted as a file in it.
    QTest::newRow("the game folder itself") << addedEntry(u"."_s);
    QTest::newRow("the game folder through a subfolder") << addedEntry(u"data/.."_s);
    QTest::newRow("empty path") << addedEntry(u""_s);
}

void TestRestore::restoreIgnoresPathsOutsideGame()
{
    QFETCH(QJsonObject, entry);
    Scratch s;
    s.outer().createFile(u"outside.txt"_s, "outside");
    s.outer().createFile(u"game2/x.txt"_s, "other game");
    s.outer().createDir(u"sibling"_s);
    s.put(u"data/inside.txt"_s, "game file");
    s.put(u"Nyxor/bak/outside.txt"_s, "backup");
    s.writeManifest({entry});
    Tree expected = s.all();
    // The one difference allowed is that the patch folder disappears. Its own key ends in a slash,
    // so the prefix covers the folder as well as its contents.
    expected.removeIf([](const auto &item) { return item.key().startsWith(u"game/Nyxor/"); });

    QString error;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error), qPrintable(error));
    QCOMPARE(s.all(), expected);
}

// --- restoreFromManifest: the patch folder ---------------------------------------------------

void TestRestore::restoreRemovesPatchFolder_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("manifest");  // relative to the game
    QTest::addColumn<QStringList>("files"); // relative to the scratch folder
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("kept");

    // The patch folder goes as a whole, including a log that no entry mentions.
    QTest::newRow("default folder, no files listed")
        << kNoConfig << kManifest
        << QStringList{u"game/Nyxor/bak/data/a.txt"_s, u"game/Nyxor/log/install.txt"_s}
        << QStringList{u"game/Nyxor"_s} << QStringList();
    // Only the folder of the configured manifest goes. The default name Nyxor means nothing here,
    // so a folder called that stays.
    QTest::newRow("configured folder")
        << kModConfig << u"Mod/state.json"_s
        << QStringList{u"game/Mod/bak/x.txt"_s, u"game/Nyxor/readme.txt"_s}
        << QStringList{u"game/Mod"_s} << QStringList{u"game/Nyxor/readme.txt"_s};
    // The patch folder is the first part of the manifest's path, Mod, and not the folder directly
    // around the file, Mod/meta.
    QTest::newRow("manifest two folders down")
        << QByteArray(R"({"constants": {"PatchManifestFile": "Mod/meta/state.json"}})")
        << u"Mod/meta/state.json"_s << QStringList{u"game/Mod/bak/x.txt"_s}
        << QStringList{u"game/Mod"_s} << QStringList();
    // Without a patch folder, just the manifest and Nyxor/bak are removed. Nyxor itself stays
    // because notes.txt is not a backup.
    QTest::newRow("bare manifest name")
        << kBareConfig << u"install.json"_s
        << QStringList{u"game/Nyxor/bak/x.txt"_s, u"game/Nyxor/notes.txt"_s}
        << QStringList{u"game/install.json"_s, u"game/Nyxor/bak"_s}
        << QStringList{u"game/Nyxor/notes.txt"_s};
    // The configured backup folder takes the place of the default, so a Nyxor/bak that happens to
    // exist is left alone.
    QTest::newRow("bare manifest name, configured backup folder")
        << QByteArray(R"({"constants": {"PatchManifestFile": "install.json",)"
                      R"( "PatchBackupDir": "backup"}})")
        << u"install.json"_s << QStringList{u"game/backup/data/x.txt"_s, u"game/Nyxor/bak/y.txt"_s}
        << QStringList{u"game/install.json"_s, u"game/backup"_s}
        << QStringList{u"game/Nyxor/bak/y.txt"_s};
    // A backup folder outside the game may be shared with something else. It stays, and the
    // uninstall still succeeds.
    QTest::newRow("bare manifest name, backup folder outside the game")
        << QByteArray(R"({"constants": {"PatchManifestFile": "install.json",)"
                      R"( "PatchBackupDir": "../shared"}})")
        << u"install.json"_s << QStringList{u"shared/x.txt"_s}
        << QStringList{u"game/install.json"_s} << QStringList{u"shared/x.txt"_s};
    // Here even the manifest stays, because nothing outside the game folder may be deleted. The
    // call still returns success.
    QTest::newRow("manifest outside the game")
        << QByteArray(R"({"constants": {"PatchManifestFile": "../shared/state.json"}})")
        << u"../shared/state.json"_s << QStringList{u"shared/x.txt"_s} << QStringList()
        << QStringList{u"shared/x.txt"_s, u"shared/state.json"_s};
}

void TestRestore::restoreRemovesPatchFolder()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, manifest);
    QFETCH(QStringList, files);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, kept);
    Scratch s(config);
    // Each row also gets game/a.txt, which no entry lists, so every case checks that removing the
    // patch's folders spares the game's own files.
    createAll(s.outer(), files + QStringList{u"game/a.txt"_s}, {});
    s.writeManifest({}, manifest);

    QString error;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error), qPrintable(error));
    for (const QString &rel : gone)
        QVERIFY2(!s.outer().exists(rel), qPrintable(rel));
    for (const QString &rel : kept + QStringList{u"game/a.txt"_s})
        QVERIFY2(s.outer().exists(rel), qPrintable(rel));
}

void TestRestore::restoreReportsUnremovablePatchFolder_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<QString>("folder");        // the one removal fails on
    QTest::addColumn<QString>("expectedError"); // empty: the failure is ignored

    // A locked file in the patch folder (FileLock) stops a user without administrator rights.
    // A link in place of the folder is removed as a link, so the linked rows succeed and show
    // that what it points to, outside the game, is left alone.
    for (const bool linked : {true, false}) {
        const char *how = linked ? "linked" : "locked";
        QTest::addRow("%s patch folder", how) << linked << kNoConfig << kManifest << u"Nyxor"_s
                                              << (linked ? QString() : kFolderFailed + u"Nyxor"_s);
        QTest::addRow("%s configured patch folder", how)
            << linked << kModConfig << u"Mod/state.json"_s << u"Mod"_s
            << (linked ? QString() : kFolderFailed + u"Mod"_s);
        // No error is expected even when the folder is locked: with a bare manifest name, a backup
        // folder that cannot be removed does not fail the uninstall.
        QTest::addRow("%s backup folder beside a bare manifest name", how)
            << linked << kBareConfig << u"install.json"_s << u"Nyxor/bak"_s << u""_s;
    }
}

void TestRestore::restoreReportsUnremovablePatchFolder()
{
    QFETCH(bool, linked);
    QFETCH(QByteArray, config);
    QFETCH(QString, manifest);
    QFETCH(QString, folder);
    QFETCH(QString, expectedError);
#ifndef Q_OS_UNIX
    if (linked)
        QSKIP("needs symbolic links");
#endif
    if (!linked && runningAsRoot())
        QSKIP("root may delete from read-only folders; the linked rows cover this as root");
    Scratch s(config);
    // Declared after the Scratch object, so the lock is released before the scratch folder is torn
    // down. It stays null in the linked rows.
    std::unique_ptr<FileLock> lock;
    if (linked) {
        const QString target = s.outer().createDir(u"elsewhere"_s);
        s.outer().createFile(u"elsewhere/x.txt"_s, "x");
        // A link can be created only in an existing folder. For Nyxor/bak this makes Nyxor; for
        // Nyxor the parent is the game folder, which is already there.
        QDir().mkpath(QFileInfo(s.path(folder)).absolutePath());
        QVERIFY(QFile::link(target, s.path(folder)));
    } else {
        // The lock sits on a subfolder, so on Unix the patch folder stays writable and the
        // manifest can still be written into it below.
        s.put(folder + u"/locked/x.txt"_s, "x");
        lock = std::make_unique<FileLock>(s.path(folder + u"/locked/x.txt"_s));
        QVERIFY(lock->locked());
    }
    s.writeManifest({s.add(u"a.txt"_s, "patch file")}, manifest);

    QString error;
    const bool ok = restoreFromManifest(s.game(), s.settings, &error);
    QCOMPARE(error, expectedError);
    // Success and an empty message must go together. The added file is gone in either case,
    // because the entries are handled before the patch folder is removed.
    QCOMPARE(ok, expectedError.isEmpty());
    QVERIFY(!s.has(u"a.txt"_s));
    if (ok)
        QVERIFY(!s.has(manifest));
    if (linked)
        QCOMPARE(s.outer().read(u"elsewhere/x.txt"_s), QByteArray("x"));
}

// --- restoreFromManifest: failures -----------------------------------------------------------

void TestRestore::restoreStopsAtFirstFailure_data()
{
    QTest::addColumn<bool>("failOnCopy");
    QTest::addColumn<QString>("expectedError");

    // Made to fail with a folder where a file is expected, which holds whoever runs the test.
    // (A folder where an added file was is not the patch's and is left: restoreLeavesChangedFiles.)
    QTest::newRow("original cannot be copied back") << true << kCopyFailed + u"data/c.txt"_s;
}

void TestRestore::restoreStopsAtFirstFailure()
{
    QFETCH(bool, failOnCopy);
    QFETCH(QString, expectedError);
    Scratch s;
    s.put(u"data/b.txt"_s, "b original");
    s.put(u"data/e.txt"_s, "e original");
    if (failOnCopy)
        s.put(u"data/c.txt"_s, "c original");
    // Taken before anything is patched. The second run at the end has to bring the tree back to
    // exactly this state.
    const Tree original = s.gameTree();

    QJsonArray files;
    // The order of the entries matters: new1 and b come before the one that fails, new4 and e
    // after it. That is how the checks below can tell finished work from work not started.
    files.append(s.add(u"data/new1.txt"_s, "new 1"));
    files.append(s.overwrite(u"data/b.txt"_s, "b original", "b patched"));
    if (failOnCopy) {
        s.put(u"data/c.txt"_s, "c patched");
        // With a folder where the backup file should be, the original cannot be read, so c.txt has
        // to keep its patched content.
        s.mkdir(u"Nyxor/bak/data/c.txt"_s);
        s.put(u"Nyxor/bak/data/c.txt/x"_s, "x");
        files.append(overwrittenEntry(u"data/c.txt"_s, "c patched", u"Nyxor/bak/data/c.txt"_s));
    } else {
        s.put(u"data/c/inner.txt"_s, "inner");
        files.append(addedEntry(u"data/c"_s));
    }
    files.append(s.add(u"extra/new4.txt"_s, "new 4"));
    files.append(s.overwrite(u"data/e.txt"_s, "e original", "e patched"));
    s.writeManifest(files);

    QString error;
    QVERIFY(!restoreFromManifest(s.game(), s.settings, &error));
    QCOMPARE(error, expectedError);
    // The entries before the failure are done and are not rolled back, while those after it are
    // untouched. The manifest and the backup of e.txt must survive, since a later run depends on
    // them.
    QVERIFY(!s.has(u"data/new1.txt"_s));
    QCOMPARE(s.read(u"data/b.txt"_s), QByteArray("b original"));
    if (failOnCopy)
        QCOMPARE(s.read(u"data/c.txt"_s), QByteArray("c patched"));
    else
        QVERIFY(s.has(u"data/c/inner.txt"_s));
    QCOMPARE(s.read(u"extra/new4.txt"_s), QByteArray("new 4"));
    QCOMPARE(s.read(u"data/e.txt"_s), QByteArray("e patched"));
    QVERIFY(s.has(kManifest));
    QCOMPARE(s.read(u"Nyxor/bak/data/e.txt"_s), QByteArray("e original"));

    // Once the cause is gone, a second run finishes the job.
    if (failOnCopy) {
        QVERIFY(QDir(s.path(u"Nyxor/bak/data/c.txt"_s)).removeRecursively());
        s.put(u"Nyxor/bak/data/c.txt"_s, "c original");
    } else {
        QVERIFY(QDir(s.path(u"data/c"_s)).removeRecursively());
    }
    error.clear();
    // Now new1.txt is already gone and b.txt already holds its original. The second run must
    // accept both as finished and carry on with the rest.
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error), qPrintable(error));
    QCOMPARE(s.gameTree(), original);
}

void TestRestore::restoreFailsInReadOnlyFolder_data()
{
    QTest::addColumn<bool>("overwritten");

    // Either way the patched file cannot go: the game's copy is never put in its place, and the
    // player is told which file could not be removed.
    QTest::newRow("patched file cannot be replaced") << true;
    QTest::newRow("file cannot be deleted") << false;
}

void TestRestore::restoreFailsInReadOnlyFolder()
{
    QFETCH(bool, overwritten);
    if (runningAsRoot())
        QSKIP("root may write in read-only folders; restoreStopsAtFirstFailure covers this");
    Scratch s;
    const QJsonObject entry = overwritten ? s.overwrite(u"data/a.txt"_s, "original", "patched")
                                          : s.add(u"data/a.txt"_s, "patched");
    s.writeManifest({entry});
    const Tree before = s.gameTree();
    // Taken after the files, the manifest and the snapshot are in place; on Unix nothing more can
    // be created in data from here on.
    FileLock lock(s.path(u"data/a.txt"_s));
    QVERIFY(lock.locked());

    QString error;
    QVERIFY(!restoreFromManifest(s.game(), s.settings, &error));
    QCOMPARE(error, kDeleteFailed + u"data/a.txt"_s);
    // The patched file stays where it was, never deleted ahead of its replacement, and nothing
    // of the attempt is left in the game's folders or the patch folder.
    QCOMPARE(s.read(u"data/a.txt"_s), QByteArray("patched"));
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would be
    // noticed.
    QCOMPARE(
        QDir(s.path(u"data"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{u"a.txt"_s});
    QCOMPARE(s.gameTree(), before);
}

// --- restoreFromManifest: emptied folders ----------------------------------------------------

void TestRestore::restoreRemovesEmptiedFolders_data()
{
    QTest::addColumn<QStringList>("listed");   // added files, created by the test
    QTest::addColumn<QStringList>("missing");  // added files already gone
    QTest::addColumn<QStringList>("unlisted"); // game files
    QTest::addColumn<QStringList>("folders");  // empty game folders
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<bool>("relative");        // game folder given relative to the working one
    QTest::addColumn<QStringList>("expected"); // the game tree left

    const QStringList none;
    // Both data/sub and data directly hold a listed file, so both must go. That works only if sub
    // is removed first, whatever order the manifest uses; the next row reverses it.
    QTest::newRow("nested folders, deeper listed first")
        << QStringList{u"data/sub/a.txt"_s, u"data/b.txt"_s} << none << none << none << u""_s
        << false << none;
    QTest::newRow("nested folders, shallower listed first")
        << QStringList{u"data/b.txt"_s, u"data/sub/a.txt"_s} << none << none << none << u""_s
        << false << none;
    // Only a/b/c held a listed file. Its parents are left although they are now empty, because the
    // manifest does not show that the patch made them.
    QTest::newRow("only direct parents") << QStringList{u"a/b/c/f.txt"_s} << none << none << none
                                         << u""_s << false << QStringList{u"a/"_s, u"a/b/"_s};
    QTest::newRow("folder keeps an unlisted file")
        << QStringList{u"data/a.txt"_s} << none << QStringList{u"data/keep.txt"_s} << none << u""_s
        << false << QStringList{u"data/"_s, u"data/keep.txt"_s};
    // An empty subfolder that no listed file was in belongs to the game, and it keeps data from
    // being removed as well.
    QTest::newRow("folder keeps a subfolder")
        << QStringList{u"data/a.txt"_s} << none << none << QStringList{u"data/saves"_s} << u""_s
        << false << QStringList{u"data/"_s, u"data/saves/"_s};
    // The file was deleted before the uninstall, yet its folder is still cleaned up. data/ did not
    // hold the file directly, so it remains.
    QTest::newRow("listed file already gone")
        << none << QStringList{u"data/old/gone.txt"_s} << none << QStringList{u"data/old"_s}
        << u""_s << false << QStringList{u"data/"_s};
    QTest::newRow("backslash paths") << QStringList{u"data\\sub\\a.txt"_s, u"data\\b.txt"_s} << none
                                     << none << none << u""_s << false << none;
    // The folder that holds this file is the game folder itself, which must survive even when
    // nothing is left in it.
    QTest::newRow("top-level file")
        << QStringList{u"a.txt"_s} << none << none << none << u""_s << false << none;
    QTest::newRow("game folder with trailing slash")
        << QStringList{u"a.txt"_s, u"data/b.txt"_s} << none << none << none << u"/"_s << false
        << none;
    QTest::newRow("relative game folder")
        << QStringList{u"a.txt"_s, u"data/sub/a.txt"_s, u"data/b.txt"_s} << none << none << none
        << u""_s << true << none;
}

void TestRestore::restoreRemovesEmptiedFolders()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, unlisted);
    QFETCH(QStringList, folders);
    QFETCH(QString, folderSuffix);
    QFETCH(bool, relative);
    QFETCH(QStringList, expected);
    Scratch s;
    QJsonArray files;
    for (const QString &rel : listed)
        files.append(s.add(rel, "patch file"));
    for (const QString &rel : missing)
        files.append(addedEntry(rel));
    for (const QString &rel : unlisted)
        s.put(rel, "game file");
    for (const QString &rel : folders)
        s.mkdir(rel);
    s.writeManifest(files);

    // Created in every row and before setCurrent, so the working folder is put back even if a
    // check fails halfway.
    CurrentFolderGuard cwd;
    QString game = s.game();
    if (relative) {
        // The settings and the manifest stay the same; only the way the game folder is named
        // changes, to "game" seen from the scratch folder.
        QVERIFY(QDir::setCurrent(s.outer().path()));
        game = QStringLiteral("game");
    }
    QString error;
    QVERIFY2(restoreFromManifest(game + folderSuffix, s.settings, &error), qPrintable(error));
    QVERIFY(QFileInfo(s.game()).isDir());
    // A QMap returns its keys in sorted order, so the expected list has to be sorted the same way
    // before comparing.
    expected.sort();
    QCOMPARE(s.gameTree().keys(), expected);
}

// --- end to end ------------------------------------------------------------------------------

void TestRestore::restoreUndoesAWholeInstall()
{
    Scratch s;
    // The lengths are given explicitly because these contents include zero bytes, where a plain
    // string literal would end. The header is 5 bytes, which makes the file 3005 bytes long.
    s.put(u"Game.exe"_s, QByteArray("MZ\x90\0\x03", 5) + QByteArray(3000, '\x7f'));
    s.put(u"readme.txt"_s, "Read me\r\n");
    s.put(u"data/text/strings.bin"_s, QByteArray("\0\1\2strings", 10));
    s.put(u"data/text/menu.txt"_s, "Start\nQuit\n");
    s.put(u"data/fonts/main.fnt"_s, QByteArray(4096, 'F'));
    s.put(u"saves/slot1.sav"_s, "save game");
    // An empty folder of the game's own. No entry lists a file in it, so the uninstall must not
    // clear it away.
    s.mkdir(u"logs"_s);
    const Tree original = s.gameTree();

    // What an install leaves: replaced files with their backups, new files, a manifest.
    QJsonArray files;
    files.append(s.overwrite(u"data/text/strings.bin"_s, original.value(u"data/text/strings.bin"_s),
                             "Chuỗi đã dịch"));
    // The manifest records the path with backslashes, while the snapshot's keys use slashes, hence
    // the two spellings.
    files.append(s.overwrite(u"data\\fonts\\main.fnt"_s, original.value(u"data/fonts/main.fnt"_s),
                             QByteArray(5000, 'V')));
    files.append(s.overwrite(u"readme.txt"_s, original.value(u"readme.txt"_s), "Đọc tôi\r\n"));
    files.append(s.add(u"data/text/extra.txt"_s, "thêm"));
    // data/vi and data/vi/ui each hold an added file directly, so both folders are expected to
    // vanish with their files.
    files.append(s.add(u"data/vi/readme-vi.txt"_s, "tiếng Việt"));
    files.append(s.add(u"data/vi/ui/labels.txt"_s, "nhãn"));
    // An added file inside the patch folder goes either through its entry or with the folder.
    // Having both must not cause an error.
    files.append(s.add(u"Nyxor/launcher.cfg"_s, "cfg"));
    s.writeManifest(files);
    // Guards the test itself: if the setup had changed nothing, the comparison at the end would
    // prove nothing.
    QVERIFY(s.gameTree() != original);

    QString blocked;
    QVERIFY2(checkManifestFilesWritable(s.game(), s.settings, &blocked), qPrintable(blocked));
    QString error;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error), qPrintable(error));
    QCOMPARE(s.gameTree(), original);

    // Nothing is left to undo.
    QVERIFY(!restoreFromManifest(s.game(), s.settings, &error));
    // The first run removed the manifest along with the patch folder, so a second one ends with
    // the unreadable message and changes no file.
    QCOMPARE(error, kReadFailed + installManifestPath(s.game(), s.settings));
    QCOMPARE(s.gameTree(), original);
}

void TestRestore::restoreFoldsAJournalFirst_data()
{
    QTest::addColumn<bool>("withManifest");
    QTest::newRow("journal alone") << false;
    QTest::newRow("journal beside an earlier manifest") << true;
}

void TestRestore::restoreFoldsAJournalFirst()
{
    // What a killed install leaves: journal lines for a replaced and an added file, and
    // perhaps the manifest of an install before it.
    QFETCH(bool, withManifest);
    Scratch s;
    s.put(u"Game.exe"_s, "exe");
    // The file is created in both rows, but its entry reaches the manifest in only one of them.
    // The expected tree below depends on that difference.
    const QJsonObject earlier = s.add(u"old/added.txt"_s, "earlier install");
    if (withManifest)
        s.writeManifest({earlier});
    // Used for the files it writes; the returned entry is dropped because this change is recorded
    // in the journal and not in a manifest.
    s.overwrite(u"data/a.txt"_s, "original", "patched");
    s.put(u"new/b.txt"_s, "added");
    InstallJournal::Record replaced;
    replaced.path = u"data/a.txt"_s;
    replaced.action = u"overwritten"_s;
    replaced.backup = u"Nyxor/bak/data/a.txt"_s;
    replaced.sha256 = sha256Hex("patched");
    // The length in bytes of "patched", as 5 further down is that of "added". The records describe
    // the files exactly as they are on disk.
    replaced.size = 7;
    InstallJournal::Record added;
    added.path = u"new/b.txt"_s;
    added.action = u"added"_s;
    added.sha256 = sha256Hex("added");
    added.size = 5;
    // The journal lies beside the manifest, under its name with .journal added. The last piece has
    // no line end and is not a complete record; it has to be ignored without losing the two lines
    // before it.
    s.put(u"Nyxor/nyxor_install.json.journal"_s,
          InstallJournal::encodeLine(replaced) + InstallJournal::encodeLine(added) + "0badc0de {");

    QString blocked;
    // With the journal alone there is no manifest file yet, but the check must still pass, unlike
    // a game folder that has neither.
    QVERIFY(checkManifestFilesWritable(s.game(), s.settings, &blocked));
    QString error;
    QVERIFY2(restoreFromManifest(s.game(), s.settings, &error), qPrintable(error));
    Tree expected{{u"Game.exe"_s, "exe"}, {u"data/"_s, {}}, {u"data/a.txt"_s, "original"}};
    // Without the earlier manifest nothing says that old/added.txt came from the patch, so it
    // stays. With it, the file and its emptied folder go too.
    if (!withManifest) {
        expected.insert(u"old/"_s, {});
        expected.insert(u"old/added.txt"_s, "earlier install");
    }
    QCOMPARE(s.gameTree(), expected);
}

// Supplies main() with a QCoreApplication, so the tests need no display. The .moc include after it
// is required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestRestore)
#include "tst_restore.moc"

// --- a configuration that names one of the game's folders as the patch's ----------------------

void TestRestore::restoreRefusesAGameFolderAsPatchFolder_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("manifest");

    // The patch folder is the first part of the manifest's path, here MV_Data. Removing it as
    // usual would take the game's data along.
    QTest::newRow("manifest in the data folder")
        << QByteArray(R"({"constants": {"FolderData": "MV_Data",
                          "PatchManifestFile": "MV_Data/nyxor.json"}})")
        << u"MV_Data/nyxor.json"_s;
    // One folder on the players' disks; on a case-sensitive disk the manifest is found in the
    // spelling configured, and the data folder must still be left.
    QTest::newRow("manifest in the data folder, other case")
        << QByteArray(R"({"constants": {"FolderData": "MV_Data",
                          "PatchManifestFile": "mv_data/nyxor.json"}})")
        << u"mv_data/nyxor.json"_s;
    // The manifest is at its default place, so the backup folder alone is what reaches into the
    // data folder.
    QTest::newRow("backups in the data folder")
        << QByteArray(R"({"constants": {"FolderData": "MV_Data",
                          "PatchBackupDir": "MV_Data/bak"}})")
        << kManifest;
    // The nesting is the other way round: the patch folder, Nyxor, is not the data folder but
    // contains it, so deleting it would delete the data too.
    QTest::newRow("patch folder holding the data folder")
        << QByteArray(R"({"constants": {"FolderData": "Nyxor/MV_Data"}})") << kManifest;
}

void TestRestore::restoreRefusesAGameFolderAsPatchFolder()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, manifest);
    Scratch s(config);
    // Both possible data folders are filled, so whichever one a row configures has a game file to
    // lose.
    s.put(u"MV_Data/Game.dat"_s, "the game's data");
    s.put(u"Nyxor/MV_Data/Game.dat"_s, "the game's data");
    // A perfectly ordinary entry. It must still be on disk afterwards, which shows that the
    // refusal comes before the first entry is handled.
    const QJsonObject added = s.add(u"MV_Data/patch.txt"_s, "translated");
    s.writeManifest({added}, manifest);
    const Tree before = s.all();

    QString error;
    QVERIFY(!restoreFromManifest(s.game(), s.settings, &error));
    // The comparison is case-sensitive, so in the row with the manifest under mv_data the message
    // has to contain the spelling from FolderData.
    QVERIFY2(error.contains(u"MV_Data"_s), qPrintable(error));
    QCOMPARE(s.all(), before);
}
