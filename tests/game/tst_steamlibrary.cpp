// Reading Steam's library lists, finding the game in the libraries they name, and the Steam
// folders this machine offers.

#include "TestDir.h"
#include "game/SteamLibrary.h"
#include "platform/SteamRoots.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <algorithm>

namespace {

const QString kFolderGame = QStringLiteral("NyxGame");
const QString kExecutable = QStringLiteral("NyxGame.exe");
const QString kData = QStringLiteral("NyxGame_Data");

const QString kNative = QStringLiteral(".local/share/Steam");
const QString kFlatpak = QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam");

// The current layout Steam writes, with one "path" line per library as given.
QByteArray libraryList(const QStringList &pathLines, const QByteArray &eol = "\n")
{
    QByteArray out = "\"libraryfolders\"" + eol + "{" + eol;
    int index = 0;
    for (const QString &line : pathLines) {
        out += "\t\"" + QByteArray::number(index++) + "\"" + eol + "\t{" + eol;
        out += "\t\t" + line.toUtf8() + eol;
        out += "\t\t\"label\"\t\t\"\"" + eol + "\t}" + eol;
    }
    return out + "}" + eol;
}

QString posixPathLine(const QString &folder)
{
    return QStringLiteral("\"path\"\t\t\"%1\"").arg(folder);
}

QStringList posixPathLines(const QStringList &folders)
{
    QStringList lines;
    for (const QString &folder : folders)
        lines.append(posixPathLine(folder));
    return lines;
}

void writeList(const TestDir &dir, const QString &root, const QByteArray &content)
{
    dir.createFile(root + QStringLiteral("/steamapps/libraryfolders.vdf"), content);
}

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
        dir.createFile(game + kData, "not a folder");
        break;
    case Holds::ExeIsFolder:
        dir.createDir(game + kExecutable);
        dir.createDir(game + kData);
        break;
    case Holds::Nothing:
        break;
    }
    return dir.filePath(rel);
}

QString exeIn(const QString &library)
{
    return library + QStringLiteral("/steamapps/common/") + kFolderGame + QLatin1Char('/') +
           kExecutable;
}

std::optional<QString> find(const QStringList &roots)
{
    const std::optional<SteamGame> game =
        findGameInLibraries(roots, kFolderGame, kExecutable, kData, false);
    if (!game)
        return std::nullopt;
    return game->exePath;
}

} // namespace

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
    void noRootsFindNothing();

    void rootsInOrder_data();
    void rootsInOrder();
    void rootsDeduplicated_data();
    void rootsDeduplicated();
    void secondRootHoldsGame_data();
    void secondRootHoldsGame();

private:
    [[nodiscard]] bool pointHomeAt(const TestDir &dir);

    QByteArray m_home;
    bool m_hadHome = false;
    QString m_cwd;
};

void SteamLibraryTest::init()
{
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_home = qgetenv("HOME");
    m_cwd = QDir::currentPath();
}

void SteamLibraryTest::cleanup()
{
    if (m_hadHome)
        qputenv("HOME", m_home);
    else
        qunsetenv("HOME");
    QDir::setCurrent(m_cwd);
}

// The POSIX layer looks under the home folder, which follows HOME.
bool SteamLibraryTest::pointHomeAt(const TestDir &dir)
{
    qputenv("HOME", QFile::encodeName(dir.path()));
    return QDir::homePath() == dir.path();
}

void SteamLibraryTest::pathFromLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("windowsForm");
    QTest::addColumn<QString>("library");

    // Windows layout: drive letter, every backslash doubled in the file.
    QTest::newRow("windows doubled backslashes")
        << QStringLiteral(R"(		"path"		"C:\\Program Files (x86)\\Steam")") << true
        << QStringLiteral(R"(C:\Program Files (x86)\Steam)");
    QTest::newRow("windows lower-case drive, one space")
        << QStringLiteral(R"("path" "d:\\Games\\SteamLibrary")") << true
        << QStringLiteral(R"(d:\Games\SteamLibrary)");
    QTest::newRow("windows each pair becomes one")
        << QStringLiteral(R"("path"		"E:\\\\odd")") << true
        << QStringLiteral(R"(E:\\odd)");
    QTest::newRow("windows network path")
        << QStringLiteral(R"("path"		"\\\\nas\\steam")") << true << QString();
    QTest::newRow("windows relative path")
        << QStringLiteral(R"("path"		"SteamLibrary")") << true << QString();
    QTest::newRow("windows relative with dots")
        << QStringLiteral(R"("path"		"..\\SteamLibrary")") << true << QString();
    QTest::newRow("windows key in upper case")
        << QStringLiteral(R"("PATH"		"C:\\Steam")") << true << QString();
    QTest::newRow("windows key capitalised")
        << QStringLiteral(R"("Path"		"C:\\Steam")") << true << QString();
    QTest::newRow("windows other key")
        << QStringLiteral(R"("label"		"C:\\Steam")") << true << QString();
    QTest::newRow("windows key without quotes")
        << QStringLiteral(R"(path		"C:\\Steam")") << true << QString();
    QTest::newRow("windows no space after key")
        << QStringLiteral(R"("path""C:\\Steam")") << true << QString();
    QTest::newRow("windows drive alone")
        << QStringLiteral(R"("path"		"C:")") << true << QString();
    QTest::newRow("windows empty folder")
        << QStringLiteral(R"("path"		"")") << true << QString();
    QTest::newRow("windows old flat layout")
        << QStringLiteral(R"("1"		"D:\\Steam")") << true << QString();
    QTest::newRow("windows POSIX folder")
        << QStringLiteral(R"("path"		"/home/deck/Steam")") << true << QString();

    // POSIX layout: an absolute folder written as it is.
    QTest::newRow("posix folder")
        << QStringLiteral(R"(		"path"		"/home/deck/.local/share/Steam")") << false
        << QStringLiteral("/home/deck/.local/share/Steam");
    QTest::newRow("posix backslashes kept")
        << QStringLiteral(R"("path"		"/mnt/odd\\name")") << false
        << QStringLiteral(R"(/mnt/odd\\name)");
    QTest::newRow("posix non-ASCII folder")
        << QStringLiteral(R"("path"		"/media/Thư viện")") << false
        << QStringLiteral("/media/Thư viện");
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
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList found;
    while (!list.atEnd()) {
        const QString library =
            steamLibraryPathFromLine(QString::fromUtf8(list.readLine()).trimmed(), windowsForm);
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

    QTest::newRow("windows library from its line")
        << steamLibraryPathFromLine(
               QStringLiteral(R"("path"		"C:\\Program Files (x86)\\Steam")"), true)
        << true
        << QStringLiteral("C:/Program Files (x86)/Steam/steamapps/common/NyxGame/NyxGame.exe")
        << QStringLiteral("C:/Program Files (x86)/Steam/steamapps/common/NyxGame/NyxGame_Data");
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
    const SteamGamePaths paths =
        steamGamePaths(library, kFolderGame, kExecutable, kData, windowsForm);
    QCOMPARE(paths.exePath, exePath);
    QCOMPARE(paths.dataPath, dataPath);
}

void SteamLibraryTest::searchOrder_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("holding");
    QTest::addColumn<QString>("winner");

    const QString a = QStringLiteral("libA");
    const QString b = QStringLiteral("libB");
    const QString c = QStringLiteral("libC");
    QTest::newRow("both hold, first listed wins") << QStringList{a, b} << QStringList{a, b} << a;
    QTest::newRow("both hold, order of the file wins")
        << QStringList{b, a} << QStringList{a, b} << b;
    QTest::newRow("only the last holds") << QStringList{a, b, c} << QStringList{c} << c;
    QTest::newRow("middle of three") << QStringList{c, a, b} << QStringList{a, b} << a;
    QTest::newRow("none holds") << QStringList{a, b} << QStringList() << QString();
}

void SteamLibraryTest::searchOrder()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, holding);
    QFETCH(QString, winner);
    TestDir dir;
    QStringList folders;
    for (const QString &name : listed) {
        folders.append(
            makeLibrary(dir, name, holding.contains(name) ? Holds::Complete : Holds::Nothing));
    }
    writeList(dir, QStringLiteral("steam"), libraryList(posixPathLines(folders)));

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
    const QString second = makeLibrary(dir, QStringLiteral("second"));
    writeList(dir, QStringLiteral("steam"), libraryList(posixPathLines({first, second})));

    const std::optional<QString> found = find({dir.filePath(QStringLiteral("steam"))});
    QVERIFY(found);
    QCOMPARE(*found, exeIn(firstWins ? first : second));
}

void SteamLibraryTest::lineFormats_data()
{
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
    const QByteArray list =
        "\"libraryfolders\"" + eol + "{" + eol + "\t\"0\"" + eol + "\t{" + eol +
        (indent + QStringLiteral("\"path\"") + gap + QLatin1Char('"') + folder + QLatin1Char('"'))
            .toUtf8() +
        eol + "\t}" + eol + "}" + eol;
    writeList(dir, QStringLiteral("steam"), list);

    const std::optional<QString> found = find({dir.filePath(QStringLiteral("steam"))});
    QVERIFY(found);
    QCOMPARE(*found, exeIn(folder));
}

void SteamLibraryTest::listsWithoutUsableLine_data()
{
    QTest::addColumn<QString>("line");

    QTest::newRow("empty file") << QString();
    QTest::newRow("key in upper case") << QStringLiteral("\"PATH\"\t\t\"%1\"");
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
    writeList(dir, QStringLiteral("steam"),
              line.isEmpty() ? QByteArray()
                             : libraryList({QString(line).replace(QStringLiteral("%1"), folder)}));
    QVERIFY(!find({dir.filePath(QStringLiteral("steam"))}));
}

void SteamLibraryTest::relativeFolderNeverMatches()
{
    TestDir dir;
    makeLibrary(dir, QStringLiteral("lib"));
    writeList(dir, QStringLiteral("steam"),
              libraryList(
                  {posixPathLine(QStringLiteral("lib")), posixPathLine(QStringLiteral("./lib"))}));
    // The relative folders would hold the game from here.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QFileInfo::exists(exeIn(QStringLiteral("lib"))));
    QVERIFY(!find({dir.filePath(QStringLiteral("steam"))}));
}

void SteamLibraryTest::steamFolderOnlyWhenListed()
{
    TestDir dir;
    // The Steam folder holds the game itself, but its list names only another library.
    const QString steam = makeLibrary(dir, QStringLiteral("steam"));
    const QString other = makeLibrary(dir, QStringLiteral("other"), Holds::Nothing);
    writeList(dir, QStringLiteral("steam"), libraryList(posixPathLines({other})));
    QVERIFY(!find({steam}));

    writeList(dir, QStringLiteral("steam"), libraryList(posixPathLines({other, steam})));
    const std::optional<QString> found = find({steam});
    QVERIFY(found);
    QCOMPARE(*found, exeIn(steam));
}

void SteamLibraryTest::noRootsFindNothing()
{
    QVERIFY(!find({}));
    QVERIFY(!find({QString()}));
    TestDir dir;
    QVERIFY(!find({dir.filePath(QStringLiteral("no such folder"))}));

    // No Steam folder at all under an empty home.
    QVERIFY(pointHomeAt(dir));
    QCOMPARE(steamRoots(), QStringList());
}

void SteamLibraryTest::rootsInOrder_data()
{
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("roots");

    const QStringList all = {QStringLiteral(".steam/root"),
                             QStringLiteral(".steam/steam"),
                             kNative,
                             QStringLiteral(".steam/debian-installation"),
                             kFlatpak,
                             QStringLiteral(".var/app/com.valvesoftware.Steam/data/Steam"),
                             QStringLiteral("snap/steam/common/.local/share/Steam")};
    QStringList reversed = all;
    std::reverse(reversed.begin(), reversed.end());

    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("all, made last to first") << reversed << all;
    QTest::newRow("flatpak only") << QStringList{kFlatpak} << QStringList{kFlatpak};
    QTest::newRow("snap then native")
        << QStringList{all.at(6), kNative} << QStringList{kNative, all.at(6)};
    QTest::newRow("debian and flatpak data")
        << QStringList{all.at(5), all.at(3)} << QStringList{all.at(3), all.at(5)};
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

    QStringList expected;
    for (const QString &rel : roots)
        expected.append(home.filePath(rel));
    QCOMPARE(steamRoots(), expected);
}

void SteamLibraryTest::rootsDeduplicated_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    // Pairs of link name and target, as the link stores it.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("roots");

    QTest::newRow("root and steam link to the native folder")
        << QStringList{kNative} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("%1/") + kNative,
                       QStringLiteral(".steam/steam"), QStringLiteral("%1/") + kNative}
        << QStringList{QStringLiteral(".steam/root")};
    QTest::newRow("relative link")
        << QStringList{kNative} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("../.local/share/Steam")}
        << QStringList{QStringLiteral(".steam/root")};
    QTest::newRow("link to a link")
        << QStringList{kNative} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("%1/.steam/steam"),
                       QStringLiteral(".steam/steam"), QStringLiteral("%1/") + kNative}
        << QStringList{QStringLiteral(".steam/root")};
    QTest::newRow("flatpak data links to flatpak share")
        << QStringList{kFlatpak} << QStringList()
        << QStringList{QStringLiteral(".var/app/com.valvesoftware.Steam/data/Steam"),
                       QStringLiteral("%1/") + kFlatpak}
        << QStringList{kFlatpak};
    QTest::newRow("separate installs both kept")
        << QStringList{kNative, kFlatpak} << QStringList()
        << QStringList{QStringLiteral(".steam/root"), QStringLiteral("%1/") + kNative}
        << QStringList{QStringLiteral(".steam/root"), kFlatpak};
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
    for (int i = 0; i + 1 < links.size(); i += 2) {
        const QString link = home.filePath(links.at(i));
        QDir().mkpath(QFileInfo(link).absolutePath());
        QVERIFY(
            QFile::link(QString(links.at(i + 1)).replace(QStringLiteral("%1"), home.path()), link));
    }
    QVERIFY(pointHomeAt(home));

    QStringList expected;
    for (const QString &rel : roots)
        expected.append(home.filePath(rel));
    QCOMPARE(steamRoots(), expected);
}

void SteamLibraryTest::secondRootHoldsGame_data()
{
    QTest::addColumn<QString>("nativeList");
    QTest::addColumn<bool>("nativeLibraryHolds");
    QTest::addColumn<bool>("nativeWins");

    QTest::newRow("native library lacks the data folder")
        << QStringLiteral("native") << false << false;
    QTest::newRow("native without a list") << QString() << false << false;
    QTest::newRow("native list with nothing usable") << QStringLiteral("empty") << false << false;
    QTest::newRow("both hold, native first") << QStringLiteral("native") << true << true;
}

void SteamLibraryTest::secondRootHoldsGame()
{
    QFETCH(QString, nativeList);
    QFETCH(bool, nativeLibraryHolds);
    QFETCH(bool, nativeWins);
    TestDir home;
    const QString native =
        makeLibrary(home, kNative, nativeLibraryHolds ? Holds::Complete : Holds::ExeOnly);
    if (nativeList == QStringLiteral("native"))
        writeList(home, kNative, libraryList(posixPathLines({native})));
    else if (nativeList == QStringLiteral("empty"))
        writeList(home, kNative, QByteArray());
    const QString flatpak = home.createDir(kFlatpak);
    const QString sdCard = makeLibrary(home, QStringLiteral("media/SDCARD"));
    writeList(home, kFlatpak, libraryList(posixPathLines({flatpak, sdCard})));
    QVERIFY(pointHomeAt(home));

    const QStringList roots = steamRoots();
    QCOMPARE(roots, (QStringList{native, flatpak}));
    const std::optional<QString> found = find(roots);
    QVERIFY(found);
    QCOMPARE(*found, exeIn(nativeWins ? native : sdCard));
}

QTEST_GUILESS_MAIN(SteamLibraryTest)
#include "tst_steamlibrary.moc"
