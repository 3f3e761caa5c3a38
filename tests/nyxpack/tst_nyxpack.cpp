// nyxpack driven as a patch maker and a player would: every command run as a process, its exit
// status, its messages and what it leaves on disk.

#include "NyxpackRun.h"
#include "PackageFixture.h"
#include "TestDir.h"
#include "config/InstallSettings.h"
#include "config/ResourceLayout.h"
#include "install/EntryLimits.h"
#include "install/PackageFormat.h"
#include "platform/GameFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QResource>
#include <QtTest>

namespace {

// The package key comes from GameExecutable and GameVersion, so key() and the tests that call
// packageKey with "Game.exe" and "1.0" must stay in step with these two values, or the installer
// could not open the packages they build. installRefusesWrongPlaces also searches this text for
// "GameVersion": "1.0" and appends to it, so the spacing of that pair matters too.
const QByteArray kConfig = R"({
    "constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0"},
    "general": {"EnableBackup": true}
})";

// The three messages are prefixes: the program prints the entry's path right after them, and the
// tests look for message + path as one string. The trailing space or arrow is therefore part of
// what is checked.
const QString kDamaged = QStringLiteral("Dữ liệu của file bị hỏng, không giải nén được: ");
const QString kTraversal =
    QStringLiteral("Bảo mật: Phát hiện hành vi Path Traversal ghi đè ra ngoài hệ thống -> ");
const QString kAbsolute = QStringLiteral("Bảo mật: Phát hiện đường dẫn tuyệt đối độc hại -> ");

// Group 1 is the state and group 2 the path; callers ask for lines(kVerifyLine, 2, 1), which gives
// a map from path to state. The anchor at the start keeps the closing summary out, since "1
// patched, 1 original, ..." begins with a digit.
const QRegularExpression
    kVerifyLine(QStringLiteral("^(patched|original|foreign|missing|outside) +(.+)$"));

// These two paths exist both in the sandbox's game and in the shared patch, so installing that
// patch overwrites them and must back them up. The second has spaces and Vietnamese letters in its
// folder and file name, which takes UTF-8 paths through packing, listing, installing and
// uninstalling.
const QString kScript = QStringLiteral("data/script.txt");
const QString kDialogue = QStringLiteral("dữ liệu/Lời thoại Tiếng Việt.txt");

// The same size and seed give the same bytes on every run, so a failure can be repeated. Such
// bytes hardly compress, which lets a caller choose the size of a payload through the size of its
// content.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    // The count is in 32-bit words, not bytes: for a size of 4321 this fills 1080 words, or 4320
    // bytes.
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    // Fills the bytes left after the last whole word, at most three. For a size of 4321 the loop
    // runs once, for index 4320; without it that byte would stay uninitialized and differ between
    // runs.
    for (qsizetype i = size / 4 * 4; i < size; ++i)
        bytes[i] = char(generator.generate());
    return bytes;
}

// The key for packages that PackageFixture builds inside this test. It has to equal the one
// nyxpack derives from kConfig, as the two sides share nothing but the executable's name and the
// version.
QByteArray key()
{
    return PackageFormat::packageKey(QStringLiteral("Game.exe"), QStringLiteral("1.0"));
}

using Result = NyxpackRun;

Result nyxpack(const QStringList &args, const QString &workingDir = QString())
{
    return runNyxpack(args, workingDir);
}

// Runs a program other than nyxpack, its output captured.
Result run(const QString &program, const QStringList &args = {})
{
    QProcess process;
    process.start(program, args);
    Result result;
    // A program that could not be started, one that runs past 60 seconds and one that crashed all
    // end up in this branch, with the reason put into err so that describe() can show it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // kill() only asks for the end; waiting here lets the process be gone before the QProcess
        // object is destroyed.
        process.waitForFinished();
        result.err = program + QStringLiteral(" did not finish normally: ") + process.errorString();
        return result;
    }
    result.exitCode = process.exitCode();
    // The raw bytes are kept beside the decoded text, because decoding would hide wrong encodings
    // from a test that compares bytes.
    result.outBytes = process.readAllStandardOutput();
    result.errBytes = process.readAllStandardError();
    result.out = QString::fromUtf8(result.outBytes);
    result.err = QString::fromUtf8(result.errBytes);
    return result;
}

// What differs between two snapshots, one path a line; empty when they are the same.
QString treeDiff(const QMap<QString, QByteArray> &expected, const QMap<QString, QByteArray> &actual)
{
    // Two passes are needed: the first walks what was expected and finds missing and altered
    // paths, the second walks what is there and finds the extra ones. Both follow the key order of
    // QMap, so the report reads the same each time.
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Presence is asked first because value() gives an empty array for an unknown key. A
        // deleted empty file or folder would otherwise compare equal to its expected empty
        // content.
        if (!actual.contains(it.key()))
            lines << QStringLiteral("gone: ") + it.key();
        else if (actual.value(it.key()) != it.value())
            lines << QStringLiteral("changed: ") + it.key();
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        if (!expected.contains(it.key()))
            lines << QStringLiteral("left behind: ") + it.key();
    }
    return lines.join(QLatin1Char('\n'));
}

// The files of a snapshot, without its folders.
QMap<QString, QByteArray> filesOf(QMap<QString, QByteArray> snapshot)
{
    // In a snapshot the key of a folder ends with a slash. erase() already returns the next
    // position, so the iterator is advanced only for entries that stay. The map was passed by
    // value, which leaves the caller's snapshot whole.
    for (auto it = snapshot.begin(); it != snapshot.end();)
        it = it.key().endsWith(QLatin1Char('/')) ? snapshot.erase(it) : std::next(it);
    return snapshot;
}

// A game folder as the player has it, the package and the configuration beside it.
struct Sandbox
{
    // The folder that holds everything a test makes. The game sits one level down in game/, so a
    // snapshot of this folder also shows files that escape from the game, while a snapshot of game
    // shows only the player's side.
    TestDir dir;
    QString game;
    QString exe;
    QString config;

    Sandbox()
    {
        // The executable comes first because the game folder's path is taken from it, the way
        // install is given --game-exe while verify and uninstall are given --game-dir.
        exe = dir.createFile(QStringLiteral("game/Game.exe"), "MZ game executable");
        game = QFileInfo(exe).absolutePath();
        // The \r\n makes the content sensitive to any change of line endings on its way into the
        // backup and back.
        dir.createFile(QStringLiteral("game/") + kScript, "original script\r\n");
        dir.createFile(QStringLiteral("game/") + kDialogue, "original dialogue");
        // No patch in these tests names this file, so it has to come through install and uninstall
        // with the same content.
        dir.createFile(QStringLiteral("game/data/keep.txt"), "not part of the patch");
        // An empty folder has an entry of its own in a snapshot, so an uninstall that swept it
        // away would be noticed. The folder lock test also goes through it to spell the game's
        // path in another way.
        dir.createDir(QStringLiteral("game/saves"));
        config = dir.createFile(QStringLiteral("config.json"), kConfig);
    }
    QString inGame(const QString &rel) const { return game + QLatin1Char('/') + rel; }
    QByteArray readGame(const QString &rel) const
    {
        return dir.read(QStringLiteral("game/") + rel);
    }
};

} // namespace

// Drives the nyxpack binary from outside. QtTest calls initTestCase first and then each test slot,
// once per row of its _data partner where it has one. The tests make their own folders and so do
// not depend on each other; what they share is the patch that initTestCase writes, which they only
// read. Throughout, exit status 0 means done, 1 means the work was refused or found something
// wrong, and 2 means the command line itself was bad.
class TestNyxpack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void roundTrip_data();
    void roundTrip();
    void packIsDeterministic_data();
    void packIsDeterministic();
    void packRefuses_data();
    void packRefuses();
    void backslashInAName();
    void packKeepsThePatchOutOfGameFolders_data();
    void packKeepsThePatchOutOfGameFolders();
    void installRefusesWrongPlaces_data();
    void installRefusesWrongPlaces();
    void selfCarryingInstaller_data();
    void selfCarryingInstaller();
    void outputIsUtf8WithLineFeeds();
    void listRejects_data();
    void listRejects();
    void installStopsOnBadEntry_data();
    void installStopsOnBadEntry();
    void verifyReportsEachState();
    void uninstallNamesTheFilesItLeft();
    void installOfAnEmptyPackage();
    void steamBuildOfTheGame();
    void steamStillUpdatingTheGame_data();
    void steamStillUpdatingTheGame();
    void withoutManifest_data();
    void withoutManifest();
    void runsWaitForTheFolderLock_data();
    void runsWaitForTheFolderLock();
    void runsStartedTogether_data();
    void runsStartedTogether();
    void usageErrors_data();
    void usageErrors();
    void usageMessages_data();
    void usageMessages();
    void help_data();
    void help();
    void sealRoundTrip_data();
    void sealRoundTrip();
    void unsealRejects_data();
    void unsealRejects();
    void assetsBundle_data();
    void assetsBundle();

private:
    // Gives an empty string on success and the run's description on failure, instead of checking
    // by itself. The caller can then fail in its own body, where QVERIFY2 returns from the test
    // and not merely from a helper.
    QString packTo(const QString &patchDir, const QString &out, const QStringList &extra = {});
    void installReplacingTwoAddingTwo(const Sandbox &box);

    // The patch folder on disk and, in m_patchFiles, the same files as a map from relative path to
    // content. The map is the yardstick for sizes, installed contents and verify's answers, so a
    // file added to one must be added to the other.
    TestDir m_patch;
    QMap<QString, QByteArray> m_patchFiles;
};

void TestNyxpack::initTestCase()
{
    // A failed check in initTestCase keeps QtTest from running the test functions, so a missing
    // binary gives one clear message and not a failure in each test.
    const QString binary = qEnvironmentVariable("NYXPACK");
    QVERIFY2(QFileInfo(binary).isExecutable(),
             "NYXPACK must name the nyxpack binary (CTest sets it)");

    // Every byte value from 0 to 255, including zero, carriage return and line feed. The file
    // holds the run twice, 512 bytes, so text handling anywhere on the way would show up as a
    // changed file.
    QByteArray allBytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        allBytes[i] = char(i);
    // Repeating text: its content passes the in-memory limit for contents although it compresses
    // well. The limit for payloads needs the opposite, random bytes that stay large when
    // compressed, which is what textures.pak below provides. The loop condition uses <=, so the
    // text ends strictly above the limit.
    QByteArray intro;
    // Sized past the reader's in-memory limits, so both streamed paths are taken.
    for (int i = 0; intro.size() <= qsizetype(EntryLimits::InMemoryContent); ++i)
        intro += "frame " + QByteArray::number(i % 97) + " of the opening movie\n";

    // Each entry has a reason: the first two replace files of the sandbox, readme.txt lies at the
    // top level, empty.dat has no content at all, and newtop/inner/deep/ needs three new folders,
    // two of which hold only another folder. The clean-up after uninstall depends on that last
    // shape.
    m_patchFiles = {
        {kScript, "bản dịch của kịch bản\n"},
        {kDialogue, "Xin chào! Chúng ta đi thôi.\n"},
        {QStringLiteral("readme.txt"), "Nyxor patch\n"},
        {QStringLiteral("data/empty.dat"), QByteArray()},
        {QStringLiteral("data/bin/all-bytes.bin"), allBytes + allBytes},
        {QStringLiteral("newtop/inner/deep/textures.pak"),
         randomBytes(int(EntryLimits::InMemoryPayload) + 4321, 7)},
        {QStringLiteral("movies/intro.raw"), intro},
    };
    // Twenty files of growing size, part00.txt to part19.txt. The hex form doubles the length: i =
    // 0 gives 4 random bytes and 8 characters, i = 19 gives 19004 bytes and 38008 characters. The
    // seed changes with i, so no file is the beginning of another by design.
    for (int i = 0; i < 20; ++i)
        m_patchFiles.insert(QStringLiteral("many/part%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                            randomBytes(1000 * i + 4, quint32(100 + i)).toHex());
    for (auto it = m_patchFiles.cbegin(); it != m_patchFiles.cend(); ++it)
        m_patch.createFile(it.key(), it.value());
}

QString TestNyxpack::packTo(const QString &patchDir, const QString &out, const QStringList &extra)
{
    // The configuration lives in a folder of its own that lasts until this function returns, by
    // which time the run is over. It therefore cannot turn up in the patch or output folders the
    // callers take snapshots of. Its path also differs from call to call.
    TestDir configDir;
    const QString config = configDir.createFile(QStringLiteral("config.json"), kConfig);
    // The extra options are appended after the required ones, so a caller can add --side or
    // --carrier with its value without repeating the rest.
    const Result pack =
        nyxpack(QStringList{QStringLiteral("pack"), patchDir, QStringLiteral("--config"), config,
                            QStringLiteral("-o"), out} +
                extra);
    return pack.exitCode == 0 ? QString() : QString::fromUtf8(pack.describe());
}

// Four of the eight combinations are enough to bring any two of the three flags together in all
// their four pairings, for example side with a sealed configuration and side with a plain one.
void TestNyxpack::roundTrip_data()
{
    QTest::addColumn<bool>("side");
    QTest::addColumn<bool>("carrier");
    QTest::addColumn<bool>("sealedConfig");
    QTest::newRow("inline") << false << false << false;
    QTest::newRow("inline after a carrier, sealed config") << false << true << true;
    QTest::newRow("side file, sealed config") << true << false << true;
    QTest::newRow("side file after a carrier") << true << true << false;
}

// Takes one package through the whole life of a patch: seal the configuration if asked, pack,
// list, install, verify, uninstall. Each step works on what the one before left on disk, so the
// order is fixed, and the last check compares the game with the snapshot taken before the install.
void TestNyxpack::roundTrip()
{
    QFETCH(bool, side);
    QFETCH(bool, carrier);
    QFETCH(bool, sealedConfig);

    Sandbox box;
    QString config = box.config;
    // From here on config names the sealed copy, so pack, list, install, verify and uninstall all
    // have to read the sealed form and derive the same package key from it.
    if (sealedConfig) {
        config = box.dir.filePath(QStringLiteral("config.nyx"));
        const Result seal = nyxpack({QStringLiteral("seal"), QStringLiteral("--magic"),
                                     QStringLiteral("NYX2"), box.config, config});
        QVERIFY2(seal.exitCode == 0, seal.describe());
        // Looks for a setting's name in the sealed bytes: a seal that only put the magic in front
        // of the plain text would fail here.
        QVERIFY(!box.dir.read(QStringLiteral("config.nyx")).contains("GameExecutable"));
    }
    const QByteArray lead = "MZ\x90\x00\x03 stub " + randomBytes(3000, 11);
    const QString leadPath = box.dir.createFile(QStringLiteral("stub.exe"), lead);
    const QString out = box.dir.filePath(QStringLiteral("dist/Setup.exe"));
    box.dir.createDir(QStringLiteral("dist"));

    QStringList packArgs = {QStringLiteral("pack"),     m_patch.path(),
                            QStringLiteral("--config"), config,
                            QStringLiteral("-o"),       out};
    if (carrier)
        packArgs << QStringLiteral("--carrier") << leadPath;
    if (side)
        packArgs << QStringLiteral("--side");
    const Result pack = nyxpack(packArgs);
    QVERIFY2(pack.exitCode == 0, pack.describe());
    // The side file appears beside the output exactly when --side was given. Comparing with the
    // flag covers both directions, a missing side file and an unwanted one.
    QCOMPARE(box.dir.exists(QStringLiteral("dist/Nyxor.nyx")), side);
    // The carrier's own bytes must come first and unchanged, whether the package follows them or
    // goes to the side file.
    if (carrier)
        QVERIFY(box.dir.read(QStringLiteral("dist/Setup.exe")).startsWith(lead));

    const Result list = nyxpack({QStringLiteral("list"), out, QStringLiteral("--config"), config});
    QVERIFY2(list.exitCode == 0, list.describe());
    // The sizes listed are those of the contents, not of the packed payloads, so empty.dat has to
    // appear with 0 and the opening movie with its full length.
    QMap<QString, QString> expectedSizes;
    for (auto it = m_patchFiles.cbegin(); it != m_patchFiles.cend(); ++it)
        expectedSizes.insert(it.key(), QString::number(it.value().size()));
    // The pattern wants two spaces between size and path. The closing summary has only one after
    // its first number, as in "2 entries, ...", and so is not taken for a file. Comparing whole
    // maps also catches a file listed that was not packed.
    QCOMPARE(list.lines(QRegularExpression(QStringLiteral("^ *(\\d+)  (.+)$")), 2, 1),
             expectedSizes);

    // The game before anything is installed. It serves three times: for the content of the
    // backups, for the file the patch does not touch, and for the state uninstall has to bring
    // back.
    const QMap<QString, QByteArray> before = TestDir::snapshot(box.game);
    const Result install = nyxpack({QStringLiteral("install"), out, QStringLiteral("--game-exe"),
                                    box.exe, QStringLiteral("--config"), config});
    QVERIFY2(install.exitCode == 0, install.describe());
    for (auto it = m_patchFiles.cbegin(); it != m_patchFiles.cend(); ++it)
        QVERIFY2(box.readGame(it.key()) == it.value(), qPrintable(it.key()));
    // Of the patch's files only these two were in the game already. Their originals must lie under
    // Nyxor/bak/ at the same relative path, since uninstall restores them from there.
    for (const QString &replaced : {kScript, kDialogue})
        QCOMPARE(box.readGame(QStringLiteral("Nyxor/bak/") + replaced), before.value(replaced));
    QCOMPARE(box.readGame(QStringLiteral("data/keep.txt")),
             before.value(QStringLiteral("data/keep.txt")));
    QVERIFY(QFileInfo::exists(box.inGame(QStringLiteral("Nyxor/nyxor_install.json"))));

    const Result verify = nyxpack({QStringLiteral("verify"), QStringLiteral("--game-dir"), box.game,
                                   QStringLiteral("--config"), config});
    QVERIFY2(verify.exitCode == 0, verify.describe());
    // verify has to name each installed file once as patched. The comparison fails on a missing
    // line and on an additional one alike.
    QMap<QString, QString> allUnchanged;
    for (const QString &rel : m_patchFiles.keys())
        allUnchanged.insert(rel, QStringLiteral("patched"));
    QCOMPARE(verify.lines(kVerifyLine, 2, 1), allUnchanged);

    const Result uninstall = nyxpack({QStringLiteral("uninstall"), QStringLiteral("--game-dir"),
                                      box.game, QStringLiteral("--config"), config});
    QVERIFY2(uninstall.exitCode == 0, uninstall.describe());
    // Uninstall removes the folder that held each listed file, not the folders above it that
    // held only folders: newtop/inner/deep/ goes, newtop/ and newtop/inner/ stay, empty.
    QMap<QString, QByteArray> expected = before;
    expected.insert(QStringLiteral("newtop/"), QByteArray());
    expected.insert(QStringLiteral("newtop/inner/"), QByteArray());
    const QString diff = treeDiff(expected, TestDir::snapshot(box.game));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestNyxpack::packIsDeterministic_data()
{
    QTest::addColumn<bool>("side");
    QTest::newRow("inline") << false;
    QTest::newRow("side file") << true;
}

void TestNyxpack::packIsDeterministic()
{
    QFETCH(bool, side);
    TestDir out;
    QMap<QString, QByteArray> runs[2];
    // Both runs use the same output name in different folders, "0" and "1", so the snapshots have
    // the same relative keys and can be compared directly. As packTo writes its configuration to a
    // new folder for each call, a path that leaked into the package would make the runs differ as
    // well.
    for (int run = 0; run < 2; ++run) {
        const QString folder = out.createDir(QString::number(run));
        const QString failure =
            packTo(m_patch.path(), folder + QStringLiteral("/Setup.exe"),
                   side ? QStringList{QStringLiteral("--side")} : QStringList{});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        runs[run] = TestDir::snapshot(folder);
    }
    // Checks first that the expected files are there at all; two folders that were both empty or
    // both lacked the side file would otherwise count as equal.
    QCOMPARE(runs[0].keys(),
             side ? (QStringList{QStringLiteral("Nyxor.nyx"), QStringLiteral("Setup.exe")})
                  : QStringList{QStringLiteral("Setup.exe")});
    QVERIFY(runs[0] == runs[1]);
}

void TestNyxpack::packRefuses_data()
{
    // An empty badName leaves only the good file in the patch, and an empty carrier means that
    // --carrier is not given. named is what the message on stderr must contain, so that the person
    // packing can find the cause.
    QTest::addColumn<QString>("badName");
    QTest::addColumn<QByteArray>("carrier");
    QTest::addColumn<bool>("side");
    QTest::addColumn<QString>("named");

    // A second copy of the marker ahead of the real one would mislead the search for the package.
    // The two rows show that the refusal holds even when the package goes to a side file.
    const QByteArray marked = "MZ stub with Corvelith inside";
    QTest::newRow("carrier already holding the marker")
        << QString() << marked << false << QStringLiteral("Corvelith");
    QTest::newRow("carrier holding the marker, side file")
        << QString() << marked << true << QStringLiteral("Corvelith");
    QTest::newRow("leading space")
        << QStringLiteral(" lead.txt") << QByteArray() << false << QStringLiteral(" lead.txt");
    QTest::newRow("trailing space") << QStringLiteral("data/trail.txt ") << QByteArray() << true
                                    << QStringLiteral("data/trail.txt ");
    QTest::newRow("under the patch folder") << QStringLiteral("Nyxor/extra.txt") << QByteArray()
                                            << false << QStringLiteral("Nyxor/extra.txt");
    QTest::newRow("file named like the patch folder")
        << QStringLiteral("Nyxor") << QByteArray() << false << QStringLiteral("Nyxor");
    // The game's folder is case-insensitive: this lands in Nyxor/ and is wiped on uninstall.
    QTest::newRow("under the patch folder, other case")
        << QStringLiteral("NYXOR/extra.txt") << QByteArray() << false
        << QStringLiteral("NYXOR/extra.txt");
}

void TestNyxpack::packRefuses()
{
    QFETCH(QString, badName);
    QFETCH(QByteArray, carrier);
    QFETCH(bool, side);
    QFETCH(QString, named);

    TestDir box;
    // One acceptable file is present in every row, so the refusal has to come from the bad name or
    // the carrier and not from an empty patch.
    box.createFile(QStringLiteral("patch/data/good.txt"), "fine");
    if (!badName.isEmpty())
        box.createFile(QStringLiteral("patch/") + badName, "refused");
    const QString config = box.createFile(QStringLiteral("config.json"), kConfig);
    QStringList args = {QStringLiteral("pack"),     box.filePath(QStringLiteral("patch")),
                        QStringLiteral("--config"), config,
                        QStringLiteral("-o"),       box.filePath(QStringLiteral("dist/Setup.exe"))};
    box.createDir(QStringLiteral("dist"));
    if (!carrier.isEmpty())
        args << QStringLiteral("--carrier") << box.createFile(QStringLiteral("stub.exe"), carrier);
    if (side)
        args << QStringLiteral("--side");

    const Result pack = nyxpack(args);
    QVERIFY2(pack.exitCode == 1, pack.describe());
    QVERIFY2(pack.err.contains(named), pack.describe());
    // A refused pack leaves neither an installer nor a side file behind. The folder was made
    // before the run, so its snapshot is empty only if nothing was written.
    QCOMPARE(TestDir::snapshot(box.filePath(QStringLiteral("dist"))),
             (QMap<QString, QByteArray>()));
}

// A name with a backslash: on Linux a file of that name, which the installer would read as two
// segments, so pack refuses it; on Windows the backslash is a separator already, the file is
// data/a/b.txt and is packed under that name.
void TestNyxpack::backslashInAName()
{
    TestDir box;
    box.createFile(QStringLiteral("patch/data/good.txt"), "fine");
    box.createFile(QStringLiteral("patch/data/a\\b.txt"), "in a folder on Windows");
    const QString config = box.createFile(QStringLiteral("config.json"), kConfig);
    box.createDir(QStringLiteral("dist"));
    const QString out = box.filePath(QStringLiteral("dist/Setup.exe"));
    const Result pack = nyxpack({QStringLiteral("pack"), box.filePath(QStringLiteral("patch")),
                                 QStringLiteral("--config"), config, QStringLiteral("-o"), out});
#ifdef Q_OS_WIN
    QVERIFY2(pack.exitCode == 0, pack.describe());
    const Result list = nyxpack({QStringLiteral("list"), out, QStringLiteral("--config"), config});
    QVERIFY2(list.exitCode == 0, list.describe());
    // 22 and 4 are the lengths of the two contents, "in a folder on Windows" and "fine". The first
    // path shows the backslash turned into a folder separator.
    const QMap<QString, QString> expected = {
        {QStringLiteral("data/a/b.txt"), QStringLiteral("22")},
        {QStringLiteral("data/good.txt"), QStringLiteral("4")}};
    QCOMPARE(list.lines(QRegularExpression(QStringLiteral("^ *(\\d+)  (.+)$")), 2, 1), expected);
#else
    QVERIFY2(pack.exitCode == 1, pack.describe());
    QVERIFY2(pack.err.contains(QStringLiteral("data/a\\b.txt")), pack.describe());
    QCOMPARE(TestDir::snapshot(box.filePath(QStringLiteral("dist"))),
             (QMap<QString, QByteArray>()));
#endif
}

// One double-clickable installer: a real program as the carrier, the package appended. The
// shipped programs hold no marker of their own (pack would refuse them, and the search would
// stop at their copy), the package is found and installs, and the program still runs.
void TestNyxpack::selfCarryingInstaller_data()
{
    // runs is true only for the small test program, which prints one line and ends; the two larger
    // programs are packed, listed and installed from, but not started. Two of the programs are
    // named by build-time macros, nyxpack itself by the environment.
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<bool>("side");
    QTest::newRow("test program, inline") << QStringLiteral(NYXOR_CARRIER_PROBE) << true << false;
    QTest::newRow("test program, side file") << QStringLiteral(NYXOR_CARRIER_PROBE) << true << true;
    QTest::newRow("nyxor") << QStringLiteral(NYXOR_EXE) << false << false;
    QTest::newRow("nyxpack") << qEnvironmentVariable("NYXPACK") << false << false;
}

void TestNyxpack::selfCarryingInstaller()
{
    QFETCH(QString, program);
    QFETCH(bool, runs);
    QFETCH(bool, side);

    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    // A program that held the marker would make the pack step below fail for a reason that lies in
    // the program's build, so this is asked first and reported with the program's path.
    QVERIFY2(!PackageFormat::fileHoldsMarker(program), qPrintable(program));
    Sandbox box;
    box.dir.createFile(QStringLiteral("patch/") + kDialogue, "Xin chào!\n");
    box.dir.createFile(QStringLiteral("patch/data/added.txt"), "added by the patch");
    box.dir.createDir(QStringLiteral("dist"));
    const QString out = box.dir.filePath(QStringLiteral("dist/Cài Việt hóa.exe"));
    QStringList extra = {QStringLiteral("--carrier"), program};
    if (side)
        extra << QStringLiteral("--side");
    const QString failure = packTo(box.dir.filePath(QStringLiteral("patch")), out, extra);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    QFile carrier(program);
    QVERIFY(carrier.open(QIODevice::ReadOnly));
    const QByteArray carrierBytes = carrier.readAll();
    const QByteArray packed = box.dir.read(QStringLiteral("dist/Cài Việt hóa.exe"));
    QVERIFY(packed.startsWith(carrierBytes));
    // The first marker in the output lies directly behind the last byte of the carrier, with
    // nothing in between. For a carrier of 1000 bytes that is offset 1000. This holds for the side
    // file row too, where the output still ends in a marker of its own.
    QCOMPARE(packed.indexOf(PackageFormat::Marker), carrierBytes.size());
    QVERIFY(PackageFormat::fileHoldsMarker(out));
    // On Linux a newly written file has no execute permission unless somebody sets it; without it
    // the finished installer could not be started below.
    QVERIFY(QFileInfo(out).isExecutable());

    const Result list =
        nyxpack({QStringLiteral("list"), out, QStringLiteral("--config"), box.config});
    QVERIFY2(list.exitCode == 0, list.describe());
    // Sizes in bytes, not letters: "Xin chào!" and its line feed are ten characters, but à takes
    // two bytes in UTF-8, which makes 11. The second text is plain ASCII, 18 characters and 18
    // bytes.
    const QMap<QString, QString> expected = {
        {kDialogue, QStringLiteral("11")},
        {QStringLiteral("data/added.txt"), QStringLiteral("18")}};
    QCOMPARE(list.lines(QRegularExpression(QStringLiteral("^ *(\\d+)  (.+)$")), 2, 1), expected);
    const Result install = nyxpack({QStringLiteral("install"), out, QStringLiteral("--game-exe"),
                                    box.exe, QStringLiteral("--config"), box.config});
    QVERIFY2(install.exitCode == 0, install.describe());
    QCOMPARE(box.readGame(kDialogue), QByteArray("Xin chào!\n"));
    QCOMPARE(box.readGame(QStringLiteral("data/added.txt")), QByteArray("added by the patch"));

    if (runs) {
        // Started with no arguments, as by a double click. The appended package must not keep the
        // system from loading the program or change what it does.
        const Result started = run(out);
        QVERIFY2(started.exitCode == 0, started.describe());
        QVERIFY2(started.out.startsWith(QStringLiteral("carrier probe ran")), started.describe());
    }
}

// What nyxpack writes to a file or a pipe: the UTF-8 bytes of a Vietnamese path, each line
// ended by a line feed alone, on stdout and on stderr alike.
void TestNyxpack::outputIsUtf8WithLineFeeds()
{
    Sandbox box;
    // The damaged entry has a Vietnamese path as well, so the error line on stderr is tested for
    // encoding in the same run as the listing on stdout.
    const QString damaged = QStringLiteral("dữ liệu/hỏng.bin");
    PackageFixture package(key());
    package.add(kDialogue, "Xin chào!").addRaw(damaged, "64", randomBytes(64, 8));
    const QString carrier = box.dir.createFile(QStringLiteral("Setup.exe"), package.carrier());

    const Result list =
        nyxpack({QStringLiteral("list"), carrier, QStringLiteral("--config"), box.config});
    // One unusable entry is enough for exit status 1, although the listing goes on to the end and
    // still prints its summary.
    QVERIFY2(list.exitCode == 1, list.describe());
    // "Xin chào!" is 10 bytes in UTF-8.
    QCOMPARE(list.outBytes, QByteArray("          10  ") + kDialogue.toUtf8() +
                                "\n2 entries, 10 bytes, 1 unusable\n");
    // The whole of stderr is compared, byte for byte, so a carriage return before the line feed or
    // any additional message would fail here.
    QCOMPARE(list.errBytes, (kDamaged + damaged).toUtf8() + '\n');
}

void TestNyxpack::listRejects_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("sizeLine");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("message");

    // Used only to encode payloads with the right key. The rows can then damage a valid payload or
    // put it under a bad path, and the package itself is built later in listRejects.
    const PackageFixture codec(key());
    const QByteArray good = codec.payloadFor(QByteArray(5000, 'x') + "tail");
    // Changes the last byte only. XOR with a value other than zero always alters it, and the
    // length stays the same, so the size line remains correct and the damage has to be found in
    // the payload.
    QByteArray flipped = good;
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x5a);
    const QByteArray garbage = randomBytes(64, 3);
    // The size line in this row gives the shortened length, so the package can still be walked
    // from entry to entry. What is wrong is the compressed stream, which ends eight bytes early.
    const QByteArray truncated = good.left(good.size() - 8);

    QTest::newRow("garbage payload") << QStringLiteral("data/garbage.bin")
                                     << QByteArray::number(garbage.size()) << garbage << kDamaged;
    QTest::newRow("flipped byte in a payload")
        << QStringLiteral("data/flipped.txt") << QByteArray::number(flipped.size()) << flipped
        << kDamaged;
    QTest::newRow("cut-off compressed stream")
        << QStringLiteral("data/short.txt") << QByteArray::number(truncated.size()) << truncated
        << kDamaged;
    // The path rows carry an undamaged payload, so the path alone can be the cause of the
    // rejection. In the next row "data/../../x" goes into data, back to the game folder and then
    // one level above it, which a check of the first segment would not notice.
    QTest::newRow("parent traversal")
        << QStringLiteral("../x") << QByteArray::number(good.size()) << good << kTraversal;
    QTest::newRow("traversal through a folder")
        << QStringLiteral("data/../../x") << QByteArray::number(good.size()) << good << kTraversal;
    QTest::newRow("absolute path")
        << QStringLiteral("/abs") << QByteArray::number(good.size()) << good << kAbsolute;
    QTest::newRow("drive path") << QStringLiteral("C:/x") << QByteArray::number(good.size()) << good
                                << kAbsolute;
}

void TestNyxpack::listRejects()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, sizeLine);
    QFETCH(QByteArray, payload);
    QFETCH(QString, message);

    Sandbox box;
    PackageFixture package(key());
    package.add(QStringLiteral("ok.txt"), "fine").addRaw(path, sizeLine, payload);
    const QString carrier = box.dir.createFile(QStringLiteral("Setup.exe"), package.carrier());

    const Result list =
        nyxpack({QStringLiteral("list"), carrier, QStringLiteral("--config"), box.config});
    QVERIFY2(list.exitCode == 1, list.describe());
    QVERIFY2(list.err.contains(message + path), list.describe());
    // Unlike install, list goes on past a bad entry: the usable file is still shown beside the
    // error.
    QVERIFY2(list.out.contains(QStringLiteral("  ok.txt")), list.describe());
}

void TestNyxpack::installStopsOnBadEntry_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("message");

    const PackageFixture codec(key());
    // Random bytes beyond the in-memory limit stay beyond it when packed, so this payload is read
    // in pieces. Changing one bit in the second to last byte means that nearly the whole file has
    // been processed before the damage can show, while the game's own file must still be intact.
    QByteArray streamed = codec.payloadFor(randomBytes(int(EntryLimits::InMemoryPayload) + 64, 21));
    streamed[streamed.size() - 2] = char(streamed.at(streamed.size() - 2) ^ 0x01);

    QTest::newRow("garbage over a game file") << kScript << randomBytes(256, 5) << kDamaged;
    QTest::newRow("damaged large payload over a game file") << kScript << streamed << kDamaged;
    QTest::newRow("garbage as a new file")
        << QStringLiteral("data/new/x.bin") << randomBytes(256, 6) << kDamaged;
    QTest::newRow("parent traversal")
        << QStringLiteral("../evil.txt") << codec.payloadFor("overwrite the player's files")
        << kTraversal;
    QTest::newRow("traversal through a folder")
        << QStringLiteral("data/../../evil.txt") << codec.payloadFor("evil") << kTraversal;
}

void TestNyxpack::installStopsOnBadEntry()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, payload);
    QFETCH(QString, message);

    Sandbox box;
    PackageFixture package(key());
    package.addRaw(path, QByteArray::number(payload.size()), payload);
    const QString carrier = box.dir.createFile(QStringLiteral("Setup.exe"), package.carrier());
    // Taken of the whole sandbox and not just the game, so a file written above the game folder by
    // one of the traversal rows shows up in the comparison.
    const QMap<QString, QByteArray> before = TestDir::snapshot(box.dir.path());

    const Result install =
        nyxpack({QStringLiteral("install"), carrier, QStringLiteral("--game-exe"), box.exe,
                 QStringLiteral("--config"), box.config});
    QVERIFY2(install.exitCode == 1, install.describe());
    QVERIFY2(install.err.contains(message + path), install.describe());
    // No file written, replaced or left over (backups included), inside or outside the game.
    const QString diff = treeDiff(filesOf(before), filesOf(TestDir::snapshot(box.dir.path())));
    // Only files are compared: filesOf drops the folders, so an empty folder made on the way does
    // not count as a difference.
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // "../evil.txt" seen from the game folder is this path. The check names the place the
    // traversal rows aim at.
    QVERIFY(!QFileInfo::exists(box.dir.filePath(QStringLiteral("evil.txt"))));
}

// Installs a patch that replaces the script and the dialogue and adds two files.
void TestNyxpack::installReplacingTwoAddingTwo(const Sandbox &box)
{
    // The first two names exist in the sandbox and are overwritten with a backup; the other two
    // are new. verify and uninstall treat the two groups differently, which is why callers change
    // one file of each kind afterwards.
    box.dir.createFile(QStringLiteral("patch/") + kScript, "patched script");
    box.dir.createFile(QStringLiteral("patch/") + kDialogue, "patched dialogue");
    box.dir.createFile(QStringLiteral("patch/data/added.txt"), "added by the patch");
    box.dir.createFile(QStringLiteral("patch/data/kept.txt"), "patched and left alone");
    const QString out = box.dir.filePath(QStringLiteral("Setup.exe"));
    const QString failure = packTo(box.dir.filePath(QStringLiteral("patch")), out);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const Result install = nyxpack({QStringLiteral("install"), out, QStringLiteral("--game-exe"),
                                    box.exe, QStringLiteral("--config"), box.config});
    QVERIFY2(install.exitCode == 0, install.describe());
}

void TestNyxpack::verifyReportsEachState()
{
    Sandbox box;
    const QByteArray originalScript = box.readGame(kScript);
    installReplacingTwoAddingTwo(box);
    // A failed check inside the helper returns only from the helper, so the test has to ask
    // whether it failed. Going on would report follow-up errors about an installation that did not
    // happen.
    if (QTest::currentTestFailed())
        return;

    // The store's file check put the script back; a game update changed the dialogue; the
    // player deleted the added file.
    box.dir.createFile(QStringLiteral("game/") + kScript, originalScript);
    box.dir.createFile(QStringLiteral("game/") + kDialogue, "updated by the game");
    QVERIFY(QFile::remove(box.inGame(QStringLiteral("data/added.txt"))));

    const Result verify = nyxpack({QStringLiteral("verify"), QStringLiteral("--game-dir"), box.game,
                                   QStringLiteral("--config"), box.config});
    QVERIFY2(verify.exitCode == 1, verify.describe());
    // The four files stand for the four states: the script has its content from before the patch
    // again, the dialogue matches neither the patch nor the original, added.txt is gone, and
    // kept.txt is as it was installed. A single file that is not patched is enough for exit status
    // 1.
    const QMap<QString, QString> expected = {
        {kScript, QStringLiteral("original")},
        {kDialogue, QStringLiteral("foreign")},
        {QStringLiteral("data/added.txt"), QStringLiteral("missing")},
        {QStringLiteral("data/kept.txt"), QStringLiteral("patched")}};
    QCOMPARE(verify.lines(kVerifyLine, 2, 1), expected);
    QVERIFY2(verify.out.contains(QStringLiteral("1 patched, 1 original, 1 foreign, 1 missing")),
             verify.describe());
}

void TestNyxpack::uninstallNamesTheFilesItLeft()
{
    Sandbox box;
    const QByteArray originalScript = box.readGame(kScript);
    installReplacingTwoAddingTwo(box);
    if (QTest::currentTestFailed())
        return;
    // A game update changes a replaced file and brings an official file where the patch had
    // added one.
    box.dir.createFile(QStringLiteral("game/") + kDialogue, "dialogue from the update");
    box.dir.createFile(QStringLiteral("game/data/added.txt"), "official file");

    const Result uninstall = nyxpack({QStringLiteral("uninstall"), QStringLiteral("--game-dir"),
                                      box.game, QStringLiteral("--config"), box.config});
    // Files left in place are no failure: the run ends with 0 and reports them in its output.
    QVERIFY2(uninstall.exitCode == 0, uninstall.describe());
    QStringList lines = uninstall.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // The success message is taken off first because its place at the top is fixed. The remaining
    // lines are sorted before the comparison, so the test does not depend on the order in which
    // files are reported.
    QCOMPARE(lines.takeFirst(), QStringLiteral("Đã gỡ xong Việt hóa nhé!"));
    lines.sort();
    const QStringList expected{
        QStringLiteral("left as it is (changed since install): data/added.txt"),
        QStringLiteral("left as it is (changed since install): %1; original kept at Nyxor/bak/%1")
            .arg(kDialogue)};
    QCOMPARE(lines, expected);
    // Three outcomes in one run: the untouched script is restored from its backup, the two files
    // changed since the install keep their new content, and the dialogue's backup survives
    // although uninstall normally removes the patch folder. Without it the player would lose the
    // only copy of the original.
    QCOMPARE(box.readGame(kScript), originalScript);
    QCOMPARE(box.readGame(kDialogue), QByteArray("dialogue from the update"));
    QCOMPARE(box.readGame(QStringLiteral("data/added.txt")), QByteArray("official file"));
    QCOMPARE(box.readGame(QStringLiteral("Nyxor/bak/") + kDialogue),
             QByteArray("original dialogue"));
}

void TestNyxpack::installOfAnEmptyPackage()
{
    // Nothing to write is no failure, but there is no manifest to name either.
    Sandbox box;
    PackageFixture empty(
        PackageFormat::packageKey(QStringLiteral("Game.exe"), QStringLiteral("1.0")));
    const QString carrier = box.dir.createFile(QStringLiteral("empty.bin"), empty.carrier());
    const QMap<QString, QByteArray> before = TestDir::snapshot(box.game);
    const Result install =
        nyxpack({QStringLiteral("install"), carrier, QStringLiteral("--game-exe"), box.exe,
                 QStringLiteral("--config"), box.config});
    QVERIFY2(install.exitCode == 0, install.describe());
    QVERIFY2(install.out.contains(QStringLiteral("the package held no files")), install.describe());
    QVERIFY2(!install.out.contains(QStringLiteral("nyxor_install.json")), install.describe());
    // The snapshot includes folders, so not even an empty patch folder may have been created.
    QCOMPARE(TestDir::snapshot(box.game), before);
}

namespace {
// A game in a Steam library, with the app manifest Steam keeps beside it.
struct SteamGame
{
    // The path of the game follows Steam's layout: games lie in steamapps/common/, the app
    // manifests in steamapps/ itself, two levels above the game folder. The manifest's installdir
    // must equal the folder name NyxGame, which is what connects the two.
    TestDir dir;
    QString game;
    QString exe;
    QString config;

    SteamGame()
    {
        exe =
            dir.createFile(QStringLiteral("library/steamapps/common/NyxGame/Game.exe"), "MZ game");
        game = QFileInfo(exe).absolutePath();
        dir.createFile(QStringLiteral("library/steamapps/common/NyxGame/data/script.txt"),
                       "original");
        config = dir.createFile(QStringLiteral("config.json"), kConfig);
        setState(QStringLiteral("100"), 4);
    }
    void setState(const QString &build, int flags) const
    {
        // Writes the manifest anew, so a test can call this again to change the build or the flags
        // of a game that is already installed. It is const because it touches only the disk, not
        // the paths held here. The flags go in for %1 and the build for %2.
        dir.createFile(
            QStringLiteral("library/steamapps/appmanifest_1234560.acf"),
            QStringLiteral("\"AppState\"\n{\n\t\"appid\"\t\t\"1234560\"\n"
                           "\t\"StateFlags\"\t\t\"%1\"\n\t\"installdir\"\t\t\"NyxGame\"\n"
                           "\t\"buildid\"\t\t\"%2\"\n}\n")
                .arg(flags)
                .arg(build)
                .toUtf8());
    }
    QString carrier() const
    {
        // A package with one file that replaces the game's script. Its key has to fit kConfig,
        // which the constructor writes as this game's configuration.
        PackageFixture package(
            PackageFormat::packageKey(QStringLiteral("Game.exe"), QStringLiteral("1.0")));
        package.add(QStringLiteral("data/script.txt"), "translated");
        return dir.createFile(QStringLiteral("carrier.bin"), package.carrier());
    }
};
} // namespace

void TestNyxpack::steamBuildOfTheGame()
{
    SteamGame steam;
    const Result install =
        nyxpack({QStringLiteral("install"), steam.carrier(), QStringLiteral("--game-exe"),
                 steam.exe, QStringLiteral("--config"), steam.config});
    QVERIFY2(install.exitCode == 0, install.describe());
    QFile manifest(steam.game + QStringLiteral("/Nyxor/nyxor_install.json"));
    QVERIFY(manifest.open(QIODevice::ReadOnly));
    // Install stores the build number it found in Steam's manifest, as a string, in its own
    // record. verify later compares that stored value with the current one.
    QCOMPARE(QJsonDocument::fromJson(manifest.readAll())
                 .object()
                 .value(QLatin1String("steamBuildId"))
                 .toString(),
             QStringLiteral("100"));
    const QStringList verifyArgs{QStringLiteral("verify"), QStringLiteral("--game-dir"), steam.game,
                                 QStringLiteral("--config"), steam.config};
    // With the same build in both places verify prints both numbers and still succeeds; the line
    // about the build is no warning in itself.
    const Result same = nyxpack(verifyArgs);
    QVERIFY2(same.exitCode == 0, same.describe());
    QVERIFY2(same.out.contains(QStringLiteral("steam build: 100 when installed, 100 now\n")),
             same.describe());

    // Steam updated the game; every file may still look patched, but the build tells.
    steam.setState(QStringLiteral("101"), 4);
    const Result updated = nyxpack(verifyArgs);
    // Between the two runs only Steam's manifest changed, from 100 to 101, and no game file. The
    // exit status of 1 can therefore come from the build number alone.
    QVERIFY2(updated.exitCode == 1, updated.describe());
    QVERIFY2(updated.out.contains(QStringLiteral(
                 "steam build: 100 when installed, 101 now (the game was updated since)")),
             updated.describe());
}

void TestNyxpack::steamStillUpdatingTheGame_data()
{
    // The three values have the bit of value 2 in common: 6 is 4 + 2 and 1026 is 1024 + 2. The
    // value 4, which SteamGame sets by default and with which the install succeeds, does not
    // contain it.
    QTest::addColumn<int>("flags");
    QTest::newRow("update required") << 6;
    QTest::newRow("update running") << 1026;
    QTest::newRow("not fully installed") << 2;
}

void TestNyxpack::steamStillUpdatingTheGame()
{
    QFETCH(int, flags);
    SteamGame steam;
    steam.setState(QStringLiteral("100"), flags);
    const QString carrier = steam.carrier();
    const QMap<QString, QByteArray> before = TestDir::snapshot(steam.game);
    const Result install =
        nyxpack({QStringLiteral("install"), carrier, QStringLiteral("--game-exe"), steam.exe,
                 QStringLiteral("--config"), steam.config});
    QVERIFY2(install.exitCode == 1, install.describe());
    QVERIFY2(install.err.contains(QStringLiteral("Steam đang cập nhật hoặc chưa cài xong game")),
             install.describe());
    // The refusal comes before any work: no patch folder, backup or record is in the game
    // afterwards. Files written now could be replaced by Steam's own update.
    QCOMPARE(TestDir::snapshot(steam.game), before);
}

void TestNyxpack::withoutManifest_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("uninstall") << QStringLiteral("uninstall");
    QTest::newRow("verify") << QStringLiteral("verify");
}

void TestNyxpack::withoutManifest()
{
    QFETCH(QString, command);
    Sandbox box;
    const QMap<QString, QByteArray> before = TestDir::snapshot(box.game);
    const Result run = nyxpack(
        {command, QStringLiteral("--game-dir"), box.game, QStringLiteral("--config"), box.config});
    QVERIFY2(run.exitCode == 1, run.describe());
    // The message must give the full path of the record that was looked for, which tells a user
    // who named the wrong folder where the search took place.
    QVERIFY2(run.err.contains(box.inGame(QStringLiteral("Nyxor/nyxor_install.json"))),
             run.describe());
    QCOMPARE(TestDir::snapshot(box.game), before);
}

void TestNyxpack::runsWaitForTheFolderLock_data()
{
    // installedFirst is set for uninstall and verify, since without a record they would fail
    // before the lock matters. held is the mode the test itself holds, as an int because the
    // column is declared so. goesAhead is true in just one row: two readers may share the folder,
    // any other pairing excludes one side.
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("installedFirst");
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("goesAhead");
    const int exclusive = GameFolderLock::Exclusive;
    const int shared = GameFolderLock::Shared;
    // Exclusive: an install or uninstall is running; shared: a verify or a window is reading.
    QTest::newRow("install, folder being installed")
        << QStringLiteral("install") << false << exclusive << false;
    QTest::newRow("install, folder being read")
        << QStringLiteral("install") << false << shared << false;
    QTest::newRow("uninstall, folder being installed")
        << QStringLiteral("uninstall") << true << exclusive << false;
    QTest::newRow("uninstall, folder being read")
        << QStringLiteral("uninstall") << true << shared << false;
    QTest::newRow("verify, folder being installed")
        << QStringLiteral("verify") << true << exclusive << false;
    QTest::newRow("verify, folder being read")
        << QStringLiteral("verify") << true << shared << true;
}

void TestNyxpack::runsWaitForTheFolderLock()
{
    QFETCH(QString, command);
    QFETCH(bool, installedFirst);
    QFETCH(int, held);
    QFETCH(bool, goesAhead);
    Sandbox box;
    box.dir.createFile(QStringLiteral("patch/") + kScript, "patched script");
    box.dir.createFile(QStringLiteral("patch/data/added.txt"), "added by the patch");
    const QString out = box.dir.filePath(QStringLiteral("Setup.exe"));
    const QString failure = packTo(box.dir.filePath(QStringLiteral("patch")), out);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // install is given the package and the executable, while verify and uninstall are given the
    // folder. The same list is run twice, first against the held lock and then without it.
    const QStringList args = command == QLatin1String("install")
                                 ? QStringList{command,
                                               out,
                                               QStringLiteral("--game-exe"),
                                               box.exe,
                                               QStringLiteral("--config"),
                                               box.config}
                                 : QStringList{command, QStringLiteral("--game-dir"), box.game,
                                               QStringLiteral("--config"), box.config};
    if (installedFirst) {
        const Result install =
            nyxpack({QStringLiteral("install"), out, QStringLiteral("--game-exe"), box.exe,
                     QStringLiteral("--config"), box.config});
        QVERIFY2(install.exitCode == 0, install.describe());
    }
    // What a running install has in the patch folder: its journal and a temporary. A run that
    // may not go ahead must leave them (and everything else) alone.
    box.dir.createFile(QStringLiteral("game/Nyxor/nyxor_install.json.journal"),
                       "0badf00d {\"torn\n");
    box.dir.createFile(QStringLiteral("game/Nyxor/.nyxtmp-running"), "half written");
    // Taken after the journal and the temporary were written, so the comparison below also covers
    // these two.
    const QMap<QString, QByteArray> before = TestDir::snapshot(box.game);

    {
        // Held through another spelling of the folder: the lock is the folder's, not the name's.
        GameFolderLock lock;
        // The test's own process holds the lock while nyxpack runs as a second process, so it has
        // to work between processes. held is turned back into the lock's mode here. The block ends
        // the lock's life before the second run.
        QVERIFY(lock.tryLock(box.game + QStringLiteral("/saves/.."), GameFolderLock::Mode(held)));
        const Result locked = nyxpack(args);
        if (goesAhead) {
            QVERIFY2(locked.exitCode == 0, locked.describe());
        } else {
            QVERIFY2(locked.exitCode == 1, locked.describe());
            // The configuration sets no texts of its own, so the message expected is the default
            // one from InstallSettings.
            QVERIFY2(locked.err.contains(InstallSettings().texts.installBusy), locked.describe());
        }
        // Applies to both outcomes: a refused run changes nothing, and neither does a verify that
        // was allowed to read.
        const QString diff = treeDiff(before, TestDir::snapshot(box.game));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Once the other run is over, the same command goes ahead.
    QFile::remove(box.inGame(QStringLiteral("Nyxor/.nyxtmp-running")));
    const Result after = nyxpack(args);
    QVERIFY2(!after.err.contains(InstallSettings().texts.installBusy), after.describe());
    // For verify only the absence of the busy message is required, not a particular exit status.
    if (command != QLatin1String("verify"))
        QVERIFY2(after.exitCode == 0, after.describe());
}

void TestNyxpack::runsStartedTogether_data()
{
    QTest::addColumn<QString>("second"); // started together with an install
    QTest::newRow("two installs") << QStringLiteral("install");
    QTest::newRow("an install and an uninstall") << QStringLiteral("uninstall");
    QTest::newRow("an install and a verify") << QStringLiteral("verify");
}

void TestNyxpack::runsStartedTogether()
{
    QFETCH(QString, second);
    // Of the 200 files in the patch, f000 to f149 also exist in the game and are overwritten,
    // while f150 to f199 are added. The number of files gives the two processes time to overlap,
    // and the split gives exact counts to compare the record with.
    constexpr int kOverwritten = 150;
    constexpr int kAdded = 50;
    Sandbox box;
    for (int i = 0; i < kOverwritten + kAdded; ++i) {
        const QString name = QStringLiteral("data/f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        box.dir.createFile(QStringLiteral("patch/") + name, "translated " + name.toUtf8());
        if (i < kOverwritten)
            box.dir.createFile(QStringLiteral("game/") + name, "original " + name.toUtf8());
    }
    const QString out = box.dir.filePath(QStringLiteral("Setup.exe"));
    const QString failure = packTo(box.dir.filePath(QStringLiteral("patch")), out);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The reference for all rounds. It is taken once, before the first install, since later rounds
    // may begin with an installed game.
    const QMap<QString, QByteArray> original = TestDir::snapshot(box.game);
    const QStringList install{QStringLiteral("install"),    out,
                              QStringLiteral("--game-exe"), box.exe,
                              QStringLiteral("--config"),   box.config};
    const QStringList other = second == QLatin1String("install")
                                  ? install
                                  : QStringList{second, QStringLiteral("--game-dir"), box.game,
                                                QStringLiteral("--config"), box.config};
    const QString manifestPath = box.inGame(QStringLiteral("Nyxor/nyxor_install.json"));

    for (int round = 0; round < 3; ++round) {
        // uninstall and verify need a record to work on; without one they would end with another
        // error than the busy message, and the check below would fail. An uninstall that came last
        // in the previous round leaves none, so the patch is installed again. Two installs need no
        // such preparation.
        if (second != QLatin1String("install") && !QFileInfo::exists(manifestPath)) {
            const Result first = nyxpack(install);
            QVERIFY2(first.exitCode == 0, first.describe());
        }
        QProcess runs[2];
        const QStringList *args[2] = {&install, &other};
        for (int i = 0; i < 2; ++i)
            setNyxpackEnvironment(runs[i]);
        // Both are started before either is waited for, so that they run at the same time.
        for (int i = 0; i < 2; ++i)
            runs[i].start(qEnvironmentVariable("NYXPACK"), *args[i]);
        int wentAhead = 0;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(runs[i].waitForFinished(120000));
            const QString err = QString::fromUtf8(runs[i].readAllStandardError());
            const QString outText = QString::fromUtf8(runs[i].readAllStandardOutput());
            const QByteArray described =
                (args[i]->first() +
                 QStringLiteral(": exit %1\n%2\n%3").arg(runs[i].exitCode()).arg(outText, err))
                    .toUtf8();
            // Each run either goes ahead whole or is turned away before it touches anything.
            // A verify that saw an install half-way would find files changed or missing.
            if (runs[i].exitCode() == 0) {
                // Both runs may count here: when one finishes before the other asks for the lock,
                // the second simply follows it. So the test requires at least one success, not
                // exactly one.
                ++wentAhead;
            } else {
                // A run that did not go ahead may have one reason only, the busy folder. A verify
                // that failed because it saw changed files would also exit with 1, but without
                // this message.
                QCOMPARE(runs[i].exitCode(), 1);
                QVERIFY2(err.contains(InstallSettings().texts.installBusy), described.constData());
            }
        }
        QVERIFY(wentAhead >= 1);

        // Whatever order they ran in, the record lists every file once and every backup holds
        // the game's original; without a record the game is as it was.
        QFile manifest(manifestPath);
        if (!manifest.open(QIODevice::ReadOnly)) {
            // No record means that an uninstall was the last to run, or the only one to go ahead.
            // The game must then be back to its first state, and the next round starts with a new
            // install.
            QCOMPARE(TestDir::snapshot(box.game), original);
            continue;
        }
        const QJsonArray files = QJsonDocument::fromJson(manifest.readAll())
                                     .object()
                                     .value(QLatin1String("files"))
                                     .toArray();
        // A second install over the first must replace the entries and not add to them: 200
        // entries, not 400.
        QCOMPARE(files.size(), kOverwritten + kAdded);
        int backups = 0;
        for (const QJsonValue &value : files) {
            const QJsonObject entry = value.toObject();
            const QString path = entry.value(QLatin1String("path")).toString();
            QCOMPARE(box.readGame(path), QByteArray("translated ") + path.toUtf8());
            // Files the patch added have no original and so no backup to compare.
            if (entry.value(QLatin1String("action")).toString() != QLatin1String("overwritten"))
                continue;
            ++backups;
            // The backup's path is stored relative to the game folder. After two installs the file
            // in the game was already translated when the second one came, so a backup taken again
            // at that point would hold "translated ..." and fail here.
            QCOMPARE(box.readGame(entry.value(QLatin1String("backup")).toString()),
                     original.value(path));
        }
        QCOMPARE(backups, kOverwritten);
    }

    // If the last round left the patch installed, it is removed, so the final comparison is the
    // same for the three rows.
    if (QFileInfo::exists(manifestPath)) {
        const Result uninstall = nyxpack({QStringLiteral("uninstall"), QStringLiteral("--game-dir"),
                                          box.game, QStringLiteral("--config"), box.config});
        QVERIFY2(uninstall.exitCode == 0, uninstall.describe());
    }
    QCOMPARE(TestDir::snapshot(box.game), original);
}

void TestNyxpack::usageErrors_data()
{
    // Each row has one mistake in its command line. None of the files named here exists, so a run
    // that passed over the mistake would go on to a different error, with exit status 1.
    QTest::addColumn<QStringList>("args");
    const QString cfg = QStringLiteral("--config");
    const QString cfgFile = QStringLiteral("cfg.json");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{QStringLiteral("unpack"), QStringLiteral("x")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("list"), QStringLiteral("x"), cfg,
                                                   cfgFile, QStringLiteral("--fast")};
    QTest::newRow("install without --game-exe")
        << QStringList{QStringLiteral("install"), QStringLiteral("Setup.exe"), cfg, cfgFile};
    QTest::newRow("install without --config")
        << QStringList{QStringLiteral("install"), QStringLiteral("Setup.exe"),
                       QStringLiteral("--game-exe"), QStringLiteral("Game.exe")};
    QTest::newRow("pack without -o")
        << QStringList{QStringLiteral("pack"), QStringLiteral("patch"), cfg, cfgFile};
    QTest::newRow("pack with two folders") << QStringList{
        QStringLiteral("pack"), QStringLiteral("a"),  QStringLiteral("b"), cfg, cfgFile,
        QStringLiteral("-o"),   QStringLiteral("out")};
    QTest::newRow("list without a carrier") << QStringList{QStringLiteral("list"), cfg, cfgFile};
    QTest::newRow("verify with a positional") << QStringList{QStringLiteral("verify"),
                                                             QStringLiteral("game"),
                                                             QStringLiteral("--game-dir"),
                                                             QStringLiteral("game"),
                                                             cfg,
                                                             cfgFile};
    QTest::newRow("uninstall without --game-dir")
        << QStringList{QStringLiteral("uninstall"), cfg, cfgFile};
    QTest::newRow("seal with one file")
        << QStringList{QStringLiteral("seal"), QStringLiteral("--magic"), QStringLiteral("NYX1"),
                       QStringLiteral("in")};
    QTest::newRow("seal without --magic")
        << QStringList{QStringLiteral("seal"), QStringLiteral("in"), QStringLiteral("out")};
    QTest::newRow("seal --magic XYZ")
        << QStringList{QStringLiteral("seal"), QStringLiteral("--magic"), QStringLiteral("XYZ"),
                       QStringLiteral("in"), QStringLiteral("out")};
    // The magic is compared with its case: nyx1 is refused although NYX1 is accepted.
    QTest::newRow("seal --magic in lower case")
        << QStringList{QStringLiteral("seal"), QStringLiteral("--magic"), QStringLiteral("nyx1"),
                       QStringLiteral("in"), QStringLiteral("out")};
    QTest::newRow("unseal with three files") << QStringList{
        QStringLiteral("unseal"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("assets without OUT")
        << QStringList{QStringLiteral("assets"), QStringLiteral("skin")};
}

void TestNyxpack::usageErrors()
{
    QFETCH(QStringList, args);
    TestDir box;
    // The names are relative: any file a mistaken run created would land in box.
    const Result run = nyxpack(args, box.path());
    // Bad usage has the status 2 to itself, and its text goes to stderr alone, so a script that
    // reads stdout gets nothing it could take for a result.
    QVERIFY2(run.exitCode == 2, run.describe());
    QVERIFY2(run.err.contains(QStringLiteral("Usage: nyxpack")), run.describe());
    QVERIFY2(run.out.isEmpty(), run.describe());
    QCOMPARE(TestDir::snapshot(box.path()), (QMap<QString, QByteArray>()));
}

// The exact words of bad usage: the argument count is checked before the options, and the
// required options in the command's own order, whatever order they were given help in.
void TestNyxpack::usageMessages_data()
{
    // problem is the sentence about the mistake and usage is the command's synopsis without its
    // name. usageMessages puts the command in front of both and compares the complete text.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("usage");
    const QString cfg = QStringLiteral("--config");
    const QString cfgFile = QStringLiteral("cfg.json");
    const QString installUsage = QStringLiteral("CARRIER --game-exe EXE --config CFG");
    const QString packUsage =
        QStringLiteral("PATCH_DIR --config CFG -o OUT [--carrier FILE] [--side] [--level N]");
    const QString gameDirUsage = QStringLiteral("--game-dir DIR --config CFG");
    QTest::newRow("install, no option")
        << QStringList{QStringLiteral("install"), QStringLiteral("Setup.exe")}
        << QStringLiteral("--game-exe is required") << installUsage;
    QTest::newRow("install, no --config")
        << QStringList{QStringLiteral("install"), QStringLiteral("Setup.exe"),
                       QStringLiteral("--game-exe"), QStringLiteral("Game.exe")}
        << QStringLiteral("--config is required") << installUsage;
    // The options are missing here as well, but the argument count is reported, since it is
    // checked first.
    QTest::newRow("install, no carrier and no option")
        << QStringList{QStringLiteral("install")} << QStringLiteral("expected 1 argument(s), got 0")
        << installUsage;
    // The option is written -o on the command line, yet the message uses its long name.
    QTest::newRow("pack, no -o") << QStringList{QStringLiteral("pack"), QStringLiteral("patch"),
                                                cfg, cfgFile}
                                 << QStringLiteral("--output is required") << packUsage;
    QTest::newRow("pack, no option") << QStringList{QStringLiteral("pack"), QStringLiteral("patch")}
                                     << QStringLiteral("--config is required") << packUsage;
    // An option given with an empty value counts as missing, so "--game-dir=" cannot be taken for
    // the current folder.
    QTest::newRow("uninstall, an empty --game-dir")
        << QStringList{QStringLiteral("uninstall"), QStringLiteral("--game-dir="), cfg, cfgFile}
        << QStringLiteral("--game-dir is required") << gameDirUsage;
    QTest::newRow("verify, no --config")
        << QStringList{QStringLiteral("verify"), QStringLiteral("--game-dir"),
                       QStringLiteral("game")}
        << QStringLiteral("--config is required") << gameDirUsage;
    QTest::newRow("verify, a positional")
        << QStringList{QStringLiteral("verify"), QStringLiteral("game")}
        << QStringLiteral("expected 0 argument(s), got 1") << gameDirUsage;
    QTest::newRow("seal, no --magic")
        << QStringList{QStringLiteral("seal"), QStringLiteral("in"), QStringLiteral("out")}
        << QStringLiteral("--magic is required") << QStringLiteral("--magic NYX1|NYX2 IN OUT");
    // This error comes while the options are still being read, before the command's own checks,
    // which is why its wording differs from the other rows.
    QTest::newRow("assets, a missing value")
        << QStringList{QStringLiteral("assets"), QStringLiteral("skin"), QStringLiteral("out"),
                       QStringLiteral("--rcc")}
        << QStringLiteral("Missing value after '--rcc'.")
        << QStringLiteral("DIR OUT [--rcc PATH] [--no-compress]");
}

void TestNyxpack::usageMessages()
{
    QFETCH(QStringList, args);
    QFETCH(QString, problem);
    QFETCH(QString, usage);
    TestDir box;
    const Result run = nyxpack(args, box.path());
    QVERIFY2(run.exitCode == 2, run.describe());
    QString err = run.err;
    err.remove(QLatin1Char('\r'));
    // The command's name is taken from the row, so each row must begin with it; a row with no
    // arguments would not work here.
    const QString command = args.constFirst();
    // The three values go in through one arg() call, which replaces the place marks in a single
    // pass, so a percent sign in an inserted text is not replaced in turn. %1 occurs three times
    // and gets the command each time.
    QCOMPARE(err, QStringLiteral("nyxpack %1: %2\nUsage: nyxpack %1 %3\nTry 'nyxpack %1 --help'.\n")
                      .arg(command, problem, usage));
    QVERIFY2(run.out.isEmpty(), run.describe());
}

void TestNyxpack::help_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("option");
    QTest::newRow("seal") << QStringLiteral("seal") << QStringLiteral("--magic");
    QTest::newRow("unseal") << QStringLiteral("unseal") << QString();
    QTest::newRow("assets") << QStringLiteral("assets") << QStringLiteral("--no-compress");
    QTest::newRow("pack") << QStringLiteral("pack") << QStringLiteral("--carrier");
    QTest::newRow("list") << QStringLiteral("list") << QStringLiteral("--config");
    QTest::newRow("install") << QStringLiteral("install") << QStringLiteral("--game-exe");
    QTest::newRow("uninstall") << QStringLiteral("uninstall") << QStringLiteral("--game-dir");
    QTest::newRow("verify") << QStringLiteral("verify") << QStringLiteral("--game-dir");
}

void TestNyxpack::help()
{
    QFETCH(QString, command);
    QFETCH(QString, option);
    const Result run = nyxpack({command, QStringLiteral("--help")});
    // Help that was asked for is a success and goes to stdout, whereas the same usage line after a
    // mistake goes to stderr with status 2.
    QVERIFY2(run.exitCode == 0, run.describe());
    QVERIFY2(run.out.startsWith(QStringLiteral("Usage: nyxpack ") + command + QLatin1Char(' ')),
             run.describe());
    QVERIFY2(run.out.contains(option), run.describe());

    const Result overview = nyxpack({QStringLiteral("--help")});
    QCOMPARE(overview.exitCode, 0);
    // The two spaces in front and the one behind make this match the command's own line in the
    // general help, not a mention of it within another word: "  seal " is not found in a line for
    // unseal.
    QVERIFY2(overview.out.contains(QStringLiteral("  ") + command + QLatin1Char(' ')),
             overview.describe());
}

void TestNyxpack::sealRoundTrip_data()
{
    // The rows cover text and binary under the two magics, and the empty input, whose sealed form
    // is the magic alone.
    QTest::addColumn<QString>("magic");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("NYX2 configuration") << QStringLiteral("NYX2") << kConfig;
    QTest::newRow("NYX1 binary") << QStringLiteral("NYX1") << randomBytes(70000, 9);
    QTest::newRow("NYX1 empty") << QStringLiteral("NYX1") << QByteArray();
}

void TestNyxpack::sealRoundTrip()
{
    QFETCH(QString, magic);
    QFETCH(QByteArray, payload);
    TestDir box;
    const QString plain = box.createFile(QStringLiteral("plain"), payload);
    const Result seal = nyxpack({QStringLiteral("seal"), QStringLiteral("--magic"), magic, plain,
                                 box.filePath(QStringLiteral("sealed"))});
    QVERIFY2(seal.exitCode == 0, seal.describe());
    const QByteArray sealed = box.read(QStringLiteral("sealed"));
    QCOMPARE(sealed.left(4), magic.toLatin1());
    // Sealing adds the four bytes of the magic and nothing else: 70000 bytes become 70004 and an
    // empty file becomes 4 bytes.
    QCOMPARE(sealed.size(), payload.size() + 4);
    // For an empty payload both sides of the comparison would be empty and therefore equal, so it
    // is left out.
    if (!payload.isEmpty())
        QVERIFY(sealed.mid(4) != payload);

    // unseal is not told which magic was used and has to recognize it from the first four bytes.
    const Result unseal = nyxpack({QStringLiteral("unseal"), box.filePath(QStringLiteral("sealed")),
                                   box.filePath(QStringLiteral("back"))});
    QVERIFY2(unseal.exitCode == 0, unseal.describe());
    QVERIFY(box.exists(QStringLiteral("back")));
    QCOMPARE(box.read(QStringLiteral("back")), payload);
}

void TestNyxpack::unsealRejects_data()
{
    // The rows differ from a sealed file in one way each: no magic at all, four bytes that are
    // close to one, the right letters in the wrong case, three bytes where four are needed, and
    // nothing.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("plain JSON") << kConfig;
    QTest::newRow("other magic") << QByteArray("NYX3 payload");
    QTest::newRow("magic in lower case") << QByteArray("nyx1 payload");
    QTest::newRow("shorter than a magic") << QByteArray("NYX");
    QTest::newRow("empty") << QByteArray();
}

void TestNyxpack::unsealRejects()
{
    QFETCH(QByteArray, content);
    TestDir box;
    const QString in = box.createFile(QStringLiteral("in"), content);
    const Result unseal =
        nyxpack({QStringLiteral("unseal"), in, box.filePath(QStringLiteral("out"))});
    QVERIFY2(unseal.exitCode == 1, unseal.describe());
    QVERIFY2(unseal.err.contains(in), unseal.describe());
    // The input is examined before the output is created, so a refused file leaves no empty or
    // partial result.
    QVERIFY(!box.exists(QStringLiteral("out")));
}

void TestNyxpack::assetsBundle_data()
{
    QTest::addColumn<bool>("compress");
    QTest::newRow("compressed") << true;
    QTest::newRow("--no-compress") << false;
}

void TestNyxpack::assetsBundle()
{
    QFETCH(bool, compress);
    TestDir box;
    const QByteArray top = "top level file\n";
    // The long runs of one letter give the compression something to work on, and the different
    // ends tell the three contents apart when they are read back.
    const QByteArray nested = QByteArray(3000, 'n') + "nested file\n";
    const QByteArray frame = QByteArray(2000, 'j') + "a background frame\n";
    box.createFile(QStringLiteral("skin/top.txt"), top);
    box.createFile(QStringLiteral("skin/nested/file.txt"), nested);
    box.createFile(QStringLiteral("skin/Assets/Image/background/frame_001.jpg"), frame);
    QStringList args = {QStringLiteral("assets"), box.filePath(QStringLiteral("skin")),
                        box.filePath(QStringLiteral("Resource.nyx"))};
    if (!compress)
        args << QStringLiteral("--no-compress");
    const Result assets = nyxpack(args);
    QVERIFY2(assets.exitCode == 0, assets.describe());
    // The bundle is sealed with NYX1, so it has to be unsealed before Qt can register it.
    QVERIFY(box.read(QStringLiteral("Resource.nyx")).startsWith("NYX1"));

    const QString rcc = box.filePath(QStringLiteral("Resource.rcc"));
    const Result unseal =
        nyxpack({QStringLiteral("unseal"), box.filePath(QStringLiteral("Resource.nyx")), rcc});
    QVERIFY2(unseal.exitCode == 0, unseal.describe());
    // Laid out for start-up: the tree first, the frame's data after everything else.
    const QByteArray payload = box.read(QStringLiteral("Resource.rcc"));
    ResourceMap map;
    QVERIFY(mapResourceBundle(
        payload.constData(), payload.size(), [](qint64) { return true; }, &map));
    // The tree begins directly behind the header, and the early part ends before the end of the
    // payload. What lies after it is the background frame, so a reader can start with the early
    // part and leave the frame for later.
    QCOMPARE(map.treeOffset, map.headerSize);
    QVERIFY(map.earlyEnd() < payload.size());
    QVERIFY(QResource::registerResource(rcc));
    // Declared outside the block below, since the contents are compared only after the resource
    // has been unregistered.
    QByteArray nestedBack;
    QByteArray topBack;
    QByteArray frameBack;
    {
        QFile nestedFile(QStringLiteral(":/nested/file.txt"));
        QFile topFile(QStringLiteral(":/top.txt"));
        QFile frameFile(QStringLiteral(":/Assets/Image/background/frame_001.jpg"));
        // No check macro is used in here, because a failing one would return and leave the
        // resource registered for the following row. If a file does not open, the arrays stay
        // empty and the comparisons at the end fail.
        if (nestedFile.open(QIODevice::ReadOnly) && topFile.open(QIODevice::ReadOnly) &&
            frameFile.open(QIODevice::ReadOnly)) {
            nestedBack = nestedFile.readAll();
            topBack = topFile.readAll();
            frameBack = frameFile.readAll();
        }
    }
    // Qt reports success only if nothing refers to the resource any more. That is why the three
    // files are in a block of their own, which closes them first.
    QVERIFY(QResource::unregisterResource(rcc));
    QCOMPARE(nestedBack, nested);
    QCOMPARE(topBack, top);
    QCOMPARE(frameBack, frame);
}

// Uninstall removes the patch folder whole: a configuration that makes it (or the backups) one
// of the game's folders would take the game's data with it.
void TestNyxpack::packKeepsThePatchOutOfGameFolders_data()
{
    // constants is a piece of JSON placed inside the "constants" object, without a leading comma.
    // Names are compared without regard to case in these rows, as a Windows game folder would
    // treat them.
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("default places") << QByteArray(R"("FolderData": "MV_Data")") << true;
    QTest::newRow("patch folder beside the data folder")
        << QByteArray(R"("FolderData": "MV_Data", "PatchManifestFile": "MV_Patch/n.json")") << true;
    QTest::newRow("manifest in the data folder")
        << QByteArray(R"("FolderData": "MV_Data", "PatchManifestFile": "MV_Data/nyxor.json")")
        << false;
    QTest::newRow("manifest in the data folder, other case")
        << QByteArray(R"("FolderData": "MV_Data", "PatchManifestFile": "mv_data/nyxor.json")")
        << false;
    QTest::newRow("manifest deeper in the data folder")
        << QByteArray(R"("FolderData": "MV_Data", "PatchManifestFile": "MV_Data/x/n.json")")
        << false;
    QTest::newRow("backups in the data folder")
        << QByteArray(R"("FolderData": "MV_Data", "PatchBackupDir": "MV_DATA/bak")") << false;
    // The record has no folder of its own here, so the backup folder alone brings the patch into
    // the game's data.
    QTest::newRow("bare manifest, backups in the data folder")
        << QByteArray(R"("FolderData": "MV_Data", "PatchManifestFile": "n.json",
                         "PatchBackupDir": "MV_Data")")
        << false;
    // The reverse of the other rows: the patch is not inside the data folder but around it, and
    // removing the patch folder would remove the data too.
    QTest::newRow("data folder inside the patch folder")
        << QByteArray(R"("FolderData": "Nyxor/Data")") << false;
}

void TestNyxpack::packKeepsThePatchOutOfGameFolders()
{
    QFETCH(QByteArray, constants);
    QFETCH(bool, accepted);

    TestDir box;
    box.createFile(QStringLiteral("patch/data/good.txt"), "fine");
    // The pieces form one object: the first ends with a comma, the row's constants follow, and
    // "}}" closes both levels. pack is given no game folder, so it has to decide from the
    // configured names alone.
    const QString config =
        box.createFile(QStringLiteral("config.json"),
                       R"({"constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0", )" +
                           constants + "}}");
    box.createDir(QStringLiteral("dist"));
    const Result pack = nyxpack({QStringLiteral("pack"), box.filePath(QStringLiteral("patch")),
                                 QStringLiteral("--config"), config, QStringLiteral("-o"),
                                 box.filePath(QStringLiteral("dist/Setup.exe"))});
    if (accepted) {
        QVERIFY2(pack.exitCode == 0, pack.describe());
        QVERIFY(box.exists(QStringLiteral("dist/Setup.exe")));
    } else {
        QVERIFY2(pack.exitCode == 1, pack.describe());
        // The message names the folder in conflict, in whatever case the configuration wrote it;
        // for the data folder inside the patch folder it is Nyxor.
        QVERIFY2(pack.err.contains(QStringLiteral("MV_Data"), Qt::CaseInsensitive) ||
                     pack.err.contains(QStringLiteral("Nyxor")),
                 pack.describe());
        QCOMPARE(TestDir::snapshot(box.filePath(QStringLiteral("dist"))),
                 (QMap<QString, QByteArray>()));
    }
}

// Each refusal comes before anything in or around the game is touched.
void TestNyxpack::installRefusesWrongPlaces_data()
{
    QTest::addColumn<QString>("exe");          // relative to the sandbox
    QTest::addColumn<QByteArray>("constants"); // added to the sandbox's configuration
    QTest::addColumn<QString>("foreignFile");  // a file of the game's own, relative to the game
    QTest::addColumn<QString>("message");      // empty: the install goes ahead

    // Stands for a configuration without additions. In this test the pieces do begin with a comma,
    // because they are inserted after an existing setting.
    const QByteArray none;
    QTest::newRow("the game folder given as the executable")
        << QStringLiteral("game") << none << QString() << QStringLiteral("là thư mục");
    QTest::newRow("another executable") << QStringLiteral("game/Launcher.exe") << none << QString()
                                        << QStringLiteral("phải là \"Game.exe\"");
    // The configuration here expects the name "data", so the check of the name passes and it is
    // the check for a folder that has to refuse.
    QTest::newRow("a folder named like the executable")
        << QStringLiteral("game/data") << QByteArray(R"(, "GameExecutable": "data")") << QString()
        << QStringLiteral("là thư mục");
    // The folder holds a file but no record of an install, so it is taken for the game's own and
    // must not be used, since uninstall would remove it.
    QTest::newRow("the game's own Nyxor folder")
        << QStringLiteral("game/Game.exe") << none << QStringLiteral("Nyxor/readme.txt")
        << QStringLiteral("\"Nyxor\"");
    QTest::newRow("a file of the game's named like the patch folder")
        << QStringLiteral("game/Game.exe") << none << QStringLiteral("Nyxor")
        << QStringLiteral("\"Nyxor\"");
    QTest::newRow("manifest in the data folder")
        << QStringLiteral("game/Game.exe")
        << QByteArray(R"(, "FolderData": "data", "PatchManifestFile": "data/nyxor.json")")
        << QString() << QStringLiteral("\"data\"");
    QTest::newRow("executable name in another case")
        << QStringLiteral("game/Game.exe") << QByteArray(R"(, "GameExecutable": "GAME.EXE")")
        << QString() << QString();
    // The trailing slash makes the test create folders and not a file. With no file inside there
    // is nothing of the game's to lose, so the install goes ahead.
    QTest::newRow("an empty Nyxor folder left by an earlier run")
        << QStringLiteral("game/Game.exe") << none << QStringLiteral("Nyxor/bak/") << QString();
}

void TestNyxpack::installRefusesWrongPlaces()
{
    QFETCH(QString, exe);
    QFETCH(QByteArray, constants);
    QFETCH(QString, foreignFile);
    QFETCH(QString, message);

    Sandbox box;
    box.dir.createFile(QStringLiteral("game/Launcher.exe"), "MZ launcher");
    if (foreignFile.endsWith(QLatin1Char('/')))
        box.dir.createDir(QStringLiteral("game/") + foreignFile);
    else if (!foreignFile.isEmpty())
        box.dir.createFile(QStringLiteral("game/") + foreignFile, "the game's own");
    QByteArray config = kConfig;
    // The replacement happens only if the text matches kConfig exactly. A row that adds
    // GameExecutable makes that name occur twice in the object, and the expected results rely on
    // the later value being the one that counts.
    config.replace(R"("GameVersion": "1.0")", R"("GameVersion": "1.0")" + constants);
    // The package key follows GameExecutable's spelling (a refused run never reads it).
    const QString exeName =
        constants.contains("GAME.EXE") ? QStringLiteral("GAME.EXE") : QStringLiteral("Game.exe");
    // Writes over the sandbox's own configuration, so box.config still points to the right file.
    box.dir.createFile(QStringLiteral("config.json"), config);
    PackageFixture package(PackageFormat::packageKey(exeName, QStringLiteral("1.0")));
    package.add(kScript, "translated script");
    const QString carrier = box.dir.createFile(QStringLiteral("Setup.exe"), package.carrier());
    const QMap<QString, QByteArray> before = TestDir::snapshot(box.dir.path());

    const Result install =
        nyxpack({QStringLiteral("install"), carrier, QStringLiteral("--game-exe"),
                 box.dir.filePath(exe), QStringLiteral("--config"), box.config});
    // An empty message marks the rows that must succeed. There the installed content is checked,
    // which also shows that the package key fitted the configured spelling of the executable.
    if (message.isEmpty()) {
        QVERIFY2(install.exitCode == 0, install.describe());
        QCOMPARE(box.readGame(kScript), QByteArray("translated script"));
        return;
    }
    QVERIFY2(install.exitCode == 1, install.describe());
    QVERIFY2(install.err.contains(message), install.describe());
    // Stricter than the check after a bad entry: folders are compared as well, so a refused
    // install may not even leave a new empty folder in or around the game.
    QCOMPARE(TestDir::snapshot(box.dir.path()), before);
}

// The guiless form starts a QCoreApplication only, so the test runs on a machine without a
// display.
QTEST_GUILESS_MAIN(TestNyxpack)
#include "tst_nyxpack.moc"
