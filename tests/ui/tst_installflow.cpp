// The install command from the window: pre-checks, the busy state, the worker's thread, the
// progress display, the completion dialog and what its answers start, the desktop shortcut,
// the error report, and a window that ends while its install is still running.

#include "BoxHook.h"
#include "FolderBusyRows.h"
#include "PackageFixture.h"
#include "TestDir.h"
#include "WindowFixture.h"
#include "config/ConfigStore.h"
#include "extras/DesktopShortcut.h"
#include "install/PackageFormat.h"
#include "install/StartInstall.h"
#include "platform/GameFolderLock.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui/StyleSheet.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The tests compare this with the box text character by character, line break included, so a
// change of wording in the window has to be made here too.
const QString kNoWrite = QStringLiteral("Không có quyền ghi vào thư mục này.\nHãy chạy lại chương "
                                        "trình bằng 'Run as Administrator'.");
// Reported when the carrier cannot be opened, which preChecks provokes by leaving the window's
// exePath alone.
const QString kNoCarrier = QStringLiteral("Lỗi khi cài đặt. Vui lòng chạy đúng file cài.");
// Matches the unit of the space dialog, whose figures are whole MiB with the rest cut off:
// 209715199 / 1048576 is 199.99 and reads as 199 MB.
constexpr qint64 kMiB = 1048576;

// Counts the close requests a window receives, whatever its close event then makes of them.
class CloseWatcher : public QObject
{
public:
    // Tests of a finished run ask for at least one close rather than an exact number; errorFlow
    // asks for none.
    int closes = 0;
    // Returning false passes the event on, so the window's own close handling still runs.
    // Returning true would swallow the close and change what is being tested.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

// QDesktopServices finds the handler by the slot name given as a string, so the class needs
// Q_OBJECT and open() has to stay a slot taking one QUrl. A renamed slot would still compile and
// then catch nothing.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

QByteArray b(bool value)
{
    return value ? "true" : "false";
}

// Builds the JSON by pasting fragments. The general and constants fragments follow an existing
// member and so must begin with a comma, while the widgets fragment is the whole content of its
// object and must not. A constant may be given again: shortcutAfterInstall repeats FolderGame and
// counts on the later value winning. Steam detection is off, so a Steam on the test machine plays
// no part.
QByteArray config(bool fileMode, const QByteArray &general = QByteArray(),
                  const QByteArray &constants = QByteArray(),
                  const QByteArray &widgets = R"("ProgressBar": {}, "ProgressVariable": {})")
{
    return R"({"general": {"checkSteam": false, "EnableBackup": true, "trueFile_falseFolder": )" +
           b(fileMode) + general + R"(},
        "constants": {"GameExecutable": "Game.bin", "FolderData": "data", "FolderGame": "MyGame",
                      "GameVersion": "1.0", "TextInstalling": "installing",
                      "TextInstallionComplete": "installed")" +
           constants + R"(},
        "widgets": {)" +
           widgets + "}}";
}

// The name and version must stay equal to GameExecutable and GameVersion in config(), because the
// key is derived from them. With a different pair the fixture's packages would not match the
// window's configuration.
QByteArray packageKey()
{
    return PackageFormat::packageKey(QStringLiteral("Game.bin"), QStringLiteral("1.0"));
}

// A game library with the game's folder, its executable (the stand-in program), its data folder
// and a file a patch replaces; the carrier goes into a download folder beside it.
struct Game
{
    TestDir dir;
    QString library;
    QString folder;
    QString exe;

    // Lays out lib/MyGame with Game.bin and data/script.txt. Folder mode is given the library path
    // and executable mode the path of Game.bin; both lead to the same game folder.
    Game()
    {
        library = dir.createDir(QStringLiteral("lib"));
        folder = dir.createDir(QStringLiteral("lib/MyGame"));
        exe = folder + QStringLiteral("/Game.bin");
        // A QVERIFY here would only return from the constructor and let the test go on with half a
        // game, so a failed copy ends the program instead.
        if (!QFile::copy(QStringLiteral(NYXOR_FAKE_GAME), exe))
            qFatal("cannot copy the stand-in game");
        dir.createFile(QStringLiteral("lib/MyGame/data/script.txt"), "original script");
    }
    // The carrier lies outside the library, so it does not appear in snapshots of the library or
    // in listings of the game folder.
    QString carrier(const QByteArray &bytes) const
    {
        return dir.createFile(QStringLiteral("download/setup.bin"), bytes);
    }
    QString path(const QString &rel) const { return folder + QLatin1Char('/') + rel; }
    QByteArray read(const QString &rel) const
    {
        return dir.read(QStringLiteral("lib/MyGame/") + rel);
    }
    // Gives the paths recorded in the install manifest, sorted so that they compare directly with
    // filesUnder() or a literal list. A manifest that is missing or cannot be opened gives an
    // empty list, the same as one without files.
    QStringList manifestPaths() const
    {
        QFile file(path(QStringLiteral("Nyxor/nyxor_install.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList paths;
        const QJsonArray files = QJsonDocument::fromJson(file.readAll())
                                     .object()
                                     .value(QLatin1String("files"))
                                     .toArray();
        for (const QJsonValue &value : files)
            paths.append(value.toObject().value(QLatin1String("path")).toString());
        paths.sort();
        return paths;
    }
    // Files under a folder of the game, relative to the game folder.
    QStringList filesUnder(const QString &rel) const
    {
        // Hidden files are included, so a leftover with a dotted name would also show up as a
        // difference from the manifest. The paths are made relative to the game folder, not to
        // rel, because that is how the manifest writes them.
        QStringList found;
        QDirIterator it(path(rel), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(folder).relativeFilePath(it.next()));
        found.sort();
        return found;
    }
};

// Padding to five digits makes the sorted order of names the numeric order: 7 gives p/f00007.txt,
// which comes before p/f00010.txt. That holds for indexes up to 99999.
QString entryName(int i)
{
    return QStringLiteral("p/f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
}

// Each entry is tiny; it is the number of files that makes the run long enough for a test to act
// while it is still going on.
PackageFixture manyEntries(int count)
{
    PackageFixture package(packageKey());
    for (int i = 0; i < count; ++i)
        package.add(entryName(i), QByteArray("entry ") + QByteArray::number(i));
    return package;
}

// The error a worker reports for a carrier, found by running one on its own, away from the window.
QString workerError(const QByteArray &carrierBytes)
{
    // A second game of its own, so that this trial run leaves the files of the window's game as
    // they were.
    Game twin;
    // Null, not merely empty, stands for a missing carrier: an empty but non-null array would
    // still be written out as a file of zero bytes.
    const QString carrier = carrierBytes.isNull() ? QString() : twin.carrier(carrierBytes);
    // With the settings the window gives its own worker.
    StartInstall worker(InstallSettings::fromConfig(ConfigStore::instance()));
    // The worker is called directly on this thread, with no event loop in between, so the spy has
    // its signals by the time exportGameData() returns.
    QSignalSpy errors(&worker, &StartInstall::errorOccurred);
    worker.exportGameData(carrier, twin.exe);
    // No error gives an empty string. A caller has to check for that first, or a worker that
    // wrongly succeeds would only show up as an odd text comparison.
    return errors.isEmpty() ? QString() : errors.constFirst().constFirst().toString();
}

} // namespace

// The tests drive a real window and a real worker. Only the two folder queries, which are static
// members of MainWindow shared by all windows, are replaced by init() and put back by cleanup().
// BoxHook answers the dialogs, so a test can go on without a user, and the window's members are
// read and set directly to reach states that would otherwise need a whole run.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each data row, not just once per function, so a
    // row starts with fresh answers and empty records.
    void init();
    void cleanup();

    void nearestExistingDir_data();
    void nearestExistingDir();
    void preChecks_data();
    void preChecks();
    void readOnlyFolderRefused();
    void defaultQueries();
    void startResetsDisplay_data();
    void startResetsDisplay();
    void wholeInstall();
    void folderBusy_data();
    void folderBusy();
    void placeRefused_data();
    void placeRefused();
    void progressAnimation_data();
    void progressAnimation();
    void progressFromMidAnimation();
    void progressWithoutBar_data();
    void progressWithoutBar();
    void singleCompletion();
    void completionTexts_data();
    void completionTexts();
    void answers_data();
    void answers();
    void shortcutAfterInstall_data();
    void shortcutAfterInstall();
    void shortcutDirect();
    void errorFlow_data();
    void errorFlow();
    void retryBeforeOldThreadIsGone();
    void destroyedDuringInstall();
    void destroyedRightAfterCompletion();

private:
    // Ownership by unique_ptr is what lets the later tests destroy the window in mid-run with
    // reset() and then look at what is left.
    std::unique_ptr<MainWindow> build(const QByteArray &json);
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }

    // A member rather than a local, because HOME points into it for as long as the tests run.
    TestDir m_home;
    QString m_desktop;
    QString m_gameLog;
    // The window's own queries, kept so that cleanup() can restore them and so that defaultQueries
    // and readOnlyFolderRefused can use them.
    std::function<bool(const QString &)> m_realWritable;
    std::function<qint64(const QString &)> m_realFree;
    // The folders the window asked about, in order. preChecks uses them to prove which folder was
    // looked at and that no question was asked twice.
    QStringList m_writableAsked;
    QStringList m_freeAsked;
    bool m_writable = true;
    qint64 m_free = 0;
};

std::unique_ptr<MainWindow> MainWindowTest::build(const QByteArray &json)
{
    return buildWindow(json);
}

void MainWindowTest::initTestCase()
{
    // The desktop and everything else the window might write for the user stay in the test's
    // own home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
    QStandardPaths::setTestModeEnabled(true);
    // Where the platform does not follow HOME this is still the user's real desktop. The shortcut
    // tests therefore compare it with m_home and skip themselves before they clear or write
    // anything there.
    m_desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    m_gameLog = m_home.filePath(QStringLiteral("game-started.log"));
    qputenv("NYXOR_FAKE_GAME_LOG", QFile::encodeName(m_gameLog));
    // Taken here because initTestCase() runs before the first init(); any later and the saved
    // functions would be the replacements.
    m_realWritable = MainWindow::folderWritable;
    m_realFree = MainWindow::volumeFreeBytes;
}

void MainWindowTest::init()
{
    m_writable = true;
    // 2^40 bytes, or 1 TiB, is far above the default requirement of 200 MiB, so tests that do not
    // care about space are never refused for it.
    m_free = qint64(1) << 40;
    m_writableAsked.clear();
    m_freeAsked.clear();
    // The replacements capture this and read the members when they are called, so a test can
    // change m_writable or m_free after init() and the window sees the new value.
    MainWindow::folderWritable = [this](const QString &dir) {
        m_writableAsked.append(dir);
        return m_writable;
    };
    MainWindow::volumeFreeBytes = [this](const QString &dir) {
        m_freeAsked.append(dir);
        return m_free;
    };
    // With the old log gone, a log that exists means that a game was started during this row.
    QFile::remove(m_gameLog);
}

void MainWindowTest::cleanup()
{
    MainWindow::folderWritable = m_realWritable;
    MainWindow::volumeFreeBytes = m_realFree;
}

void MainWindowTest::nearestExistingDir_data()
{
    QTest::addColumn<QString>("path");     // relative to the test folder, or absolute
    QTest::addColumn<QString>("expected"); // the same
    QTest::newRow("existing folder") << QStringLiteral("a") << QStringLiteral("a");
    QTest::newRow("missing child") << QStringLiteral("a/missing") << QStringLiteral("a");
    QTest::newRow("missing chain") << QStringLiteral("a/m1/m2/m3") << QStringLiteral("a");
    QTest::newRow("trailing slash") << QStringLiteral("a/missing/") << QStringLiteral("a");
    // The file exists but is not a folder, so the walk upwards has to pass over it:
    // a/file.txt/sub, then a/file.txt, then a.
    QTest::newRow("file in the way") << QStringLiteral("a/file.txt/sub") << QStringLiteral("a");
    QTest::newRow("the file itself") << QStringLiteral("a/file.txt") << QStringLiteral("a");
    // An absolute path with nothing existing below the root: the walk has to stop at the root
    // itself and return it, not loop there or come back empty.
    const QString root = QDir::rootPath();
    QTest::newRow("missing top-level folder")
        << root + QStringLiteral("nyxor-missing-4f1c/a/b") << root;
    // An empty path stays empty instead of turning into the current folder or the root.
    QTest::newRow("empty") << QString() << QString();
}

void MainWindowTest::nearestExistingDir()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestDir dir;
    dir.createDir(QStringLiteral("a"));
    dir.createFile(QStringLiteral("a/file.txt"), "x");
    // Both the input and the expected value go through this. Empty and absolute paths are passed
    // as they are, since joining them to the test folder would turn those rows into different
    // cases.
    const auto resolve = [&dir](const QString &p) {
        return p.isEmpty() || QDir::isAbsolutePath(p) ? p : dir.filePath(p);
    };
    QCOMPARE(MainWindow::nearestExistingDir(resolve(path)), resolve(expected));
}

// The default requirement is 209715200 bytes, which is 200 x 1048576. Rows with an empty title
// expect the install to start; the others expect that one warning and no install.
void MainWindowTest::preChecks_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QByteArray>("required"); // configured RequiredDiskBytes; empty: default
    QTest::addColumn<qint64>("free");
    QTest::addColumn<QString>("title"); // empty: the install starts
    QTest::addColumn<QString>("text");
    const QString space = QStringLiteral("Không đủ dung lượng");
    // Free space equal to the requirement is enough; only less than that is refused.
    QTest::newRow("free space exactly the default")
        << true << QByteArray() << qint64(209715200) << QString() << QString();
    QTest::newRow("one byte short")
        << true << QByteArray() << qint64(209715199) << space
        << QStringLiteral("Cần ít nhất 200 MB trống.\nHiện còn: 199 MB.");
    QTest::newRow("150 MiB and a byte")
        << true << QByteArray() << 150 * kMiB + 1 << space
        << QStringLiteral("Cần ít nhất 200 MB trống.\nHiện còn: 150 MB.");
    // -1 is the answer when the size cannot be told. It counts as too little space and is shown as
    // 0 MB, not as a negative figure.
    QTest::newRow("free space unknown")
        << true << QByteArray() << qint64(-1) << space
        << QStringLiteral("Cần ít nhất 200 MB trống.\nHiện còn: 0 MB.");
    // The need is 5242887 bytes and 5242880 are free, so the install is refused for 7 bytes
    // although both figures read 5 MB. The comparison is made in bytes, not in the rounded
    // numbers.
    QTest::newRow("configured, both truncate to 5")
        << true << QByteArray::number(5 * kMiB + 7) << 5 * kMiB << space
        << QStringLiteral("Cần ít nhất 5 MB trống.\nHiện còn: 5 MB.");
    // The need of 6442450944 bytes does not fit in 32 bits. Cut down to them it would be
    // 2147483648, or 2048 MB, and the 5120 MB free would wrongly pass.
    QTest::newRow("configured beyond 32 bits")
        << true << QByteArray::number(6 * 1024 * kMiB) << 5 * 1024 * kMiB << space
        << QStringLiteral("Cần ít nhất 6144 MB trống.\nHiện còn: 5120 MB.");
    // A configured 0 is taken as it is and not as a missing value, which would bring back the 200
    // MiB default and refuse.
    QTest::newRow("configured zero, nothing free")
        << true << QByteArray("0") << qint64(0) << QString() << QString();
    QTest::newRow("not writable") << false << QByteArray() << (qint64(1) << 40)
                                  << QStringLiteral("Thiếu quyền ghi") << kNoWrite;
}

void MainWindowTest::preChecks()
{
    QFETCH(bool, writable);
    QFETCH(QByteArray, required);
    QFETCH(qint64, free);
    QFETCH(QString, title);
    QFETCH(QString, text);
    m_writable = writable;
    m_free = free;
    Game game;
    // Folder mode with a game folder that does not exist yet: the checks look at its library.
    QDir(game.folder).removeRecursively();
    // Leaving the member out altogether is what selects the built-in default; the fragment brings
    // its own leading comma.
    const QByteArray constants =
        required.isEmpty() ? QByteArray() : QByteArray(R"(, "RequiredDiskBytes": )") + required;
    auto window = build(config(false, QByteArray(), constants));
    Ui::MainWindow *ui = form(*window);
    window->applyGamePath(game.library);
    QCOMPARE(window->gameFolder, game.folder);
    const QString statusBefore = ui->LabelLog->text();

    BoxHook hook;
    window->on_InstallButton_clicked();
    QCOMPARE(m_writableAsked, QStringList{game.library});
    // Write access is asked first, and a refusal there ends the checks, so the volume is not asked
    // about at all.
    QCOMPARE(m_freeAsked, writable ? QStringList{game.library} : QStringList());

    if (!title.isEmpty()) {
        QCOMPARE(hook.boxes.size(), 1);
        QCOMPARE(hook.boxes[0].title, title);
        QCOMPARE(hook.boxes[0].text, text);
        QCOMPARE(hook.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(hook.boxes[0].buttons, QStringList{QStringLiteral("OK")});
        // Refused before anything changed: no busy state, no thread, no reset.
        QVERIFY(!window->installThread);
        QVERIFY(ui->InstallButton->isEnabled());
        QVERIFY(ui->SelectDirButton->isEnabled());
        QCOMPARE(ui->LabelLog->text(), statusBefore);
        QVERIFY(ui->ProgressBar->isHidden());
        // The checks do not create the missing game folder as a side effect of looking for it.
        QVERIFY(!QFileInfo::exists(game.folder));
        return;
    }
    QVERIFY(hook.boxes.isEmpty());
    QVERIFY(window->installThread);
    QVERIFY(!ui->InstallButton->isEnabled());
    QCOMPARE(ui->LabelLog->text(), QStringLiteral("installing"));
    // No carrier on the command line: the run ends in the worker's open error.
    QTRY_COMPARE(hook.boxes.size(), 1);
    QCOMPARE(hook.boxes[0].text, kNoCarrier);
    // The error box can come up before the thread object has been deleted, so this waits for the
    // pointer to clear before the window and the game folder go out of scope.
    QTRY_VERIFY(!window->installThread);
}

void MainWindowTest::readOnlyFolderRefused()
{
    if (TestDir::permissionsBypassed())
        QSKIP("permissions do not stop this user; the refusal is covered through the query");
    MainWindow::folderWritable = m_realWritable;
    MainWindow::volumeFreeBytes = m_realFree;
    Game game;
    auto window = build(config(true));
    window->applyGamePath(game.exe);
    QVERIFY(QFile::setPermissions(game.folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    BoxHook hook;
    window->on_InstallButton_clicked();
    // Write permission returns before the first check, because a failed QCOMPARE leaves the
    // function at once and would leave behind a folder that cannot be cleaned up.
    QFile::setPermissions(game.folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(hook.boxes.size(), 1);
    QCOMPARE(hook.boxes[0].text, kNoWrite);
    QVERIFY(!window->installThread);
}

void MainWindowTest::defaultQueries()
{
    TestDir dir;
    QVERIFY(m_realWritable(dir.path()));
    QVERIFY(!m_realWritable(dir.filePath(QStringLiteral("missing"))));
    // The volume's whole free space: where the space left to this user is smaller (reserved
    // blocks, quotas), the two differ and the query must follow the whole.
    const QStorageInfo storage(dir.path());
    const qint64 reported = m_realFree(dir.path());
    const qint64 whole = storage.bytesFree();
    QVERIFY(whole > 0);
    // Other programs may write to the volume between the two readings, so they are allowed to
    // differ by up to 64 MiB.
    QVERIFY2(qAbs(reported - whole) < 64 * kMiB,
             qPrintable(QStringLiteral("%1 against %2").arg(reported).arg(whole)));
    // This is only decided where the two figures lie far enough apart. With more than 256 MiB
    // reserved and up to 64 MiB of drift, a query that follows the whole still lies more than 192
    // MiB above the available space, well clear of the 128 asked for.
    if (whole - storage.bytesAvailable() > 256 * kMiB)
        QVERIFY(reported - storage.bytesAvailable() > 128 * kMiB);
}

// The patch image is used only when three things come together: executable mode, usePatchConfig
// and an imagePatch. Three rows each take one of them away and expect the ordinary or built-in
// image. The progress widgets are reset only if they have a record that does not hide them.
void MainWindowTest::startResetsDisplay_data()
{
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<QByteArray>("widgets");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("recordStyle"); // the record's stylesheet, appended rewritten
    QTest::addColumn<bool>("barReset");
    QTest::addColumn<bool>("numberReset");
    const QString builtIn = QStringLiteral(":/Assets/Image/buttoninstall.png");
    const QByteArray progress = R"(, "ProgressBar": {}, "ProgressVariable": {})";
    QTest::newRow("no records") << true << QByteArray(R"("Other": {})") << builtIn << QString()
                                << false << false;
    QTest::newRow("record image and rules")
        << true
        << QByteArray(R"("InstallButton": {"image": ":/i.png", "stylesheet": "color: red;"})") +
               progress
        << QStringLiteral(":/i.png") << QStringLiteral("color: red;") << true << true;
    QTest::newRow("patch image in executable mode")
        << true
        << QByteArray(
               R"("InstallButton": {"image": ":/i.png", "usePatchConfig": true, "imagePatch": ":/p.png"})") +
               progress
        << QStringLiteral(":/p.png") << QString() << true << true;
    QTest::newRow("no patch image in folder mode")
        << false
        << QByteArray(
               R"("InstallButton": {"image": ":/i.png", "usePatchConfig": true, "imagePatch": ":/p.png"})") +
               progress
        << QStringLiteral(":/i.png") << QString() << true << true;
    QTest::newRow("patch switch without patch image")
        << true
        << QByteArray(R"("InstallButton": {"image": ":/i.png", "usePatchConfig": true})") + progress
        << QStringLiteral(":/i.png") << QString() << true << true;
    QTest::newRow("patch image without the switch")
        << true << QByteArray(R"("InstallButton": {"imagePatch": ":/p.png"})") + progress << builtIn
        << QString() << true << true;
    QTest::newRow("hidden progress records")
        << true
        << QByteArray(
               R"("ProgressBar": {"isHidden": true}, "ProgressVariable": {"isHidden": true})")
        << builtIn << QString() << false << false;
    QTest::newRow("number only") << true
                                 << QByteArray(R"("ProgressVariable": {"showAtStartup": true})")
                                 << builtIn << QString() << false << true;
}

void MainWindowTest::startResetsDisplay()
{
    QFETCH(bool, fileMode);
    QFETCH(QByteArray, widgets);
    QFETCH(QString, image);
    QFETCH(QString, recordStyle);
    QFETCH(bool, barReset);
    QFETCH(bool, numberReset);
    Game game;
    auto window =
        build(config(fileMode, QByteArray(), R"(, "TextInstallingColor": "#123456")", widgets));
    Ui::MainWindow *ui = form(*window);
    window->applyGamePath(fileMode ? game.exe : game.library);
    // What a previous run or a hover left behind.
    ui->InstallButton->setStyleSheet(
        QStringLiteral("#InstallButton { border-image: url(:/hover.png); }"));
    // A maximum of 0 is not a value the start sets, so finding it afterwards proves that the bar
    // was left alone. The text 55% does the same for the number.
    ui->ProgressBar->setRange(0, 0);
    ui->ProgressVariable->setText(QStringLiteral("55%"));
    // Read after build(), since the records decide what is visible before the click. Rows without
    // a reset expect exactly this state again.
    const bool barWasHidden = ui->ProgressBar->isHidden();
    const bool numberWasHidden = ui->ProgressVariable->isHidden();
    // As left by an earlier run. The start must clear it, or the new run would reach 100 without
    // ever showing its completion dialog.
    window->completionShown = true;

    BoxHook hook;
    window->on_InstallButton_clicked();
    const QString base = QStringLiteral("#InstallButton { border-image: url(%1); }").arg(image);
    // The whole style is replaced, not added to, so the hover image is gone. The record's own
    // rules follow the image rule on a new line, in the form rewriteStyleSheet() gives them for
    // this widget.
    QCOMPARE(ui->InstallButton->styleSheet(),
             recordStyle.isEmpty()
                 ? base
                 : base + QLatin1Char('\n') +
                       rewriteStyleSheet(QStringLiteral("InstallButton"), recordStyle));
    QVERIFY(!window->completionShown);
    QCOMPARE(ui->LabelLog->text(), QStringLiteral("installing"));
    QCOMPARE(ui->LabelLog->textColor(), QColor(0x12, 0x34, 0x56));
    for (QPushButton *button :
         {ui->SelectDirButton, ui->InstallButton, ui->CloseButton, ui->UninstallButton})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    if (barReset) {
        QVERIFY(!ui->ProgressBar->isHidden());
        QCOMPARE(ui->ProgressBar->minimum(), 0);
        QCOMPARE(ui->ProgressBar->maximum(), 100);
        QCOMPARE(ui->ProgressBar->value(), 0);
    } else {
        QCOMPARE(ui->ProgressBar->isHidden(), barWasHidden);
        QCOMPARE(ui->ProgressBar->maximum(), 0);
    }
    if (numberReset) {
        QVERIFY(!ui->ProgressVariable->isHidden());
        QCOMPARE(ui->ProgressVariable->text(), QStringLiteral("0%"));
    } else {
        QCOMPARE(ui->ProgressVariable->isHidden(), numberWasHidden);
        QCOMPARE(ui->ProgressVariable->text(), QStringLiteral("55%"));
    }
    // The thread is the window's; it ends with the run (here the missing carrier's error).
    QPointer<QThread> thread = window->installThread;
    // The thread is held in a QPointer, which turns null when the object is deleted. That is how
    // the test tells a deleted thread from one that the window has merely forgotten.
    QVERIFY(thread);
    QCOMPARE(thread->parent(), window.get());
    QTRY_COMPARE(hook.boxes.size(), 1);
    QTRY_VERIFY(!thread);
    QVERIFY(!window->installThread);
}

void MainWindowTest::wholeInstall()
{
    Game game;
    PackageFixture package(packageKey());
    package.add(QStringLiteral("data/script.txt"), "translated script")
        .add(QStringLiteral("data/new/font.bin"), "font");
    auto window = build(config(true));
    Ui::MainWindow *ui = form(*window);
    // The window takes the package from the file named by exePath, normally the program that is
    // running, so pointing it at the carrier replaces the start from a real setup file.
    window->exePath = game.carrier(package.carrier());
    window->applyGamePath(game.exe);
    CloseWatcher closes;
    window->installEventFilter(&closes);

    BoxHook hook;
    hook.answer = QStringLiteral("Không");
    bool busyWhileAsked = false;
    // Called while the dialog is open. The state has to be caught here, because the window closes
    // as soon as the question is answered.
    hook.whileShown = [&](const BoxHook::Box &) {
        busyWhileAsked = !ui->InstallButton->isEnabled();
    };
    window->on_InstallButton_clicked();
    QPointer<QThread> thread = window->installThread;
    QVERIFY(thread && thread->isRunning());
    QTRY_COMPARE(hook.boxes.size(), 1);
    QCOMPARE(hook.boxes[0].title, QStringLiteral("Hoàn tất!"));
    QVERIFY(busyWhileAsked); // a successful run never gives the controls back
    QVERIFY(closes.closes >= 1);
    QTRY_VERIFY(!thread);
    QVERIFY(!window->installThread);
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("translated script"));
    QCOMPARE(game.read(QStringLiteral("data/new/font.bin")), QByteArray("font"));
    // Both the replaced and the newly added file are recorded, in the sorted order manifestPaths()
    // gives: data/new before data/script.
    QCOMPARE(game.manifestPaths(),
             (QStringList{QStringLiteral("data/new/font.bin"), QStringLiteral("data/script.txt")}));
    QCOMPARE(ui->ProgressVariable->text(), QStringLiteral("100%"));
    QCOMPARE(ui->LabelLog->text(), QStringLiteral("installed"));
}

void MainWindowTest::folderBusy_data()
{
    // The rows are shared with other suites, so the columns read in folderBusy() have to agree
    // with FolderBusyRows.h.
    addFolderBusyRows();
}

void MainWindowTest::folderBusy()
{
    QFETCH(int, held);
    QFETCH(QByteArray, constants);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    Game game;
    PackageFixture package(packageKey());
    package.add(QStringLiteral("data/script.txt"), "translated script");
    auto window = build(config(true, QByteArray(), constants));
    Ui::MainWindow *ui = form(*window);
    window->exePath = game.carrier(package.carrier());
    window->applyGamePath(game.exe);
    QVERIFY(ui->InstallButton->isEnabled());

    BoxHook hook;
    hook.answer = QStringLiteral("Không");
    {
        // Another run (a second window, nyxpack) holds the game folder.
        GameFolderLock other;
        // The lock belongs to the inner scope and ends at its closing brace, which is what lets
        // the second click below succeed. held is the lock mode passed as an int.
        QVERIFY(other.tryLock(game.folder, GameFolderLock::Mode(held)));
        window->on_InstallButton_clicked();
        QVERIFY(!window->installThread);
        // Lets the event loop run for a moment, so that a box or a thread started late would be
        // noticed.
        QTest::qWait(50);
        QVERIFY(hook.boxes.isEmpty());
        QCOMPARE(ui->LabelLog->text(), status);
        QCOMPARE(ui->LabelLog->textColor(), colour);
        QVERIFY(ui->InstallButton->isEnabled());
        QVERIFY(ui->SelectDirButton->isEnabled());
        QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("original script"));
        // Not even the patch folder is created while another run holds the game.
        QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("Nyxor"))));
    }

    // Once the other run is over the same window installs.
    window->on_InstallButton_clicked();
    QTRY_COMPARE(hook.boxes.size(), 1);
    QCOMPARE(hook.boxes[0].title, QStringLiteral("Hoàn tất!"));
    QTRY_VERIFY(!window->installThread);
    QCOMPARE(game.read(QStringLiteral("data/script.txt")), QByteArray("translated script"));
}

void MainWindowTest::placeRefused_data()
{
    QTest::addColumn<QString>("picked");      // relative to the game's library
    QTest::addColumn<QString>("gameOwnFile"); // relative to the library; empty for none
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("status");

    QTest::newRow("a picked folder named like the executable")
        << QStringLiteral("Other/Game.bin") << QStringLiteral("Other/data/script.txt")
        << QByteArray() << QStringLiteral("là thư mục, không phải file chạy game.");
    // A Nyxor folder that holds a file but no install manifest is taken to be the game's, so the
    // install must not put its own files into it.
    QTest::newRow("the game's own Nyxor folder")
        << QStringLiteral("MyGame/Game.bin") << QStringLiteral("MyGame/Nyxor/readme.txt")
        << QByteArray() << QStringLiteral("Nyxor");
    // The %1 in the configured text is filled with the folder's name.
    QTest::newRow("the game's own Nyxor folder, configured text")
        << QStringLiteral("MyGame/Game.bin") << QStringLiteral("MyGame/Nyxor/readme.txt")
        << QByteArray(R"(, "MsgPatchFolderTaken": "taken: %1")") << QStringLiteral("taken: Nyxor");
    // The configured folder is Data and the game's data folder is data. They count as the same
    // place although the case differs, and the message quotes the name as it was configured.
    QTest::newRow("manifest in the data folder")
        << QStringLiteral("MyGame/Game.bin") << QString()
        << QByteArray(R"(, "PatchManifestFile": "Data/nyxor.json")") << QStringLiteral("\"Data\"");
}

// Each is told in the status line before anything is touched; the window stays usable.
void MainWindowTest::placeRefused()
{
    QFETCH(QString, picked);
    QFETCH(QString, gameOwnFile);
    QFETCH(QByteArray, constants);
    QFETCH(QString, status);
    Game game;
    // Made in each row but picked only by the first. It exists before the snapshot, so it does not
    // count as a change.
    game.dir.createDir(QStringLiteral("lib/Other/Game.bin"));
    if (!gameOwnFile.isEmpty())
        game.dir.createFile(QStringLiteral("lib/") + gameOwnFile, "the game's own");
    PackageFixture package(packageKey());
    package.add(QStringLiteral("data/script.txt"), "translated script");
    auto window = build(config(true, QByteArray(), constants));
    Ui::MainWindow *ui = form(*window);
    window->exePath = game.carrier(package.carrier());
    window->applyGamePath(game.library + QLatin1Char('/') + picked);
    QVERIFY(ui->InstallButton->isEnabled());
    // Taken after the path has been applied, so the comparison at the end covers the click alone.
    const QMap<QString, QByteArray> before = TestDir::snapshot(game.library);

    BoxHook hook;
    window->on_InstallButton_clicked();
    QVERIFY(!window->installThread);
    QTest::qWait(50);
    QVERIFY(hook.boxes.isEmpty());
    // Only a part of the message is looked for, as the rows give just the words that tell one
    // reason from another.
    QVERIFY2(ui->LabelLog->text().contains(status), qPrintable(ui->LabelLog->text()));
    QCOMPARE(ui->LabelLog->textColor(), QColor(255, 102, 102, 255));
    QVERIFY(ui->InstallButton->isEnabled());
    QVERIFY(ui->SelectDirButton->isEnabled());
    QCOMPARE(TestDir::snapshot(game.library), before);
}

// The expected time is 15 ms for each step of distance, held between 150 and 900. From 0 to 1
// gives 15 and is raised to 150, 10 to 30 gives 300, 30 to 80 gives 750, and 0 to 99 gives 1485
// and is capped at 900. Going back counts the same way: 90 to 20 is 70 steps, or 1050, capped as
// well.
void MainWindowTest::progressAnimation_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("duration");
    QTest::newRow("0 to 1: raised to the minimum") << 0 << 1 << 150;
    QTest::newRow("same value") << 40 << 40 << 150;
    QTest::newRow("10 to 30") << 10 << 30 << 300;
    QTest::newRow("30 to 80") << 30 << 80 << 750;
    QTest::newRow("0 to 99: capped") << 0 << 99 << 900;
    QTest::newRow("backwards, capped") << 90 << 20 << 900;
    QTest::newRow("backwards") << 50 << 40 << 150;
    QTest::newRow("0 to 100 after the dialog") << 0 << 100 << 900;
}

void MainWindowTest::progressAnimation()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, duration);
    auto window = build(config(true));
    Ui::MainWindow *ui = form(*window);
    ui->ProgressBar->setRange(0, 100);
    ui->ProgressBar->setValue(from);
    // Without this the row that goes to 100 would open the completion dialog inside
    // updateProgress().
    window->completionShown = true; // a dialog of this run is already up
    BoxHook hook;
    window->updateProgress(to);
    QPropertyAnimation *animation = window->progressAnimation;
    QVERIFY(animation);
    QCOMPARE(animation->parent(), window.get());
    QCOMPARE(animation->targetObject(), ui->ProgressBar);
    QCOMPARE(animation->propertyName(), QByteArray("value"));
    // The bar's current value is the start, so the property name and the range set above have to
    // fit the real bar.
    QCOMPARE(animation->startValue().toInt(), from);
    QCOMPARE(animation->endValue().toInt(), to);
    QCOMPARE(animation->duration(), duration);
    QCOMPARE(animation->easingCurve().type(), QEasingCurve::Linear);
    QCOMPARE(animation->state(), QAbstractAnimation::Running);
    QCOMPARE(ui->ProgressVariable->text(), QString::number(to) + QLatin1Char('%'));
    QTRY_COMPARE(ui->ProgressBar->value(), to);
    // It stays for the next report.
    QTRY_COMPARE(animation->state(), QAbstractAnimation::Stopped);
    // The bar already stands at the target, so the distance is 0 and the minimum of 150 ms
    // applies. The same animation object is expected, not a new one for each report.
    window->updateProgress(to);
    QCOMPARE(window->progressAnimation, animation);
    QCOMPARE(animation->duration(), 150);
    QVERIFY(hook.boxes.isEmpty());
}

void MainWindowTest::progressFromMidAnimation()
{
    auto window = build(config(true));
    Ui::MainWindow *ui = form(*window);
    ui->ProgressBar->setRange(0, 100);
    ui->ProgressBar->setValue(0);
    window->updateProgress(80); // 900 ms
    QTest::qWait(300);
    const int mid = ui->ProgressBar->value();
    // The animation is linear, so after 300 of 900 ms the bar should be near 27. The check rejects
    // a machine so slow that the bar has not moved or has already arrived, where the rest would
    // prove nothing.
    QVERIFY2(mid > 0 && mid < 80, qPrintable(QString::number(mid)));
    window->updateProgress(90);
    // The new run begins where the bar is seen, not at the old target of 80, so the bar does not
    // jump.
    QCOMPARE(window->progressAnimation->startValue().toInt(), mid);
    QCOMPARE(window->progressAnimation->endValue().toInt(), 90);
    // With mid at 27 the distance is 63 and 945 ms is capped at 900; with mid at 40 it would be 50
    // steps and 750 ms.
    QCOMPARE(window->progressAnimation->duration(), qBound(150, (90 - mid) * 15, 900));
}

void MainWindowTest::progressWithoutBar_data()
{
    QTest::addColumn<QByteArray>("widgets");
    QTest::addColumn<bool>("numberShown");
    QTest::newRow("bar hidden")
        << QByteArray(R"("ProgressBar": {"isHidden": true}, "ProgressVariable": {})") << true;
    QTest::newRow("no records") << QByteArray(R"("Other": {})") << false;
}

void MainWindowTest::progressWithoutBar()
{
    QFETCH(QByteArray, widgets);
    QFETCH(bool, numberShown);
    auto window = build(config(true, QByteArray(), QByteArray(), widgets));
    Ui::MainWindow *ui = form(*window);
    // A text the window does not write itself, so finding it later shows that the number was not
    // touched.
    ui->ProgressVariable->setText(QStringLiteral("-"));
    const int barValue = ui->ProgressBar->value();
    window->updateProgress(50);
    QVERIFY(!window->progressAnimation);
    QCOMPARE(ui->ProgressBar->value(), barValue);
    QCOMPARE(ui->ProgressVariable->text(),
             numberShown ? QStringLiteral("50%") : QStringLiteral("-"));
    // The completion does not depend on the bar.
    CloseWatcher closes;
    window->installEventFilter(&closes);
    BoxHook hook;
    hook.answer = QStringLiteral("Không");
    window->updateProgress(100);
    // No waiting is needed: the dialog is opened, answered by the hook and closed within the call
    // to updateProgress().
    QCOMPARE(hook.boxes.size(), 1);
    QVERIFY(closes.closes >= 1);
    QVERIFY(!window->progressAnimation);
}

void MainWindowTest::singleCompletion()
{
    auto window = build(config(true));
    Ui::MainWindow *ui = form(*window);
    ui->ProgressBar->setRange(0, 100);
    CloseWatcher closes;
    window->installEventFilter(&closes);
    BoxHook hook;
    hook.answer = QStringLiteral("Không");
    // installationFinished usually arrives while the dialog is up.
    hook.whileShown = [&](const BoxHook::Box &) {
        // A call from inside the open dialog. It works only if completionShown is set before the
        // dialog opens; set afterwards, this would open a second dialog, and that one a third.
        window->handleInstallationFinished();
    };
    window->updateProgress(100);
    QCOMPARE(hook.boxes.size(), 1);
    QVERIFY(window->completionShown);
    // The late one restarted the animation, nothing more.
    QCOMPARE(window->progressAnimation->endValue().toInt(), 100);
    const int closesAfterDialog = closes.closes;
    QVERIFY(closesAfterDialog >= 1);
    window->handleInstallationFinished();
    // Values beyond 100 count as complete too, but a run that has already asked does not ask or
    // close again.
    window->updateProgress(130);
    QCOMPARE(hook.boxes.size(), 1);
    QCOMPARE(closes.closes, closesAfterDialog);
    // A new run arms it again.
    window->completionShown = false;
    window->updateProgress(99);
    QCOMPARE(hook.boxes.size(), 1);
    window->updateProgress(100);
    QCOMPARE(hook.boxes.size(), 2);
}

void MainWindowTest::completionTexts_data()
{
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("built-in") << QByteArray() << QStringLiteral("Hoàn tất!")
                              << QStringLiteral("Cài xong. Chơi luôn không?")
                              << QStringList{QStringLiteral("Có"), QStringLiteral("Không")}
                              << QColor(100, 255, 100, 255);
    QTest::newRow("configured")
        << QByteArray(R"(, "MsgInstallCompleteTitle": "Done", "MsgInstallCompleteText": "Play?",
                      "BtnYes": "Sure", "BtnNo": "Later", "TextInstallionCompleteColor": "#0a0b0c")")
        << QStringLiteral("Done") << QStringLiteral("Play?")
        << QStringList{QStringLiteral("Sure"), QStringLiteral("Later")} << QColor(10, 11, 12);
}

void MainWindowTest::completionTexts()
{
    QFETCH(QByteArray, constants);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    QFETCH(QColor, colour);
    auto window = build(config(true, QByteArray(), constants));
    Ui::MainWindow *ui = form(*window);
    // Shown explicitly, so that finding both widgets hidden during the dialog is the completion's
    // doing and not their starting state.
    ui->ProgressBar->show();
    ui->ProgressVariable->show();
    BoxHook hook;
    // Chosen by the second button's text, so the configured row declines as well and no game is
    // started.
    hook.answer = buttons.at(1);
    QString statusWhileAsked;
    bool progressHiddenWhileAsked = false;
    hook.whileShown = [&](const BoxHook::Box &) {
        statusWhileAsked = ui->LabelLog->text();
        progressHiddenWhileAsked = ui->ProgressBar->isHidden() && ui->ProgressVariable->isHidden();
    };
    window->updateProgress(100);
    QCOMPARE(hook.boxes.size(), 1);
    QCOMPARE(hook.boxes[0].title, title);
    QCOMPARE(hook.boxes[0].text, text);
    QCOMPARE(hook.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(hook.boxes[0].buttons, buttons);
    QCOMPARE(statusWhileAsked, QStringLiteral("installed"));
    QVERIFY(progressHiddenWhileAsked);
    QCOMPARE(ui->LabelLog->textColor(), colour);
}

// Steam is used only in executable mode, with Steam's copy detected and its path equal to the
// chosen executable. If one of these fails, a yes starts the game directly. Escape and closing the
// box count as a no.
void MainWindowTest::answers_data()
{
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<bool>("steamDetected");
    QTest::addColumn<bool>("steamSamePath");
    QTest::addColumn<QString>("steamUrl");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("started"); // "url", "game" or "nothing"
    const QString url = QStringLiteral("steam://rungameid/4242");
    const QString yes = QStringLiteral("Có");
    QTest::newRow("Steam's own game, yes")
        << true << true << true << url << yes << QStringLiteral("url");
    // Without a configured URL, Steam's own game is not started directly as a fallback; nothing is
    // started.
    QTest::newRow("Steam's own game, no URL configured")
        << true << true << true << QString() << yes << QStringLiteral("nothing");
    QTest::newRow("another path than Steam's")
        << true << true << false << url << yes << QStringLiteral("game");
    QTest::newRow("no Steam") << true << false << true << url << yes << QStringLiteral("game");
    QTest::newRow("folder mode never goes through Steam")
        << false << true << true << url << yes << QStringLiteral("game");
    QTest::newRow("no") << true << true << true << url << QStringLiteral("Không")
                        << QStringLiteral("nothing");
    QTest::newRow("no, started directly otherwise")
        << true << false << false << url << QStringLiteral("Không") << QStringLiteral("nothing");
    QTest::newRow("Escape") << true << false << false << url << BoxHook::Escape
                            << QStringLiteral("nothing");
    QTest::newRow("dialog closed")
        << false << false << false << url << BoxHook::CloseBox << QStringLiteral("nothing");
}

void MainWindowTest::answers()
{
    QFETCH(bool, fileMode);
    QFETCH(bool, steamDetected);
    QFETCH(bool, steamSamePath);
    QFETCH(QString, steamUrl);
    QFETCH(QString, answer);
    QFETCH(QString, started);
    Game game;
    const QByteArray constants =
        steamUrl.isEmpty() ? QByteArray() : R"(, "RunSteamGame": ")" + steamUrl.toUtf8() + '"';
    auto window = build(config(fileMode, QByteArray(), constants));
    window->applyGamePath(fileMode ? game.exe : game.library);
    QCOMPARE(window->gameExePath, game.exe);
    // Set by hand because the configuration turns detection off. This makes the result depend on
    // the row and not on the machine.
    window->steamDetected = steamDetected;
    window->steamExePath = steamSamePath ? game.exe : game.folder + QStringLiteral("/Other.bin");
    UrlCatcher catcher;
    // The handler takes steam: URLs within this process, so no real Steam client is opened on the
    // test machine.
    QDesktopServices::setUrlHandler(QStringLiteral("steam"), &catcher, "open");
    CloseWatcher closes;
    window->installEventFilter(&closes);

    BoxHook hook;
    hook.answer = answer;
    window->updateProgress(100);
    // Removed before the first check, because a failing check returns at once and would leave the
    // handler pointing at a local object that is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("steam"));
    QCOMPARE(hook.boxes.size(), 1);
    QVERIFY(closes.closes >= 1); // closed whatever the answer

    // Both ways of starting are checked in each row, so a run that opened the URL and also started
    // the game would fail.
    if (started == QLatin1String("url")) {
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromUserInput(steamUrl)});
        QCOMPARE(catcher.urls[0].scheme(), QStringLiteral("steam"));
    } else {
        QVERIFY(catcher.urls.isEmpty());
    }
    if (started == QLatin1String("game")) {
        // Started detached, from the game's own folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_gameLog).size() > 0, 10000);
        QFile log(m_gameLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(log.readAll()).trimmed(),
                 QFileInfo(game.folder).canonicalFilePath());
    } else {
        // The start is detached and leaves nothing to wait on, so a game started by mistake gets a
        // moment to write its log before the log's absence is accepted.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(m_gameLog));
    }
}

void MainWindowTest::shortcutAfterInstall_data()
{
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<bool>("exeThere");
    QTest::addColumn<QString>("folderGame");
    QTest::addColumn<bool>("made");
    QTest::newRow("folder mode, wanted")
        << false << true << true << QStringLiteral("MyGame") << true;
    QTest::newRow("folder mode, not wanted")
        << false << false << true << QStringLiteral("MyGame") << false;
    QTest::newRow("folder mode, executable missing")
        << false << true << false << QStringLiteral("MyGame") << false;
    QTest::newRow("executable mode never")
        << true << true << true << QStringLiteral("MyGame") << false;
    // With no folder name the library itself is the game folder, so the executable is expected
    // directly in it and the link is called just .lnk.
    QTest::newRow("empty game folder name") << false << true << true << QString() << true;
}

void MainWindowTest::shortcutAfterInstall()
{
    QFETCH(bool, fileMode);
    QFETCH(bool, wanted);
    QFETCH(bool, exeThere);
    QFETCH(QString, folderGame);
    QFETCH(bool, made);
    if (!m_desktop.startsWith(m_home.path()))
        QSKIP("the desktop of this platform cannot be moved into the test's folder");
    // Each row begins with an empty desktop, or the link from an earlier row would pass for a new
    // one.
    QDir(m_desktop).removeRecursively();
    QVERIFY(QDir().mkpath(m_desktop));
    Game game;
    // The game folder as the window derives it from the picked library.
    const QString exe =
        folderGame.isEmpty() ? game.library + QStringLiteral("/Game.bin") : game.exe;
    if (folderGame.isEmpty())
        QVERIFY(QFile::copy(game.exe, exe));
    // Without owner write, so that anything added through the link would show.
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadUser | QFileDevice::ExeUser);
    // Read back instead of assumed, since a platform may not keep all the bits that were asked
    // for.
    const QFile::Permissions exePermissions = QFile::permissions(exe);
    if (!exeThere)
        QVERIFY(QFile::remove(exe));
    auto window = build(config(fileMode, R"(, "shortCut": )" + b(wanted),
                               R"(, "FolderGame": ")" + folderGame.toUtf8() + '"'));
    window->applyGamePath(fileMode ? game.exe : game.library);
    QCOMPARE(QFileInfo(window->gameExePath).absoluteFilePath(), exe);
    BoxHook hook;
    hook.answer = QStringLiteral("Không");
    bool madeBeforeAsked = false;
    // The link is named after the configured folder, not after the executable.
    const QString link = m_desktop + QLatin1Char('/') + folderGame + QStringLiteral(".lnk");
    hook.whileShown = [&](const BoxHook::Box &) {
        // Noted while the question is open, to prove that the shortcut exists before the user
        // answers and does not depend on the answer.
        madeBeforeAsked = QFileInfo(link).isSymLink();
    };
    window->updateProgress(100);
    QCOMPARE(hook.boxes.size(), 1);

    // Hidden is needed to list a link called .lnk on Unix, and System to list .lnk files on
    // Windows and links whose target is missing on Unix. Without them an unwanted link could go
    // unnoticed.
    const QStringList onDesktop = QDir(m_desktop).entryList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(onDesktop, made ? QStringList{QFileInfo(link).fileName()} : QStringList());
    if (made) {
        QVERIFY(madeBeforeAsked);
        QCOMPARE(QFileInfo(QFileInfo(link).symLinkTarget()).absoluteFilePath(), exe);
        // The link's permissions are not pushed onto the game through it.
        QCOMPARE(QFile::permissions(exe), exePermissions);
        // Turning the wish off afterwards leaves the shortcut.
        window->shortcutWanted = false;
        QVERIFY(QFileInfo(link).isSymLink());
    }
}

void MainWindowTest::shortcutDirect()
{
    if (!m_desktop.startsWith(m_home.path()))
        QSKIP("the desktop of this platform cannot be moved into the test's folder");
    QDir(m_desktop).removeRecursively();
    QVERIFY(QDir().mkpath(m_desktop));
    ConfigStore::instance().clear();
    loadTestConfig(R"({"constants": {"FolderGame": "MyGame"}})");
    const QString link = m_desktop + QStringLiteral("/MyGame.lnk");
    TestDir dir;

    // An empty path, a missing file and a folder must each leave the desktop empty, not give a
    // link that leads nowhere.
    createDesktopShortcut(QString());
    createDesktopShortcut(dir.filePath(QStringLiteral("missing.bin")));
    createDesktopShortcut(dir.createDir(QStringLiteral("a folder")));
    QVERIFY(QDir(m_desktop).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot));

    // Something of the player's already there is not replaced.
    const QString exe = dir.createFile(QStringLiteral("Game.bin"), "exe");
    // The temporary QFile creates an empty file and closes it at the end of the statement, which
    // leaves an ordinary file under the link's name.
    QVERIFY(QFile(link).open(QIODevice::WriteOnly));
    QFile::setPermissions(link, QFileDevice::ReadOwner);
    createDesktopShortcut(exe);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFile::remove(link));

    // With the name free again the same call makes the link, so the refusal before was due to the
    // file in the way and not to the executable.
    createDesktopShortcut(exe);
    QCOMPARE(QFileInfo(QFileInfo(link).symLinkTarget()).absoluteFilePath(), exe);
}

void MainWindowTest::errorFlow_data()
{
    QTest::addColumn<QByteArray>("carrier"); // null: no command-line argument
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("manifestLeft");
    // The first entry is sound and the second is not, so the run fails halfway. The file already
    // installed has to stay recorded, which is why this row alone expects a manifest.
    PackageFixture damaged(packageKey());
    damaged.add(QStringLiteral("data/first.txt"), "first")
        .addRaw(QStringLiteral("data/second.txt"), "12", "not a payload");
    QTest::newRow("damaged package")
        << damaged.carrier() << QByteArray() << QColor(255, 102, 102, 255) << true;
    // The configured failure colour is tried here; the other rows expect the built-in one.
    QTest::newRow("no carrier") << QByteArray() << QByteArray(R"(, "TextExFailColor": "#aabbcc")")
                                << QColor(0xaa, 0xbb, 0xcc) << false;
    QTest::newRow("carrier without a package")
        << QByteArray("just a program") << QByteArray() << QColor(255, 102, 102, 255) << false;
}

void MainWindowTest::errorFlow()
{
    QFETCH(QByteArray, carrier);
    QFETCH(QByteArray, constants);
    QFETCH(QColor, colour);
    QFETCH(bool, manifestLeft);
    Game game;
    auto window = build(config(true, QByteArray(), constants));
    // Comes after build(), because the trial worker takes its settings from the same store the
    // window was configured from.
    const QString expected = workerError(carrier);
    QVERIFY(!expected.isEmpty());
    Ui::MainWindow *ui = form(*window);
    if (!carrier.isNull())
        window->exePath = game.carrier(carrier);
    window->applyGamePath(game.exe);
    CloseWatcher closes;
    window->installEventFilter(&closes);

    BoxHook hook;
    QString statusWhileShown;
    bool controlsBackWhileShown = false;
    // Gathers the state while the error box is open: the controls are usable again by then, but
    // the status line still shows the running text.
    hook.whileShown = [&](const BoxHook::Box &) {
        statusWhileShown = ui->LabelLog->text();
        controlsBackWhileShown = ui->InstallButton->isEnabled() &&
                                 ui->SelectDirButton->isEnabled() && ui->CloseButton->isEnabled();
    };
    window->on_InstallButton_clicked();
    QTRY_COMPARE(hook.boxes.size(), 1);
    QCOMPARE(hook.boxes[0].title, QStringLiteral("Lỗi"));
    QCOMPARE(hook.boxes[0].text, expected);
    QCOMPARE(hook.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(hook.boxes[0].buttons, QStringList{QStringLiteral("OK")});
    // The box comes first; the status only after it is closed.
    QCOMPARE(statusWhileShown, QStringLiteral("installing"));
    QVERIFY(controlsBackWhileShown);
    QCOMPARE(ui->LabelLog->text(), QStringLiteral("Cài đặt thất bại!"));
    QCOMPARE(ui->LabelLog->textColor(), colour);
    // A failed run leaves the window open for another try, unlike a finished one.
    QCOMPARE(closes.closes, 0);
    QVERIFY(!ui->ProgressBar->isHidden()); // left as it was when the error came
    QCOMPARE(QFileInfo::exists(game.path(QStringLiteral("Nyxor/nyxor_install.json"))),
             manifestLeft);
    // What was installed before the error can be removed, so the uninstall button follows the
    // manifest's presence and not the success of the run.
    QCOMPARE(ui->UninstallButton->isEnabled(), manifestLeft);

    // And again: a second run on a fresh thread, the first one's thread gone.
    QTRY_VERIFY(!window->installThread);
    // Pressed without resetting anything by hand, so this also shows that the failed run left the
    // window ready to start.
    window->on_InstallButton_clicked();
    QTRY_COMPARE(hook.boxes.size(), 2);
    QCOMPARE(hook.boxes[1].text, expected);
    QTRY_VERIFY(!window->installThread);
}

void MainWindowTest::retryBeforeOldThreadIsGone()
{
    Game game;
    auto window = build(config(true));
    window->applyGamePath(game.exe); // no carrier: the first run fails at once
    // Long enough that the second run is still at work when the checks below are reached; a short
    // one could finish and clear installThread by itself.
    const QString longCarrier = game.carrier(manyEntries(20000).carrier());
    QPointer<QThread> first;
    QPointer<QThread> second;
    BoxHook hook;
    // Pressed again as soon as the error is up, before the first thread has been deleted.
    hook.whileShown = [&](const BoxHook::Box &) {
        // Keeps the hook to a single retry. A further box would otherwise start a third run.
        if (second)
            return;
        // The box is opened while the failed run's thread object still exists, so the window owns
        // two threads from here until the first is deleted.
        first = window->installThread;
        window->exePath = longCarrier;
        window->on_InstallButton_clicked();
        second = window->installThread;
    };
    window->on_InstallButton_clicked();
    QTRY_COMPARE(hook.boxes.size(), 1);
    QVERIFY(second);
    QVERIFY(second != first);
    QTRY_VERIFY(!first);
    // The first thread's end does not make the window forget the running one.
    QCOMPARE(window->installThread, second.data());
    // The window has to keep hold of this thread, as its destructor can only stop and wait for a
    // run it still knows of.
    QVERIFY(second->isRunning());
    window.reset();
    QVERIFY(!second);
    QCOMPARE(hook.boxes.size(), 1);
}

void MainWindowTest::destroyedDuringInstall()
{
    Game game;
    constexpr int count = 20000;
    const PackageFixture package = manyEntries(count);
    auto window = build(config(true));
    window->exePath = game.carrier(package.carrier());
    window->applyGamePath(game.exe);
    BoxHook hook;
    window->on_InstallButton_clicked();
    QPointer<QThread> thread = window->installThread;
    QVERIFY(thread);
    // The spy has to be attached while the thread exists. It keeps its count after the thread is
    // deleted, so it can be read once the window is gone.
    QSignalSpy threadFinished(thread.data(), &QThread::finished);
    // Waits for files to appear, so that the window is destroyed in the middle of the writing and
    // not before the worker has begun.
    QTRY_VERIFY(QDir(game.path(QStringLiteral("p"))).count() > 50);

    window.reset();
    QVERIFY(!thread); // waited for and deleted with the window, never left running
    QCOMPARE(threadFinished.count(), 1);
    QVERIFY(hook.boxes.isEmpty()); // a stopped run reports nothing
    const QStringList present = game.filesUnder(QStringLiteral("p"));
    // Guards the test itself: on a machine fast enough to finish all 20000 files first, the
    // comparison below would hold without anything having been stopped.
    QVERIFY2(present.size() < count, "the install ended before the window; nothing was stopped");
    // The stopped run records exactly the files it left on disk, so a file cut off halfway or
    // written but not listed would fail here.
    QCOMPARE(game.manifestPaths(), present);
}

void MainWindowTest::destroyedRightAfterCompletion()
{
    Game game;
    constexpr int count = 3000; // a manifest that takes a moment to write
    const PackageFixture package = manyEntries(count);
    auto window = build(config(true));
    window->exePath = game.carrier(package.carrier());
    window->applyGamePath(game.exe);
    CloseWatcher closes;
    window->installEventFilter(&closes);
    BoxHook hook;
    hook.answer = QStringLiteral("Không");
    window->on_InstallButton_clicked();
    QPointer<QThread> thread = window->installThread;
    // Under Wine, beside the other suites, the 3000 files took 21 s, and up to 70 s on a
    // loaded machine: the wait is for the end of the run, not a measure of its speed.
    QTRY_VERIFY_WITH_TIMEOUT(closes.closes >= 1, 180000);
    // The program ends its event loop on that close and destroys the window at once.
    window.reset();
    // As in destroyedDuringInstall, the thread must be gone along with the window, but here the
    // run has to be allowed to finish and not be cut short.
    QVERIFY(!thread);
    // The dialog can be answered while the worker is still writing its manifest. A full list of
    // 3000 shows that destroying the window waited for that last step.
    QCOMPARE(game.manifestPaths().size(), count);
    QCOMPARE(game.filesUnder(QStringLiteral("p")).size(), count);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_installflow.moc"
