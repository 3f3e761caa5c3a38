// The game location: picked executables and folders, the readiness they give, the uninstall
// button following the manifest, and the busy state that switches the controls off.

#include "TestDir.h"
#include "WindowFixture.h"
#include "config/ConfigStore.h"
#include "ui/ButtonHovered.h"
#include "ui/MainWindow.h"
#include "ui/StrokedLabel.h"
#include "ui_MainWindow.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QColor kReadyDefault(100, 255, 100, 255);
const QColor kNotReadyDefault(255, 178, 102, 255);

QByteArray config(bool fileMode, bool backup, const QByteArray &extraConstants = QByteArray())
{
    return QByteArray(R"({"general": {"checkSteam": false, "trueFile_falseFolder": )") +
           (fileMode ? "true" : "false") + R"(, "EnableBackup": )" + (backup ? "true" : "false") +
           R"(}, "constants": {"GameExecutable": "Game.bin", "FolderData": "data",
                "FolderGame": "MyGame", "TextExReady": "ready", "TextExNotReady": "not ready",
                "SteamFound": "found by steam")" +
           extraConstants + "}}";
}

// Whether a hover effect is installed: it reacts to the button being entered.
bool hoverInstalled(QWidget *button, ButtonHovered *effects)
{
    QSignalSpy hovered(effects, &ButtonHovered::hovered);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    return hovered.count() == 1;
}

// Answers the next file dialog: records where it starts, then picks a path or cancels.
struct DialogAnswer
{
    QString pick; // empty: cancel
    QString startFolder;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool seen = false;
    QString complaint; // a box the dialog raised instead of accepting

    void arm()
    {
        QTimer::singleShot(20, qApp, [this] { answer(); });
    }
    void answer()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            arm();
            return;
        }
        seen = true;
        startFolder = dialog->directory().absolutePath();
        mode = dialog->fileMode();
        if (pick.isEmpty()) {
            dialog->reject();
            return;
        }
        // Gone to and typed in, as a player would: the folder is opened and the whole path is
        // typed, so the answer does not hang on the dialog's list having loaded (it loads in
        // the background and is slow under load).
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!name) {
            dialog->reject();
            return;
        }
        const QFileInfo info(pick);
        const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        dialog->setDirectory(folder);
        // The list loads the folder in the background; until it has, it may still select an
        // entry of the folder it showed before, which would win over the typed name.
        auto *model = dialog->findChild<QFileSystemModel *>();
        QElapsedTimer waited;
        waited.start();
        while (model && waited.elapsed() < 5000 &&
               (model->rootPath() != folder || model->canFetchMore(model->index(folder))))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        name->setText(info.isDir() ? QString() : info.fileName());
        for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>()) {
            if (view->selectionModel())
                view->selectionModel()->clearSelection();
        }
        // A refusal of the dialog's own would wait forever: record it and give up.
        QTimer::singleShot(3000, dialog, [this, dialog] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                complaint = box->text();
                box->reject();
                dialog->reject();
            }
        });
        static_cast<QDialog *>(dialog)->accept(); // checks the selection like the OK button
    }
};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void executablePick_data();
    void executablePick();
    void dataFolderAddedLater();
    void folderPick();
    void steamFoundText_data();
    void steamFoundText();
    void uninstallFollowsManifest_data();
    void uninstallFollowsManifest();
    void busyAndAfter_data();
    void busyAndAfter();
    void picker_data();
    void picker();

private:
    std::unique_ptr<MainWindow> build(const QByteArray &json);
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }
};

std::unique_ptr<MainWindow> MainWindowTest::build(const QByteArray &json)
{
    return buildWindow(json);
}

void MainWindowTest::executablePick_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<QByteArray>("colours"); // extra constants
    QTest::addColumn<bool>("ready");
    const QByteArray colours =
        R"(, "TextExReadyColor": "#010203", "TextExNotReadyColor": "#040506")";
    QTest::newRow("configured name, data folder")
        << QStringLiteral("Game.bin") << true << QByteArray() << true;
    QTest::newRow("configured colours") << QStringLiteral("Game.bin") << true << colours << true;
    // Windows opens the configured executable in any letter case, and so does a Windows game
    // copied to a case-sensitive disk: the one file there is the game's.
    QTest::newRow("name differs in letter case")
        << QStringLiteral("game.bin") << true << QByteArray() << true;
    QTest::newRow("other executable") << QStringLiteral("Launcher.bin") << true << colours << false;
    QTest::newRow("no data folder") << QStringLiteral("Game.bin") << false << QByteArray() << false;
}

void MainWindowTest::executablePick()
{
    QFETCH(QString, name);
    QFETCH(bool, withData);
    QFETCH(QByteArray, colours);
    QFETCH(bool, ready);
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/") + name, "exe");
    if (withData)
        dir.createDir(QStringLiteral("game/data"));
    auto window = build(config(true, false, colours));
    Ui::MainWindow *ui = form(*window);

    window->applyGamePath(exe);
    QCOMPARE(window->gameExePath, exe);
    QCOMPARE(window->gameFolder, dir.filePath(QStringLiteral("game")));
    QCOMPARE(ui->InstallButton->isEnabled(), ready);
    QCOMPARE(hoverInstalled(ui->InstallButton, window->installEffects), ready);
    QCOMPARE(ui->LabelLog->text(), ready ? QStringLiteral("ready") : QStringLiteral("not ready"));
    const QColor readyColour = colours.isEmpty() ? kReadyDefault : QColor(1, 2, 3);
    const QColor notReadyColour = colours.isEmpty() ? kNotReadyDefault : QColor(4, 5, 6);
    QCOMPARE(ui->LabelLog->textColor(), ready ? readyColour : notReadyColour);
    // The path is shown whatever the readiness, typed in one character at a time.
    QCOMPARE(ui->DirectoryBox->toPlainText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(ui->DirectoryBox->toPlainText(), exe, 10000);
    QTRY_VERIFY(!window->directoryTimer->isActive());
    QCOMPARE(ui->DirectoryBox->toPlainText(), exe);
}

void MainWindowTest::dataFolderAddedLater()
{
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/Game.bin"), "exe");
    auto window = build(config(true, false));
    Ui::MainWindow *ui = form(*window);
    window->applyGamePath(exe);
    QVERIFY(!ui->InstallButton->isEnabled());
    QCOMPARE(ui->LabelLog->text(), QStringLiteral("not ready"));
    dir.createDir(QStringLiteral("game/data"));
    window->applyGamePath(exe);
    QVERIFY(ui->InstallButton->isEnabled());
    QCOMPARE(ui->LabelLog->text(), QStringLiteral("ready"));
    // A data entry that is a file is not the data folder.
    TestDir other;
    const QString otherExe = other.createFile(QStringLiteral("game/Game.bin"), "exe");
    other.createFile(QStringLiteral("game/data"), "not a folder");
    window->applyGamePath(otherExe);
    QVERIFY(!ui->InstallButton->isEnabled());
}

void MainWindowTest::folderPick()
{
    TestDir dir;
    // Nothing needs to exist: the install command tests the folder before it writes.
    const QString picked = dir.filePath(QStringLiteral("Steam/common"));
    auto window = build(config(false, false));
    Ui::MainWindow *ui = form(*window);
    window->applyGamePath(picked);
    QCOMPARE(window->gameExePath, picked + QStringLiteral("/MyGame/Game.bin"));
    QCOMPARE(window->gameFolder, picked + QStringLiteral("/MyGame"));
    QVERIFY(ui->InstallButton->isEnabled());
    QVERIFY(hoverInstalled(ui->InstallButton, window->installEffects));
    QCOMPARE(ui->LabelLog->text(), QStringLiteral("ready"));
    QCOMPARE(ui->LabelLog->textColor(), kReadyDefault);
    QTRY_COMPARE_WITH_TIMEOUT(ui->DirectoryBox->toPlainText(), picked + QStringLiteral("/MyGame"),
                              10000);
}

void MainWindowTest::steamFoundText_data()
{
    QTest::addColumn<bool>("samePath");
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QString>("text");
    QTest::newRow("the executable Steam found") << true << true << QStringLiteral("found by steam");
    QTest::newRow("another executable") << false << true << QStringLiteral("ready");
    QTest::newRow("Steam found nothing") << true << false << QStringLiteral("ready");
}

void MainWindowTest::steamFoundText()
{
    QFETCH(bool, samePath);
    QFETCH(bool, detected);
    QFETCH(QString, text);
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/Game.bin"), "exe");
    dir.createDir(QStringLiteral("game/data"));
    const QString other = dir.createFile(QStringLiteral("other/Game.bin"), "exe");
    dir.createDir(QStringLiteral("other/data"));
    auto window = build(config(true, false));
    window->steamDetected = detected;
    window->steamExePath = exe;
    window->applyGamePath(samePath ? exe : other);
    QCOMPARE(form(*window)->LabelLog->text(), text);
    QCOMPARE(form(*window)->LabelLog->textColor(), kReadyDefault);
}

void MainWindowTest::uninstallFollowsManifest_data()
{
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QString>("manifest"); // relative to the game folder; empty: none
    QTest::addColumn<bool>("enabled");
    const QString standard = QStringLiteral("Nyxor/nyxor_install.json");
    const QByteArray custom = R"(, "PatchManifestFile": "Mod/state.json")";
    QTest::newRow("backups on, manifest") << true << true << QByteArray() << standard << true;
    QTest::newRow("backups on, no manifest") << true << true << QByteArray() << QString() << false;
    QTest::newRow("backups off, manifest") << true << false << QByteArray() << standard << false;
    QTest::newRow("configured manifest")
        << true << true << custom << QStringLiteral("Mod/state.json") << true;
    QTest::newRow("configured manifest, standard file only")
        << true << true << custom << standard << false;
    QTest::newRow("folder mode, manifest") << false << true << QByteArray() << standard << true;
    // Not ready still shows the folder's uninstall state.
    QTest::newRow("not ready, manifest") << true << true << QByteArray() << standard << true;
}

void MainWindowTest::uninstallFollowsManifest()
{
    QFETCH(bool, fileMode);
    QFETCH(bool, backup);
    QFETCH(QByteArray, extra);
    QFETCH(QString, manifest);
    QFETCH(bool, enabled);
    TestDir dir;
    const bool notReady = QByteArray(QTest::currentDataTag()).startsWith("not ready");
    const QString exe = dir.createFile(QStringLiteral("root/MyGame/Game.bin"), "exe");
    if (!notReady)
        dir.createDir(QStringLiteral("root/MyGame/data"));
    if (!manifest.isEmpty())
        dir.createFile(QStringLiteral("root/MyGame/") + manifest, "{}");
    auto window = build(config(fileMode, backup, extra));
    Ui::MainWindow *ui = form(*window);
    window->applyGamePath(fileMode ? exe : dir.filePath(QStringLiteral("root")));
    QCOMPARE(window->gameFolder, dir.filePath(QStringLiteral("root/MyGame")));
    QCOMPARE(ui->InstallButton->isEnabled(), !notReady);
    QCOMPARE(ui->UninstallButton->isEnabled(), enabled);
    QCOMPARE(ui->UninstallButton->isHidden(), !backup);

    // The button follows the folder, not the history: a pick without a manifest turns it off.
    TestDir empty;
    const QString bare = empty.createFile(QStringLiteral("root/MyGame/Game.bin"), "exe");
    window->applyGamePath(fileMode ? bare : empty.filePath(QStringLiteral("root")));
    QVERIFY(!ui->UninstallButton->isEnabled());
}

void MainWindowTest::busyAndAfter_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("withManifest");
    QTest::newRow("ready, manifest") << true << true;
    QTest::newRow("ready, no manifest") << true << false;
    QTest::newRow("not ready, manifest") << false << true;
    QTest::newRow("not ready, no manifest") << false << false;
}

void MainWindowTest::busyAndAfter()
{
    QFETCH(bool, ready);
    QFETCH(bool, withManifest);
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/Game.bin"), "exe");
    if (ready)
        dir.createDir(QStringLiteral("game/data"));
    if (withManifest)
        dir.createFile(QStringLiteral("game/Nyxor/nyxor_install.json"), "{}");
    auto window = build(config(true, true));
    Ui::MainWindow *ui = form(*window);
    window->applyGamePath(exe);
    QCOMPARE(ui->InstallButton->isEnabled(), ready);
    QCOMPARE(ui->UninstallButton->isEnabled(), withManifest);

    window->setControlsBusy(true);
    for (QPushButton *button :
         {ui->SelectDirButton, ui->InstallButton, ui->CloseButton, ui->UninstallButton})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(!hoverInstalled(ui->SelectDirButton, window->selectDirEffects));
    QVERIFY(!hoverInstalled(ui->CloseButton, window->closeEffects));
    QVERIFY(!hoverInstalled(ui->InstallButton, window->installEffects));
    // The link buttons are not part of the busy state.
    QVERIFY(hoverInstalled(ui->WebButton, window->webEffects));

    window->setControlsBusy(false);
    // The install button comes back whatever the readiness was.
    QVERIFY(ui->SelectDirButton->isEnabled());
    QVERIFY(ui->InstallButton->isEnabled());
    QVERIFY(ui->CloseButton->isEnabled());
    QCOMPARE(ui->UninstallButton->isEnabled(), withManifest);
    QVERIFY(hoverInstalled(ui->SelectDirButton, window->selectDirEffects));
    QVERIFY(hoverInstalled(ui->CloseButton, window->closeEffects));
    QVERIFY(hoverInstalled(ui->InstallButton, window->installEffects));

    // A second round does not stack a second copy of an effect.
    window->setControlsBusy(true);
    window->setControlsBusy(false);
    QVERIFY(hoverInstalled(ui->InstallButton, window->installEffects));
}

void MainWindowTest::picker_data()
{
    QTest::addColumn<bool>("fileMode");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("executable picked") << true << false;
    QTest::newRow("executable dialog cancelled") << true << true;
    QTest::newRow("folder picked") << false << false;
    QTest::newRow("folder dialog cancelled") << false << true;
}

void MainWindowTest::picker()
{
    QFETCH(bool, fileMode);
    QFETCH(bool, cancel);
    TestDir dir;
    const QString carrier = dir.createFile(QStringLiteral("download/setup.bin"), "carrier");
    const QString firstExe = dir.createFile(QStringLiteral("first/MyGame/Game.bin"), "exe");
    dir.createDir(QStringLiteral("first/MyGame/data"));
    const QString secondExe = dir.createFile(QStringLiteral("second/MyGame/Game.bin"), "exe");
    dir.createDir(QStringLiteral("second/MyGame/data"));
    auto window = build(config(fileMode, false));
    Ui::MainWindow *ui = form(*window);
    window->exePath = carrier;

    // No game yet: the dialog starts at the carrier.
    DialogAnswer first;
    first.pick = fileMode ? firstExe : dir.filePath(QStringLiteral("first"));
    first.arm();
    window->on_SelectDirButton_clicked();
    QVERIFY(first.seen);
    QCOMPARE(first.complaint, QString());
    QCOMPARE(first.startFolder, dir.filePath(QStringLiteral("download")));
    QCOMPARE(first.mode, fileMode ? QFileDialog::ExistingFile : QFileDialog::Directory);
    QCOMPARE(window->gameExePath, firstExe);
    QVERIFY(ui->InstallButton->isEnabled());

    // With a game: the dialog starts there; cancelling changes nothing.
    const QString logBefore = ui->LabelLog->text();
    DialogAnswer second;
    second.pick = cancel     ? QString()
                  : fileMode ? secondExe
                             : dir.filePath(QStringLiteral("second"));
    second.arm();
    window->on_SelectDirButton_clicked();
    QVERIFY(second.seen);
    QCOMPARE(second.complaint, QString());
    QCOMPARE(second.startFolder, QFileInfo(firstExe).absolutePath());
    QCOMPARE(window->gameExePath, cancel ? firstExe : secondExe);
    QCOMPARE(window->gameFolder, QFileInfo(cancel ? firstExe : secondExe).absolutePath());
    QCOMPARE(ui->LabelLog->text(), logBefore);
}

QTEST_MAIN(MainWindowTest)
#include "tst_gamelocation.moc"
