// What Steam says about an installed game: the app manifest beside its library's common/
// folder, read as Steam writes it, found from the game folder, and never taken from half a
// file.

#include "TestDir.h"
#include "game/SteamAppState.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Paths are relative to the TestDir root. The last part, NyxGame, is what a manifest's installdir
// must name for the game to be found, so renaming it here alone turns the rows that expect a find
// into misses.
const QString kGame = QStringLiteral("lib/steamapps/common/NyxGame");
// The manifest lies two levels above the game folder. The number in its name is not what appId is
// compared with: rows whose text says appid 7 are still written to this file and expect "7".
const QString kManifest = QStringLiteral("lib/steamapps/appmanifest_1234560.acf");

// Gives the embedded sample manifest, which the tests use whole, edited or cut short.
QByteArray steamsManifest()
{
    QFile file(QStringLiteral(":/acf/appmanifest_1234560.acf"));
    // Ends the whole run instead of returning an empty array, which would make later cases fail
    // for a misleading reason. QVERIFY cannot stand here, as it returns without a value.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the fixture manifest is missing");
    return file.readAll();
}

// The top-level keys the reader takes, in the order and spelling given.
QByteArray appState(const QByteArray &body)
{
    // The body goes in verbatim, so callers write quotes and escapes just as the file would hold
    // them. The text before it is 13 bytes long, which matters where a test cuts the result at a
    // byte count.
    return "\"AppState\"\n{\n" + body + "}\n";
}

} // namespace

// QtTest runs the private slots in the order declared and calls a slot's _data partner first to
// fill its table. Each row or test builds its own TestDir, so no files carry over between them.
class SteamAppStateTest : public QObject
{
    Q_OBJECT

private slots:
    void readsManifest_data();
    void readsManifest();
    void partOfTheFileIsNothing();
    void gameFolderPlaces_data();
    void gameFolderPlaces();
    void manifestNamingTheFolderChosen();
};

void SteamAppStateTest::readsManifest_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<qint64>("stateFlags");

    // Kept const and copied before each edit, because QByteArray::replace changes the array it is
    // called on and later rows need the sample as it was.
    const QByteArray steam = steamsManifest();
    const QString id = QStringLiteral("1234560");
    const QString build = QStringLiteral("12345678");
    QTest::newRow("as Steam writes it") << steam << true << id << build << qint64(4);
    QTest::newRow("CRLF") << QByteArray(steam).replace("\n", "\r\n") << true << id << build
                          << qint64(4);
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + steam << true << id << build << qint64(4);
    // Update required, then updating: Steam is about to change the game's files.
    QTest::newRow("update queued")
        << QByteArray(steam).replace("\"StateFlags\"\t\t\"4\"", "\"StateFlags\"\t\t\"6\"") << true
        << id << build << qint64(6);
    // The searched text has two tabs between key and value, as in the sample. If the sample's
    // spacing changed, nothing would be replaced, the flags would stay 4 and the comparison with
    // 1026 would fail.
    QTest::newRow("updating") << QByteArray(steam).replace("\"StateFlags\"\t\t\"4\"",
                                                           "\"StateFlags\"\t\t\"1026\"")
                              << true << id << build << qint64(1026);
    QTest::newRow("keys in other letter case")
        << appState(R"("AppID" "7" "InstallDir" "NyxGame" "BuildID" "9" "stateflags" "4")") << true
        << QStringLiteral("7") << QStringLiteral("9") << qint64(4);
    // Here it is the value that differs in case: nyxgame must match the folder NyxGame on
    // case-sensitive systems too, as the row has no platform condition.
    QTest::newRow("installdir in other letter case")
        << appState(R"("appid" "7" "installdir" "nyxgame" "buildid" "9" "StateFlags" "4")") << true
        << QStringLiteral("7") << QStringLiteral("9") << qint64(4);
    QTest::newRow("blank lines, spaces, a comment")
        << QByteArray("\n\n// Steam's\n\"AppState\"   {\n\n  \"appid\"   \"7\"\n\n  \"installdir\" "
                      "\"NyxGame\"\n  \"buildid\" \"9\"\n  \"StateFlags\" \"4\"\n\n}\n\n")
        << true << QStringLiteral("7") << QStringLiteral("9") << qint64(4);
    // These are raw strings, so the backslashes reach the reader. Taking an escaped quote for the
    // end of the name would shift the pairing of the keys and values after it, and installdir
    // would be lost.
    QTest::newRow("escaped quotes and backslashes")
        << appState(R"("appid" "7" "name" "The \"Nyx\" Game \\ Remastered" "installdir" "NyxGame"
                       "LauncherPath" "C:\\Steam\\steam.exe" "buildid" "9" "StateFlags" "4")")
        << true << QStringLiteral("7") << QStringLiteral("9") << qint64(4);
    // Only the top-level keys are the app's.
    QTest::newRow("nested blocks not read")
        << appState(R"("UserConfig" { "buildid" "1" "installdir" "Other" "StateFlags" "2" }
                       "appid" "7" "installdir" "NyxGame" "buildid" "9" "StateFlags" "4"
                       "InstalledDepots" { "8" { "buildid" "1" } })")
        << true << QStringLiteral("7") << QStringLiteral("9") << qint64(4);
    // A miss hands out nothing partial: appid 7 is there at the top level, yet the expected id is
    // empty and the flags are 0.
    QTest::newRow("installdir only in a nested block")
        << appState(R"("appid" "7" "UserConfig" { "installdir" "NyxGame" } "StateFlags" "4")")
        << false << QString() << QString() << qint64(0);
    QTest::newRow("another game's folder")
        << appState(R"("appid" "7" "installdir" "OtherGame" "buildid" "9" "StateFlags" "4")")
        << false << QString() << QString() << qint64(0);
    // The whole installdir value has to match the folder name; sharing the leading NyxGame is not
    // enough.
    QTest::newRow("installdir names a folder holding this one")
        << appState(R"("appid" "7" "installdir" "NyxGame/Extra" "StateFlags" "4")") << false
        << QString() << QString() << qint64(0);
    // No flags: nothing says the game is ready.
    QTest::newRow("no StateFlags") << appState(R"("appid" "7" "installdir" "NyxGame")") << true
                                   << QStringLiteral("7") << QString() << qint64(0);
    // Unreadable flags count as 0, the same as absent ones, and do not undo the find. The missing
    // buildid likewise just leaves an empty string.
    QTest::newRow("StateFlags not a number")
        << appState(R"("appid" "7" "installdir" "NyxGame" "StateFlags" "four")") << true
        << QStringLiteral("7") << QString() << qint64(0);
    QTest::newRow("other top-level block")
        << QByteArray(R"("AppInfo" { "appid" "7" "installdir" "NyxGame" "StateFlags" "4" })")
        << false << QString() << QString() << qint64(0);
    QTest::newRow("empty file") << QByteArray() << false << QString() << QString() << qint64(0);
    // The length is given because the data starts with a zero byte. Without it the array would end
    // there and this row would repeat the empty file.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff{{\"", 6) << false << QString() << QString()
                            << qint64(0);
}

void SteamAppStateTest::readsManifest()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, found);
    QFETCH(QString, appId);
    QFETCH(QString, buildId);
    QFETCH(qint64, stateFlags);
    TestDir dir;
    const QString game = dir.createDir(kGame);
    const QString manifest = dir.createFile(kManifest, content);

    // Only the game folder is passed in; the reader has to locate the manifest written above by
    // itself.
    const SteamAppState state = steamAppStateOf(game);
    QCOMPARE(state.found, found);
    QCOMPARE(state.appId, appId);
    QCOMPARE(state.buildId, buildId);
    QCOMPARE(state.stateFlags, stateFlags);
    // Compares with exactly 4, not with the bit: 6 is 4 + 2 and contains it, yet must not count as
    // fully installed.
    QCOMPARE(state.fullyInstalled(), found && stateFlags == 4);
    QCOMPARE(state.manifestPath, found ? manifest : QString());
}

void SteamAppStateTest::partOfTheFileIsNothing()
{
    // Steam rewrites the file as it updates: cut anywhere before its last brace, it says
    // nothing; whole, it says everything.
    const QByteArray steam = steamsManifest();
    // Number of bytes up to and including the last brace. For "{}\n" the brace is at index 1, so
    // whole is 2: a cut to 2 bytes lacks only the line break and is complete, a cut to 1 is not.
    const int whole = int(steam.lastIndexOf('}')) + 1;
    TestDir dir;
    const QString game = dir.createDir(kGame);
    // The upper bound is inclusive, so the last round leaves the full file on disk for the check
    // after the loop. The same path is rewritten each time, so a result remembered by path would
    // fail here.
    for (int size = 0; size <= steam.size(); ++size) {
        dir.createFile(kManifest, steam.left(size));
        const SteamAppState state = steamAppStateOf(game);
        // Reports the cut itself, which a plain QCOMPARE of two bools would not show.
        if (state.found != (size >= whole))
            QFAIL(qPrintable(QStringLiteral("cut at %1 of %2").arg(size).arg(steam.size())));
    }
    QCOMPARE(steamAppStateOf(game).buildId, QStringLiteral("12345678"));
}

void SteamAppStateTest::gameFolderPlaces_data()
{
    // Where the game folder and its library's manifest are, and the game folder as given.
    QTest::addColumn<QString>("gameAt");
    QTest::addColumn<QString>("manifestAt");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("found");

    QTest::newRow("a library's common folder") << kGame << kManifest << kGame << true;
    QTest::newRow("given with a trailing slash and dots")
        << kGame << kManifest << QStringLiteral("lib/steamapps/./common/NyxGame/") << true;
    // Older Linux installs, and whatever letter case a copied library has.
    QTest::newRow("SteamApps in capitals")
        << QStringLiteral("lib/SteamApps/common/NyxGame")
        << QStringLiteral("lib/SteamApps/appmanifest_1234560.acf")
        << QStringLiteral("lib/SteamApps/common/NyxGame") << true;
    QTest::newRow("Common in capitals")
        << QStringLiteral("lib/steamapps/Common/NyxGame") << kManifest
        << QStringLiteral("lib/steamapps/Common/NyxGame") << true;
    // The manifest's prefix and its extension are both matched in any letter case.
    QTest::newRow("manifest name in capitals")
        << kGame << QStringLiteral("lib/steamapps/AppManifest_1234560.ACF") << kGame << true;
    // The manifest still lies two levels above the game, so the parent folder's name is the one
    // thing that rules this out.
    QTest::newRow("not below common") << QStringLiteral("lib/steamapps/other/NyxGame")
                                      << QStringLiteral("lib/steamapps/appmanifest_1234560.acf")
                                      << QStringLiteral("lib/steamapps/other/NyxGame") << false;
    // Likewise, here only the grandparent's name is wrong.
    QTest::newRow("common not in steamapps") << QStringLiteral("lib/games/common/NyxGame")
                                             << QStringLiteral("lib/games/appmanifest_1234560.acf")
                                             << QStringLiteral("lib/games/common/NyxGame") << false;
    // The test creates bin, so this misses because of where the folder lies and not because it is
    // absent. The reader must not climb until it meets a game folder.
    QTest::newRow("a folder inside the game")
        << kGame << kManifest << QStringLiteral("lib/steamapps/common/NyxGame/bin") << false;
    QTest::newRow("manifest in another library")
        << kGame << QStringLiteral("lib2/steamapps/appmanifest_1234560.acf") << kGame << false;
    QTest::newRow("no game folder given") << kGame << kManifest << QString() << false;
#ifdef Q_OS_WIN
    // Windows: the same folder in any letter case.
    QTest::newRow("given in other letter case")
        << kGame << kManifest << QStringLiteral("LIB/STEAMAPPS/COMMON/NYXGAME") << true;
#else
    // Steam's ~/.steam/steam is a link to its real folder; a game folder may be one too.
    QTest::newRow("through a linked Steam folder")
        << kGame << kManifest << QStringLiteral("link/steamapps/common/NyxGame") << true;
    // The path as spelt has elsewhere as its parent, so the library can be found only by resolving
    // the link first.
    QTest::newRow("a linked game folder")
        << kGame << kManifest << QStringLiteral("elsewhere/NyxGame") << true;
#endif
}

void SteamAppStateTest::gameFolderPlaces()
{
    QFETCH(QString, gameAt);
    QFETCH(QString, manifestAt);
    QFETCH(QString, given);
    QFETCH(bool, found);
    TestDir dir;
    // Creates the game folder along with a bin folder in it, which the row for a folder inside the
    // game needs.
    dir.createDir(gameAt + QStringLiteral("/bin"));
    const QString manifest = dir.createFile(manifestAt, steamsManifest());
#ifndef Q_OS_WIN
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("lib")), dir.filePath(QStringLiteral("link"))));
    dir.createDir(QStringLiteral("elsewhere"));
    // The folder elsewhere has to exist before a link can be put in it. In rows that place the
    // game under another spelling the link may point at nothing, which does not stop its creation.
    QVERIFY(QFile::link(dir.filePath(kGame), dir.filePath(QStringLiteral("elsewhere/NyxGame"))));
#endif
    // An empty path is passed on as it is, so that row tests no path at all and not one joined to
    // the test folder.
    const SteamAppState state = steamAppStateOf(given.isEmpty() ? given : dir.filePath(given));
    QCOMPARE(state.found, found);
    if (!found)
        return;
    QCOMPARE(state.buildId, QStringLiteral("12345678"));
    // Checked first because canonicalFilePath gives an empty string for a missing file, which
    // would make the comparison below harder to read when it fails.
    QVERIFY(QFileInfo(state.manifestPath).isFile());
    // The manifest of the folder as given: on Windows spelt as the game folder was given.
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity names = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity names = Qt::CaseSensitive;
#endif
    // Both sides are made canonical so that links and dots drop out: a manifest reported below
    // link/ and the one created below lib/ are then the same path.
    QCOMPARE(QFileInfo(state.manifestPath)
                 .canonicalFilePath()
                 .compare(QFileInfo(manifest).canonicalFilePath(), names),
             0);
}

void SteamAppStateTest::manifestNamingTheFolderChosen()
{
    // A library holds a manifest per game, and Steam leaves other files beside them.
    TestDir dir;
    const QString game = dir.createDir(kGame);
    dir.createDir(QStringLiteral("lib/steamapps/common/OtherGame"));
    dir.createFile(
        QStringLiteral("lib/steamapps/appmanifest_1.acf"),
        appState(R"("appid" "1" "installdir" "OtherGame" "buildid" "11" "StateFlags" "4")"));
    // Thirty bytes are the 13 of the opening plus 17 of the body, so the text stops inside the
    // key, at "inst. This manifest would name the right folder if whole, and must be passed over
    // without ending the search.
    dir.createFile(QStringLiteral("lib/steamapps/appmanifest_2.acf"),
                   appState(R"("appid" "2" "installdir" "NyxGame" "buildid" "22")").left(30));
    // The one intact manifest for this folder. Its flags, 1030 = 1024 + 4 + 2, show that a game
    // still being changed is chosen all the same.
    const QString ours = dir.createFile(
        QStringLiteral("lib/steamapps/appmanifest_3.acf"),
        appState(R"("appid" "3" "installdir" "NyxGame" "buildid" "33" "StateFlags" "1030")"));
    // Valid manifest text under a name that is not a manifest's. Reading it would give id 4 and a
    // fully installed game, so the checks below would notice.
    dir.createFile(
        QStringLiteral("lib/steamapps/libraryfolders.vdf"),
        appState(R"("appid" "4" "installdir" "NyxGame" "buildid" "44" "StateFlags" "4")"));
    // A folder with a manifest's name, which cannot be read as a file and must not upset the
    // search.
    dir.createDir(QStringLiteral("lib/steamapps/appmanifest_5.acf"));

    const SteamAppState state = steamAppStateOf(game);
    QVERIFY(state.found);
    QCOMPARE(state.appId, QStringLiteral("3"));
    QCOMPARE(state.buildId, QStringLiteral("33"));
    QCOMPARE(state.stateFlags, qint64(1030));
    QVERIFY(!state.fullyInstalled());
    QCOMPARE(state.manifestPath, ours);
    // The same library asked about its other game gives that game's build, so the choice follows
    // the folder passed in and not the order of the files.
    QCOMPARE(
        steamAppStateOf(dir.filePath(QStringLiteral("lib/steamapps/common/OtherGame"))).buildId,
        QStringLiteral("11"));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SteamAppStateTest)
#include "tst_steamappstate.moc"
