// The window finding the game through Steam: the state it ends in on success, and that nothing
// changes when the game is not there.

#include "TestDir.h"
#include "config/ConfigStore.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kNames = R"("FolderGame": "NyxGame", "GameExecutable": "NyxGame.exe",
                             "FolderData": "NyxGame_Data", "ExtractLogFile": "Pick the game")";

const QString kFoundDefault = QStringLiteral("Đã tìm thấy đường dẫn Steam!");
const QString kShortcutDefault =
    QStringLiteral("border-image: url(:/Assets/Image/buttonshortcutoff.png);");

// A home with one Steam folder whose list names one library; holdsData says whether the game
// folder has its data folder. Returns the executable path.
QString layOutSteam(const TestDir &home, bool holdsData = true,
                    const QString &executable = QStringLiteral("NyxGame.exe"),
                    const QByteArray &key = "path")
{
    const QString library = home.createDir(QStringLiteral("Games/SteamLibrary"));
    const QString game = QStringLiteral("Games/SteamLibrary/steamapps/common/NyxGame/");
    const QString exe = home.createFile(game + executable, "MZ");
    if (holdsData)
        home.createDir(game + QStringLiteral("NyxGame_Data"));
    home.createFile(QStringLiteral(".steam/steam/steamapps/libraryfolders.vdf"),
                    "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"" + key + "\"\t\t\"" +
                        library.toUtf8() + "\"\n\t}\n}\n");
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
    void nothingChangesWhenNotFound_data();
    void nothingChangesWhenNotFound();

private:
    std::unique_ptr<MainWindow> build(const QByteArray &constants, bool checkSteam,
                                      const QByteArray &widgets = "{}");
    [[nodiscard]] bool pointHomeAt(const TestDir &dir);

    QByteArray m_home;
};

void MainWindowTest::init()
{
    m_home = qgetenv("HOME");
}

void MainWindowTest::cleanup()
{
    qputenv("HOME", m_home);
}

bool MainWindowTest::pointHomeAt(const TestDir &dir)
{
    qputenv("HOME", QFile::encodeName(dir.path()));
    return QDir::homePath() == dir.path();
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
    QVERIFY(pointHomeAt(home));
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
    QVERIFY(pointHomeAt(home));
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
    QVERIFY(pointHomeAt(home));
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

void MainWindowTest::nothingChangesWhenNotFound_data()
{
    QTest::addColumn<QString>("layout");

    QTest::newRow("no Steam folder") << QStringLiteral("none");
    QTest::newRow("Steam folder without a list") << QStringLiteral("no list");
    QTest::newRow("library without the data folder") << QStringLiteral("no data");
    QTest::newRow("key in upper case") << QStringLiteral("upper case");
}

void MainWindowTest::nothingChangesWhenNotFound()
{
    QFETCH(QString, layout);
    TestDir home;
    if (layout == QStringLiteral("no list"))
        home.createDir(QStringLiteral(".local/share/Steam/steamapps"));
    else if (layout == QStringLiteral("no data"))
        layOutSteam(home, false);
    else if (layout == QStringLiteral("upper case"))
        layOutSteam(home, true, QStringLiteral("NyxGame.exe"), "PATH");
    QVERIFY(pointHomeAt(home));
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
