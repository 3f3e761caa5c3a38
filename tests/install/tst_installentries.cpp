// The entry reader: records, path guards, damaged payloads, backups, the manifest and progress.

#include "InstallHarness.h"

#include "config/ConfigStore.h"
#include "install/DiskCase.h"
#include "install/EntryLimits.h"
#include "install/Manifest.h"
#include "install/PayloadCodec.h"
#include "uninstall/Restore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

namespace {

// A game folder with its executable, a file the patch replaces and the carrier beside it.
struct Game
{
    // Everything happens under this one temporary folder: the game lives in game/ and the carrier
    // right beside it. A write that climbs out of the game folder by one level still lands inside
    // dir, where a snapshot of dir.path() sees it.
    TestDir dir;
    QString exe;
    QString root;
    // Handed both to the install and, in the tests that uninstall, to restoreFromManifest, so the
    // two agree on where the manifest and the backups are.
    InstallSettings settings;

    // The executable has to be created before root is taken from it. absolutePath() gives the
    // folder without a trailing slash, which is why callers add "/" themselves.
    explicit Game(const QByteArray &config = kTestConfig)
        : settings(testSettings(config))
    {
        exe = dir.createFile(QStringLiteral("game/Game.exe"), "game executable");
        root = QFileInfo(exe).absolutePath();
        dir.createFile(QStringLiteral("game/data/script.txt"), "original script");
    }
    // Written under the same name each time, so a second install in one Game takes the place of
    // the first one's carrier. It lies outside root, so snapshots of the game folder don't contain
    // it.
    QString carrier(const PackageFixture &package) const
    {
        return dir.createFile(QStringLiteral("carrier.bin"), package.carrier());
    }
    // May be called repeatedly on one Game. What a later run knows of an earlier one is then what
    // that run left on disk, which the reinstall tests rely on.
    WorkerRun install(const PackageFixture &package) const
    {
        return runInstall(carrier(package), exe, settings);
    }
    QByteArray read(const QString &rel) const { return dir.read(QStringLiteral("game/") + rel); }
    bool exists(const QString &rel) const { return dir.exists(QStringLiteral("game/") + rel); }
    // Reads the place the default test settings name. A test whose settings put the manifest
    // elsewhere has to read it by its own path, as installsWithItsOwnSettings() does.
    QJsonObject manifest() const
    {
        return readJson(root + QStringLiteral("/Nyxor/nyxor_install.json"));
    }
    // Compares the recorded spelling exactly, letter case and dot segments included, so pass the
    // path as the manifest spells it. If a path is listed twice the first entry is returned; if it
    // isn't listed the result is an empty object, which tests check with isEmpty().
    QJsonObject entry(const QString &path) const
    {
        const QJsonArray files = manifest().value(QLatin1String("files")).toArray();
        for (const QJsonValue &value : files) {
            if (value.toObject().value(QLatin1String("path")).toString() == path)
                return value.toObject();
        }
        return QJsonObject();
    }
};

} // namespace

class TestInstallEntries : public QObject
{
    Q_OBJECT

private slots:
    void writesEntries();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row. Each run builds its own Game, so rows and tests share no files.
    void pathGuards_data();
    void pathGuards();
    void backupFolderIsRefused_data();
    void backupFolderIsRefused();
    void endsAtTerminatingRecord_data();
    void endsAtTerminatingRecord();
    void damagedPayloadStopsBeforeWriting_data();
    void damagedPayloadStopsBeforeWriting();
    void backsUpAndRecords();
    void secondInstallKeepsFirstBackups();
    void reinstallAfterTheGameChanged_data();
    void reinstallAfterTheGameChanged();
    void failedFirstInstallLeavesNoFolders();
    void twoSpellingsInstalledTwice();
    void samePathTwice();
    void listedTwiceKeepsTheGameCopy();
    void journalGoesWithTheRun();
    void writtenTwiceKeepsGameOriginal_data();
    void writtenTwiceKeepsGameOriginal();
    void letterCaseNamesOneFile_data();
    void letterCaseNamesOneFile();
    void letterCaseOnACaseSensitiveDisk();
    void temporaryFilesAreNotRecorded_data();
    void temporaryFilesAreNotRecorded();
    void climbingOutOfTemporaryFolderIsRecorded_data();
    void climbingOutOfTemporaryFolderIsRecorded();
    void recordSwitchOff();
    void installsWithItsOwnSettings_data();
    void installsWithItsOwnSettings();
    void manifestLayout();
    void failedRunKeepsWhatItWrote();
    void terminatingRecordCarriesOver();
    void refusedWriteLeavesNoTrace();
    void largeEntriesAreStreamed();
    void progressIsThrottled();
    void interruptedRunReportsNothing();
};

// Covers the plain success path: non-ASCII names and contents, an empty file, and names that need
// cleaning before they are used. "a/../b.txt" must land as b.txt, and backslashes must become
// folders on each platform.
void TestInstallEntries::writesEntries()
{
    Game game;
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/script.txt"), "bản dịch")
        .add(QStringLiteral("dữ liệu/hội thoại.txt"), "Xin chào")
        .add(QStringLiteral("empty.bin"), QByteArray())
        .add(QStringLiteral("a/../b.txt"), "cleaned")
        .add(QStringLiteral("win\\style\\path.txt"), "backslashes are separators");
    const WorkerRun run = game.install(package);
    QVERIFY2(run.finished, qPrintable(run.error()));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("bản dịch"));
    QCOMPARE(game.read(QStringLiteral("dữ liệu/hội thoại.txt")), QByteArray("Xin chào"));
    // The size in a record counts the encoded payload, not the content, so an empty file doesn't
    // look like the size 0 that ends the stream. Existence is checked apart from content, because
    // comparing empty bytes alone might not show that a file was made.
    QVERIFY(game.exists(QStringLiteral("empty.bin")));
    QCOMPARE(game.read(QStringLiteral("empty.bin")), QByteArray());
    QCOMPARE(game.read(QStringLiteral("b.txt")), QByteArray("cleaned"));
    // The path is cleaned as text first: "a/.." cancels out, so the folder a must not be created
    // on the way.
    QVERIFY(!game.exists(QStringLiteral("a")));
    QCOMPARE(game.read(QStringLiteral("win/style/path.txt")),
             QByteArray("backslashes are separators"));
    QCOMPARE(run.progress.first(), 1);
    QCOMPARE(run.progress.last(), 100);
}

void TestInstallEntries::pathGuards_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    const QString absolute = QStringLiteral("Bảo mật: Phát hiện đường dẫn tuyệt đối độc hại -> ");
    const QString traversal =
        QStringLiteral("Bảo mật: Phát hiện hành vi Path Traversal ghi đè ra ngoài hệ thống -> ");
    // These rows climb above the game folder once cleaned: "a/../../x" becomes "../x". The
    // backslash row shows that separators are converted before the check.
    QTest::newRow("../x") << QStringLiteral("../x") << traversal;
    QTest::newRow("a/../../x") << QStringLiteral("a/../../x") << traversal;
    QTest::newRow("a\\..\\..\\x") << QStringLiteral("a\\..\\..\\x") << traversal;
    // An empty path, "." and "a/.." all come down to the game folder itself. That is no file to
    // write, and it is refused with the same message as climbing out.
    QTest::newRow("empty") << QString() << traversal;
    QTest::newRow(".") << QStringLiteral(".") << traversal;
    QTest::newRow("a/..") << QStringLiteral("a/..") << traversal;
    // Windows forms of a rooted path are refused on every platform, as the rows carry no platform
    // condition. "C:x" has no slash but still counts: on Windows it is relative to the current
    // folder of drive C, not to the game.
    QTest::newRow("/x") << QStringLiteral("/x") << absolute;
    QTest::newRow("C:/x") << QStringLiteral("C:/x") << absolute;
    QTest::newRow("C:x") << QStringLiteral("C:x") << absolute;
    QTest::newRow("\\\\server\\share\\x") << QStringLiteral("\\\\server\\share\\x") << absolute;
    QTest::newRow("\\x") << QStringLiteral("\\x") << absolute;
    // System calls that take C strings stop at the NUL, so this name could pass a check as one
    // path and then open data/script.txt. The QChar is added separately so that the NUL is really
    // part of the string.
    QTest::newRow("NUL after a game file's name")
        << QStringLiteral("data/script.txt") + QChar(u'\0') + QStringLiteral("x")
        << QStringLiteral("Bảo mật: Phát hiện đường dẫn chứa ký tự NUL -> ");
}

void TestInstallEntries::pathGuards()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    Game game;
    // Taken before the carrier is written, which is why carrier.bin has to be removed from the
    // later snapshot before the two are compared.
    const auto outsideBefore = TestDir::snapshot(game.dir.path());
    PackageFixture package(testKey());
    package.add(QStringLiteral("first.txt"), "written before the bad entry")
        .add(path, "hostile")
        .add(QStringLiteral("after.txt"), "never reached");
    const WorkerRun run = game.install(package);
    QVERIFY(!run.finished);
    // Comparing the whole list proves there was exactly one error. The message ends with the path
    // as the package spelt it, not with the cleaned form.
    QCOMPARE(run.errors, QStringList{message + path});
    // Entries are handled in stream order. A bad path stops the run at that entry: what came
    // before it stays written, and what follows is not reached.
    QCOMPARE(game.read(QStringLiteral("first.txt")), QByteArray("written before the bad entry"));
    QVERIFY(!game.exists(QStringLiteral("after.txt")));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("original script"));
    // Nothing appeared anywhere but inside the game folder.
    auto after = TestDir::snapshot(game.dir.path());
    // erase() already returns the next position, so the iterator is advanced only when the element
    // stays. The game folder is left out here because first.txt, the manifest and such are
    // expected to appear in it.
    for (auto it = after.begin(); it != after.end();) {
        if (it.key().startsWith(QLatin1String("game/")))
            it = after.erase(it);
        else
            ++it;
    }
    auto before = outsideBefore;
    for (auto it = before.begin(); it != before.end();) {
        if (it.key().startsWith(QLatin1String("game/")))
            it = before.erase(it);
        else
            ++it;
    }
    after.remove(QStringLiteral("carrier.bin"));
    // Only names are compared, folders included. Both lists come from sorted maps, so their order
    // can't differ by chance.
    QCOMPARE(after.keys(), before.keys());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/x")) || path != QLatin1String("/x"));
}

void TestInstallEntries::backupFolderIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refused");
    // By the time this entry is read, the package's first entry has replaced data/script.txt and
    // so made this very backup. Writing here would destroy the only copy of the game's file.
    QTest::newRow("the backup just made") << QStringLiteral("Nyxor/bak/data/script.txt") << true;
    QTest::newRow("backslashes") << QStringLiteral("Nyxor\\bak\\data\\script.txt") << true;
    // Cleans to Nyxor/bak/data/script.txt, so the guard has to judge the cleaned path, not the
    // text in the package.
    QTest::newRow("climb into it") << QStringLiteral("x/../Nyxor/./bak/data/script.txt") << true;
    QTest::newRow("new file there") << QStringLiteral("Nyxor/bak/new.txt") << true;
    QTest::newRow("patch folder beside it") << QStringLiteral("Nyxor/readme.txt") << false;
    // As plain text this starts with "Nyxor/bak" too. The guard must match whole folder names, or
    // it would refuse this file for no reason.
    QTest::newRow("similar name") << QStringLiteral("Nyxor/bakery.txt") << false;
    // Windows takes any letter case for the same folder; on Linux this is another folder.
#ifdef Q_OS_WIN
    const bool otherCaseIsTheBackupFolder = true;
#else
    const bool otherCaseIsTheBackupFolder = false;
#endif
    QTest::newRow("other letter case")
        << QStringLiteral("nyxor/BAK/data/script.txt") << otherCaseIsTheBackupFolder;
}

// Each package first replaces data/script.txt, so that a backup exists, and then writes the row's
// path. Refused or not, the backup must still hold the original and the uninstall must be able to
// use it.
void TestInstallEntries::backupFolderIsRefused()
{
    QFETCH(QString, path);
    QFETCH(bool, refused);
    Game game;
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/script.txt"), "patched").add(path, "replacement");
    const WorkerRun run = game.install(package);
    if (refused) {
        QCOMPARE(run.errors,
                 QStringList{QStringLiteral("Bảo mật: Phát hiện đường dẫn ghi đè bản sao lưu -> ") +
                             path});
    } else {
        QVERIFY2(run.finished, qPrintable(run.error()));
    }
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
    QString error;
    // Runs after a refused install as well: a run that stops at an error still has to leave a
    // manifest from which its earlier entries can be undone.
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error), qPrintable(error));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("original script"));
}

void TestInstallEntries::endsAtTerminatingRecord_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("last"); // nothing may follow the tail
    // A record is a path line, a size line and then that many payload bytes. The payload here is a
    // good one, so in the rows that use it only the size field can be what ends the stream.
    const QByteArray payload = PackageFixture(testKey()).payloadFor("not written");
    QTest::newRow("size 0") << "x.txt\n0\n" + payload << false;
    QTest::newRow("size -5") << "x.txt\n-5\n" + payload << false;
    QTest::newRow("size not a number") << "x.txt\nbig\n" + payload << false;
    // The size must exceed what is left in the carrier. With another record behind it the missing
    // byte would be found there, and the record would be read as complete; hence last is true.
    QTest::newRow("size one beyond the end")
        << "x.txt\n" + QByteArray::number(payload.size() + 1) + "\n" + payload << true;
    // An empty path line with no size line after it, so nothing may follow here either.
    QTest::newRow("extra line feed") << QByteArray("\n") << true;
}

// A terminating record is a normal end, not a failure: the run finishes without errors and reaches
// 100, and the entries before it are kept.
void TestInstallEntries::endsAtTerminatingRecord()
{
    QFETCH(QByteArray, tail);
    QFETCH(bool, last);
    Game game;
    PackageFixture package(testKey());
    package.add(QStringLiteral("kept.txt"), "kept").append(tail);
    // A good record behind the terminator shows that reading really stopped there and didn't just
    // skip one bad record.
    if (!last)
        package.add(QStringLiteral("late.txt"), "late");
    const WorkerRun run = game.install(package);
    QVERIFY(run.finished);
    QVERIFY(run.errors.isEmpty());
    QCOMPARE(run.progress.last(), 100);
    QCOMPARE(game.read(QStringLiteral("kept.txt")), QByteArray("kept"));
    QVERIFY(!game.exists(QStringLiteral("x.txt")));
    QVERIFY(!game.exists(QStringLiteral("late.txt")));
}

void TestInstallEntries::damagedPayloadStopsBeforeWriting_data()
{
    QTest::addColumn<QByteArray>("payload");
    const QByteArray key = testKey();
    const QByteArray text = QByteArray("bản dịch mới ").repeated(200);
    QByteArray flipped = encodePayload(text, key);
    // RC4 combines each byte with a key stream by XOR, so flipping a bit in the encoded byte flips
    // the same bit in the decoded one. The damage reaches the decompressor in one single byte.
    flipped[flipped.size() - 6] = char(flipped[flipped.size() - 6] ^ 0x40);
    // Applying RC4 again with the same key undoes it, which gives access to the plain bytes with
    // the length header in front.
    QByteArray wrongLength = rc4Copy(encodePayload(text, key), key);
    // Byte 3 is the lowest of the four header bytes. The text is 19 bytes repeated 200 times, 3800
    // in all, so the header now announces 3801 while the compressed data stays whole. Only
    // comparing the announced length with the real one can catch this.
    wrongLength[3] = char(wrongLength[3] + 1);
    QTest::newRow("garbage") << randomBytes(2000, 11);
    // Shorter than the four-byte length header, so there isn't even a length to read.
    QTest::newRow("two bytes") << QByteArray("ab");
    QTest::newRow("flipped byte") << flipped;
    // Encoded again, so that the installer's decoding gives back the altered header.
    QTest::newRow("length header off by one") << rc4Copy(wrongLength, key);
    // Large enough to take the streamed path, damaged near its end.
    QByteArray big = encodePayload(randomBytes(int(EntryLimits::InMemoryPayload) + 4096, 5), key);
    big[big.size() - 10] = char(big[big.size() - 10] ^ 0x01);
    QTest::newRow("large, damaged at the end") << big;
    // Small payload announcing a large content: inflated straight into the file.
    QByteArray zeros = encodePayload(QByteArray(int(EntryLimits::InMemoryContent) + 1, '\0'), key);
    // Changed three bytes before the end, so that the damage comes to light only after the content
    // has been inflated, when a temporary file may already hold it.
    zeros[zeros.size() - 3] = char(zeros[zeros.size() - 3] ^ 0x10);
    QTest::newRow("expands past memory limit, damaged") << zeros;
}

// All kinds of damage must end the same way: one message, the target untouched, no backup of a
// file that wasn't replaced, and the earlier entry still in place.
void TestInstallEntries::damagedPayloadStopsBeforeWriting()
{
    QFETCH(QByteArray, payload);
    Game game;
    // addRaw() takes the size text and the bytes separately. The size is the true one here, so the
    // record is read as complete and the failure comes from decoding.
    PackageFixture package(testKey());
    package.add(QStringLiteral("before.txt"), "before")
        .addRaw(QStringLiteral("data/script.txt"), QByteArray::number(payload.size()), payload)
        .add(QStringLiteral("after.txt"), "after");
    const WorkerRun run = game.install(package);
    QVERIFY(!run.finished);
    QCOMPARE(run.errors, QStringList{QStringLiteral(
                             "Dữ liệu của file bị hỏng, không giải nén được: data/script.txt")});
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("original script"));
    QCOMPARE(game.read(QStringLiteral("before.txt")), QByteArray("before"));
    QVERIFY(!game.exists(QStringLiteral("after.txt")));
    // A backup is of use only for a file that was replaced. One left here would belong to no entry
    // of the manifest.
    QVERIFY(!game.exists(QStringLiteral("Nyxor/bak/data/script.txt")));
    // No temporary file is left beside the target.
    QCOMPARE(QDir(game.root + QStringLiteral("/data")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("script.txt")});
}

void TestInstallEntries::backsUpAndRecords()
{
    Game game;
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/script.txt"), "translated")
        .add(QStringLiteral("new/file.txt"), "new");
    QVERIFY(game.install(package).finished);
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
    const QJsonObject replaced = game.entry(QStringLiteral("data/script.txt"));
    QCOMPARE(replaced.value(QLatin1String("action")).toString(), QStringLiteral("overwritten"));
    QCOMPARE(replaced.value(QLatin1String("backup")).toString(),
             QStringLiteral("Nyxor/bak/data/script.txt"));
    // Hash and size describe the decoded content that was written, not the payload or the
    // original: "translated" has 10 bytes. A later install can use the hash to tell whether the
    // game has changed the file since.
    QCOMPARE(replaced.value(QLatin1String("sha256")).toString(), sha256Hex("translated"));
    QCOMPARE(replaced.value(QLatin1String("size")).toInt(), 10);
    const QJsonObject added = game.entry(QStringLiteral("new/file.txt"));
    QCOMPARE(added.value(QLatin1String("action")).toString(), QStringLiteral("added"));
    // For an added file the key is missing altogether, not present with an empty value.
    QVERIFY(!added.contains(QLatin1String("backup")));
    QVERIFY(!game.exists(QStringLiteral("Nyxor/bak/new/file.txt")));
}

void TestInstallEntries::secondInstallKeepsFirstBackups()
{
    Game game;
    game.dir.createFile(QStringLiteral("game/data/other.txt"), "other original");
    PackageFixture first(testKey());
    first.add(QStringLiteral("data/script.txt"), "v1")
        .add(QStringLiteral("data/other.txt"), "other v1")
        .add(QStringLiteral("added.txt"), "added v1");
    QVERIFY(game.install(first).finished);
    const QString firstInstalledAt = game.manifest().value(QLatin1String("installedAt")).toString();

    // Leaves out data/other.txt on purpose, so that the entry of the first install has to be
    // carried over.
    PackageFixture second(testKey());
    second.add(QStringLiteral("data/script.txt"), "v2")
        .add(QStringLiteral("added.txt"), "added v2");
    QVERIFY(game.install(second).finished);
    // The backup still holds the game's own file, not the first patch.
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/other.txt")), QByteArray("other original"));
    QCOMPARE(
        game.entry(QStringLiteral("data/script.txt")).value(QLatin1String("action")).toString(),
        QStringLiteral("overwritten"));
    // Action and backup go back to the first install, but the hash must follow the newest content.
    // With the old hash the next install would take the patch's own file for one the game had
    // changed.
    QCOMPARE(
        game.entry(QStringLiteral("data/script.txt")).value(QLatin1String("sha256")).toString(),
        sha256Hex("v2"));
    QCOMPARE(game.entry(QStringLiteral("added.txt")).value(QLatin1String("action")).toString(),
             QStringLiteral("added"));
    // Files the second package did not touch stay listed, after the ones it wrote.
    const QJsonArray files = game.manifest().value(QLatin1String("files")).toArray();
    // Two entries written by the second run and one carried over. Since data/other.txt wasn't
    // touched, it keeps the hash of its v1 content.
    QCOMPARE(files.size(), 3);
    QCOMPARE(files.at(2).toObject().value(QLatin1String("path")).toString(),
             QStringLiteral("data/other.txt"));
    QCOMPARE(files.at(2).toObject().value(QLatin1String("sha256")).toString(),
             sha256Hex("other v1"));
    Q_UNUSED(firstInstalledAt);
}

void TestInstallEntries::reinstallAfterTheGameChanged_data()
{
    // In the next three columns an empty value means absence: the game puts nothing there, no copy
    // is kept, and the file is gone after the uninstall.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("between");   // what the game puts there between the installs
    QTest::addColumn<QByteArray>("backup");    // the game's copy the second install keeps
    QTest::addColumn<QByteArray>("afterUndo"); // the file once uninstalled

    const QString script = QStringLiteral("data/script.txt");
    const QString added = QStringLiteral("data/new.txt");
    // A game update: the new file is the original now; the stale copy gives way to it.
    QTest::newRow("update of a replaced file")
        << script << QByteArray("script from the update") << QByteArray("script from the update")
        << QByteArray("script from the update");
    // The store's file check: its file is the backup's, which stays.
    QTest::newRow("store put the original back")
        << script << QByteArray("original script") << QByteArray("original script")
        << QByteArray("original script");
    // An update brings an official file where the patch had added one: it gets a copy too.
    QTest::newRow("official file where the patch added one")
        << added << QByteArray("official new file") << QByteArray("official new file")
        << QByteArray("official new file");
    // Nothing changed: the first copy stays, an added file stays added.
    QTest::newRow("replaced file unchanged")
        << script << QByteArray() << QByteArray("original script") << QByteArray("original script");
    // The file on disk is still the one the patch added, so there is no original. Taking it for
    // one would make the uninstall bring the patch back.
    QTest::newRow("added file unchanged") << added << QByteArray() << QByteArray() << QByteArray();
}

// Installs the same package twice with an optional change by the game in between. The second run
// has to work out whose file is on disk: content matching the recorded hash is the earlier
// patch's, anything else came from the game and is the new original.
void TestInstallEntries::reinstallAfterTheGameChanged()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, between);
    QFETCH(QByteArray, backup);
    QFETCH(QByteArray, afterUndo);
    Game game;
    PackageFixture package(testKey());
    package.add(path, "translated");
    QVERIFY(game.install(package).finished);
    if (!between.isEmpty())
        game.dir.createFile(QStringLiteral("game/") + path, between);

    QVERIFY(game.install(package).finished);
    QCOMPARE(game.read(path), QByteArray("translated"));
    const QJsonObject entry = game.entry(path);
    const QString backupPath = QStringLiteral("Nyxor/bak/") + path;
    if (backup.isEmpty()) {
        QCOMPARE(entry.value(QLatin1String("action")).toString(), QStringLiteral("added"));
        // Also shows that the second run didn't back up the first run's output.
        QVERIFY(!game.exists(backupPath));
    } else {
        QCOMPARE(entry.value(QLatin1String("action")).toString(), QStringLiteral("overwritten"));
        QCOMPARE(entry.value(QLatin1String("backup")).toString(), backupPath);
        QCOMPARE(game.read(backupPath), backup);
    }
    // The entry of the first install is replaced by the new one for the same path, not listed
    // beside it.
    QCOMPARE(game.manifest().value(QLatin1String("files")).toArray().size(), 1);

    QString error;
    QList<LeftFile> left;
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error, &left), qPrintable(error));
    QVERIFY(left.isEmpty());
    if (afterUndo.isEmpty())
        QVERIFY(!game.exists(path));
    else
        QCOMPARE(game.read(path), afterUndo);
    // Once all is restored, the manifest, the backups and their folder must be gone too.
    QVERIFY(!game.exists(QStringLiteral("Nyxor")));
}

void TestInstallEntries::twoSpellingsInstalledTwice()
{
    // The earlier record names one game file twice: the file holds the second spelling's
    // content. Judged by the first spelling's, it looked changed by the game, and the reinstall
    // backed the patch up over the original.
    Game game;
    // Both spellings clean to data/script.txt. After the first install the manifest has two
    // entries for it, with the hashes of "first" and "second", while the disk holds "second".
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/./script.txt"), "first")
        .add(QStringLiteral("x/../data\\script.txt"), "second");
    QVERIFY(game.install(package).finished);
    // The reinstall must go by the later entry. If the disk were compared with the hash of
    // "first", the patched file would count as the game's and overwrite the real backup.
    QVERIFY(game.install(package).finished);
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
    QString error;
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error), qPrintable(error));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("original script"));
}

void TestInstallEntries::failedFirstInstallLeavesNoFolders()
{
    // The backup tree and the new folders of a failed first install go with it: the game
    // folder is as it was.
    Game game;
    game.dir.createFile(QStringLiteral("game/data/deep/er/file.txt"), "game file");
    // Taken after the deep file is made, so it is the state that a failed install and its
    // uninstall have to bring back.
    const QMap<QString, QByteArray> before = TestDir::snapshot(game.root);
    PackageFixture broken(testKey());
    // One added file in new folders and one replaced file in folders the game already had. The 20
    // random bytes of the last entry have a true size, so they are read in full and then fail to
    // decode.
    broken.add(QStringLiteral("new/folder/a.txt"), "new")
        .add(QStringLiteral("data/deep/er/file.txt"), "patched")
        .addRaw(QStringLiteral("other/b.txt"), "20", randomBytes(20, 1));
    // The first two entries are written before the damaged one stops the run; uninstalling
    // what it wrote must then leave the folder as it was too.
    const WorkerRun failed = game.install(broken);
    QVERIFY(!failed.finished);
    // Folders made for an entry that then fails have to go again, even though earlier entries of
    // the same run stay.
    QVERIFY(!game.exists(QStringLiteral("other")));
    QString error;
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error), qPrintable(error));
    QMap<QString, QByteArray> expected = before;
    // A snapshot lists a folder under its name with a trailing slash and empty content. Here
    // new/folder is removed with its file, but new itself stays.
    expected.insert(QStringLiteral("new/"),
                    QByteArray()); // held only a folder: as uninstall leaves it
    QCOMPARE(TestDir::snapshot(game.root), expected);

    // A run that fails before it writes anything leaves nothing at all.
    PackageFixture damagedFirst(testKey());
    // The very first entry is damaged, so neither x/y nor a patch folder may remain.
    damagedFirst.addRaw(QStringLiteral("x/y/z.txt"), "20", randomBytes(20, 2));
    QVERIFY(!game.install(damagedFirst).finished);
    QCOMPARE(TestDir::snapshot(game.root), expected);

#ifdef Q_OS_LINUX
    // A game file whose backup's path is too long for the system: the backup folders made on
    // the way to it go again.
    QString deep;
    // The game's file just fits in the system's 4095 characters; its backup, 11 longer, not.
    const qsizetype length = 4090 - game.root.size() - 1;
    // Each step adds 25 characters and the loop stops with 176 to 200 left for the file name. That
    // stays below the usual limit of 255 for a single name, so only the length of the whole path
    // can be what fails.
    while (length - deep.size() > 200)
        deep += QStringLiteral("segment-of-a-deep-folder/");
    deep += QString(length - deep.size(), QLatin1Char('f'));
    game.dir.createFile(QStringLiteral("game/") + deep, "deep original");
    QVERIFY(game.exists(deep));
    // Taken anew, because the deep file and its folders now belong to the state that must survive.
    expected = TestDir::snapshot(game.root);
    PackageFixture tooLong(testKey());
    tooLong.add(deep, "patched");
    const WorkerRun refused = game.install(tooLong);
    QVERIFY(!refused.finished);
    // Only the start is compared, since the rest depends on the file. The point is that the backup
    // fails first and the target is therefore never replaced.
    QVERIFY2(refused.error().startsWith(QStringLiteral("Không sao lưu được bản gốc của file: ")),
             qPrintable(refused.error()));
    QCOMPARE(game.read(deep), QByteArray("deep original"));
    QCOMPARE(TestDir::snapshot(game.root), expected);
#endif
}

void TestInstallEntries::samePathTwice()
{
    // A file the package adds and then writes again is still one the patch added: its first
    // content is no original of the game's to keep, or uninstall would put it back.
    Game game;
    PackageFixture package(testKey());
    package.add(QStringLiteral("twice.txt"), "first").add(QStringLiteral("twice.txt"), "second");
    QVERIFY(game.install(package).finished);
    QCOMPARE(game.read(QStringLiteral("twice.txt")), QByteArray("second"));
    const QJsonArray files = game.manifest().value(QLatin1String("files")).toArray();
    // The manifest has one entry for each record written, so a path given twice is listed twice.
    // Both entries must say "added", as the first write came from the same package.
    QCOMPARE(files.size(), 2);
    for (const QJsonValue &value : files) {
        QCOMPARE(value.toObject().value(QLatin1String("action")).toString(),
                 QStringLiteral("added"));
    }
    QVERIFY(!game.exists(QStringLiteral("Nyxor/bak/twice.txt")));
    QString error;
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error), qPrintable(error));
    // Two entries name this file, so the uninstall meets it a second time after it has been
    // removed, and that must not count as an error.
    QVERIFY(!game.exists(QStringLiteral("twice.txt")));
}

void TestInstallEntries::listedTwiceKeepsTheGameCopy()
{
    // Also under another spelling of the same path: the second record must not take the first
    // one's patch for the game's file.
    Game game;
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/script.txt"), "first")
        .add(QStringLiteral("data/script.txt"), "second")
        .add(QStringLiteral("data/x/../script.txt"), "third");
    QVERIFY(game.install(package).finished);
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("third"));
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
    const QJsonArray files = game.manifest().value(QLatin1String("files")).toArray();
    // One entry for each record again, and all three point to the same backup, so whichever entry
    // the uninstall uses leads to the game's file.
    QCOMPARE(files.size(), 3);
    for (const QJsonValue &value : files) {
        QCOMPARE(value.toObject().value(QLatin1String("action")).toString(),
                 QStringLiteral("overwritten"));
        QCOMPARE(value.toObject().value(QLatin1String("backup")).toString(),
                 QStringLiteral("Nyxor/bak/data/script.txt"));
    }
}

void TestInstallEntries::journalGoesWithTheRun()
{
    // Finished or failed, a run leaves its manifest and no journal or temporary behind.
    Game game;
    PackageFixture good(testKey());
    good.add(QStringLiteral("data/script.txt"), "patched").add(QStringLiteral("new/a.txt"), "a");
    QVERIFY(game.install(good).finished);
    // QDir::Files leaves out the bak folder, so the manifest must be the only file lying directly
    // in Nyxor.
    QCOMPARE(QDir(game.root + QStringLiteral("/Nyxor")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("nyxor_install.json")});

    PackageFixture broken(testKey());
    broken.add(QStringLiteral("new/b.txt"), "b")
        .addRaw(QStringLiteral("new/c.txt"), "20", randomBytes(20, 5));
    QVERIFY(!game.install(broken).finished);
    QCOMPARE(QDir(game.root + QStringLiteral("/Nyxor")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("nyxor_install.json")});
    // The failed run wrote new/b.txt before it stopped, so its manifest has to list that file, or
    // nothing would remove it later.
    QCOMPARE(game.entry(QStringLiteral("new/b.txt")).value(QLatin1String("action")).toString(),
             QStringLiteral("added"));
    // This entry comes from the good install before. A failed run must carry earlier entries over,
    // or the backup would lose the entry that leads to it.
    QCOMPARE(
        game.entry(QStringLiteral("data/script.txt")).value(QLatin1String("backup")).toString(),
        QStringLiteral("Nyxor/bak/data/script.txt"));

    // A run with nothing to record leaves no patch folder at all.
    Game other;
    // The only entry goes to the temporary folder, which isn't recorded, so there is nothing to
    // put in a manifest.
    PackageFixture temporary(testKey());
    temporary.add(QStringLiteral("Nyxor_temp/t.bin"), "t");
    QVERIFY(other.install(temporary).finished);
    QVERIFY(!other.exists(QStringLiteral("Nyxor")));
}

void TestInstallEntries::writtenTwiceKeepsGameOriginal_data()
{
    // The spellings of data/script.txt in the first package and, when given, in a second one.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    const QString plain = QStringLiteral("data/script.txt");
    QTest::newRow("same path twice") << QStringList{plain, plain} << QStringList();
    QTest::newRow("dot segment") << QStringList{plain, QStringLiteral("data/./script.txt")}
                                 << QStringList();
    QTest::newRow("climb and back")
        << QStringList{plain, QStringLiteral("x/../data/script.txt")} << QStringList();
    QTest::newRow("three times") << QStringList{plain, QStringLiteral("data\\script.txt"), plain}
                                 << QStringList();
    // Here the first repeated write meets a file patched by an earlier run and the second one a
    // file patched by the same run. Neither may be taken for the original.
    QTest::newRow("second install, twice") << QStringList{plain} << QStringList{plain, plain};
    QTest::newRow("second install, backslash")
        << QStringList{plain} << QStringList{QStringLiteral("data\\script.txt")};
}

void TestInstallEntries::writtenTwiceKeepsGameOriginal()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    Game game;
    // Counts on across both packages, so no two writes have the same content. In the row "second
    // install, twice" the file goes through v1, v2 and v3, and a backup taken at the wrong moment
    // would show which write it came from.
    int version = 0;
    for (const QStringList &paths : {first, second}) {
        // An empty list stands for no second install.
        if (paths.isEmpty())
            continue;
        PackageFixture package(testKey());
        for (const QString &path : paths)
            package.add(path, "patched v" + QByteArray::number(++version));
        const WorkerRun run = game.install(package);
        QVERIFY2(run.finished, qPrintable(run.error()));
    }
    // Checked before the uninstall, because restoring uses up the backup.
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
    QString error;
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error), qPrintable(error));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("original script"));
}

void TestInstallEntries::letterCaseNamesOneFile_data()
{
    // Spellings of the game's Media/Voice.pak in a first package and, when given, a second.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    const QString game = QStringLiteral("Media/Voice.pak");
    QTest::newRow("one package, two spellings")
        << QStringList{game, QStringLiteral("media/voice.pak")} << QStringList();
    QTest::newRow("second install, other spelling")
        << QStringList{game} << QStringList{QStringLiteral("MEDIA/voice.PAK")};
    // The game's own spelling appears in neither package, so nothing in the input gives it away.
    // On a case-sensitive disk it has to be found by looking at the folder.
    QTest::newRow("both installs, other spellings")
        << QStringList{QStringLiteral("media/VOICE.pak")}
        << QStringList{QStringLiteral("Media/voice.pak"), QStringLiteral("MEDIA\\Voice.PAK")};
}

void TestInstallEntries::letterCaseNamesOneFile()
{
    // Every spelling names the one game file, on a case-sensitive disk as on Windows: one
    // backup decision, the game's own bytes in the one backup, and the previous install's
    // entry found whatever the case.
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    Game game;
    game.dir.createFile(QStringLiteral("game/Media/Voice.pak"), "original voice");
    // Taken before the first install; at the end the whole folder must match it again, with no
    // extra spelling and no patch folder left.
    const auto before = TestDir::snapshot(game.root);
    int version = 0;
    for (const QStringList &paths : {first, second}) {
        if (paths.isEmpty())
            continue;
        PackageFixture package(testKey());
        for (const QString &path : paths)
            package.add(path, "patched v" + QByteArray::number(++version));
        const WorkerRun run = game.install(package);
        QVERIFY2(run.finished, qPrintable(run.error()));
    }

    const QString gameSpelling = QStringLiteral("Media/Voice.pak");
    const auto backups = TestDir::snapshot(game.root + QStringLiteral("/Nyxor/bak"));
    const QJsonArray files = game.manifest().value(QLatin1String("files")).toArray();
    // The entries to expect are those of the package installed last, since each earlier entry
    // names the same file and is replaced.
    const QStringList last = second.isEmpty() ? first : second;
#ifdef Q_OS_WIN
    // The system matches the names; the record keeps the package's spelling, and the one
    // backup the spelling that first reached the game's file.
    const QString backupSpelling = first.contains(gameSpelling) ? gameSpelling : first.constFirst();
#else
    // Each name is matched against the disk as Windows would: the record and the backup use
    // the game's own spelling, and no parallel folder appears.
    const QString backupSpelling = gameSpelling;
#endif
    // The whole backup tree is compared: one folder and one file. A second copy under another
    // spelling would show up as an extra key.
    QCOMPARE(backups,
             (QMap<QString, QByteArray>{{backupSpelling.section(u'/', 0, 0) + u'/', QByteArray()},
                                        {backupSpelling, "original voice"}}));
    // The last write wins. The third row writes v1 in the first install and v2 and v3 in the
    // second, so the file must hold "patched v3".
    QCOMPARE(game.read(gameSpelling), "patched v" + QByteArray::number(version));
    QCOMPARE(files.size(), last.size()); // no earlier entry of the same file carried over
    // The run's own entries come first, in stream order.
    for (int i = 0; i < last.size(); ++i) {
        // Entry i belongs to path i of the package, so a change in the order of the entries fails
        // here too.
        const QJsonObject entry = files.at(i).toObject();
#ifdef Q_OS_WIN
        QCOMPARE(entry.value(QLatin1String("path")).toString(), last.at(i));
#else
        QCOMPARE(entry.value(QLatin1String("path")).toString(), gameSpelling);
#endif
        QCOMPARE(entry.value(QLatin1String("action")).toString(), QStringLiteral("overwritten"));
        QCOMPARE(entry.value(QLatin1String("backup")).toString(),
                 QStringLiteral("Nyxor/bak/") + backupSpelling);
    }

    QString error;
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error), qPrintable(error));
    QCOMPARE(TestDir::snapshot(game.root), before);
}

void TestInstallEntries::letterCaseOnACaseSensitiveDisk()
{
    // The cases below need two names that differ only in letter case to be two files, which can't
    // be set up on a disk that ignores case.
    if (fileNameCaseSensitivity() == Qt::CaseInsensitive)
        QSKIP("names that differ only in letter case are one file here");
    // New folders the package spells two ways become one, as on Windows.
    Game game;
    PackageFixture spelt(testKey());
    // The first entry creates Fonts/Latin. The second must be matched against these new folders,
    // not only against those the game had before the run.
    spelt.add(QStringLiteral("Fonts/Latin/a.ttf"), "a")
        .add(QStringLiteral("FONTS/latin/b.ttf"), "b");
    QVERIFY(game.install(spelt).finished);
    QCOMPARE(game.read(QStringLiteral("Fonts/Latin/b.ttf")), QByteArray("b"));
    QVERIFY(!game.exists(QStringLiteral("FONTS")));
    QCOMPARE(
        game.entry(QStringLiteral("Fonts/Latin/b.ttf")).value(QLatin1String("action")).toString(),
        QStringLiteral("added"));

    // Two files the game has that differ only in letter case, and a package path that is
    // neither: there is no telling which one the game reads, so nothing is written.
    game.dir.createFile(QStringLiteral("game/data/Voice.pak"), "one");
    game.dir.createFile(QStringLiteral("game/data/voice.PAK"), "other");
    // Includes the manifest of the install above, so the refused run mustn't alter that either.
    const auto before = TestDir::snapshot(game.root);
    PackageFixture ambiguous(testKey());
    ambiguous.add(QStringLiteral("data/VOICE.pak"), "patched");
    const WorkerRun run = game.install(ambiguous);
    QVERIFY(!run.finished);
    // Built by the installer's own function, so the test fixes which path is reported and not the
    // wording.
    QCOMPARE(run.error(), diskCaseAmbiguousMessage(QStringLiteral("data/VOICE.pak")));
    QCOMPARE(TestDir::snapshot(game.root), before);
    // Spelt exactly as one of them, it is that one.
    PackageFixture exact(testKey());
    // An exact match has to be tried before the search that ignores case, or this name would be as
    // ambiguous as data/VOICE.pak.
    exact.add(QStringLiteral("data/voice.PAK"), "patched");
    QVERIFY(game.install(exact).finished);
    QCOMPARE(game.read(QStringLiteral("data/voice.PAK")), QByteArray("patched"));
    QCOMPARE(game.read(QStringLiteral("data/Voice.pak")), QByteArray("one"));
}

void TestInstallEntries::temporaryFilesAreNotRecorded_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("top folder") << QStringLiteral("Nyxor_temp/x.bin");
    QTest::newRow("any letter case") << QStringLiteral("nyxor_TEMP/x.bin");
    // The folder counts at any depth, not just at the top of the game folder.
    QTest::newRow("nested") << QStringLiteral("data/Nyxor_temp/script.txt");
}

void TestInstallEntries::temporaryFilesAreNotRecorded()
{
    QFETCH(QString, path);
    Game game;
    // The file exists beforehand, so the install really overwrites something. Elsewhere that would
    // call for a backup and an "overwritten" entry; here it must lead to neither.
    game.dir.createFile(QStringLiteral("game/") + path, "existing");
    PackageFixture package(testKey());
    package.add(path, "temporary").add(QStringLiteral("recorded.txt"), "r");
    QVERIFY(game.install(package).finished);
    QCOMPARE(game.read(path), QByteArray("temporary"));
    QVERIFY(game.entry(path).isEmpty());
    QVERIFY(!game.exists(QStringLiteral("Nyxor/bak/") + path));
    // An ordinary entry in the same package shows that recording was on, so the missing entry
    // above is due to the folder.
    QVERIFY(!game.entry(QStringLiteral("recorded.txt")).isEmpty());
}

void TestInstallEntries::climbingOutOfTemporaryFolderIsRecorded_data()
{
    QTest::addColumn<QString>("path");
    // Cleans to data/script.txt, a real game file. A check for the temporary folder's name in the
    // uncleaned path would skip both the backup and the entry, and the original would be lost.
    QTest::newRow("climb to a game file") << QStringLiteral("Nyxor_temp/../data/script.txt");
    QTest::newRow("nested climb") << QStringLiteral("data/nyxor_TEMP/../script.txt");
}

void TestInstallEntries::climbingOutOfTemporaryFolderIsRecorded()
{
    QFETCH(QString, path);
    Game game;
    PackageFixture package(testKey());
    package.add(path, "patched");
    const WorkerRun run = game.install(package);
    QVERIFY2(run.finished, qPrintable(run.error()));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("patched"));
    // Looked up by the package's own spelling, which the manifest keeps with its dot segments,
    // while the backup is filed under the cleaned path.
    QCOMPARE(game.entry(path).value(QLatin1String("action")).toString(),
             QStringLiteral("overwritten"));
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
    QString error;
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error), qPrintable(error));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("original script"));
}

void TestInstallEntries::recordSwitchOff()
{
    // There is no "general" section and so no EnableBackup. The patch is written as usual, but no
    // manifest and no backup may appear.
    Game game(R"({"constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0"}})");
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/script.txt"), "translated");
    QVERIFY(game.install(package).finished);
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("translated"));
    QVERIFY(!game.exists(QStringLiteral("Nyxor")));
}

// The worker and the uninstall go by the settings they are handed: whatever the process has
// loaded (another configuration, a window's) changes nothing.
void TestInstallEntries::installsWithItsOwnSettings_data()
{
    QTest::addColumn<QByteArray>("store");    // what the process-wide store holds
    QTest::addColumn<QByteArray>("settings"); // what the run is given
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("untouched"); // where the store would have put the patch

    // The store switches backups off and names other folders. If any of it reached the run, the
    // manifest would be missing or lie under Other.
    QTest::newRow("the store names other places and another key")
        << QByteArray(R"({"constants": {"PatchManifestFile": "Other/record.json",
                                       "PatchBackupDir": "Other/bak", "GameVersion": "9"},
                         "general": {"EnableBackup": false}})")
        << kTestConfig << QStringLiteral("Nyxor/nyxor_install.json")
        << QStringLiteral("Nyxor/bak/data/script.txt") << QStringLiteral("Other");
    // The reverse case: the store holds nothing, so the places must come from the settings, and
    // falling back to the default Nyxor folder would show.
    QTest::newRow("the settings name other places than an empty store")
        << QByteArray("{}")
        << QByteArray(R"({"constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0",
                                       "PatchManifestFile": "Mod/state.json",
                                       "PatchBackupDir": "Mod/originals"},
                         "general": {"EnableBackup": true}})")
        << QStringLiteral("Mod/state.json") << QStringLiteral("Mod/originals/data/script.txt")
        << QStringLiteral("Nyxor");
}

void TestInstallEntries::installsWithItsOwnSettings()
{
    QFETCH(QByteArray, store);
    QFETCH(QByteArray, settings);
    QFETCH(QString, manifest);
    QFETCH(QString, backup);
    QFETCH(QString, untouched);
    // Cleared first, so that the store holds the row's configuration and nothing loaded earlier in
    // the process.
    ConfigStore::instance().clear();
    loadTestConfig(store);
    // QCOMPARE and QVERIFY leave the function when they fail. The guard clears the store in that
    // case too, so the configuration doesn't leak into later tests.
    const auto clearStore = qScopeGuard([] { ConfigStore::instance().clear(); });

    Game game(settings);
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/script.txt"), "translated");
    const WorkerRun run = game.install(package);
    // Decoded with the settings' key, backed up and recorded where they say.
    QVERIFY2(run.finished, qPrintable(run.error()));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("translated"));
    QCOMPARE(game.read(backup), QByteArray("original script"));
    // Read by the row's path, since Game::manifest() looks in the default place only.
    const QJsonObject written = readJson(game.root + QLatin1Char('/') + manifest);
    // Both rows hand over 1.0, while the first row's store says 9, so the value tells which of the
    // two the run used.
    QCOMPARE(written.value(QLatin1String("gameVersion")).toString(), QStringLiteral("1.0"));
    QVERIFY(!game.exists(untouched));

    QString error;
    QVERIFY2(restoreFromManifest(game.root, game.settings, &error), qPrintable(error));
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("original script"));
    QVERIFY(!game.exists(manifest));
}

void TestInstallEntries::manifestLayout()
{
    Game game;
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/script.txt"), "abc");
    QVERIFY(game.install(package).finished);
    const QByteArray text = game.read(QStringLiteral("Nyxor/nyxor_install.json"));
    // Matches the whole text, so a change in key order, indentation or the closing line feed
    // fails. Only installedAt varies from run to run and is matched by its shape. The hash is that
    // of the three bytes "abc", in line with the size of 3.
    const QRegularExpression layout(QStringLiteral(
        R"(^\{\n)"
        R"(    "backupDir": "Nyxor/bak",\n)"
        R"(    "files": \[\n)"
        R"(        \{\n)"
        R"(            "action": "overwritten",\n)"
        R"(            "backup": "Nyxor/bak/data/script.txt",\n)"
        R"(            "path": "data/script.txt",\n)"
        R"(            "sha256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",\n)"
        R"(            "size": 3\n)"
        R"(        \}\n)"
        R"(    \],\n)"
        R"(    "gameVersion": "1.0",\n)"
        R"(    "installedAt": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d",\n)"
        R"(    "manifestVersion": 1,\n)"
        R"(    "patchVersion": "2.1"\n)"
        R"(\}\n$)"));
    QVERIFY2(layout.match(QString::fromUtf8(text)).hasMatch(), text.constData());
}

void TestInstallEntries::failedRunKeepsWhatItWrote()
{
    Game game;
    game.dir.createFile(QStringLiteral("game/data/second.txt"), "second original");
    PackageFixture broken(testKey());
    // The first entry succeeds and the second fails to decode, which leaves the game half patched.
    broken.add(QStringLiteral("data/script.txt"), "patched")
        .addRaw(QStringLiteral("data/second.txt"), "20", randomBytes(20, 1));
    const WorkerRun failed = game.install(broken);
    QVERIFY(!failed.finished);
    // The file already replaced stays uninstallable: listed, with its backup.
    QCOMPARE(
        game.entry(QStringLiteral("data/script.txt")).value(QLatin1String("backup")).toString(),
        QStringLiteral("Nyxor/bak/data/script.txt"));
    // The second file was never replaced, so an entry for it would tell the uninstall to undo
    // something that didn't happen.
    QVERIFY(game.entry(QStringLiteral("data/second.txt")).isEmpty());

    // A retry must not take the patched file for the original.
    PackageFixture fixed(testKey());
    fixed.add(QStringLiteral("data/script.txt"), "patched")
        .add(QStringLiteral("data/second.txt"), "ok");
    QVERIFY(game.install(fixed).finished);
    // On the retry data/script.txt already holds "patched". The entry left by the failed run is
    // what shows that this is the patch's file and that its backup has to stay.
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
    // This file was still the game's own at the retry, so its first backup is made only now.
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/second.txt")), QByteArray("second original"));
}

void TestInstallEntries::terminatingRecordCarriesOver()
{
    Game game;
    PackageFixture first(testKey());
    first.add(QStringLiteral("data/script.txt"), "v1").add(QStringLiteral("only-first.txt"), "1");
    QVERIFY(game.install(first).finished);
    PackageFixture second(testKey());
    // The size 0 ends the stream early. Entries of the first install must be carried over on this
    // way out too, not only when the carrier's data simply runs out.
    second.add(QStringLiteral("data/script.txt"), "v2").append("end\n0\n");
    QVERIFY(game.install(second).finished);
    QCOMPARE(game.entry(QStringLiteral("only-first.txt")).value(QLatin1String("action")).toString(),
             QStringLiteral("added"));
    QCOMPARE(
        game.entry(QStringLiteral("data/script.txt")).value(QLatin1String("backup")).toString(),
        QStringLiteral("Nyxor/bak/data/script.txt"));
}

void TestInstallEntries::refusedWriteLeavesNoTrace()
{
    // A folder where the file should go cannot be replaced, even by root.
    Game game(R"({"constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0"}})");
    // The file inside keeps the folder from being empty, so it can't be removed to make room for
    // the entry of the same name.
    game.dir.createFile(QStringLiteral("game/blocked/inside.txt"), "keep");
    PackageFixture package(testKey());
    package.add(QStringLiteral("blocked"), "cannot land");
    const WorkerRun run = game.install(package);
    QVERIFY(!run.finished);
    QCOMPARE(run.errors.size(), 1);
    // The message ends with the full path of the target, so it can't be compared with a fixed
    // text; the temporary folder differs from run to run.
    QVERIFY2(run.error().endsWith(game.root + QStringLiteral("/blocked")), qPrintable(run.error()));
    // Either message will do, as the write may be refused at different steps.
    QVERIFY(run.error().startsWith(QStringLiteral("Không thể ghi file tại: ")) ||
            run.error().startsWith(QStringLiteral("Khong ghi duoc day du file: ")));
    QCOMPARE(game.read(QStringLiteral("blocked/inside.txt")), QByteArray("keep"));
    // The root folder may hold no other file, hidden ones included, so a temporary file left
    // behind by the failed write would be found.
    QCOMPARE(QDir(game.root).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Game.exe")});
}

void TestInstallEntries::largeEntriesAreStreamed()
{
    Game game;
    // A payload beyond the in-memory limit, and a tiny payload with a content beyond it.
    const QByteArray big = randomBytes(int(EntryLimits::InMemoryPayload) + 4096, 21);
    // The opposite shape: one repeated letter compresses to a tiny payload whose content is 8
    // bytes over the limit.
    const QByteArray zeros(int(EntryLimits::InMemoryContent) + 8, 'z');
    PackageFixture package(testKey());
    package.add(QStringLiteral("data/script.txt"), big)
        .add(QStringLiteral("zeros.bin"), zeros)
        .add(QStringLiteral("small.txt"), "small");
    QVERIFY(game.install(package).finished);
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), big);
    QCOMPARE(game.read(QStringLiteral("zeros.bin")), zeros);
    // A streamed file is hashed piece by piece; the result must equal the hash of the whole
    // content.
    QCOMPARE(
        game.entry(QStringLiteral("data/script.txt")).value(QLatin1String("sha256")).toString(),
        sha256Hex(big));
    // Read as a 64-bit number, the type a file size needs in general.
    QCOMPARE(game.entry(QStringLiteral("zeros.bin")).value(QLatin1String("size")).toInteger(),
             qint64(zeros.size()));
    // The streamed path must back up the game's file before replacing it, just as the in-memory
    // one does.
    QCOMPARE(game.read(QStringLiteral("Nyxor/bak/data/script.txt")), QByteArray("original script"));
}

void TestInstallEntries::progressIsThrottled()
{
    Game game;
    PackageFixture package(testKey());
    // 3000 files of 4000 bytes make about 12 MB, enough entries that one signal for each would
    // stand out clearly.
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        package.add(QStringLiteral("many/%1.txt").arg(i), randomBytes(4000, quint32(i)));
    const WorkerRun run = game.install(package);
    QVERIFY(run.finished);
    QCOMPARE(run.progress.first(), 1);
    QCOMPARE(run.progress.last(), 100);
    // Fewer than 300 signals are allowed for the 3000 entries.
    QVERIFY2(run.progress.size() < count / 10, qPrintable(QString::number(run.progress.size())));
    // The first value has nothing before it and the last is left out: the closing 100 has to be
    // sent however little time has passed since the signal before it.
    for (int i = 1; i + 1 < run.progress.size(); ++i) {
        QVERIFY(run.progress.at(i) > run.progress.at(i - 1));
        // 30 ms on the worker's clock; this clock reads whole milliseconds from another start.
        QVERIFY(run.progressAt.at(i) - run.progressAt.at(i - 1) >= 29);
    }
}

void TestInstallEntries::interruptedRunReportsNothing()
{
    Game game;
    PackageFixture package(testKey());
    package.add(QStringLiteral("a.txt"), "a");
    const QString carrier = game.carrier(package);
    QThread thread;
    // Made without a parent, since Qt can't move an object that has one to another thread.
    auto *worker = new StartInstall(game.settings);
    worker->moveToThread(&thread);
    // The spies are connected before the thread starts, so no signal can be missed. Their counts
    // are read only after the thread has ended.
    QSignalSpy finished(worker, &StartInstall::installationFinished);
    QSignalSpy failed(worker, &StartInstall::errorOccurred);
    // With the worker as context object the lambda runs in the worker's thread. The interruption
    // must be requested there before the export begins, so that the run finds it already set and
    // the result doesn't depend on timing.
    connect(&thread, &QThread::started, worker, [&] {
        QThread::currentThread()->requestInterruption();
        worker->exportGameData(carrier, game.exe);
        // Ends the thread's event loop once the lambda returns; without it the wait below would
        // run into its time limit.
        QThread::currentThread()->quit();
    });
    thread.start();
    QVERIFY(thread.wait(10000));
    // The worker belongs to the other thread, so it is deleted only after that thread has stopped.
    delete worker;
    // An interrupted run is neither a success nor an error, so both signals must stay silent, and
    // nothing may have been written.
    QCOMPARE(finished.count(), 0);
    QCOMPARE(failed.count(), 0);
    QVERIFY(!game.exists(QStringLiteral("a.txt")));
}

// Runs on QCoreApplication, so the tests need no display. The moc file is included below because
// the test class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInstallEntries)
#include "tst_installentries.moc"
