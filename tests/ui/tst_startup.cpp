// Start-up: the two sealed files next to the executable, and the boxes when they fail.

#include "UiFixture.h"
#include "platform/MciCommand.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"

#include <QtTest>

// Runs the program's start-up on a throwaway folder and checks what comes out: exit code 1 with
// one error box when either sealed file is bad, or a main window and code 0 when both are good.
// The failing cases come as table rows that name the bytes to write and the exact message to
// expect. Both paths go through runNyxor, which returns only when start-up has failed or the
// window has closed, so the box answer and the closing timer must be set up before that call. The
// last test needs no files and checks only how the package's path is chosen.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void refusesBadFiles_data();
    void refusesBadFiles();
    void opensGoodFiles();
    void carrierFromTheCommandLine_data();
    void carrierFromTheCommandLine();
};

void TestStartup::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("bundle"); // null: no file
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("message");
    const QString resource = QStringLiteral("Không đọc được tài nguyên (Resource.nyx)!");
    const QString config = QStringLiteral("Không đọc được config (config.nyx)!");
    const QByteArray goodConfig = sealBytes("{}", SealedMagic::Config);
    QTest::newRow("bundle missing") << QByteArray() << goodConfig << resource;
    QTest::newRow("bundle holds only its magic") << QByteArray("NYX1") << goodConfig << resource;
    QTest::newRow("bundle magic in lower case")
        << QByteArray("nyx1") + rc4Copy("x", sealedKey()) << goodConfig << resource;
    QTest::newRow("bundle sealed as a configuration")
        << sealBytes("not a bundle", SealedMagic::Config) << goodConfig << resource;
    QTest::newRow("bundle shorter than its magic") << QByteArray("NYX") << goodConfig << resource;
    // The values "good" and "cut short" are markers rather than file contents: the test builds a
    // real bundle for them.
    QTest::newRow("bundle cut short") << QByteArray("cut short") << goodConfig << resource;
    // The rows below have a good bundle (made by the test) and a bad configuration.
    QTest::newRow("configuration missing") << QByteArray("good") << QByteArray() << config;
    QTest::newRow("configuration magic NYX1")
        << QByteArray("good") << sealBytes("{}", SealedMagic::Assets) << config;
    QTest::newRow("configuration is an array")
        << QByteArray("good") << sealBytes("[1, 2]", SealedMagic::Config)
        << config + QStringLiteral("\nthe top level is not a JSON object");
    // Where the JSON went wrong is said on a second line.
    QTest::newRow("configuration does not parse")
        << QByteArray("good") << sealBytes("{\"constants\": ", SealedMagic::Config)
        << config + QStringLiteral("\nline 1, column 14: unterminated object");
    QTest::newRow("configuration with a doubled comma")
        << QByteArray("good")
        << sealBytes("{\n  \"constants\": {\"PatchVersion\": \"0.9\",,\n}}", SealedMagic::Config)
        << config + QStringLiteral("\nline 2, column 39: unterminated object"); // the second comma
}

void TestStartup::refusesBadFiles()
{
    QFETCH(QByteArray, bundle);
    QFETCH(QByteArray, config);
    QFETCH(QString, message);
    TestDir dir;
    const QString app = dir.createDir(QStringLiteral("app"));
    if (bundle == "good" || bundle == "cut short") {
        QVERIFY(makeTinyBundle(dir, app + QStringLiteral("/Resource.nyx")));
        if (bundle == "cut short") {
            QFile file(app + QStringLiteral("/Resource.nyx"));
            // Multiplying before dividing matters, because 6 / 10 alone is 0 in integers. A bundle
            // of 1000 bytes keeps its first 600, so its start is intact and its end is gone.
            QVERIFY(file.resize(file.size() * 6 / 10));
        }
    } else if (!bundle.isNull())
        dir.createFile(QStringLiteral("app/Resource.nyx"), bundle);
    // A null array leaves the file out, while an empty but non-null one would still create it.
    if (!config.isNull())
        dir.createFile(QStringLiteral("app/config.nyx"), config);

    BoxAnswer box;
    box.arm();
    QCOMPARE(runNyxor(*qApp, app), 1);
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Lỗi"));
    QCOMPARE(box.text, message);
    // A failed start must not leave a main window behind, not even a hidden one.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        QVERIFY(!qobject_cast<MainWindow *>(w));
}

void TestStartup::opensGoodFiles()
{
    TestDir dir;
    const QString app = dir.createDir(QStringLiteral("app"));
    QVERIFY(makeTinyBundle(dir, app + QStringLiteral("/Resource.nyx")));
    writeSealedConfig(app + QStringLiteral("/config.nyx"),
                      R"({"constants": {"WindowTitle": "Bản Việt hóa"}})");
    // The window is up once the event loop runs; closing it ends the loop with 0.
    QString title;
    // Starts at the failing value, so the test cannot pass unless the timer really ran and read
    // the state.
    bool soundHeldOnceShown = true;
    // Queued before the run because runNyxor blocks until the window closes. The captured locals
    // outlive the callback for the same reason.
    QTimer::singleShot(100, qApp, [&title, &soundHeldOnceShown] {
        // The window has painted its first frame: the music it asked for may start.
        soundHeldOnceShown = mciCommandsHeld();
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (auto *window = qobject_cast<MainWindow *>(w)) {
                title = window->windowTitle();
                window->close();
            }
        }
    });
    QCOMPARE(runNyxor(*qApp, app), 0);
    QCOMPARE(title, QStringLiteral("Bản Việt hóa"));
    QVERIFY(!soundHeldOnceShown);
    QVERIFY(QFile::exists(QStringLiteral(":/Assets/Image/web.png")));
}

void TestStartup::carrierFromTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ownFileHoldsPackage");
    QTest::addColumn<QString>("carrier");
    const QString self = QStringLiteral("C:/Games/Cài Việt hóa.exe");
    QTest::newRow("one argument") << QStringList{self, QStringLiteral("D:/patch.bin")} << false
                                  << QStringLiteral("D:/patch.bin");
    QTest::newRow("two arguments: the first")
        << QStringList{self, QStringLiteral("first.bin"), QStringLiteral("second.bin")} << true
        << QStringLiteral("first.bin");
    QTest::newRow("none, the program carries the package") << QStringList{self} << true << self;
    QTest::newRow("none, the program carries nothing") << QStringList{self} << false << QString();
}

void TestStartup::carrierFromTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ownFileHoldsPackage);
    QFETCH(QString, carrier);
    // The first argument is the program's own path, so it serves as the fallback and is returned
    // only when no other argument is given and the program carries a package.
    QCOMPARE(carrierPath(arguments, arguments.first(), ownFileHoldsPackage), carrier);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
