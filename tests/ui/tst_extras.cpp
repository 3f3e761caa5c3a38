// The desktop-shortcut toggle's images and the three link buttons.

#include "UiFixture.h"
#include "ui/MainWindow.h"
#include "ui/Startup.h"
#include "ui_MainWindow.h"

#include <QDesktopServices>
#include <QtTest>

#include <memory>

// Stands in for the desktop's browser and mail program.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Grows with each opened URL and keeps entries across data rows, so linkButtons() empties it
    // before its click.
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this by the name "open" given to setUrlHandler(), so it has to stay a
    // slot taking one QUrl; a rename here must be matched there.
    void open(const QUrl &url) { opened << url; }
};

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void shortcutImages_data();
    void shortcutImages();
    void shortcutAtStartup();
    void linkButtons_data();
    void linkButtons();

private:
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }

    TestDir m_dir;
    UrlCatcher m_catcher;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(makeTinyBundle(m_dir, m_dir.filePath(QStringLiteral("Resource.nyx"))));
    // Reads the bundle written one step earlier, so the order of these two checks matters.
    QVERIFY(loadAssetBundle(m_dir.path()));
    // Handlers are set per scheme. A data row with a URL of another scheme would go past the
    // catcher to the real desktop, so extend this list and the one in cleanupTestCase() together.
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_catcher, "open");
}

void MainWindowTest::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

// Builds the exact text the tests compare with, leading line break included: ":/on.png" gives a
// line break, then #ShortCutButton { border-image: url(:/on.png); }.
static QString rule(const QString &image)
{
    return QStringLiteral("\n#ShortCutButton { border-image: url(%1); }").arg(image);
}

void MainWindowTest::shortcutImages_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("onStyle");
    QTest::addColumn<QString>("offStyle");

    // Has no outer braces, so that a row can append a "widgets" member. Rows that leave it out run
    // in executable mode.
    const QByteArray folderMode = R"("general": {"trueFile_falseFolder": false})";
    QTest::newRow("built-in images")
        << QByteArray("{" + folderMode + "}")
        << rule(QStringLiteral(":/Assets/Image/buttonshortcuton.png"))
        << rule(QStringLiteral(":/Assets/Image/buttonshortcutoff.png"));
    // An image the bundle holds fades in; the final style is the same form.
    QTest::newRow("record with only image keeps the built-in on image")
        << QByteArray("{" + folderMode +
                      R"(, "widgets": {"ShortCutButton": {"image": "Assets/Image/custom.png"}}})")
        << rule(QStringLiteral(":/Assets/Image/buttonshortcuton.png"))
        << rule(QStringLiteral(":/Assets/Image/custom.png"));
    // The patch pair is present and enabled, yet folder mode must still show the plain pair. The
    // record's style comes first, and its closing line break plus the one from rule() leave an
    // empty line between the two rules.
    QTest::newRow("record images and its style sheet")
        << QByteArray("{" + folderMode + R"(, "widgets": {"ShortCutButton": {
               "image": ":/off.png", "imageToggle": ":/on.png",
               "imagePatch": ":/offp.png", "imageTogglePatch": ":/onp.png", "usePatchConfig": true,
               "stylesheet": "margin: 1px"}}})")
        << QStringLiteral("#ShortCutButton { margin: 1px }\n") + rule(QStringLiteral(":/on.png"))
        << QStringLiteral("#ShortCutButton { margin: 1px }\n") + rule(QStringLiteral(":/off.png"));
    QTest::newRow("patch images in executable mode")
        << QByteArray(R"({"widgets": {"ShortCutButton": {
               "image": ":/off.png", "imageToggle": ":/on.png",
               "imagePatch": ":/offp.png", "imageTogglePatch": ":/onp.png", "usePatchConfig": true}}})")
        << rule(QStringLiteral(":/onp.png")) << rule(QStringLiteral(":/offp.png"));
    // Without usePatchConfig the patch image is ignored, so "on" is :/on.png. The record names no
    // "image", so "off" falls back to the built-in one.
    QTest::newRow("patch images need usePatchConfig")
        << QByteArray(R"({"widgets": {"ShortCutButton": {
               "imageToggle": ":/on.png", "imageTogglePatch": ":/onp.png"}}})")
        << rule(QStringLiteral(":/on.png"))
        << rule(QStringLiteral(":/Assets/Image/buttonshortcutoff.png"));
}

void MainWindowTest::shortcutImages()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, onStyle);
    QFETCH(QString, offStyle);
    auto window = buildWindow(json);
    QPushButton *button = form(*window)->ShortCutButton;

    // setChecked() signals only a change of state. Checking first makes the later uncheck a real
    // change.
    button->setChecked(true);
    QVERIFY(window->shortcutWanted);
    // Polled because a fade may delay the final style, while the flag above must be right at once.
    QTRY_COMPARE(button->styleSheet(), onStyle);
    button->setChecked(false);
    QVERIFY(!window->shortcutWanted);
    QTRY_COMPARE(button->styleSheet(), offStyle);
}

void MainWindowTest::shortcutAtStartup()
{
    // Folder mode with the wish on: the toggle starts checked and shows the on image.
    auto window = buildWindow(R"({"general": {"trueFile_falseFolder": false, "shortCut": true}})");
    QVERIFY(form(*window)->ShortCutButton->isChecked());
    QVERIFY(window->shortcutWanted);
    // Compared without waiting: at startup the style must be complete when buildWindow() returns.
    QCOMPARE(form(*window)->ShortCutButton->styleSheet(),
             rule(QStringLiteral(":/Assets/Image/buttonshortcuton.png")));

    // Executable mode never wants one, whatever the setting says.
    window = buildWindow(R"({"general": {"shortCut": true}})");
    QVERIFY(!form(*window)->ShortCutButton->isChecked());
    QVERIFY(!window->shortcutWanted);
    QCOMPARE(form(*window)->ShortCutButton->styleSheet(),
             rule(QStringLiteral(":/Assets/Image/buttonshortcutoff.png")));
}

// "constants" is a JSON object, "button" an object name, and "opened" the fully encoded URL, where
// empty means that nothing may open.
void MainWindowTest::linkButtons_data()
{
    QTest::addColumn<QByteArray>("constants");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("opened");

    QTest::newRow("web default") << QByteArray("{}") << "WebButton"
                                 << "https://nyxor.example/";
    QTest::newRow("facebook default") << QByteArray("{}") << "FacebookButton"
                                      << "https://nyxor.example/facebook";
    QTest::newRow("youtube default") << QByteArray("{}") << "YoutubeButton"
                                     << "https://nyxor.example/youtube";
    QTest::newRow("configured, repaired")
        << QByteArray(R"({"WebUrl": "https://patch.example/trang chu"})") << "WebButton"
        << "https://patch.example/trang%20chu";
    QTest::newRow("other scheme") << QByteArray(R"({"FacebookUrl": "mailto:team@patch.example"})")
                                  << "FacebookButton"
                                  << "mailto:team@patch.example";
    // Unlike the "{}" rows, the key exists here, so its empty value must not be replaced by the
    // default.
    QTest::newRow("present but empty opens nothing")
        << QByteArray(R"({"YoutubeUrl": ""})") << "YoutubeButton" << QString();
}

void MainWindowTest::linkButtons()
{
    QFETCH(QByteArray, constants);
    QFETCH(QString, button);
    QFETCH(QString, opened);
    auto window = buildWindow("{\"constants\": " + constants + "}");
    // Cleared after the window is built, so only what the click opens is counted.
    m_catcher.opened.clear();

    auto *target = window->findChild<QPushButton *>(button);
    QVERIFY(target);
    target->click();
    if (opened.isEmpty()) {
        QVERIFY(m_catcher.opened.isEmpty());
    } else {
        // The count is checked first because first() must not be called on an empty list.
        QCOMPARE(m_catcher.opened.size(), 1);
        // FullyEncoded keeps the space as %20; the default format of toString() would turn it back
        // into a space.
        QCOMPARE(m_catcher.opened.first().toString(QUrl::FullyEncoded), opened);
    }
}

QTEST_MAIN(MainWindowTest)
#include "tst_extras.moc"
