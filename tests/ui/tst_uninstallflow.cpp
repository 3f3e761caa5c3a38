// The uninstall command from the window: nothing to remove, a locked file, the confirmation and
// its refusal, a removal that puts the game back, and one that fails on a damaged manifest.

#include "BoxHook.h"
#include "FolderBusyRows.h"
#include "PackageFixture.h"
#include "TestDir.h"
#include "WindowFixture.h"
#include "config/ConfigStore.h"
#include "install/PackageFormat.h"
#include "install/StartInstall.h"
#include "platform/GameFolderLock.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The built-in button texts. BoxHook answers a box by the text of the button to press, so these
// must match the window's defaults letter for letter.
const QString kSure = QStringLiteral("Chắc");
const QString kCancel = QStringLiteral("Thôi");
const QString kBlockedText =
    QStringLiteral("Không gỡ được vì file này đang bị khoá hoặc chỉ đọc:\n%1\n\n"
                   "Nếu game đang mở thì tắt game rồi thử lại nhé.");
// The default place of the manifest, relative to the game folder. The PatchManifestFile constant
// can move it, as one row of blocked_data() does.
const QString kManifest = QStringLiteral("Nyxor/nyxor_install.json");

// The second argument is raw JSON pasted in after the last constant, so it must begin with a
// comma, as in: , "BtnSure": "Go". Left empty, it adds nothing and the object stays valid.
QByteArray config(bool backup, const QByteArray &constants = QByteArray())
{
    return QByteArray(R"({"general": {"checkSteam": false, "EnableBackup": )") +
           (backup ? "true" : "false") + R"(},
        "constants": {"GameExecutable": "Game.bin", "FolderData": "data", "GameVersion": "1.0",
                      "TextExReady": "ready")" +
           constants + "}}";
}

// A game folder as the game's installer left it; install() patches it like the window's worker.
struct Game
{
    TestDir dir;
    QString folder;
    QString exe;
    // Relative names and contents from before any patch. A removal has fully succeeded when now()
    // equals this again.
    QMap<QString, QByteArray> original;

    Game()
    {
        exe = dir.createFile(QStringLiteral("game/Game.bin"), "game executable");
        folder = dir.filePath(QStringLiteral("game"));
        dir.createFile(QStringLiteral("game/data/script.txt"), "original script");
        // The package does not touch this file. It is part of the snapshots, so a removal that
        // went too far would show.
        dir.createFile(QStringLiteral("game/data/keep.txt"), "untouched");
        original = TestDir::snapshot(folder);
    }
    // Overwrites the script and adds two files; with backups on, keeps copies and the manifest.
    bool install() const
    {
        // The key is made from the same two values that config() writes as GameExecutable and
        // GameVersion; change them in both places together.
        PackageFixture package(
            PackageFormat::packageKey(QStringLiteral("Game.bin"), QStringLiteral("1.0")));
        package.add(QStringLiteral("data/script.txt"), "translated script")
            .add(QStringLiteral("data/new.txt"), "added")
            .add(QStringLiteral("data/fonts/vi.bin"), "font");
        // Lies beside the game folder and not inside it, so the package never appears in a
        // snapshot.
        const QString carrier = dir.createFile(QStringLiteral("setup.bin"), package.carrier());
        // With the settings the window gives its own worker.
        StartInstall worker(InstallSettings::fromConfig(ConfigStore::instance()));
        // Set by a direct connection, because the worker lives on this thread; it is therefore up
        // to date when exportGameData() returns. It stays false if the install does not finish,
        // and each caller stops on that with QVERIFY.
        bool finished = false;
        QObject::connect(&worker, &StartInstall::installationFinished, &worker,
                         [&finished] { finished = true; });
        worker.exportGameData(carrier, exe);
        return finished;
    }
    QString path(const QString &rel) const { return folder + QLatin1Char('/') + rel; }
    // Reads the folder afresh each time. Two equal results mean that no file was added, removed or
    // changed in between.
    QMap<QString, QByteArray> now() const { return TestDir::snapshot(folder); }
};

} // namespace

// The name has to stay: form() reads window.ui, which MainWindow opens to a class called this.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void nothingToRemove_data();
    void nothingToRemove();
    void blocked_data();
    void blocked();
    void readOnlyFileBlocks();
    void entriesThatDoNotBlock();
    void declined_data();
    void declined();
    void succeeded_data();
    void succeeded();
    void leftChangedFiles_data();
    void leftChangedFiles();
    void failed_data();
    void failed();
    void folderBusy_data();
    void folderBusy();
    void refreshLeavesARunningInstallAlone();

private:
    std::unique_ptr<MainWindow> build(const QByteArray &json);
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }
};

// Must come before Game::install(), which takes its settings from the ConfigStore. The other way
// round, the game would be patched without the backup setting the test asks for.
std::unique_ptr<MainWindow> MainWindowTest::build(const QByteArray &json)
{
    return buildWindow(json);
}

void MainWindowTest::nothingToRemove_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("backups off") << false;
    QTest::newRow("manifest deleted by hand") << true;
}

void MainWindowTest::nothingToRemove()
{
    QFETCH(bool, backup);
    Game game;
    auto window = build(config(backup));
    Ui::MainWindow *ui = form(*window);
    QVERIFY(game.install());
    // With backups off the install writes no manifest, so one is placed by hand. The button must
    // stay off all the same, which shows that the setting counts and not just the file.
    if (!backup) // as an earlier build with backups on would have left it
        game.dir.createFile(QStringLiteral("game/") + kManifest, R"({"files": []})");
    window->applyGamePath(game.exe);
    QCOMPARE(ui->UninstallButton->isEnabled(), backup);
    // Removed only after the button was enabled, so the click below meets a button that no longer
    // matches the disk.
    if (backup)
        QVERIFY(QFile::remove(game.path(kManifest)));
    const auto before = game.now();
    const QString status = ui->LabelLog->text();

    BoxHook hook;
    // Called as a function, which works even while the button is disabled; a simulated click would
    // do nothing in the first row.
    window->on_UninstallButton_clicked();
    // Gives a box that opens late the time to be seen; without the wait an empty list would prove
    // little.
    QTest::qWait(100);
    QVERIFY(hook.boxes.isEmpty());
    // In the second row the button was on before the click, so the command itself must have
    // noticed the missing manifest and switched it off.
    QVERIFY(!ui->UninstallButton->isEnabled());
    QVERIFY(ui->InstallButton->isEnabled());
    QCOMPARE(ui->LabelLog->text(), status);
    QCOMPARE(game.now(), before);
}

void MainWindowTest::blocked_data()
{
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("inTheWay"); // a folder made in place of this entry
    QTest::addColumn<QString>("manifest"); // where the manifest is, relative to the game
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("folder in place of a listed file")
        << QByteArray() << QStringLiteral("data/new.txt") << kManifest
        << QStringLiteral("Chưa gỡ được")
        << QString(kBlockedText).replace(QLatin1String("%1"), QLatin1String("data/new.txt"));
    QTest::newRow("folder in place of the replaced file")
        << QByteArray() << QStringLiteral("data/script.txt") << kManifest
        << QStringLiteral("Chưa gỡ được")
        << QString(kBlockedText).replace(QLatin1String("%1"), QLatin1String("data/script.txt"));
    // The configured text uses %1 twice and both must be filled in. The raw string has its own
    // delimiter because the text contains a bracket followed by a quote, which would end a plain
    // one.
    QTest::newRow("configured texts")
        << QByteArray(
               R"x(, "MsgUninstallBlockedTitle": "Locked", "MsgUninstallBlockedText": "Close %1 first (%1)")x")
        << QStringLiteral("data/fonts/vi.bin") << kManifest << QStringLiteral("Locked")
        << QStringLiteral("Close data/fonts/vi.bin first (data/fonts/vi.bin)");
    QTest::newRow("manifest cannot be opened")
        << QByteArray() << kManifest << kManifest << QStringLiteral("Chưa gỡ được")
        << QString(kBlockedText).replace(QLatin1String("%1"), kManifest);
    // The one case without an install: the game is unpatched and only a folder stands where the
    // configured manifest would be. That is enough to enable the button, and the command then has
    // to report the path it could not open.
    QTest::newRow("configured manifest cannot be opened")
        << QByteArray(R"(, "PatchManifestFile": "Mod/state.json")")
        << QStringLiteral("Mod/state.json") << QStringLiteral("Mod/state.json")
        << QStringLiteral("Chưa gỡ được")
        << QString(kBlockedText).replace(QLatin1String("%1"), QLatin1String("Mod/state.json"));
}

void MainWindowTest::blocked()
{
    QFETCH(QByteArray, constants);
    QFETCH(QString, inTheWay);
    QFETCH(QString, manifest);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Game game;
    auto window = build(config(true, constants));
    Ui::MainWindow *ui = form(*window);
    if (manifest == kManifest)
        QVERIFY(game.install());
    // A folder cannot be opened for writing as a file, whoever runs the test.
    QVERIFY(QFile::remove(game.path(inTheWay)) || !QFileInfo::exists(game.path(inTheWay)));
    // mkpath() also creates missing parents, which the "Mod" folder of the last row needs.
    QVERIFY(QDir().mkpath(game.path(inTheWay)));
    window->applyGamePath(game.exe);
    QVERIFY(ui->UninstallButton->isEnabled());
    // Taken with the obstacle already in place, so the comparison after the click covers only what
    // the command did.
    const auto before = game.now();
    const QString status = ui->LabelLog->text();

    BoxHook hook;
    window->on_UninstallButton_clicked();
    QCOMPARE(hook.boxes.size(), 1); // no confirmation asked
    QCOMPARE(hook.boxes[0].title, title);
    QCOMPARE(hook.boxes[0].text, text);
    QCOMPARE(hook.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(hook.boxes[0].buttons, QStringList{QStringLiteral("OK")});
    // The search for locked files comes before any removal. Had it run file by file during the
    // removal, some of the patch would already be gone here.
    QCOMPARE(game.now(), before);
    QCOMPARE(ui->LabelLog->text(), status);
    QVERIFY(ui->UninstallButton->isEnabled());
    QVERIFY(ui->InstallButton->isEnabled());
}

void MainWindowTest::readOnlyFileBlocks()
{
    // Some users, such as root, may write to read-only files, and then nothing would block.
    if (TestDir::permissionsBypassed())
        QSKIP("permissions do not stop this user; the folder rows of blocked() stand in");
    Game game;
    auto window = build(config(true));
    QVERIFY(game.install());
    QVERIFY(
        QFile::setPermissions(game.path(QStringLiteral("data/new.txt")), QFileDevice::ReadOwner));
    window->applyGamePath(game.exe);
    const auto before = game.now();
    BoxHook hook;
    window->on_UninstallButton_clicked();
    QCOMPARE(hook.boxes.size(), 1);
    // The one read-only file among all those listed must be named, by its path relative to the
    // game folder.
    QCOMPARE(hook.boxes[0].text,
             QString(kBlockedText).replace(QLatin1String("%1"), QLatin1String("data/new.txt")));
    QCOMPARE(game.now(), before);
}

void MainWindowTest::entriesThatDoNotBlock()
{
    Game game;
    auto window = build(config(true));
    // Outside the game folder, a folder that would block if it were looked at.
    game.dir.createDir(QStringLiteral("outside.txt"));
    // Three entries that must not stop the command: a file that no longer exists, a path leading
    // out of the game folder, and an empty path. The second would block if it were followed,
    // because a folder stands there.
    game.dir.createFile(QStringLiteral("game/") + kManifest,
                        R"({"files": [{"path": "gone.txt", "action": "added"},
                                      {"path": "../outside.txt", "action": "added"},
                                      {"path": "", "action": "added"}]})");
    window->applyGamePath(game.exe);
    BoxHook hook;
    // Declining ends the run at the question, so nothing is removed and the test is only about
    // what comes before it.
    hook.answers = {kCancel};
    window->on_UninstallButton_clicked();
    QCOMPARE(hook.boxes.size(), 1);
    QCOMPARE(hook.boxes[0].title, QStringLiteral("Gỡ Việt hóa?")); // straight to the question
}

void MainWindowTest::declined_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    const QString title = QStringLiteral("Gỡ Việt hóa?");
    const QString text = QStringLiteral(
        "Sẽ xoá toàn bộ file Việt hóa và trả lại file gốc của game.\nBạn chắc chưa?");
    QTest::newRow("Thôi") << kCancel << QByteArray() << title << text
                          << QStringList{kSure, kCancel};
    // Escape and CloseBox are answers that press no button; leaving the box in either way has to
    // count as a refusal.
    QTest::newRow("Escape") << BoxHook::Escape << QByteArray() << title << text
                            << QStringList{kSure, kCancel};
    QTest::newRow("closed") << BoxHook::CloseBox << QByteArray() << title << text
                            << QStringList{kSure, kCancel};
    QTest::newRow("configured texts, declined")
        << QStringLiteral("Keep")
        << QByteArray(
               R"(, "MsgUninstallConfirmTitle": "Remove?", "MsgUninstallConfirmText": "Really?",
                      "BtnSure": "Remove", "BtnCancel": "Keep")")
        << QStringLiteral("Remove?") << QStringLiteral("Really?")
        << QStringList{QStringLiteral("Remove"), QStringLiteral("Keep")};
    // The built-in confirming text is no longer the confirming button.
    QTest::newRow("configured texts, old text pressed")
        << kSure << QByteArray(R"(, "BtnSure": "Remove", "BtnCancel": "Keep")") << title << text
        << QStringList{QStringLiteral("Remove"), QStringLiteral("Keep")};
}

// Every row must leave the game, the status line and the buttons as they were. In the last row the
// answer is a text that no button carries any more, so it must not start the removal.
void MainWindowTest::declined()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, constants);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);
    Game game;
    auto window = build(config(true, constants));
    Ui::MainWindow *ui = form(*window);
    QVERIFY(game.install());
    window->applyGamePath(game.exe);
    const auto before = game.now();
    const QString status = ui->LabelLog->text();

    BoxHook hook;
    hook.answers = {answer};
    window->on_UninstallButton_clicked();
    QCOMPARE(hook.boxes.size(), 1);
    QCOMPARE(hook.boxes[0].title, title);
    QCOMPARE(hook.boxes[0].text, text);
    QCOMPARE(hook.boxes[0].icon, QMessageBox::Question);
    // The order counts as well: the confirming button first, the refusing one second.
    QCOMPARE(hook.boxes[0].buttons, buttons);
    QCOMPARE(game.now(), before);
    QCOMPARE(ui->LabelLog->text(), status);
    QVERIFY(ui->UninstallButton->isEnabled());
    QVERIFY(ui->InstallButton->isEnabled());
    QVERIFY(ui->SelectDirButton->isEnabled());
}

void MainWindowTest::succeeded_data()
{
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("sure");
    QTest::addColumn<QString>("removing");
    QTest::addColumn<QColor>("removingColour");
    QTest::addColumn<QString>("doneTitle");
    QTest::addColumn<QString>("doneText");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("built-in texts")
        << QByteArray() << kSure << QStringLiteral("Đang gỡ Việt hóa...")
        << QColor(255, 255, 0, 255) << QStringLiteral("Đã gỡ Việt hóa")
        << QStringLiteral("Đã gỡ xong Việt hóa nhé!") << QStringLiteral("Đã gỡ Việt hóa xong!")
        << QColor(100, 255, 100, 255);
    // The removal has no colour keys of its own: its running status takes TextInstallingColor and
    // its final one TextExReadyColor. The values are distinct, so mixing up the two would show.
    QTest::newRow("configured texts")
        << QByteArray(
               R"(, "BtnSure": "Go", "TextUninstalling": "removing", "TextInstallingColor": "#010101",
                      "MsgUninstallDoneTitle": "Gone", "MsgUninstallDoneText": "All gone",
                      "TextUninstallComplete": "removed", "TextExReadyColor": "#020202")")
        << QStringLiteral("Go") << QStringLiteral("removing") << QColor(1, 1, 1)
        << QStringLiteral("Gone") << QStringLiteral("All gone") << QStringLiteral("removed")
        << QColor(2, 2, 2);
}

void MainWindowTest::succeeded()
{
    QFETCH(QByteArray, constants);
    QFETCH(QString, sure);
    QFETCH(QString, removing);
    QFETCH(QColor, removingColour);
    QFETCH(QString, doneTitle);
    QFETCH(QString, doneText);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    Game game;
    auto window = build(config(true, constants));
    Ui::MainWindow *ui = form(*window);
    QVERIFY(game.install());
    // Makes sure the install changed something. Otherwise the comparison with the original at the
    // end would hold without any removal.
    QVERIFY(game.now() != game.original);
    window->applyGamePath(game.exe);
    QVERIFY(ui->UninstallButton->isEnabled());

    BoxHook hook;
    hook.answers = {sure};
    QString statusWhileDone;
    QColor colourWhileDone;
    bool controlsBackWhileDone = false;
    // Called while a box is open, for the confirmation too, so it leaves early unless the title is
    // that of the result box. It notes what the player sees behind that box, which can't be read
    // once the command has returned.
    hook.whileShown = [&](const BoxHook::Box &box) {
        if (box.title != doneTitle)
            return;
        statusWhileDone = ui->LabelLog->text();
        colourWhileDone = ui->LabelLog->textColor();
        // The other buttons must already work again behind the box, while the uninstall button is
        // off because there is nothing left to remove.
        controlsBackWhileDone = ui->InstallButton->isEnabled() &&
                                ui->SelectDirButton->isEnabled() && ui->CloseButton->isEnabled() &&
                                !ui->UninstallButton->isEnabled();
    };
    // Returns only when both boxes have been answered, so the checks that follow need no waiting.
    window->on_UninstallButton_clicked();
    QCOMPARE(hook.boxes.size(), 2);
    QCOMPARE(hook.boxes[1].title, doneTitle);
    QCOMPARE(hook.boxes[1].text, doneText);
    QCOMPARE(hook.boxes[1].icon, QMessageBox::Information);
    // The removing status stood until the result box was closed.
    QCOMPARE(statusWhileDone, removing);
    QCOMPARE(colourWhileDone, removingColour);
    QVERIFY(controlsBackWhileDone);
    QCOMPARE(ui->LabelLog->text(), status);
    QCOMPARE(ui->LabelLog->textColor(), colour);
    // The game folder is what it was before the patch.
    QCOMPARE(game.now(), game.original);
    QVERIFY(!ui->UninstallButton->isEnabled());
    QVERIFY(ui->InstallButton->isEnabled());
    // The readiness is untouched: the player can install again at once.
    QCOMPARE(window->gameExePath, game.exe);
}

void MainWindowTest::leftChangedFiles_data()
{
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("leftLine"); // %1 the count, %2 the backup folder
    QTest::newRow("built-in text")
        << QByteArray()
        << QStringLiteral("Có %1 file đã thay đổi sau khi cài (game được cập nhật?) "
                          "nên được giữ nguyên; bản gốc cũ của chúng vẫn nằm "
                          "trong:\n%2");
    QTest::newRow("configured text") << QByteArray(R"(, "MsgUninstallLeftFiles": "kept %1 in %2")")
                                     << QStringLiteral("kept %1 in %2");
}

void MainWindowTest::leftChangedFiles()
{
    // A game update changed a patched file after the install: it stays as the update made it,
    // its earlier original stays too, and the done box says how many and where.
    QFETCH(QByteArray, constants);
    QFETCH(QString, leftLine);
    Game game;
    auto window = build(config(true, constants));
    Ui::MainWindow *ui = form(*window);
    QVERIFY(game.install());
    // Written after the install, so the content is neither the original nor what the patch wrote.
    // That difference is how the removal can tell that the file is no longer its own.
    game.dir.createFile(QStringLiteral("game/data/script.txt"), "script from the update");
    window->applyGamePath(game.exe);
    BoxHook hook;
    hook.answers = {kSure};
    window->on_UninstallButton_clicked();
    QCOMPARE(hook.boxes.size(), 2);
    const QString backups = QDir::toNativeSeparators(game.path(QStringLiteral("Nyxor/bak")));
    // The extra line follows the usual text after a line break. The folder is put in last, so a
    // "%1" in its path could not be replaced by the count.
    QCOMPARE(hook.boxes[1].text, QStringLiteral("Đã gỡ xong Việt hóa nhé!\n") +
                                     QString(leftLine)
                                         .replace(QStringLiteral("%1"), QStringLiteral("1"))
                                         .replace(QStringLiteral("%2"), backups));
    QCOMPARE(game.dir.read(QStringLiteral("game/data/script.txt")),
             QByteArray("script from the update"));
    QCOMPARE(game.dir.read(QStringLiteral("game/Nyxor/bak/data/script.txt")),
             QByteArray("original script"));
    // This added file was not changed since the install, so it goes as usual; one changed file
    // does not hold back the rest.
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("data/new.txt"))));
    // The record of the left file stays, so the button does too.
    QVERIFY(ui->UninstallButton->isEnabled());
}

void MainWindowTest::failed_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    // The first manifest breaks off in the middle of an entry. The second is valid JSON but an
    // array, so parsing alone is not enough to detect it.
    QTest::newRow("manifest does not parse")
        << QByteArray(R"({"files": [{"path": )") << QByteArray()
        << QStringLiteral("Gỡ Việt hóa thất bại!") << QColor(255, 102, 102, 255);
    QTest::newRow("manifest is not an object, configured texts")
        << QByteArray("[1, 2]")
        << QByteArray(R"(, "TextUninstallFailed": "failed", "TextExFailColor": "#030303")")
        << QStringLiteral("failed") << QColor(3, 3, 3);
}

void MainWindowTest::failed()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, constants);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    Game game;
    auto window = build(config(true, constants));
    Ui::MainWindow *ui = form(*window);
    QVERIFY(game.install());
    // Replaces the good manifest after the install. The file still exists and can be opened, so
    // the button is on and the command gets past the check for locked files to the question.
    game.dir.createFile(QStringLiteral("game/") + kManifest, manifest);
    window->applyGamePath(game.exe);
    const auto before = game.now();

    BoxHook hook;
    hook.answers = {kSure};
    QString statusWhileShown;
    // Records the status line while the error box is open; the check below wants the failure text
    // to appear only once the box is closed.
    hook.whileShown = [&](const BoxHook::Box &box) {
        if (box.title == QLatin1String("Lỗi"))
            statusWhileShown = ui->LabelLog->text();
    };
    window->on_UninstallButton_clicked();
    // The confirmation comes first and the error second, so the damage is reported only after the
    // player agreed to the removal.
    QCOMPARE(hook.boxes.size(), 2);
    QCOMPARE(hook.boxes[1].title, QStringLiteral("Lỗi"));
    QCOMPARE(hook.boxes[1].text,
             QStringLiteral("Danh sách file đã cài bị hỏng, không gỡ tự động được."));
    QCOMPARE(hook.boxes[1].icon, QMessageBox::Critical);
    QCOMPARE(hook.boxes[1].buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(statusWhileShown != status);
    QCOMPARE(ui->LabelLog->text(), status);
    QCOMPARE(ui->LabelLog->textColor(), colour);
    // Nothing was removed; the manifest stays, so the button stays for another try.
    QCOMPARE(game.now(), before);
    QVERIFY(ui->UninstallButton->isEnabled());
    QVERIFY(ui->InstallButton->isEnabled());
}

void MainWindowTest::folderBusy_data()
{
    // The rows come from a shared header and must supply the four columns fetched below: held,
    // constants, status and colour.
    addFolderBusyRows();
}

void MainWindowTest::folderBusy()
{
    QFETCH(int, held);
    QFETCH(QByteArray, constants);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    Game game;
    auto window = build(config(true, constants));
    Ui::MainWindow *ui = form(*window);
    QVERIFY(game.install());
    window->applyGamePath(game.exe);
    QVERIFY(ui->UninstallButton->isEnabled());
    const auto installed = game.now();

    BoxHook hook;
    // Neither answer is used by the first click, which must show no box. They wait for the second
    // click: one for the question, one for the result.
    hook.answers = {kSure, QStringLiteral("OK")};
    {
        // Stands for another program working in the same folder. The lock lasts as long as this
        // object, so the closing brace gives the folder back and the second click can go through.
        GameFolderLock other;
        QVERIFY(other.tryLock(game.folder, GameFolderLock::Mode(held)));
        window->on_UninstallButton_clicked();
        QVERIFY(hook.boxes.isEmpty()); // refused before the confirmation
        QCOMPARE(ui->LabelLog->text(), status);
        QCOMPARE(ui->LabelLog->textColor(), colour);
        // The refusal has to come before any change to the game, and the buttons checked below
        // stay on so that the player can try again.
        QCOMPARE(game.now(), installed);
        QVERIFY(ui->UninstallButton->isEnabled());
        QVERIFY(ui->InstallButton->isEnabled());
        QVERIFY(ui->SelectDirButton->isEnabled());
    }

    // Once the other run is over the same window removes the patch.
    window->on_UninstallButton_clicked();
    // The question and the result. No new applyGamePath() is needed in between, so the refused
    // attempt left the window usable.
    QCOMPARE(hook.boxes.size(), 2);
    QCOMPARE(game.now(), game.original);
    QVERIFY(!ui->UninstallButton->isEnabled());
}

void MainWindowTest::refreshLeavesARunningInstallAlone()
{
    Game game;
    auto window = build(config(true));
    Ui::MainWindow *ui = form(*window);
    QVERIFY(game.install());
    // A second window or nyxpack is installing: its journal and temporary are in the patch
    // folder, and its lock is held.
    game.dir.createFile(QStringLiteral("game/Nyxor/nyxor_install.json.journal"),
                        "0badf00d {\"torn\n");
    game.dir.createFile(QStringLiteral("game/Nyxor/.nyxtmp-running"), "half written");
    // Includes the journal and the temporary file, so the comparison under the lock fails if the
    // refresh touches either of them.
    const auto running = game.now();
    {
        GameFolderLock other;
        QVERIFY(other.tryLock(game.folder, GameFolderLock::Exclusive));
        // Choosing the game refreshes the uninstall button, and a refresh may tidy up after a
        // killed run. While the lock is held that run is still alive, and deleting its journal
        // would take away its record of what it has done.
        window->applyGamePath(game.exe);
        QCOMPARE(game.now(), running);
        // The manifest of the earlier install is still there, so the button is on even though the
        // folder is busy.
        QVERIFY(ui->UninstallButton->isEnabled());
    }
    // The run was killed: the next refresh folds what it left.
    window->refreshUninstallButton();
    // With the lock free, both leftovers must go, although the journal's only line is cut short.
    // The manifest survives this, as the enabled button below shows.
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("Nyxor/nyxor_install.json.journal"))));
    QVERIFY(!QFileInfo::exists(game.path(QStringLiteral("Nyxor/.nyxtmp-running"))));
    QVERIFY(ui->UninstallButton->isEnabled());
}

QTEST_MAIN(MainWindowTest)
#include "tst_uninstallflow.moc"
