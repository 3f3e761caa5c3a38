// The window finding the game through Steam: the state it ends in on success, and that nothing
// changes when the game is not there.

#include "SteamRegistry.h"
#include "TestDir.h"
#include "config/ConfigStore.h"
#include "ui/ButtonHovered.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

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

private:
    std::unique_ptr<MainWindow> build(const QByteArray &constants, bool checkSteam,
                                      const QByteArray &widgets = "{}");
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
                                                  const QByteArray &widgets)
{
    const QByteArray json =
        "{\"general\": {\"checkSteam\": " + QByteArray(checkSteam ? "true" : "false") +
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

QTEST_MAIN(MainWindowTest)
#include "tst_steamdiscovery.moc"
