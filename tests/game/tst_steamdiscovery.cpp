// The window finding the game through Steam: the state it ends in on success, and that nothing
// changes when the game is not there.

#include "../ui/BoxHook.h"
#include "SteamRegistry.h"
#include "TestDir.h"
#include "config/ConfigStore.h"
#include "platform/GameFolderLock.h"
#include "ui/ButtonHovered.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QByteArray kNames = R"("FolderGame": "NyxGame", "GameExecutable": "NyxGame.exe",
                             "FolderData": "NyxGame_Data", "ExtractLogFile": "Pick the game")";

const QString kFoundDefault = QStringLiteral("Đã tìm thấy đường dẫn Steam!");
const QString kShortcutDefault =
    QStringLiteral("border-image: url(:/Assets/Image/buttonshortcutoff.png);");

// The Steam folder inside the fixture: one of Steam's usual folders under the home on Linux;
// on Windows any folder, named by the registry.
#ifdef Q_OS_WIN
const QString kSteamFolder = QStringLiteral("Steam");
#else
const QString kSteamFolder = QStringLiteral(".steam/steam");
#endif

// A home with one Steam folder whose list names one library; holdsData says whether the game
// folder has its data folder; listedInLowerCase writes the library's folder in lower case, as
// Steam often does on Windows. Returns the executable path.
QString layOutSteam(const TestDir &home, bool holdsData = true,
                    const QString &executable = QStringLiteral("NyxGame.exe"),
                    const QByteArray &key = "path", bool listedInLowerCase = false)
{
    const QString library = home.createDir(QStringLiteral("Games/SteamLibrary"));
    const QString game = QStringLiteral("Games/SteamLibrary/steamapps/common/NyxGame/");
    const QString exe = home.createFile(game + executable, "MZ");
    if (holdsData)
        home.createDir(game + QStringLiteral("NyxGame_Data"));
#ifdef Q_OS_WIN
    // Drive-letter folders with every backslash doubled, as Steam writes them on Windows.
    QString folder = QDir::toNativeSeparators(library);
    folder.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
#else
    QString folder = library;
#endif
    const QByteArray listed = (listedInLowerCase ? folder.toLower() : folder).toUtf8();
    home.createFile(kSteamFolder + QStringLiteral("/steamapps/libraryfolders.vdf"),
                    "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"" + key + "\"\t\t\"" + listed +
                        "\"\n\t}\n}\n");
    return exe;
}

// Steam's record of the game in layOutSteam's library, with the build and state given.
void writeAppManifest(const TestDir &home, const QString &buildId, const QString &stateFlags)
{
    home.createFile(QStringLiteral("Games/SteamLibrary/steamapps/appmanifest_1234560.acf"),
                    "\"AppState\"\n{\n\t\"appid\"\t\t\"1234560\"\n\t\"StateFlags\"\t\t\"" +
                        stateFlags.toUtf8() +
                        "\"\n\t\"installdir\"\t\t\"NyxGame\"\n\t\"buildid\"\t\t\"" +
                        buildId.toUtf8() +
                        "\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"1234561\"\n\t\t{\n\t\t\t"
                        "\"manifest\"\t\t\"77\"\n\t\t}\n\t}\n}\n");
}

const QColor kFailDefault(255, 102, 102, 255);
const QColor kNoticeDefault(255, 178, 102, 255);
const QString kBusyDefault = QStringLiteral(
    "Một lần cài hoặc gỡ khác đang chạy trên thư mục game này. Vui lòng đợi nó xong.");

// Records the steam:// addresses the window opens instead of handing them to Steam.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

// Named as the window's test friend, for its private state.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runsShortlyAfterConstruction();
    void successState_data();
    void successState();
    void foundEvenWhenPickWouldNotBeReady();
    void foundGameIsReady_data();
    void foundGameIsReady();
    void nothingChangesWhenNotFound_data();
    void nothingChangesWhenNotFound();
    void updatedSincePatch_data();
    void updatedSincePatch();
    void installWaitsForSteam_data();
    void installWaitsForSteam();
    void foundGamePickedAgain_data();
    void foundGamePickedAgain();
    void pickInAnyCase_data();
    void pickInAnyCase();
    void folderPickInAnyCase_data();
    void folderPickInAnyCase();

private:
    std::unique_ptr<MainWindow> build(const QByteArray &constants, bool checkSteam,
                                      const QByteArray &widgets = "{}",
                                      const QByteArray &general = QByteArray());
    [[nodiscard]] bool pointSteamAt(const TestDir &home);

    QByteArray m_home;
#ifdef Q_OS_WIN
    // Steam's registry values as they were before the case, put back at its end.
    std::optional<SteamRegistry> m_registry;
#endif
};

void MainWindowTest::init()
{
    m_home = qgetenv("HOME");
#ifdef Q_OS_WIN
    m_registry.emplace();
    if (!SteamRegistry::clear())
        QSKIP("the machine-wide Steam value cannot be removed without elevation");
#endif
}

void MainWindowTest::cleanup()
{
    qputenv("HOME", m_home);
#ifdef Q_OS_WIN
    m_registry.reset();
#endif
}

// Makes the fixture's Steam folder the one Steam discovery reads: through the home on Linux,
// through the user's SteamPath on Windows (forward slashes, lower case, as Steam writes it).
// Without a Steam folder in the fixture, Windows' registry stays without one.
bool MainWindowTest::pointSteamAt(const TestDir &home)
{
#ifdef Q_OS_WIN
    if (!QFileInfo(home.filePath(kSteamFolder)).isDir())
        return true;
    return SteamRegistry::set(SteamRegistry::User, home.filePath(kSteamFolder).toLower());
#else
    qputenv("HOME", QFile::encodeName(home.path()));
    return QDir::homePath() == home.path();
#endif
}

std::unique_ptr<MainWindow> MainWindowTest::build(const QByteArray &constants, bool checkSteam,
                                                  const QByteArray &widgets,
                                                  const QByteArray &general)
{
    const QByteArray json =
        "{\"general\": {\"checkSteam\": " + QByteArray(checkSteam ? "true" : "false") + general +
        "}, \"constants\": {" + constants + "}, \"widgets\": " + widgets + "}";
    ConfigStore::instance().clear();
    if (!ConfigStore::instance().load(json))
        qFatal("fixture does not parse: %s", json.constData());
    return std::make_unique<MainWindow>();
}

void MainWindowTest::runsShortlyAfterConstruction()
{
    TestDir home;
    const QString exe = layOutSteam(home);
    QVERIFY(pointSteamAt(home));
    auto window = build(kNames, true);
    QVERIFY(!window->steamDetected);
    QTRY_VERIFY(window->steamDetected);
    QCOMPARE(window->steamExePath, exe);
    QCOMPARE(window->gameExePath, exe);
    QVERIFY(window->ui->InstallButton->isEnabled());
    QCOMPARE(window->ui->LabelLog->text(), kFoundDefault);
}

void MainWindowTest::successState_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QByteArray>("widgets");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("shortcutStyle");

    // applyGamePath alone would leave the empty default SteamFound text here.
    QTest::newRow("defaults") << QByteArray() << QByteArray("{}") << kFoundDefault
                              << QColor(100, 255, 100, 255) << kShortcutDefault;
    QTest::newRow("configured text and colour")
        << QByteArray(R"(, "SteamFound": "Found on Steam", "TextExReadyColor": "#123456",
                         "TextExNotReadyColor": "#ff0000", "TextExReady": "Ready")")
        << QByteArray("{}") << QStringLiteral("Found on Steam") << QColor(0x12, 0x34, 0x56)
        << kShortcutDefault;
    QTest::newRow("unusable colour falls back")
        << QByteArray(R"(, "TextExReadyColor": "not a colour")") << QByteArray("{}")
        << kFoundDefault << QColor(100, 255, 100, 255) << kShortcutDefault;
    QTest::newRow("shortcut record image")
        << QByteArray() << QByteArray(R"({"ShortCutButton": {"image": ":/Assets/Image/on.png"}})")
        << kFoundDefault << QColor(100, 255, 100, 255)
        << QStringLiteral("border-image: url(:/Assets/Image/on.png);");
    QTest::newRow("shortcut record with empty image")
        << QByteArray() << QByteArray(R"({"ShortCutButton": {"image": "", "x": 1}})")
        << kFoundDefault << QColor(100, 255, 100, 255) << kShortcutDefault;
}

void MainWindowTest::successState()
{
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, widgets);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(QString, shortcutStyle);
    TestDir home;
    const QString exe = layOutSteam(home);
    QVERIFY(pointSteamAt(home));
    auto window = build(kNames + extra, false, widgets);
    window->shortcutWanted = true;

    window->detectSteamGame();
    QVERIFY(window->steamDetected);
    QCOMPARE(window->steamExePath, exe);
    QVERIFY(!window->steamExePath.contains(QLatin1Char('\\')));
    // The game location came from applyGamePath.
    QCOMPARE(window->gameExePath, exe);
    QCOMPARE(window->gameFolder, QFileInfo(exe).absolutePath());
    QVERIFY(window->directoryTimer->isActive());
    QVERIFY(!window->shortcutWanted);
    QCOMPARE(window->ui->LabelLog->text(), text);
    QCOMPARE(window->ui->LabelLog->textColor(), color);
    QVERIFY(window->ui->InstallButton->isEnabled());
    QCOMPARE(window->ui->ShortCutButton->styleSheet(), shortcutStyle);
}

void MainWindowTest::foundEvenWhenPickWouldNotBeReady()
{
    // An executable below the game folder fails the pick's name check, so applyGamePath alone
    // leaves the game not ready; discovery still shows it found and lets the install run.
    TestDir home;
    const QString exe = layOutSteam(home, true, QStringLiteral("bin/NyxGame.exe"));
    QVERIFY(pointSteamAt(home));
    auto window = build(R"("FolderGame": "NyxGame", "GameExecutable": "bin/NyxGame.exe",
                           "FolderData": "NyxGame_Data", "TextExNotReady": "Not ready",
                           "TextExNotReadyColor": "#ff0000")",
                        false);
    window->detectSteamGame();
    QCOMPARE(window->steamExePath, exe);
    QVERIFY(window->ui->InstallButton->isEnabled());
    QCOMPARE(window->ui->LabelLog->text(), kFoundDefault);
    QCOMPARE(window->ui->LabelLog->textColor(), QColor(100, 255, 100, 255));
}

void MainWindowTest::foundGameIsReady_data()
{
    QTest::addColumn<bool>("listedInLowerCase");

    QTest::newRow("listed as on disk") << false;
#ifdef Q_OS_WIN
    // Drive letter and folders in lower case: on Windows the same folder.
    QTest::newRow("listed in lower case") << true;
#endif
}

void MainWindowTest::foundGameIsReady()
{
    // The found game passes the pick's own checks too: the install button keeps its hover and
    // press effects, which a game judged not ready loses.
    QFETCH(bool, listedInLowerCase);
    TestDir home;
    const QString exe =
        layOutSteam(home, true, QStringLiteral("NyxGame.exe"), "path", listedInLowerCase);
    QVERIFY(pointSteamAt(home));
    auto window = build(kNames, false);
    window->detectSteamGame();
    QVERIFY(window->steamDetected);
#ifdef Q_OS_WIN
    QCOMPARE(window->steamExePath.compare(exe, Qt::CaseInsensitive), 0);
#else
    QCOMPARE(window->steamExePath, exe);
#endif
    QCOMPARE(window->gameExePath, window->steamExePath);
    QCOMPARE(window->gameFolder + QStringLiteral("/NyxGame.exe"), window->gameExePath);

    QSignalSpy hovered(window->installEffects, &ButtonHovered::hovered);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(window->ui->InstallButton, &enter);
    QCOMPARE(hovered.count(), 1);
}

void MainWindowTest::nothingChangesWhenNotFound_data()
{
    QTest::addColumn<QString>("layout");

    QTest::newRow("no Steam folder") << QStringLiteral("none");
    QTest::newRow("Steam folder without a list") << QStringLiteral("no list");
    QTest::newRow("library without the data folder") << QStringLiteral("no data");
    QTest::newRow("key in upper case") << QStringLiteral("upper case");
#ifdef Q_OS_WIN
    // The game is there, but the registry's SteamPath is empty and no machine-wide value
    // stands in for it.
    QTest::newRow("SteamPath empty") << QStringLiteral("empty value");
#endif
}

void MainWindowTest::nothingChangesWhenNotFound()
{
    QFETCH(QString, layout);
    TestDir home;
    if (layout == QStringLiteral("no list"))
        home.createDir(kSteamFolder + QStringLiteral("/steamapps"));
    else if (layout == QStringLiteral("no data"))
        layOutSteam(home, false);
    else if (layout == QStringLiteral("upper case"))
        layOutSteam(home, true, QStringLiteral("NyxGame.exe"), "PATH");
#ifdef Q_OS_WIN
    if (layout == QStringLiteral("empty value")) {
        layOutSteam(home);
        QVERIFY(SteamRegistry::set(SteamRegistry::User, QString(QLatin1String(""))));
    } else {
        QVERIFY(pointSteamAt(home));
    }
#else
    QVERIFY(pointSteamAt(home));
#endif
    auto window = build(kNames, false);
    window->shortcutWanted = true;
    const QString styleBefore = window->ui->ShortCutButton->styleSheet();
    const QColor colorBefore = window->ui->LabelLog->textColor();

    window->detectSteamGame();
    QVERIFY(!window->steamDetected);
    QVERIFY(window->steamExePath.isEmpty());
    QVERIFY(window->gameExePath.isEmpty());
    QVERIFY(window->shortcutWanted);
    QVERIFY(!window->ui->InstallButton->isEnabled());
    QCOMPARE(window->ui->LabelLog->text(), QStringLiteral("Pick the game"));
    QCOMPARE(window->ui->LabelLog->textColor(), colorBefore);
    QCOMPARE(window->ui->ShortCutButton->styleSheet(), styleBefore);
}

void MainWindowTest::updatedSincePatch_data()
{
    // The build the install recorded (null: no install record; empty: a record without one),
    // Steam's build (null: no app manifest), the configuration's extra constants, whether
    // another run holds the game folder, and what the status line says.
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("steam");
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<bool>("folderHeld");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");

    const QString updated = QStringLiteral(
        "Game đã được cập nhật sau khi cài Việt hóa. Hãy cài lại để áp dụng bản dịch.");
    const QColor ready(100, 255, 100, 255);
    const QString b1 = QStringLiteral("111");
    const QString b2 = QStringLiteral("222");
    QTest::newRow("patched build is Steam's")
        << b1 << b1 << QByteArray() << false << kFoundDefault << ready;
    QTest::newRow("Steam updated the game")
        << b1 << b2 << QByteArray() << false << updated << kNoticeDefault;
    QTest::newRow("configured text and colour")
        << b1 << b2
        << QByteArray(
               R"(, "MsgGameUpdatedSincePatch": "updated", "TextExNotReadyColor": "#050505")")
        << false << QStringLiteral("updated") << QColor(5, 5, 5);
    QTest::newRow("record from before builds were kept")
        << QString(QLatin1String("")) << b2 << QByteArray() << false << kFoundDefault << ready;
    QTest::newRow("not installed")
        << QString() << b2 << QByteArray() << false << kFoundDefault << ready;
    QTest::newRow("Steam keeps no record")
        << b1 << QString() << QByteArray() << false << kFoundDefault << ready;
    // The record is not read while another run may be changing it.
    QTest::newRow("another run holds the folder")
        << b1 << b2 << QByteArray() << true << kFoundDefault << ready;
}

void MainWindowTest::updatedSincePatch()
{
    QFETCH(QString, installed);
    QFETCH(QString, steam);
    QFETCH(QByteArray, constants);
    QFETCH(bool, folderHeld);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    TestDir home;
    const QString exe = layOutSteam(home);
    const QString folder = QFileInfo(exe).absolutePath();
    if (!steam.isNull())
        writeAppManifest(home, steam, QStringLiteral("4"));
    if (!installed.isNull()) {
        const QByteArray build = installed.isEmpty()
                                     ? QByteArray()
                                     : ", \"steamBuildId\": \"" + installed.toUtf8() + '"';
        home.createFile(QStringLiteral("Games/SteamLibrary/steamapps/common/NyxGame/Nyxor/"
                                       "nyxor_install.json"),
                        "{\"files\": []" + build + "}");
    }
    QVERIFY(pointSteamAt(home));
    auto window = build(kNames + constants, false, "{}", R"(, "EnableBackup": true)");
    GameFolderLock other;
    if (folderHeld)
        QVERIFY(other.tryLock(folder, GameFolderLock::Exclusive));

    window->detectSteamGame();
    QVERIFY(window->steamDetected);
    QCOMPARE(window->gameFolder, folder);
    QCOMPARE(window->ui->LabelLog->text(), status);
    QCOMPARE(window->ui->LabelLog->textColor(), colour);
    // Installing again is how the patch comes back after an update.
    QVERIFY(window->ui->InstallButton->isEnabled());
}

void MainWindowTest::installWaitsForSteam_data()
{
    // Steam's StateFlags for the game (null: no app manifest), the extra constants, and
    // whether the install is refused for Steam's sake. Another run holds the folder in every
    // row: an install that gets past Steam's state stops there, before anything runs.
    QTest::addColumn<QString>("stateFlags");
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<bool>("refused");

    QTest::newRow("fully installed") << QStringLiteral("4") << QByteArray() << false;
    QTest::newRow("not a Steam game") << QString() << QByteArray() << false;
    QTest::newRow("update required") << QStringLiteral("6") << QByteArray() << true;
    QTest::newRow("updating") << QStringLiteral("1026") << QByteArray() << true;
    QTest::newRow("still downloading") << QStringLiteral("1030") << QByteArray() << true;
    QTest::newRow("files being checked")
        << QStringLiteral("36")
        << QByteArray(
               R"(, "MsgGameNotReadyInSteam": "wait for Steam", "TextExFailColor": "#070707")")
        << true;
}

void MainWindowTest::installWaitsForSteam()
{
    QFETCH(QString, stateFlags);
    QFETCH(QByteArray, constants);
    QFETCH(bool, refused);
    TestDir home;
    const QString exe = layOutSteam(home);
    if (!stateFlags.isNull())
        writeAppManifest(home, QStringLiteral("111"), stateFlags);
    QVERIFY(pointSteamAt(home));
    auto window = build(kNames + constants, false);
    const auto writable = MainWindow::folderWritable;
    const auto freeBytes = MainWindow::volumeFreeBytes;
    const auto restore = qScopeGuard([&] {
        MainWindow::folderWritable = writable;
        MainWindow::volumeFreeBytes = freeBytes;
    });
    MainWindow::folderWritable = [](const QString &) {
        return true;
    };
    MainWindow::volumeFreeBytes = [](const QString &) {
        return qint64(1) << 40;
    };
    window->detectSteamGame();
    QCOMPARE(window->gameExePath, exe);
    GameFolderLock other;
    QVERIFY(other.tryLock(window->gameFolder, GameFolderLock::Exclusive));

    window->on_InstallButton_clicked();
    const bool configured = !constants.isEmpty();
    const QString refusal = configured ? QStringLiteral("wait for Steam")
                                       : QStringLiteral("Steam đang cập nhật hoặc chưa cài xong "
                                                        "game. Hãy đợi Steam xong rồi cài lại.");
    QCOMPARE(window->ui->LabelLog->text(), refused ? refusal : kBusyDefault);
    QCOMPARE(window->ui->LabelLog->textColor(), configured ? QColor(7, 7, 7) : kFailDefault);
    // Nothing started, and the window is as usable as before.
    QVERIFY(!window->installThread);
    QVERIFY(window->ui->InstallButton->isEnabled());
    QVERIFY(window->ui->SelectDirButton->isEnabled());
    QVERIFY(window->ui->CloseButton->isEnabled());
    QVERIFY(!home.exists(QStringLiteral("Games/SteamLibrary/steamapps/common/NyxGame/Nyxor")));
}

void MainWindowTest::foundGamePickedAgain_data()
{
    // Which Steam folder the library list names (the real one or Steam's link to it), which
    // one the player picks the executable through, and whether it is the game Steam found.
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("steamGame");

#ifdef Q_OS_WIN
    // Windows: the same file in any letter case (links to folders are not what Steam makes
    // there).
    QTest::newRow("the found path") << QStringLiteral("real") << QStringLiteral("real") << true;
    QTest::newRow("in other letter case")
        << QStringLiteral("real") << QStringLiteral("real upper") << true;
    QTest::newRow("another copy of the game")
        << QStringLiteral("real") << QStringLiteral("copy") << false;
#else
    // ~/.steam/steam is Steam's link to ~/.local/share/Steam.
    QTest::newRow("the found path") << QStringLiteral("real") << QStringLiteral("real") << true;
    QTest::newRow("found by its real folder, picked through the link")
        << QStringLiteral("real") << QStringLiteral("link") << true;
    QTest::newRow("found through the link, picked in the real folder")
        << QStringLiteral("link") << QStringLiteral("real") << true;
    QTest::newRow("another copy of the game")
        << QStringLiteral("real") << QStringLiteral("copy") << false;
#endif
}

void MainWindowTest::foundGamePickedAgain()
{
    QFETCH(QString, listed);
    QFETCH(QString, picked);
    QFETCH(bool, steamGame);
    TestDir home;
    const QString game = QStringLiteral("/steamapps/common/NyxGame/");
#ifdef Q_OS_WIN
    const QString real = home.createDir(kSteamFolder);
    const QString link = real;
    // Drive-letter folders with every backslash doubled, as Steam writes them on Windows.
    QString written = QDir::toNativeSeparators(real);
    written.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
#else
    const QString real = home.createDir(QStringLiteral(".local/share/Steam"));
    const QString link = home.filePath(kSteamFolder);
    QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
    QVERIFY(QFile::link(real, link));
    const QString written = listed == QStringLiteral("link") ? link : real;
#endif
    for (const QString &library : {real, home.filePath(QStringLiteral("Copy"))}) {
        QVERIFY(QDir().mkpath(library + game + QStringLiteral("NyxGame_Data")));
        QFile exe(library + game + QStringLiteral("NyxGame.exe"));
        QVERIFY(exe.open(QIODevice::WriteOnly));
    }
    QFile list(real + QStringLiteral("/steamapps/libraryfolders.vdf"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + written.toUtf8() +
               "\"\n\t}\n}\n");
    list.close();
    QVERIFY(pointSteamAt(home));
    auto window = build(R"("FolderGame": "NyxGame", "GameExecutable": "NyxGame.exe",
                           "FolderData": "NyxGame_Data", "SteamFound": "found by steam",
                           "TextExReady": "ready", "RunSteamGame": "steam://rungameid/4242")",
                        false);
    window->detectSteamGame();
    QVERIFY(window->steamDetected);

    QString pick = window->steamExePath;
    if (picked == QStringLiteral("copy"))
        pick = home.filePath(QStringLiteral("Copy")) + game + QStringLiteral("NyxGame.exe");
    else if (picked == QStringLiteral("link"))
        pick = link + game + QStringLiteral("NyxGame.exe");
    else if (picked == QStringLiteral("real upper"))
        pick = QFileInfo(pick).absolutePath().toUpper() + QStringLiteral("/NyxGame.exe");
    else if (listed != picked)
        pick = real + game + QStringLiteral("NyxGame.exe");
    // Spelt otherwise than what discovery found, except in the first row.
    QCOMPARE(pick == window->steamExePath, listed == picked);
    window->applyGamePath(pick);
    QVERIFY(window->ui->InstallButton->isEnabled());
    QCOMPARE(window->ui->LabelLog->text(),
             steamGame ? QStringLiteral("found by steam") : QStringLiteral("ready"));

    // After an install, "play now" starts Steam's game through Steam, any other as a program.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("steam"), &catcher, "open");
    const auto unset =
        qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("steam")); });
    BoxHook hook;
    hook.answer = QStringLiteral("Có");
    window->updateProgress(100);
    QCOMPARE(hook.boxes.size(), 1);
    QCOMPARE(catcher.urls, steamGame ? QList<QUrl>{QUrl(QStringLiteral("steam://rungameid/4242"))}
                                     : QList<QUrl>());
}

void MainWindowTest::pickInAnyCase_data()
{
    // What the game folder holds (executable and data folder names, space-separated where
    // there are two), which file is picked, and whether that is the game, ready to install.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("ready");

    const QStringList exe{QStringLiteral("NyxGame.exe")};
    const QStringList data{QStringLiteral("NyxGame_Data")};
    QTest::newRow("as configured") << exe << data << QStringLiteral("NyxGame.exe") << true;
    // A Windows game on a case-sensitive disk, named as Windows would open it.
    QTest::newRow("executable in other letter case")
        << QStringList{QStringLiteral("nyxgame.EXE")} << data << QStringLiteral("nyxgame.EXE")
        << true;
    QTest::newRow("data folder in other letter case")
        << exe << QStringList{QStringLiteral("nyxgame_data")} << QStringLiteral("NyxGame.exe")
        << true;
    QTest::newRow("another program") << QStringList{QStringLiteral("Launcher.exe")} << data
                                     << QStringLiteral("Launcher.exe") << false;
#ifndef Q_OS_WIN
    // Two names that differ only in letter case (Windows cannot hold both): the exact one is
    // the game's; with neither exact, there is no telling.
    const QStringList both{QStringLiteral("NyxGame.exe"), QStringLiteral("nyxgame.exe")};
    QTest::newRow("both spellings, the configured one picked")
        << both << data << QStringLiteral("NyxGame.exe") << true;
    QTest::newRow("both spellings, the other one picked")
        << both << data << QStringLiteral("nyxgame.exe") << false;
    QTest::newRow("two data folders, neither as configured")
        << exe << QStringList{QStringLiteral("nyxgame_data"), QStringLiteral("NYXGAME_DATA")}
        << QStringLiteral("NyxGame.exe") << false;
#endif
}

void MainWindowTest::pickInAnyCase()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, picked);
    QFETCH(bool, ready);
    TestDir dir;
    for (const QString &name : files)
        dir.createFile(QStringLiteral("game/") + name, "MZ");
    for (const QString &name : folders)
        dir.createDir(QStringLiteral("game/") + name);
    auto window = build(R"("FolderGame": "NyxGame", "GameExecutable": "NyxGame.exe",
                           "FolderData": "NyxGame_Data", "TextExReady": "ready",
                           "TextExNotReady": "not ready")",
                        false);
    const QString exe = dir.filePath(QStringLiteral("game/") + picked);
    window->applyGamePath(exe);
    QCOMPARE(window->gameExePath, exe);
    QCOMPARE(window->gameFolder, dir.filePath(QStringLiteral("game")));
    QCOMPARE(window->ui->InstallButton->isEnabled(), ready);
    QCOMPARE(window->ui->LabelLog->text(),
             ready ? QStringLiteral("ready") : QStringLiteral("not ready"));
}

void MainWindowTest::folderPickInAnyCase_data()
{
    // The game folder and executable as on disk inside the picked folder, and the game
    // location the window takes (relative to the picked folder).
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("ready");

    const QString configured = QStringLiteral("NyxGame/NyxGame.exe");
    QTest::newRow("as configured") << configured << configured << true;
    QTest::newRow("nothing there yet") << QString() << configured << true;
#ifdef Q_OS_WIN
    // Windows opens the configured names in any letter case: kept as configured.
    QTest::newRow("in other letter case")
        << QStringLiteral("nyxgame/NYXGAME.EXE") << configured << true;
#else
    // Spelt as on disk, so the install writes into the game's own folder.
    QTest::newRow("in other letter case")
        << QStringLiteral("nyxgame/NYXGAME.EXE") << QStringLiteral("nyxgame/NYXGAME.EXE") << true;
    QTest::newRow("two game folders, neither as configured")
        << QStringLiteral("nyxgame/NyxGame.exe NYXGAME/NyxGame.exe") << configured << false;
#endif
}

void MainWindowTest::folderPickInAnyCase()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, location);
    QFETCH(bool, ready);
    TestDir dir;
    const QString picked = dir.createDir(QStringLiteral("common"));
    for (const QString &exe : onDisk.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        dir.createFile(QStringLiteral("common/") + exe, "MZ");
    auto window = build(R"("FolderGame": "NyxGame", "GameExecutable": "NyxGame.exe")", false, "{}",
                        R"(, "trueFile_falseFolder": false)");
    window->applyGamePath(picked);
    QCOMPARE(window->gameExePath, picked + QLatin1Char('/') + location);
    QCOMPARE(window->gameFolder, QFileInfo(window->gameExePath).absolutePath());
    QCOMPARE(window->ui->InstallButton->isEnabled(), ready);
}

QTEST_MAIN(MainWindowTest)
#include "tst_steamdiscovery.moc"
