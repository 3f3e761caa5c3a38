// Reading Steam's library lists, finding the game in the libraries they name, and the Steam
// folders this machine offers: the registry's on Windows, the usual install folders elsewhere.

#include "SteamRegistry.h"
#include "TestDir.h"
#include "game/SteamLibrary.h"
#include "platform/SteamRoots.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>

namespace {

// The three names asked for in find() and gamePaths(). The rows of gamePaths_data(), and some of
// namesInAnyCase_data(), spell the same names out as literals, so a change here has to be made
// there too.
const QString kFolderGame = QStringLiteral("NyxGame");
const QString kExecutable = QStringLiteral("NyxGame.exe");
const QString kData = QStringLiteral("NyxGame_Data");

// The lists on disk follow the platform: drive-letter folders on Windows, POSIX ones elsewhere.
#ifdef Q_OS_WIN
constexpr bool kWindowsForm = true;
#else
// Chooses how listed() writes a folder and which form find() asks for, so the tests that use real
// folders run in the form of the machine. Tests with a windowsForm column of their own only handle
// text and run both forms on every platform.
constexpr bool kWindowsForm = false;
#endif

// Both are relative to the home folder. The root tests use them twice: as folders to create under
// a temporary home and, joined to that home, as the roots expected back.
const QString kNative = QStringLiteral(".local/share/Steam");
const QString kFlatpak = QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam");

// The current layout Steam writes, with one "path" line per library as given.
QByteArray libraryList(const QStringList &pathLines, const QByteArray &eol = "\n")
{
    // Blocks are numbered from 0 in the order given: two lines give entry "0" and then entry "1",
    // each with its line and an empty label. The lines are copied unchecked, so a test can pass a
    // wrong key or a bad folder. An empty list gives just the heading and an empty pair of braces.
    QByteArray out = "\"libraryfolders\"" + eol + "{" + eol;
    int index = 0;
    for (const QString &line : pathLines) {
        out += "\t\"" + QByteArray::number(index++) + "\"" + eol + "\t{" + eol;
        out += "\t\t" + line.toUtf8() + eol;
        out += "\t\t\"label\"\t\t\"\"" + eol + "\t}" + eol;
    }
    return out + "}" + eol;
}

// A folder as Steam writes it into the list: on Windows with backslashes, each one doubled.
QString listed(const QString &folder)
{
    // On POSIX the folder comes back as it is, backslashes included. A test whose folder name
    // holds a backslash must double it itself, as doubledBackslashes() does.
    if constexpr (!kWindowsForm)
        return folder;
    // The order matters: slashes first become single backslashes, and only then is each backslash
    // doubled. C:/a/b turns into C:\a\b and then into C:\\a\\b; doubling first would leave the
    // separators single.
    return QString(folder)
        .replace(QLatin1Char('/'), QLatin1Char('\\'))
        .replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
}

QString pathLine(const QString &folder)
{
    return QStringLiteral("\"path\"\t\t\"%1\"").arg(listed(folder));
}

QStringList pathLines(const QStringList &folders)
{
    QStringList lines;
    for (const QString &folder : folders)
        lines.append(pathLine(folder));
    return lines;
}

void writeList(const TestDir &dir, const QString &root, const QByteArray &content)
{
    // root is relative to dir. Several tests name a root they have not created before, so this
    // counts on createFile() making the missing parent folders. Writing again to the same root
    // replaces its list, which steamFolderOnlyWhenListed() needs.
    dir.createFile(root + QStringLiteral("/steamapps/libraryfolders.vdf"), content);
}

// How much of the game a library made by makeLibrary() holds. Besides the full and the empty
// library there are near misses, each with one part absent or of the wrong kind, to pin down which
// parts a search insists on.
enum class Holds
{
    Complete,
    ExeOnly,
    DataOnly,
    DataIsFile,
    ExeIsFolder,
    Nothing
};

// A library folder laid out under dir, holding as much of the game as asked.
QString makeLibrary(const TestDir &dir, const QString &rel, Holds holds = Holds::Complete)
{
    const QString game =
        rel + QStringLiteral("/steamapps/common/") + kFolderGame + QLatin1Char('/');
    // Made for each kind, Holds::Nothing included, so an empty library still looks like a real
    // Steam library and differs only in having no game folder.
    dir.createDir(rel + QStringLiteral("/steamapps/common"));
    switch (holds) {
    case Holds::Complete:
        dir.createFile(game + kExecutable, "MZ");
        dir.createDir(game + kData);
        break;
    case Holds::ExeOnly:
        dir.createFile(game + kExecutable, "MZ");
        break;
    case Holds::DataOnly:
        dir.createDir(game + kData);
        break;
    case Holds::DataIsFile:
        dir.createFile(game + kExecutable, "MZ");
        // A plain file under the data folder's name: the path exists, so a search that tested only
        // for existence would wrongly accept this library.
        dir.createFile(game + kData, "not a folder");
        break;
    case Holds::ExeIsFolder:
        dir.createDir(game + kExecutable);
        dir.createDir(game + kData);
        break;
    case Holds::Nothing:
        break;
    }
    // The path under dir rather than rel, ready to go into a list or to be compared with a result
    // through exeIn().
    return dir.filePath(rel);
}

QString exeIn(const QString &library)
{
    // Joined as text in the configured spelling, with no look at the disk. A relative library
    // therefore gives a relative path, which relativeFolderNeverMatches() makes use of.
    return library + QStringLiteral("/steamapps/common/") + kFolderGame + QLatin1Char('/') +
           kExecutable;
}

std::optional<QString> find(const QStringList &roots)
{
    // The test's names and the machine's form are filled in here, so that callers pass only the
    // Steam folders to search, in order. Of the game found only the executable's path is handed
    // on; nullopt means that no library matched.
    const std::optional<SteamGame> game =
        findGameInLibraries(roots, kFolderGame, kExecutable, kData, kWindowsForm);
    if (!game)
        return std::nullopt;
    return game->exePath;
}

} // namespace

// Data-driven tests in three groups: reading list text, searching real folders through find(), and
// asking steamRoots() for the machine's Steam folders. Each test that needs files builds them in a
// TestDir of its own, so rows do not affect each other. The home folder and the current folder
// belong to the whole process; init() and cleanup() save and restore them around every row. The
// slots are declared once for all platforms, so where a test is written twice under Q_OS_WIN, both
// branches must define the same names.
class SteamLibraryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pathFromLine_data();
    void pathFromLine();
    void publishedLists_data();
    void publishedLists();
    void gamePaths_data();
    void gamePaths();
    void librariesFromList_data();
    void librariesFromList();

    void searchOrder_data();
    void searchOrder();
    void incompleteLibrarySkipped_data();
    void incompleteLibrarySkipped();
    void lineFormats_data();
    void lineFormats();
    void listsWithoutUsableLine_data();
    void listsWithoutUsableLine();
    void relativeFolderNeverMatches();
    void steamFolderOnlyWhenListed();
    void namesInAnyCase_data();
    void namesInAnyCase();
    void noRootsFindNothing();
    void olderLayouts_data();
    void olderLayouts();
    void doubledBackslashes();
    void sameLocation_data();
    void sameLocation();

    void rootsInOrder_data();
    void rootsInOrder();
    void rootsDeduplicated_data();
    void rootsDeduplicated();
    void secondRootHoldsGame_data();
    void secondRootHoldsGame();

private:
    // False when Qt does not report dir as the home folder after the change. Callers must check it
    // with QVERIFY before they ask for roots, or they might look at the real home.
    [[nodiscard]] bool pointHomeAt(const TestDir &dir);

    // The state of the process before the row, filled by init() and put back by cleanup().
    // m_hadHome keeps an unset HOME apart from one that is set but empty, which the value alone
    // would not show clearly.
    QByteArray m_home;
    bool m_hadHome = false;
    QString m_cwd;
};

void SteamLibraryTest::init()
{
    // QtTest runs init() before each data row, not once per test function, so the saved values are
    // fresh for every row.
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_home = qgetenv("HOME");
    m_cwd = QDir::currentPath();
}

void SteamLibraryTest::cleanup()
{
    // Runs after failed and skipped rows too, so a test may return early without restoring
    // anything. A HOME that was not set is removed again rather than left behind as an empty
    // value.
    if (m_hadHome)
        qputenv("HOME", m_home);
    else
        qunsetenv("HOME");
    QDir::setCurrent(m_cwd);
}

// The POSIX layer looks under the home folder, which follows HOME.
bool SteamLibraryTest::pointHomeAt(const TestDir &dir)
{
    // HOME holds bytes, so the path is encoded the way Qt encodes file names; a non-ASCII
    // temporary folder then reads back the same.
    qputenv("HOME", QFile::encodeName(dir.path()));
    // Confirms that Qt really took the new value. The comparison is of exact text, so a folder
    // spelt differently from what homePath() returns counts as a failure as well.
    return QDir::homePath() == dir.path();
}

void SteamLibraryTest::pathFromLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("windowsForm");
    // A null string means that the line names no library. Rows with such a result cover a wrong
    // key, a missing separator and a folder that is not absolute in the chosen form.
    QTest::addColumn<QString>("library");

    // Windows layout: drive letter, every backslash doubled in the file.
    QTest::newRow("windows doubled backslashes")
        << QStringLiteral(R"(		"path"		"C:\\Program Files (x86)\\Steam")") << true
        << QStringLiteral(R"(C:\Program Files (x86)\Steam)");
    // The drive letter keeps the case of the file here; it is steamGamePaths() that makes it a
    // capital, as gamePaths_data() shows. A single space between key and value is enough.
    QTest::newRow("windows lower-case drive, one space")
        << QStringLiteral(R"("path" "d:\\Games\\SteamLibrary")") << true
        << QStringLiteral(R"(d:\Games\SteamLibrary)");
    // Pairs are undone once, from left to right: four backslashes become two, not one. Repeating
    // the replacement until no pair was left would fail this row.
    QTest::newRow("windows each pair becomes one")
        << QStringLiteral(R"("path"		"E:\\\\odd")") << true
        << QStringLiteral(R"(E:\\odd)");
    // Undoubled, this is \\nas\steam, which has no drive letter, so it is refused even though it
    // is a full Windows path.
    QTest::newRow("windows network path")
        << QStringLiteral(R"("path"		"\\\\nas\\steam")") << true << QString();
    QTest::newRow("windows relative path")
        << QStringLiteral(R"("path"		"SteamLibrary")") << true << QString();
    QTest::newRow("windows relative with dots")
        << QStringLiteral(R"("path"		"..\\SteamLibrary")") << true << QString();
    // The key is compared with its letter case: only "path" in lower case counts, here and in the
    // POSIX rows.
    QTest::newRow("windows key in upper case")
        << QStringLiteral(R"("PATH"		"C:\\Steam")") << true << QString();
    QTest::newRow("windows key capitalised")
        << QStringLiteral(R"("Path"		"C:\\Steam")") << true << QString();
    QTest::newRow("windows other key")
        << QStringLiteral(R"("label"		"C:\\Steam")") << true << QString();
    QTest::newRow("windows key without quotes")
        << QStringLiteral(R"(path		"C:\\Steam")") << true << QString();
    // At least one blank must stand between key and value; the two quoted strings side by side are
    // not accepted.
    QTest::newRow("windows no space after key")
        << QStringLiteral(R"("path""C:\\Steam")") << true << QString();
    // C: without a separator means the current folder of that drive, so it is not an absolute
    // folder.
    QTest::newRow("windows drive alone")
        << QStringLiteral(R"("path"		"C:")") << true << QString();
    QTest::newRow("windows empty folder")
        << QStringLiteral(R"("path"		"")") << true << QString();
    // A numbered key is never a library for the single-line reader, which cannot see the layout
    // around it. steamLibrariesFromList() reads the whole file and does accept such entries in the
    // older layout.
    QTest::newRow("windows old flat layout")
        << QStringLiteral(R"("1"		"D:\\Steam")") << true << QString();
    QTest::newRow("windows POSIX folder")
        << QStringLiteral(R"("path"		"/home/deck/Steam")") << true << QString();

    // POSIX layout: an absolute folder written as it is.
    QTest::newRow("posix folder")
        << QStringLiteral(R"(		"path"		"/home/deck/.local/share/Steam")") << false
        << QStringLiteral("/home/deck/.local/share/Steam");
    // Valve's files double every backslash in a string on Linux too.
    QTest::newRow("posix doubled backslash is one")
        << QStringLiteral(R"("path"		"/mnt/odd\\name")") << false
        << QStringLiteral(R"(/mnt/odd\name)");
    QTest::newRow("posix each pair becomes one")
        << QStringLiteral(R"("path"		"/mnt/two\\\\names")") << false
        << QStringLiteral(R"(/mnt/two\\names)");
    QTest::newRow("posix non-ASCII folder")
        << QStringLiteral(R"("path"		"/media/Thư viện")") << false
        << QStringLiteral("/media/Thư viện");
    // After undoubling the folder begins with a backslash. In the POSIX form only a forward slash
    // makes a folder absolute.
    QTest::newRow("posix network path")
        << QStringLiteral(R"("path"		"\\\\nas\\steam")") << false << QString();
    QTest::newRow("posix relative path")
        << QStringLiteral(R"("path"		"home/deck/Steam")") << false << QString();
    QTest::newRow("posix dot-relative path")
        << QStringLiteral(R"("path"		"./Steam")") << false << QString();
    QTest::newRow("posix key in upper case")
        << QStringLiteral(R"("PATH"		"/home/deck/Steam")") << false << QString();
    QTest::newRow("posix old flat layout")
        << QStringLiteral(R"("1"		"/home/deck/Steam")") << false << QString();
    // The mirror of the Windows row with a POSIX folder: a list of the other platform's form gives
    // nothing instead of a path that could not be opened here.
    QTest::newRow("posix drive folder")
        << QStringLiteral(R"("path"		"C:\\Steam")") << false << QString();
}

void SteamLibraryTest::pathFromLine()
{
    QFETCH(QString, line);
    QFETCH(bool, windowsForm);
    QFETCH(QString, library);
    const QString found = steamLibraryPathFromLine(line, windowsForm);
    QCOMPARE(found, library);
    // Qt counts a null string and an empty one as equal, so the comparison above cannot tell them
    // apart. This one makes sure that a refused line gives null, not merely an empty text.
    QCOMPARE(found.isNull(), library.isNull());
}

void SteamLibraryTest::publishedLists_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("windowsForm");
    QTest::addColumn<QStringList>("libraries");

    QTest::newRow("windows list") << QStringLiteral(":/lists/libraryfolders-windows.vdf") << true
                                  << QStringList{QStringLiteral(R"(C:\Program Files (x86)\Steam)"),
                                                 QStringLiteral(R"(D:\SteamLibrary)")};
    QTest::newRow("linux list") << QStringLiteral(":/lists/libraryfolders-linux.vdf") << false
                                << QStringList{QStringLiteral("/home/deck/.local/share/Steam"),
                                               QStringLiteral("/run/media/deck/SDCARD")};
    // Each list is also read in the wrong form. All its folders are then refused, so the expected
    // list is empty.
    QTest::newRow("windows list read as POSIX")
        << QStringLiteral(":/lists/libraryfolders-windows.vdf") << false << QStringList();
    QTest::newRow("linux list read as Windows")
        << QStringLiteral(":/lists/libraryfolders-linux.vdf") << true << QStringList();
}

void SteamLibraryTest::publishedLists()
{
    QFETCH(QString, file);
    QFETCH(bool, windowsForm);
    QFETCH(QStringList, libraries);
    QFile list(file);
    // Text mode turns CRLF into LF while reading; trimmed() below then takes off the line end and
    // the indentation before the line is parsed.
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList found;
    while (!list.atEnd()) {
        const QString library =
            steamLibraryPathFromLine(QString::fromUtf8(list.readLine()).trimmed(), windowsForm);
        // Most lines of a list are braces, labels and other keys and give nothing. Only the
        // folders are gathered, in the order of the file, which is the order compared below.
        if (!library.isEmpty())
            found.append(library);
    }
    QCOMPARE(found, libraries);
}

void SteamLibraryTest::gamePaths_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("windowsForm");
    QTest::addColumn<QString>("exePath");
    QTest::addColumn<QString>("dataPath");

    // The library comes from steamLibraryPathFromLine() itself, so the row also proves that what
    // the one function returns is fit input for the other: backslashes go in and forward slashes
    // come out.
    QTest::newRow("windows library from its line")
        << steamLibraryPathFromLine(
               QStringLiteral(R"("path"		"C:\\Program Files (x86)\\Steam")"), true)
        << true
        << QStringLiteral("C:/Program Files (x86)/Steam/steamapps/common/NyxGame/NyxGame.exe")
        << QStringLiteral("C:/Program Files (x86)/Steam/steamapps/common/NyxGame/NyxGame_Data");
    // Qt's spelling of a drive, as the game folder taken from the path will have it.
    QTest::newRow("windows lower-case drive")
        << steamLibraryPathFromLine(QStringLiteral(R"("path" "d:\\games\\steamlibrary")"), true)
        << true << QStringLiteral("D:/games/steamlibrary/steamapps/common/NyxGame/NyxGame.exe")
        << QStringLiteral("D:/games/steamlibrary/steamapps/common/NyxGame/NyxGame_Data");
    QTest::newRow("windows drive root")
        << QStringLiteral(R"(E:\)") << true
        << QStringLiteral("E:/steamapps/common/NyxGame/NyxGame.exe")
        << QStringLiteral("E:/steamapps/common/NyxGame/NyxGame_Data");
    QTest::newRow("windows trailing backslash")
        << QStringLiteral(R"(D:\SteamLibrary\)") << true
        << QStringLiteral("D:/SteamLibrary/steamapps/common/NyxGame/NyxGame.exe")
        << QStringLiteral("D:/SteamLibrary/steamapps/common/NyxGame/NyxGame_Data");
    QTest::newRow("posix library")
        << QStringLiteral("/run/media/deck/SDCARD") << false
        << QStringLiteral("/run/media/deck/SDCARD/steamapps/common/NyxGame/NyxGame.exe")
        << QStringLiteral("/run/media/deck/SDCARD/steamapps/common/NyxGame/NyxGame_Data");
    QTest::newRow("posix trailing slash")
        << QStringLiteral("/run/media/deck/SDCARD/") << false
        << QStringLiteral("/run/media/deck/SDCARD/steamapps/common/NyxGame/NyxGame.exe")
        << QStringLiteral("/run/media/deck/SDCARD/steamapps/common/NyxGame/NyxGame_Data");
    // The one folder that is nothing but its separator. Cutting the trailing slash and adding one
    // back must still give /steamapps, neither steamapps nor //steamapps.
    QTest::newRow("posix root folder")
        << QStringLiteral("/") << false << QStringLiteral("/steamapps/common/NyxGame/NyxGame.exe")
        << QStringLiteral("/steamapps/common/NyxGame/NyxGame_Data");
}

void SteamLibraryTest::gamePaths()
{
    QFETCH(QString, library);
    QFETCH(bool, windowsForm);
    QFETCH(QString, exePath);
    QFETCH(QString, dataPath);
    // Nothing is created on disk for these rows: the paths are worked out from the text alone,
    // which is why the Windows rows can run on Linux and the other way round.
    const SteamGamePaths paths =
        steamGamePaths(library, kFolderGame, kExecutable, kData, windowsForm);
    QCOMPARE(paths.exePath, exePath);
    QCOMPARE(paths.dataPath, dataPath);
}

void SteamLibraryTest::librariesFromList_data()
{
    // file: a fixture of the test's resources, or the list itself when it does not start ":".
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("windowsForm");
    QTest::addColumn<QStringList>("libraries");

    // Stands for the Steam folder that librariesFromList() passes in. Where it appears in an
    // expected list, the folder was added by the reader and not read from the file; it comes first
    // in each such row.
    const QString root = QStringLiteral("ROOT");
    QTest::newRow("today's windows list, Steam folder as listed")
        << QStringLiteral(":/lists/libraryfolders-windows.vdf") << true
        << QStringList{QStringLiteral(R"(C:\Program Files (x86)\Steam)"),
                       QStringLiteral(R"(D:\SteamLibrary)")};
    QTest::newRow("today's linux list")
        << QStringLiteral(":/lists/libraryfolders-linux.vdf") << false
        << QStringList{QStringLiteral("/home/deck/.local/share/Steam"),
                       QStringLiteral("/run/media/deck/SDCARD")};
    // Before 2021: numbered entries are the folders; the Steam folder is not listed but is the
    // first library all the same.
    QTest::newRow("2019 windows list")
        << QStringLiteral(":/lists/libraryfolders-2019-windows.vdf") << true
        << QStringList{root, QStringLiteral(R"(D:\SteamLibrary)"), QStringLiteral(R"(E:\Games)")};
    QTest::newRow("2019 linux list, doubled backslash")
        << QStringLiteral(":/lists/libraryfolders-2019-linux.vdf") << false
        << QStringList{root, QStringLiteral("/media/deck/SteamLibrary"),
                       QStringLiteral(R"(/mnt/old\games)")};
    QTest::newRow("2019 list of the Steam folder alone, CRLF")
        << QStringLiteral(":/lists/libraryfolders-2019-steam-only.vdf") << true
        << QStringList{root};
    // The layout is recognised whatever the form, so the Steam folder is still added; only the
    // numbered drive folders are refused.
    QTest::newRow("2019 windows list read as POSIX")
        << QStringLiteral(":/lists/libraryfolders-2019-windows.vdf") << false << QStringList{root};

    // Today's layout with the statistics entry newer clients put first, and numbered
    // entries of the "apps" blocks that are no folders.
    QTest::newRow("statistics entry and apps")
        << QStringLiteral(R"("libraryfolders" { "contentstatsid" "-1" "0" { "path" "/srv/steam"
               "apps" { "1" "/not/a/library" "228980" "450000000" } } })")
        << false << QStringList{QStringLiteral("/srv/steam")};
    // Numbers name libraries only directly under the heading. Here "1" lies inside block "0",
    // which has no "path", so the block gives nothing. The block also marks today's layout, so
    // ROOT is not added either.
    QTest::newRow("numbered entry inside a library block is no library")
        << QStringLiteral(R"("libraryfolders" { "0" { "1" "/srv/other" } })") << false
        << QStringList();
    QTest::newRow("key in upper case")
        << QStringLiteral(R"("libraryfolders" { "0" { "PATH" "/srv/steam" } })") << false
        << QStringList();
    // A backslash also escapes a quote, so the folder does not end at the first inner quote and
    // the result holds plain quotes.
    QTest::newRow("escaped quote in a folder")
        << QStringLiteral(R"("libraryfolders" { "0" { "path" "/srv/say \"hi\"" } })") << false
        << QStringList{QStringLiteral(R"(/srv/say "hi")")};
    // Words may stand without quotes, // starts a comment, and the heading counts in another
    // letter case than today's files use. The single slashes within /srv/a must not be taken for a
    // comment.
    QTest::newRow("comments and bare words")
        << QStringLiteral("// written by hand\nLibraryFolders\n{\n1 /srv/a // the big disk\n}\n")
        << false << QStringList{root, QStringLiteral("/srv/a")};
    // Entries 1 to 3 are refused one by one as network, relative and drive-only folders; entry 4
    // is still read after them, so one bad entry does not end the list.
    QTest::newRow("network, relative and drive-less folders left out")
        << QStringLiteral(
               R"("LibraryFolders" { "1" "\\\\nas\\steam" "2" "Games" "3" "C:" "4" "F:\\Lib" })")
        << true << QStringList{root, QStringLiteral(R"(F:\Lib)")};
    // Steam in the middle of writing the file: what was read before the cut still counts.
    QTest::newRow("cut short inside the second library")
        << QStringLiteral(R"("libraryfolders" { "0" { "path" "/srv/a" } "1" { "path" "/srv/b)")
        << false << QStringList{QStringLiteral("/srv/a")};
    // The key "2" has no value yet and is dropped, while the finished entry "1" and the Steam
    // folder that belongs to this layout are kept.
    QTest::newRow("cut short in the older layout")
        << QStringLiteral(R"("LibraryFolders" { "TimeNextStatsReport" "1" "1" "/srv/a" "2")")
        << false << QStringList{root, QStringLiteral("/srv/a")};
    // With no heading there is no layout to go by, so not even the Steam folder is returned.
    QTest::newRow("empty") << QString() << false << QStringList();
    // Numbered folders under another heading do not count, and the Steam folder is not added for a
    // file that is no library list.
    QTest::newRow("another file") << QStringLiteral(R"("AppState" { "1" "/srv/a" })") << false
                                  << QStringList();
    // A brace that closes nothing ends the reading: the well-formed block after it is not used.
    QTest::newRow("stray closing brace")
        << QStringLiteral(R"(} "libraryfolders" { "0" { "path" "/srv/a" } })") << false
        << QStringList();
}

void SteamLibraryTest::librariesFromList()
{
    QFETCH(QString, file);
    QFETCH(bool, windowsForm);
    QFETCH(QStringList, libraries);
    QByteArray content = file.toUtf8();
    if (file.startsWith(QLatin1Char(':'))) {
        QFile list(file);
        // Opened without Text mode, unlike in publishedLists(), so that CR characters reach the
        // reader, which has to cope with them itself.
        QVERIFY(list.open(QIODevice::ReadOnly));
        content = list.readAll();
    }
    // ROOT is neither a drive folder nor an absolute path, yet it is expected back: the Steam
    // folder passed in is returned as given and not put through the checks for listed folders.
    QCOMPARE(steamLibrariesFromList(content, QStringLiteral("ROOT"), windowsForm), libraries);
    // Without a Steam folder to add, the older layout gives its numbered folders alone.
    QStringList listed = libraries;
    // The expected list less the marker. For the 2019 Windows list, ROOT, D:\SteamLibrary and
    // E:\Games become the last two. Rows of today's layout have no marker and are expected
    // unchanged.
    listed.removeAll(QStringLiteral("ROOT"));
    QCOMPARE(steamLibrariesFromList(content, QString(), windowsForm), listed);
}

void SteamLibraryTest::searchOrder_data()
{
    // "order" is the order of the blocks in the file, "holding" the libraries that have the
    // complete game, and "winner" the one whose game must be returned, empty when none should be.
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("holding");
    QTest::addColumn<QString>("winner");

    const QString a = QStringLiteral("libA");
    const QString b = QStringLiteral("libB");
    const QString c = QStringLiteral("libC");
    QTest::newRow("both hold, first listed wins") << QStringList{a, b} << QStringList{a, b} << a;
    // libB is listed first and wins although libA would sort first by name and holds the game too.
    // Together with the row above, this rules out any sorting of the libraries.
    QTest::newRow("both hold, order of the file wins")
        << QStringList{b, a} << QStringList{a, b} << b;
    QTest::newRow("only the last holds") << QStringList{a, b, c} << QStringList{c} << c;
    // libC is listed first but is empty, so the search passes over it and stops at libA without
    // going on to libB: skipping and stopping in one row.
    QTest::newRow("middle of three") << QStringList{c, a, b} << QStringList{a, b} << a;
    QTest::newRow("none holds") << QStringList{a, b} << QStringList() << QString();
}

void SteamLibraryTest::searchOrder()
{
    QFETCH(QStringList, order);
    QFETCH(QStringList, holding);
    QFETCH(QString, winner);
    TestDir dir;
    QStringList folders;
    // Libraries without the game are made as well, so they are passed over for lacking the game
    // and not because their folder is missing.
    for (const QString &name : order) {
        folders.append(
            makeLibrary(dir, name, holding.contains(name) ? Holds::Complete : Holds::Nothing));
    }
    writeList(dir, QStringLiteral("steam"), libraryList(pathLines(folders)));

    // The root holds only the list. The libraries lie beside it, so a find can come only from
    // folders the list names.
    const std::optional<QString> found = find({dir.filePath(QStringLiteral("steam"))});
    if (winner.isEmpty()) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(*found, exeIn(dir.filePath(winner)));
}

void SteamLibraryTest::incompleteLibrarySkipped_data()
{
    // The enum travels as an int, a type that test columns can carry without further declarations,
    // and is cast back in the test.
    QTest::addColumn<int>("firstHolds");
    QTest::addColumn<bool>("firstWins");

    QTest::newRow("complete") << int(Holds::Complete) << true;
    QTest::newRow("executable without data folder") << int(Holds::ExeOnly) << false;
    QTest::newRow("data folder without executable") << int(Holds::DataOnly) << false;
    QTest::newRow("data is a file") << int(Holds::DataIsFile) << false;
    QTest::newRow("no game folder") << int(Holds::Nothing) << false;
    // Any entry at the executable path counts; only the data must be a folder.
    QTest::newRow("executable is a folder") << int(Holds::ExeIsFolder) << true;
}

void SteamLibraryTest::incompleteLibrarySkipped()
{
    QFETCH(int, firstHolds);
    QFETCH(bool, firstWins);
    TestDir dir;
    const QString first = makeLibrary(dir, QStringLiteral("first"), Holds(firstHolds));
    // The second library is complete in every row, so a game must always be found. Which of the
    // two is returned tells whether the first one was accepted, and also that a near miss does not
    // end the search.
    const QString second = makeLibrary(dir, QStringLiteral("second"));
    writeList(dir, QStringLiteral("steam"), libraryList(pathLines({first, second})));

    const std::optional<QString> found = find({dir.filePath(QStringLiteral("steam"))});
    QVERIFY(found);
    QCOMPARE(*found, exeIn(firstWins ? first : second));
}

void SteamLibraryTest::lineFormats_data()
{
    // indent and gap shape only the "path" line, before the key and between key and value; eol
    // ends every line of the file.
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("indent");
    QTest::addColumn<QString>("gap");
    QTest::addColumn<QByteArray>("eol");

    QTest::newRow("tabs, LF") << QStringLiteral("lib") << QStringLiteral("\t\t")
                              << QStringLiteral("\t\t") << QByteArray("\n");
    QTest::newRow("CRLF") << QStringLiteral("lib") << QStringLiteral("\t\t")
                          << QStringLiteral("\t\t") << QByteArray("\r\n");
    QTest::newRow("spaces") << QStringLiteral("lib") << QStringLiteral("    ")
                            << QStringLiteral(" ") << QByteArray("\n");
    QTest::newRow("non-ASCII folder") << QStringLiteral("Thư viện Steam") << QStringLiteral("\t")
                                      << QStringLiteral("\t") << QByteArray("\n");
    QTest::newRow("folder with spaces, no indent")
        << QStringLiteral("My Games/Steam Lib") << QString() << QStringLiteral("\t")
        << QByteArray("\r\n");
}

void SteamLibraryTest::lineFormats()
{
    QFETCH(QString, library);
    QFETCH(QString, indent);
    QFETCH(QString, gap);
    QFETCH(QByteArray, eol);
    TestDir dir;
    const QString folder = makeLibrary(dir, library);
    // Put together by hand because libraryList() has a fixed indentation. The folder still goes
    // through listed(), so it is written in the form of the machine.
    const QByteArray list = "\"libraryfolders\"" + eol + "{" + eol + "\t\"0\"" + eol + "\t{" + eol +
                            (indent + QStringLiteral("\"path\"") + gap + QLatin1Char('"') +
                             listed(folder) + QLatin1Char('"'))
                                .toUtf8() +
                            eol + "\t}" + eol + "}" + eol;
    writeList(dir, QStringLiteral("steam"), list);

    const std::optional<QString> found = find({dir.filePath(QStringLiteral("steam"))});
    QVERIFY(found);
    QCOMPARE(*found, exeIn(folder));
}

void SteamLibraryTest::listsWithoutUsableLine_data()
{
    // The line put into a library block, where %1 stands for a real library that holds the game. A
    // row that was wrongly accepted would therefore find the game and fail the test.
    QTest::addColumn<QString>("line");

    QTest::newRow("empty file") << QString();
    QTest::newRow("key in upper case") << QStringLiteral("\"PATH\"\t\t\"%1\"");
    // libraryList() puts the line inside block "0", where a numbered entry is no library. At the
    // top level, in the older layout, the same line would name one.
    QTest::newRow("old flat layout") << QStringLiteral("\"1\"\t\t\"%1\"");
    QTest::newRow("other key") << QStringLiteral("\"label\"\t\t\"%1\"");
    QTest::newRow("network path") << QStringLiteral(R"("path"		"\\\\nas\\steam")");
}

void SteamLibraryTest::listsWithoutUsableLine()
{
    QFETCH(QString, line);
    TestDir dir;
    // A library that holds the game, named only by lines that must not count.
    const QString folder = makeLibrary(dir, QStringLiteral("lib"));
    // replace() is used instead of arg() because the network row has no %1: it is left as it is,
    // where arg() would warn about a missing place.
    writeList(dir, QStringLiteral("steam"),
              line.isEmpty()
                  ? QByteArray()
                  : libraryList({QString(line).replace(QStringLiteral("%1"), listed(folder))}));
    QVERIFY(!find({dir.filePath(QStringLiteral("steam"))}));
}

void SteamLibraryTest::relativeFolderNeverMatches()
{
    TestDir dir;
    makeLibrary(dir, QStringLiteral("lib"));
    writeList(dir, QStringLiteral("steam"),
              libraryList({pathLine(QStringLiteral("lib")), pathLine(QStringLiteral("./lib"))}));
    // The relative folders would hold the game from here. Left again before the folder goes:
    // Windows does not remove a process's current folder.
    const auto leave = qScopeGuard([this] { QDir::setCurrent(m_cwd); });
    QVERIFY(QDir::setCurrent(dir.path()));
    // Proves the setup: from here the relative folder does lead to the game. Without this check
    // the miss below might only mean that the current folder was wrong.
    QVERIFY(QFileInfo::exists(exeIn(QStringLiteral("lib"))));
    QVERIFY(!find({dir.filePath(QStringLiteral("steam"))}));
}

void SteamLibraryTest::steamFolderOnlyWhenListed()
{
    TestDir dir;
    // The Steam folder holds the game itself, but its list names only another library.
    const QString steam = makeLibrary(dir, QStringLiteral("steam"));
    const QString other = makeLibrary(dir, QStringLiteral("other"), Holds::Nothing);
    writeList(dir, QStringLiteral("steam"), libraryList(pathLines({other})));
    QVERIFY(!find({steam}));

    // The files stay the same and only the list changes, now with the Steam folder second. The
    // find that follows shows that the miss before it came from the list and not from an
    // incomplete game.
    writeList(dir, QStringLiteral("steam"), libraryList(pathLines({other, steam})));
    const std::optional<QString> found = find({steam});
    QVERIFY(found);
    QCOMPARE(*found, exeIn(steam));
}

void SteamLibraryTest::namesInAnyCase_data()
{
    // Where the game lies below the library, spelt as on disk; a second copy of it under another
    // spelling (empty: none); which of the two a case-sensitive disk finds (empty: neither).
    QTest::addColumn<QString>("gameOnDisk");
    QTest::addColumn<QString>("executableOnDisk");
    QTest::addColumn<QString>("dataOnDisk");
    QTest::addColumn<QString>("otherCopy");
    // True when the list spells the library folder itself in capitals, while everything below it
    // keeps the row's spelling.
    QTest::addColumn<bool>("libraryInOtherCase");
    QTest::addColumn<QString>("foundOnCaseSensitiveDisk");

    const QString standard = QStringLiteral("steamapps/common/NyxGame");
    QTest::newRow("as configured")
        << standard << kExecutable << kData << QString() << false << standard;
    QTest::newRow("game folder in other case")
        << QStringLiteral("steamapps/common/nyxgame") << kExecutable << kData << QString() << false
        << QStringLiteral("steamapps/common/nyxgame");
    // The expected value is only the folder; the test adds the executable as it is spelt on disk.
    // So the result must end in NYXGAME.EXE, not in the configured name.
    QTest::newRow("executable in other case")
        << standard << QStringLiteral("NYXGAME.EXE") << kData << QString() << false << standard;
    QTest::newRow("data folder in other case")
        << standard << kExecutable << QStringLiteral("nyxgame_data") << QString() << false
        << standard;
    // Older Linux installs.
    QTest::newRow("SteamApps and Common in capitals")
        << QStringLiteral("SteamApps/Common/NyxGame") << kExecutable << kData << QString() << false
        << QStringLiteral("SteamApps/Common/NyxGame");
    // Steam writes the library's real folder: it is not looked up in other cases.
    QTest::newRow("library listed in other case")
        << standard << kExecutable << kData << QString() << true << QString();
#ifndef Q_OS_WIN
    // Windows cannot hold two names that differ only in letter case in one folder.
    QTest::newRow("exact spelling preferred")
        << QStringLiteral("steamapps/common/nyxgame") << kExecutable << kData << standard << false
        << standard;
    // No copy has the configured spelling and two differ from it only in case. The result must be
    // no game at all, not whichever of the two the disk happens to list first.
    QTest::newRow("two other spellings, neither taken")
        << QStringLiteral("steamapps/common/nyxgame") << kExecutable << kData
        << QStringLiteral("steamapps/common/NYXGAME") << false << QString();
#endif
}

void SteamLibraryTest::namesInAnyCase()
{
    QFETCH(QString, gameOnDisk);
    QFETCH(QString, executableOnDisk);
    QFETCH(QString, dataOnDisk);
    QFETCH(QString, otherCopy);
    QFETCH(bool, libraryInOtherCase);
    QFETCH(QString, foundOnCaseSensitiveDisk);
    TestDir dir;
    // Both copies get the same executable and data folder, so each would do on its own and only
    // the spelling of the game folder can decide between them.
    for (const QString &game : {gameOnDisk, otherCopy}) {
        if (game.isEmpty())
            continue;
        dir.createFile(QStringLiteral("lib/") + game + QLatin1Char('/') + executableOnDisk, "MZ");
        dir.createDir(QStringLiteral("lib/") + game + QLatin1Char('/') + dataOnDisk);
    }
    const QString library = dir.filePath(QStringLiteral("lib"));
    // The whole path is put in capitals, the temporary folder's part included. On a case-sensitive
    // disk it names a folder that does not exist.
    const QString named = libraryInOtherCase ? library.toUpper() : library;
    writeList(dir, QStringLiteral("steam"), libraryList({pathLine(named)}));

    const std::optional<QString> found = find({dir.filePath(QStringLiteral("steam"))});
#ifdef Q_OS_WIN
    // A Windows path names the same file in any letter case: found as the list and the
    // configuration spell it, with no folder read to spell it otherwise.
    Q_UNUSED(foundOnCaseSensitiveDisk);
    QVERIFY(found);
    QCOMPARE(*found, exeIn(named));
#else
    if (foundOnCaseSensitiveDisk.isEmpty()) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    // Spelt as on disk below the library, so the game folder taken from it is the real one.
    QCOMPARE(*found, library + QLatin1Char('/') + foundOnCaseSensitiveDisk + QLatin1Char('/') +
                         executableOnDisk);
    // The path must open as it is spelt, which on a case-sensitive disk works only with the real
    // names.
    QVERIFY(QFileInfo(*found).isFile());
#endif
}

void SteamLibraryTest::noRootsFindNothing()
{
    // Three ways to have nothing to search: no roots, a root without a path, and a root whose
    // folder does not exist. Each must give no game rather than an error.
    QVERIFY(!find({}));
    QVERIFY(!find({QString()}));
    TestDir dir;
    QVERIFY(!find({dir.filePath(QStringLiteral("no such folder"))}));

#ifdef Q_OS_WIN
    // No Steam values in the registry, and looking for them makes no key (where the test may
    // take away an empty one).
    SteamRegistry registry;
    if (!SteamRegistry::clear())
        QSKIP("the machine-wide Steam value cannot be removed without elevation");
    // True only when the key is gone now. A key that had to stay, because it holds something else,
    // cannot show whether steamRoots() makes one, so the matching check below is skipped for it.
    const bool userKeyGone = SteamRegistry::removeKeyIfEmpty(SteamRegistry::User);
    const bool machineKeyGone = SteamRegistry::removeKeyIfEmpty(SteamRegistry::Machine);
    QCOMPARE(steamRoots(), QStringList());
    if (userKeyGone)
        QVERIFY(!SteamRegistry::keyExists(SteamRegistry::User));
    if (machineKeyGone)
        QVERIFY(!SteamRegistry::keyExists(SteamRegistry::Machine));
#else
    // No Steam folder at all under an empty home.
    QVERIFY(pointHomeAt(dir));
    QCOMPARE(steamRoots(), QStringList());
#endif
}

void SteamLibraryTest::olderLayouts_data()
{
    // Where the Steam folder keeps its list, which layout it has, and where the game is:
    // "steam" (the Steam folder itself), "lib" (a library it names), "other" (a library only
    // a list that must not be read names).
    QTest::addColumn<QString>("listAt");
    // Selects the text of the list. In both layouts the list names only "lib"; "steam" can win
    // just where the reader adds the Steam folder by itself.
    QTest::addColumn<bool>("olderLayout");
    // One or more names separated by spaces: "steam lib" puts a complete game into both folders.
    QTest::addColumn<QString>("gameIn");
    QTest::addColumn<QString>("steamApps"); // how the game's libraries spell steamapps
    QTest::addColumn<QString>("found");     // the library that wins; empty: none

    const QString list = QStringLiteral("steamapps/libraryfolders.vdf");
    const QString configList = QStringLiteral("config/libraryfolders.vdf");
    const QString steamapps = QStringLiteral("steamapps");
    QTest::newRow("older layout, game in the Steam folder")
        << list << true << QStringLiteral("steam") << steamapps << QStringLiteral("steam");
    QTest::newRow("older layout, game in a numbered library")
        << list << true << QStringLiteral("lib") << steamapps << QStringLiteral("lib");
    QTest::newRow("older layout, the Steam folder comes first")
        << list << true << QStringLiteral("steam lib") << steamapps << QStringLiteral("steam");
    // The same files as the first row, with only the layout changed. Today's layout lists every
    // library, so the Steam folder is not added, and "lib", the one it names, is empty.
    QTest::newRow("today's layout still needs the Steam folder listed")
        << list << false << QStringLiteral("steam") << steamapps << QString();
    QTest::newRow("SteamApps in capitals")
        << QStringLiteral("SteamApps/libraryfolders.vdf") << false << QStringLiteral("lib")
        << QStringLiteral("SteamApps") << QStringLiteral("lib");
    QTest::newRow("older layout with SteamApps in capitals")
        << QStringLiteral("SteamApps/libraryfolders.vdf") << true << QStringLiteral("steam")
        << QStringLiteral("SteamApps") << QStringLiteral("steam");
    // The only row with no list under steamapps, so the one in config is read in its place.
    QTest::newRow("config list when steamapps has none")
        << configList << false << QStringLiteral("lib") << steamapps << QStringLiteral("lib");
    // "other" is named only by a config/ list beside the steamapps one.
    QTest::newRow("steamapps list wins over config")
        << list << false << QStringLiteral("lib other") << steamapps << QStringLiteral("lib");
    // "other" holds the game, but a steamapps list exists and names only "lib". The config list is
    // not tried as a second chance when the first list leads to no game.
    QTest::newRow("config list alone cannot make the steamapps one lose")
        << list << false << QStringLiteral("other") << steamapps << QString();
}

void SteamLibraryTest::olderLayouts()
{
    QFETCH(QString, listAt);
    QFETCH(bool, olderLayout);
    QFETCH(QString, gameIn);
    QFETCH(QString, steamApps);
    QFETCH(QString, found);
    TestDir dir;
    // All three folders are created in every row, with or without a game, so that the lists name
    // folders that exist.
    QMap<QString, QString> folders;
    for (const QString &name :
         {QStringLiteral("steam"), QStringLiteral("lib"), QStringLiteral("other")})
        folders[name] = dir.createDir(name);
    for (const QString &name : gameIn.split(QLatin1Char(' '))) {
        const QString game = name + QLatin1Char('/') + steamApps + QStringLiteral("/common/") +
                             kFolderGame + QLatin1Char('/');
        dir.createFile(game + kExecutable, "MZ");
        dir.createDir(game + kData);
    }
    // The older layout: the extra libraries as numbered entries; today's: a block each, the
    // Steam folder listed first.
    const QByteArray content =
        olderLayout ? "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1577836800\"\n"
                      "\t\"ContentStatsID\"\t\t\"-4790434474573848785\"\n\t\"1\"\t\t\"" +
                          listed(folders[QStringLiteral("lib")]).toUtf8() + "\"\n}\n"
                    : libraryList(pathLines({folders[QStringLiteral("lib")]}));
    // The list under test, at the place the row names. It must be written apart from the decoy
    // below, which names only "other".
    dir.createFile(QStringLiteral("steam/") + listAt, content);
    // A decoy: wherever the list under test lies elsewhere, a config list naming "other" stands
    // beside it. In the row that tests the config list it is left out, since it would overwrite
    // that list.
    if (listAt != QStringLiteral("config/libraryfolders.vdf"))
        dir.createFile(QStringLiteral("steam/config/libraryfolders.vdf"),
                       libraryList(pathLines({folders[QStringLiteral("other")]})));

    const std::optional<QString> game = find({folders[QStringLiteral("steam")]});
    if (found.isEmpty()) {
        QVERIFY(!game);
        return;
    }
    QVERIFY(game);
#ifdef Q_OS_WIN
    // Windows needs no folder read to open "steamapps" in any spelling: found as configured.
    QCOMPARE(*game, exeIn(folders[found]));
#else
    // Off Windows the result follows the disk, so steamApps appears in the row's own spelling,
    // SteamApps included, while the game folder and executable have the configured names.
    QCOMPARE(*game, folders[found] + QLatin1Char('/') + steamApps + QStringLiteral("/common/") +
                        kFolderGame + QLatin1Char('/') + kExecutable);
#endif
}

void SteamLibraryTest::doubledBackslashes()
{
    TestDir dir;
#ifdef Q_OS_WIN
    // Windows: a backslash is the separator, written twice in the list.
    const QString library = makeLibrary(dir, QStringLiteral("odd/name"));
    // Here the library is a folder "name" inside a folder "odd", and listed() doubles every
    // separator of the full path.
    const QString written = listed(library);
#else
    // Linux: a backslash may be part of a folder's name; the list writes it twice as well.
    const QString library = makeLibrary(dir, QStringLiteral("odd\\name"));
    // Doubled by hand because listed() leaves folders alone on POSIX. The folder is one single
    // name, odd\name, which the list holds as odd\\name.
    const QString written = QString(library).replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
#endif
    // Guards the test itself: without a doubled backslash in the list, the find below would prove
    // nothing about undoing it.
    QVERIFY(written.contains(QStringLiteral("\\\\")));
    writeList(dir, QStringLiteral("steam"),
              libraryList({QStringLiteral("\"path\"\t\t\"%1\"").arg(written)}));
    const std::optional<QString> found = find({dir.filePath(QStringLiteral("steam"))});
    QVERIFY(found);
    QCOMPARE(*found, exeIn(library));
    QVERIFY(QFileInfo(*found).isFile());
}

void SteamLibraryTest::sameLocation_data()
{
    // Paths relative to a fixture holding real/Game.exe, real/Other.exe and, where links can
    // be made, link -> real.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    const QString exe = QStringLiteral("real/Game.exe");
    QTest::newRow("one path") << exe << exe << true;
    // Dropping "." and "x/.." and joining the two slashes leaves real/Game.exe. No folder x
    // exists, so the path has to be cleaned as text before it is compared.
    QTest::newRow("dots and doubled separators")
        << exe << QStringLiteral("real/./x/..//Game.exe") << true;
    QTest::newRow("another file") << exe << QStringLiteral("real/Other.exe") << false;
    QTest::newRow("missing files, one cleaned path")
        << QStringLiteral("real/gone.exe") << QStringLiteral("real/x/../gone.exe") << true;
    QTest::newRow("missing files, two paths")
        << QStringLiteral("real/gone.exe") << QStringLiteral("real/gone2.exe") << false;
    // Only one of the two files exists, so there is no second file to compare with, and the names
    // differ: not the same place.
    QTest::newRow("existing against missing") << exe << QStringLiteral("real/gone.exe") << false;
#ifdef Q_OS_WIN
    // One file in any letter case.
    QTest::newRow("other letter case") << exe << QStringLiteral("REAL/game.EXE") << true;
#else
    QTest::newRow("other letter case is another file")
        << exe << QStringLiteral("REAL/game.EXE") << false;
    // Steam's ~/.steam/steam is such a link to its real folder.
    QTest::newRow("through a folder link") << exe << QStringLiteral("link/Game.exe") << true;
    // Following the link must not make everything behind it equal: link/Other.exe is
    // real/Other.exe and still not the first file.
    QTest::newRow("through a folder link, another file")
        << exe << QStringLiteral("link/Other.exe") << false;
#endif
}

void SteamLibraryTest::sameLocation()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    TestDir dir;
    dir.createFile(QStringLiteral("real/Game.exe"), "MZ");
    dir.createFile(QStringLiteral("real/Other.exe"), "MZ");
#ifndef Q_OS_WIN
    // The first argument is the existing folder and the second the new link. The target is an
    // absolute path, so it resolves wherever it is looked up from.
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("link"))));
#endif
    // The leading :: is needed because the test slot has the same name and would hide the function
    // being tested. Both orders are compared, as the answer must not depend on which path comes
    // first.
    QCOMPARE(::sameLocation(dir.filePath(a), dir.filePath(b)), same);
    QCOMPARE(::sameLocation(dir.filePath(b), dir.filePath(a)), same);
    // An empty path is the same place as no other path, whether the first one exists or not.
    QVERIFY(!::sameLocation(dir.filePath(a), QString()));
}

#ifdef Q_OS_WIN
// Windows keeps Steam's folder in the registry: the user's SteamPath, and the installer's
// machine-wide InstallPath for when the user has none. A null string is an absent value.
void SteamLibraryTest::rootsInOrder_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QStringList>("roots");

    // As Steam writes them: SteamPath with forward slashes and in lower case, InstallPath with
    // backslashes. Neither is rewritten.
    const QString steamPath = QStringLiteral("c:/program files (x86)/steam");
    const QString installPath = QStringLiteral(R"(C:\Program Files (x86)\Steam)");
    QTest::newRow("neither") << QString() << QString() << QStringList();
    QTest::newRow("user key only") << steamPath << QString() << QStringList{steamPath};
    QTest::newRow("machine key only") << QString() << installPath << QStringList{installPath};
    QTest::newRow("both, the user's wins") << QStringLiteral("d:/games/steam") << installPath
                                           << QStringList{QStringLiteral("d:/games/steam")};
    // The values differ in letter case and separators, yet one root is expected, in the user's
    // spelling: the machine value is not consulted once the user's is usable.
    QTest::newRow("both naming one folder, once")
        << steamPath << installPath << QStringList{steamPath};
    // An empty string that is not null: the value exists in the registry but has no text. It must
    // count as no folder and let the machine value through, just as an absent value does.
    QTest::newRow("user value empty, machine key used")
        << QString(QLatin1String("")) << installPath << QStringList{installPath};
    QTest::newRow("both empty") << QString(QLatin1String("")) << QString(QLatin1String(""))
                                << QStringList();
}

void SteamLibraryTest::rootsInOrder()
{
    QFETCH(QString, user);
    QFETCH(QString, machine);
    QFETCH(QStringList, roots);
    SteamRegistry registry;
    // Null means that the value should not exist, while an empty string is written as an empty
    // value. Passing the string straight on would lose that difference.
    QVERIFY(SteamRegistry::set(SteamRegistry::User,
                               user.isNull() ? std::nullopt : std::optional<QString>(user)));
    if (!SteamRegistry::set(SteamRegistry::Machine,
                            machine.isNull() ? std::nullopt : std::optional<QString>(machine)))
        QSKIP("the machine-wide Steam value cannot be written without elevation");
    QCOMPARE(steamRoots(), roots);
}
#else
void SteamLibraryTest::rootsInOrder_data()
{
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("roots");

    // The order in which the roots must be returned. Rows below take entries by position, 3 for
    // the Debian folder, 5 for Flatpak's data and 6 for Snap, so an entry added in the middle
    // shifts them.
    const QStringList all = {QStringLiteral(".steam/root"),
                             QStringLiteral(".steam/steam"),
                             kNative,
                             QStringLiteral(".steam/debian-installation"),
                             kFlatpak,
                             QStringLiteral(".var/app/com.valvesoftware.Steam/data/Steam"),
                             QStringLiteral("snap/steam/common/.local/share/Steam")};
    QStringList reversed = all;
    // Creating the folders from last to first shows that the result follows the fixed order and
    // not the order in which they were made.
    std::reverse(reversed.begin(), reversed.end());

    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("all, made last to first") << reversed << all;
    QTest::newRow("flatpak only") << QStringList{kFlatpak} << QStringList{kFlatpak};
    QTest::newRow("snap then native")
        << QStringList{all.at(6), kNative} << QStringList{kNative, all.at(6)};
    QTest::newRow("debian and flatpak data")
        << QStringList{all.at(5), all.at(3)} << QStringList{all.at(3), all.at(5)};
    // .steam is only the parent of two candidates and does not count by itself; the other two
    // merely resemble real ones. A folder has to match a whole candidate path.
    QTest::newRow("unrelated folders ignored")
        << QStringList{QStringLiteral(".steam"), QStringLiteral("Steam"),
                       QStringLiteral(".local/share/steam-other")}
        << QStringList();
}

void SteamLibraryTest::rootsInOrder()
{
    QFETCH(QStringList, created);
    QFETCH(QStringList, roots);
    TestDir home;
    for (const QString &rel : created)
        home.createDir(rel);
    QVERIFY(pointHomeAt(home));

    // The rows hold relative paths because the temporary home is known only once the test runs.
    QStringList expected;
    for (const QString &rel : roots)
        expected.append(home.filePath(rel));
    QCOMPARE(steamRoots(), expected);
}
#endif

void SteamLibraryTest::rootsDeduplicated_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    // Pairs of link name and target, as the link stores it.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("roots");

    // Three candidates lead to one folder. The first in search order is kept, under its own name:
    // .steam/root is expected, not the native folder it points to.
    QTest::newRow("root and steam link to the native folder")
        << QStringList{kNative} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("%1/") + kNative,
                       QStringLiteral(".steam/steam"), QStringLiteral("%1/") + kNative}
        << QStringList{QStringLiteral(".steam/root")};
    // The target is read from the folder that holds the link: .steam/../.local/share/Steam is the
    // native folder, so the two count as one.
    QTest::newRow("relative link")
        << QStringList{kNative} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("../.local/share/Steam")}
        << QStringList{QStringLiteral(".steam/root")};
    // .steam/root leads to .steam/steam and only then to the native folder. A comparison that
    // followed just one step would take them for different folders.
    QTest::newRow("link to a link")
        << QStringList{kNative} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("%1/.steam/steam"),
                       QStringLiteral(".steam/steam"), QStringLiteral("%1/") + kNative}
        << QStringList{QStringLiteral(".steam/root")};
    // Here the real folder is the one that stays, since it comes before the link in the search
    // order. Position decides, not whether an entry is a link.
    QTest::newRow("flatpak data links to flatpak share")
        << QStringList{kFlatpak} << QStringList()
        << QStringList{QStringLiteral(".var/app/com.valvesoftware.Steam/data/Steam"),
                       QStringLiteral("%1/") + kFlatpak}
        << QStringList{kFlatpak};
    QTest::newRow("separate installs both kept")
        << QStringList{kNative, kFlatpak} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("%1/") + kNative}
        << QStringList{QStringLiteral(".steam/root"), kFlatpak};
    // .steam/root has a link but no folder behind it. It must neither be returned nor keep the
    // native folder, which comes later, from being found.
    QTest::newRow("dangling link skipped")
        << QStringList{kNative} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("%1/gone")}
        << QStringList{kNative};
    QTest::newRow("file instead of folder skipped")
        << QStringList{kFlatpak} << QStringList{QStringLiteral(".steam/root"), kNative}
        << QStringList() << QStringList{kFlatpak};
}

void SteamLibraryTest::rootsDeduplicated()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QStringList, roots);
    TestDir home;
    for (const QString &rel : folders)
        home.createDir(rel);
    for (const QString &rel : files)
        home.createFile(rel, "x");
#ifdef Q_OS_WIN
    // Windows: Steam's Linux install folders are no roots, wherever HOME points; only the
    // registry names one (rootsInOrder), so there is nothing to tell apart by real folder.
    // (Links are left out: Windows would make shortcut files of them.)
    Q_UNUSED(links);
    Q_UNUSED(roots);
    SteamRegistry registry;
    if (!SteamRegistry::clear())
        QSKIP("the machine-wide Steam value cannot be removed without elevation");
    // Set directly because pointHomeAt() checks that the home folder follows HOME, while on
    // Windows Qt takes it from the user's profile.
    qputenv("HOME", QFile::encodeName(home.path()));
    QCOMPARE(steamRoots(), QStringList());
#else
    // The list is read two entries at a time, link name and then target; the bound i + 1 keeps the
    // last read inside the list.
    for (int i = 0; i + 1 < links.size(); i += 2) {
        const QString link = home.filePath(links.at(i));
        // A link cannot be made in a folder that does not exist, and the rows do not list .steam
        // among their folders.
        QDir().mkpath(QFileInfo(link).absolutePath());
        // %1 becomes the temporary home, which gives an absolute target; a target without it is
        // stored as it stands and stays relative. A link may be made before its target exists, as
        // in the row with a link to a link.
        QVERIFY(
            QFile::link(QString(links.at(i + 1)).replace(QStringLiteral("%1"), home.path()), link));
    }
    QVERIFY(pointHomeAt(home));

    QStringList expected;
    for (const QString &rel : roots)
        expected.append(home.filePath(rel));
    QCOMPARE(steamRoots(), expected);
#endif
}

#ifdef Q_OS_WIN
// Windows has one Steam folder at most: the machine-wide value stands in for an absent or
// empty user value, never as a second folder to search.
void SteamLibraryTest::secondRootHoldsGame_data()
{
    // A keyword, not a folder: "folder" and "no list" both set the user's value to the user's
    // Steam folder, "absent" leaves the value out and "empty" writes it without text.
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("userLibraryHolds");
    QTest::addColumn<QString>("winner");

    // The user's library has only the executable, while a complete game waits behind the machine
    // value. No game is expected, because that value is not tried once the user's names a folder.
    QTest::newRow("user library lacks the data folder")
        << QStringLiteral("folder") << false << QString();
    QTest::newRow("user folder without a list") << QStringLiteral("no list") << false << QString();
    QTest::newRow("user value absent")
        << QStringLiteral("absent") << false << QStringLiteral("machine");
    QTest::newRow("user value empty")
        << QStringLiteral("empty") << false << QStringLiteral("machine");
    QTest::newRow("both hold, the user's wins")
        << QStringLiteral("folder") << true << QStringLiteral("user");
}

void SteamLibraryTest::secondRootHoldsGame()
{
    QFETCH(QString, user);
    QFETCH(bool, userLibraryHolds);
    QFETCH(QString, winner);
    TestDir dir;
    // Where it should not win, the user's library still has the executable, so it is the missing
    // data folder that rules it out.
    const QString userSteam = makeLibrary(dir, QStringLiteral("AppData/Steam"),
                                          userLibraryHolds ? Holds::Complete : Holds::ExeOnly);
    if (user != QStringLiteral("no list"))
        writeList(dir, QStringLiteral("AppData/Steam"), libraryList(pathLines({userSteam})));
    // This Steam folder has no game of its own. Its list names itself first and the SD card
    // second, so a result of "machine" means the game in the SD card library.
    const QString machineSteam = dir.createDir(QStringLiteral("Program Files (x86)/Steam"));
    const QString sdCard = makeLibrary(dir, QStringLiteral("D/SteamLibrary"));
    writeList(dir, QStringLiteral("Program Files (x86)/Steam"),
              libraryList(pathLines({machineSteam, sdCard})));

    SteamRegistry registry;
    // As Steam writes them: the user's value in lower case with forward slashes, the
    // installer's with backslashes.
    std::optional<QString> userValue;
    // Three outcomes: an empty value, no value at all, or the folder in lower case. For "absent"
    // neither branch runs, and userValue stays nullopt.
    if (user == QStringLiteral("empty"))
        userValue = QString(QLatin1String(""));
    else if (user != QStringLiteral("absent"))
        userValue = userSteam.toLower();
    QVERIFY(SteamRegistry::set(SteamRegistry::User, userValue));
    if (!SteamRegistry::set(SteamRegistry::Machine, QDir::toNativeSeparators(machineSteam)))
        QSKIP("the machine-wide Steam value cannot be written without elevation");

    const std::optional<QString> found = find(steamRoots());
    if (winner.isEmpty()) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    // The registry spells the user's folder in lower case, but the list spells it as created. The
    // result must follow the list, so it is compared with userSteam unchanged.
    QCOMPARE(*found, exeIn(winner == QStringLiteral("user") ? userSteam : sdCard));
}
#else
void SteamLibraryTest::secondRootHoldsGame_data()
{
    // "native" writes a list naming the native library, "empty" a list file without content, and a
    // null string no list at all.
    QTest::addColumn<QString>("nativeList");
    QTest::addColumn<bool>("nativeLibraryHolds");
    QTest::addColumn<bool>("nativeWins");

    QTest::newRow("native library lacks the data folder")
        << QStringLiteral("native") << false << false;
    QTest::newRow("native without a list") << QString() << false << false;
    QTest::newRow("native list with nothing usable") << QStringLiteral("empty") << false << false;
    // Both installs now lead to a complete game, so this row shows the order of the roots where
    // the others show the search going on to the next one.
    QTest::newRow("both hold, native first") << QStringLiteral("native") << true << true;
}

void SteamLibraryTest::secondRootHoldsGame()
{
    QFETCH(QString, nativeList);
    QFETCH(bool, nativeLibraryHolds);
    QFETCH(bool, nativeWins);
    TestDir home;
    // This makes the native Steam folder in every row, so it is a root even where it has no list.
    const QString native =
        makeLibrary(home, kNative, nativeLibraryHolds ? Holds::Complete : Holds::ExeOnly);
    if (nativeList == QStringLiteral("native"))
        writeList(home, kNative, libraryList(pathLines({native})));
    else if (nativeList == QStringLiteral("empty"))
        writeList(home, kNative, QByteArray());
    const QString flatpak = home.createDir(kFlatpak);
    const QString sdCard = makeLibrary(home, QStringLiteral("media/SDCARD"));
    // Flatpak's own folder is listed first and has no game, so the search has to get past the
    // native root and this library before it reaches the SD card.
    writeList(home, kFlatpak, libraryList(pathLines({flatpak, sdCard})));
    QVERIFY(pointHomeAt(home));

    const QStringList roots = steamRoots();
    // Checked before the search: with both roots present and native first, a game from the SD card
    // proves that find() moved on from the first root, not that the root was missing.
    QCOMPARE(roots, (QStringList{native, flatpak}));
    const std::optional<QString> found = find(roots);
    QVERIFY(found);
    QCOMPARE(*found, exeIn(nativeWins ? native : sdCard));
}
#endif

// Starts the tests with a core application and no GUI, so no display is needed. The moc file is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(SteamLibraryTest)
#include "tst_steamlibrary.moc"
