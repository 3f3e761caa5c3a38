// The window's music and button sounds, as the command strings it sends: first show, the two
// pools, the hover and click rotations, the audio toggle, the farewell fade and destruction.

#include "WindowFixture.h"
#include "media/Sounds.h"
#include "platform/MciCommand.h"
#include "ui/ButtonHovered.h"
#include "ui/MainWindow.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Puts a logging sink in place of the sound backend, drives the window or the fade directly, and
// compares the logged command strings, order included, with expected lists. The helpers here build
// those lists from paths under the application directory, in native form. init installs the sink
// before each test and cleanup takes it out again. Tests that are not about the set-up itself get
// their window from shown(), which waits until the set-up commands are logged and then clears
// them. Where the moment of a command matters, a test installs its own sink, which still feeds the
// same log.
QString soundFile(const QString &relative)
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                    relative);
}

// Takes the volume as it is sent, not as it is configured: a bgmVolume of 55.9 is passed here as
// 550. The volume goes between open and play, so the music never starts at another level.
QStringList musicStart(const QString &relative, int volumeValue)
{
    return {QStringLiteral("open \"%1\" type mpegvideo alias BGM").arg(soundFile(relative)),
            QStringLiteral("setaudio BGM volume to %1").arg(volumeValue),
            QStringLiteral("play BGM repeat")};
}

// Gives 16 commands: an open and a volume for each of five hover and three click devices. The
// volume of CLICK_2 comes last, which shown() relies on to know that the set-up is complete.
QStringList pools(const QString &hover, const QString &click, int volumeValue)
{
    QStringList out;
    for (int i = 0; i < 5; ++i) {
        out << QStringLiteral("open \"%1\" type mpegvideo alias HOVER_%2")
                   .arg(soundFile(hover))
                   .arg(i)
            << QStringLiteral("setaudio HOVER_%1 volume to %2").arg(i).arg(volumeValue);
    }
    for (int i = 0; i < 3; ++i) {
        out << QStringLiteral("open \"%1\" type mpegvideo alias CLICK_%2")
                   .arg(soundFile(click))
                   .arg(i)
            << QStringLiteral("setaudio CLICK_%1 volume to %2").arg(i).arg(volumeValue);
    }
    return out;
}

// The order is part of the expectation. Only the music is stopped before it is closed; the pool
// devices are closed directly.
const QStringList closeAll = {QStringLiteral("stop BGM"),      QStringLiteral("close BGM"),
                              QStringLiteral("close HOVER_0"), QStringLiteral("close HOVER_1"),
                              QStringLiteral("close HOVER_2"), QStringLiteral("close HOVER_3"),
                              QStringLiteral("close HOVER_4"), QStringLiteral("close CLICK_0"),
                              QStringLiteral("close CLICK_1"), QStringLiteral("close CLICK_2")};

// Sends the event straight to the button, so the real pointer plays no part. sendEvent returns
// after the event has been handled, which lets callers compare the log without waiting.
void enter(QWidget *button)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(button, &event);
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstShow_data();
    void firstShow();
    void poolsComeTenMillisecondsLater();
    void hoverRotation();
    void clickRotation();
    void hoverWithoutHoverImage();
    void toggle_data();
    void toggle();
    void fadeOut_data();
    void fadeOut();
    void destruction_data();
    void destruction();

private:
    std::unique_ptr<MainWindow> shown(const QByteArray &json);
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }

    QStringList m_log;
};

void MainWindowTest::init()
{
    m_log.clear();
    setMciCommandSink([this](const QString &command) { m_log << command; });
}

void MainWindowTest::cleanup()
{
    // Runs after the test function has returned and its window is gone, so the commands from the
    // window's destructor still went to the log and not to the real backend, which an empty sink
    // selects.
    setMciCommandSink({});
}

// A window after its first show, with music and pools set up and the log cleared.
std::unique_ptr<MainWindow> MainWindowTest::shown(const QByteArray &json)
{
    auto window = buildWindow(json);
    window->show();
    // The last command of the set-up, built from the window's own volume so that it fits any
    // configuration: 35 gives 350.
    const QString last =
        QStringLiteral("setaudio CLICK_2 volume to %1").arg(window->sfxVolume * 10);
    // QVERIFY returns without a value and so cannot be used in a function that returns the window.
    // A timeout therefore only warns, and the calling test goes on.
    if (!QTest::qWaitFor([&] { return m_log.contains(last); }))
        qWarning("the button sounds were not set up");
    m_log.clear();
    return window;
}

void MainWindowTest::firstShow_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");

    // Shared by the rows that leave the button sounds at their defaults.
    const QStringList defaultPools =
        pools(QStringLiteral("sfx/buttonhover.wav"), QStringLiteral("sfx/buttonclick.wav"), 350);
    QTest::newRow("defaults: music with the animated background")
        << QByteArray("{}") << musicStart(QStringLiteral("sfx/BGM.mp3"), 1000) + defaultPools;
    QTest::newRow("music over the still background")
        << QByteArray(R"({"general": {"enable_Video_AudioBGM": false,
                                      "enable_Background_AudioBGM": true}})")
        << musicStart(QStringLiteral("sfx/BGM.mp3"), 1000) + defaultPools;
    // Only the three music commands drop out; the 16 pool commands stay the same.
    QTest::newRow("both switches off: no music device")
        << QByteArray(R"({"general": {"enable_Video_AudioBGM": false,
                                      "enable_Background_AudioBGM": false}})")
        << defaultPools;
    // 55.9 becomes 55 and then 550, 20.7 becomes 20 and then 200. Multiplying first would give 559
    // and 207.
    QTest::newRow("volumes truncated, then times ten")
        << QByteArray(R"({"general": {"bgmVolume": 55.9, "sfxVolume": 20.7}})")
        << musicStart(QStringLiteral("sfx/BGM.mp3"), 550) +
               pools(QStringLiteral("sfx/buttonhover.wav"), QStringLiteral("sfx/buttonclick.wav"),
                     200);
    // 150 is sent as 1500 and -3 as -30, so dealing with values outside 0 to 1000 is left to
    // whatever carries out the command.
    QTest::newRow("volume outside the scale is sent unclamped")
        << QByteArray(R"({"general": {"bgmVolume": 150, "sfxVolume": -3}})")
        << musicStart(QStringLiteral("sfx/BGM.mp3"), 1500) +
               pools(QStringLiteral("sfx/buttonhover.wav"), QStringLiteral("sfx/buttonclick.wav"),
                     -30);
    // Configured paths are also taken relative to the application directory. The space in the
    // music name shows why the path is quoted in the command.
    QTest::newRow("files from the media section")
        << QByteArray(R"({"media": {"backgroundMusic": "music/theme one.wav",
                                    "hoverSfx": "a/h.wav", "clickSfx": "a/c.wav"}})")
        << musicStart(QStringLiteral("music/theme one.wav"), 1000) +
               pools(QStringLiteral("a/h.wav"), QStringLiteral("a/c.wav"), 350);
}

void MainWindowTest::firstShow()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);

    auto window = buildWindow(json);
    QVERIFY(m_log.isEmpty()); // nothing sounds during construction
    window->show();
    // The pools arrive later from the event loop, so the count is awaited first; the full
    // comparison then checks text and order.
    QTRY_COMPARE(m_log.size(), expected.size());
    QCOMPARE(m_log, expected);

    // Later shows fade in again but open nothing more.
    window->hide();
    window->show();
    // Well beyond the ten milliseconds after which the pools are set up, so a repeated set-up
    // would show in the log.
    QTest::qWait(60);
    QCOMPARE(m_log, expected);
}

void MainWindowTest::poolsComeTenMillisecondsLater()
{
    auto window = buildWindow("{}");
    QElapsedTimer clock;
    qint64 firstPoolCommandAt = -1;
    // Replaces the sink from init and notes when the first pool command arrives, while still
    // filling the log.
    setMciCommandSink([&](const QString &command) {
        if (firstPoolCommandAt < 0 && command.contains(QLatin1String("HOVER_0")))
            firstPoolCommandAt = clock.elapsed();
        m_log << command;
    });
    clock.start();
    // Called directly instead of through show(), so that the clock measures from the set-up
    // itself. The music commands are already logged when it returns, the pools are not.
    window->firstShowSetup();
    QCOMPARE(m_log, musicStart(QStringLiteral("sfx/BGM.mp3"), 1000));
    QTRY_COMPARE(m_log.size(), 3 + 16);
    // Also fails if no HOVER_0 command was seen, as the value is then still -1.
    QVERIFY2(firstPoolCommandAt >= 10, qPrintable(QString::number(firstPoolCommandAt)));
}

void MainWindowTest::hoverRotation()
{
    auto window = shown("{}");
    Ui::MainWindow *ui = form(*window);

    // The sounding buttons, in any order, share one rotation over five devices.
    enter(ui->SelectDirButton);
    enter(ui->CloseButton);
    enter(ui->WebButton);
    enter(ui->FacebookButton);
    enter(ui->YoutubeButton);
    // The sixth sound wraps round to HOVER_0. The button is entered a second time without a leave
    // event in between and still sounds.
    enter(ui->SelectDirButton);
    // The install button's filter is not installed before a game is ready, but its signal plays.
    emit window->installEffects->hovered();
    // The toggles make no sound.
    enter(ui->AudioButton);
    enter(ui->ShortCutButton);
    QCOMPARE(
        m_log,
        QStringList({QStringLiteral("play HOVER_0 from 0"), QStringLiteral("play HOVER_1 from 0"),
                     QStringLiteral("play HOVER_2 from 0"), QStringLiteral("play HOVER_3 from 0"),
                     QStringLiteral("play HOVER_4 from 0"), QStringLiteral("play HOVER_0 from 0"),
                     QStringLiteral("play HOVER_1 from 0")}));
    // The index names the next device to use: seven sounds over five devices leave it at 2. The
    // click rotation has its own index.
    QCOMPARE(window->hoverIndex, 2);
    QCOMPARE(window->clickIndex, 0);
}

void MainWindowTest::clickRotation()
{
    // Music is off here, so the click sounds are shown not to depend on the music device.
    auto window = shown(R"({"general": {"enable_Video_AudioBGM": false}})");
    Ui::MainWindow *ui = form(*window);

    // Presses only: a release would click the buttons (dialog, links, close).
    QTest::mousePress(ui->WebButton, Qt::LeftButton);
    QTest::mousePress(ui->YoutubeButton, Qt::RightButton); // no sound
    QTest::mousePress(ui->FacebookButton, Qt::LeftButton);
    QTest::mousePress(ui->CloseButton, Qt::LeftButton);
    QTest::mousePress(ui->WebButton, Qt::LeftButton);   // already pressed: still sounds
    QTest::mousePress(ui->AudioButton, Qt::LeftButton); // toggles make no sound
    QCOMPARE(m_log,
             QStringList(
                 {QStringLiteral("play CLICK_0 from 0"), QStringLiteral("play CLICK_1 from 0"),
                  QStringLiteral("play CLICK_2 from 0"), QStringLiteral("play CLICK_0 from 0")}));
    // Four presses sounded, and four over three devices leave the next index at 1.
    QCOMPARE(window->clickIndex, 1);
    QCOMPARE(window->hoverIndex, 0);
}

// Sound and picture are independent: with an empty hover image the style sheet stays as it was and
// no overlay label is created, yet the hover sound plays.
void MainWindowTest::hoverWithoutHoverImage()
{
    auto window = shown(R"({"widgets": {"WebButton": {"image": ":/web.png", "imageHover": ""}}})");
    QPushButton *web = form(*window)->WebButton;
    const QString style = web->styleSheet();
    enter(web);
    QCOMPARE(m_log, QStringList{QStringLiteral("play HOVER_0 from 0")});
    QCOMPARE(web->styleSheet(), style);
    QVERIFY(!web->findChild<QLabel *>(QStringLiteral("__btnCrossfadeOverlay")));
}

// An empty offCommands means that there is no music, and toggle() then expects switching back on
// to send nothing either.
void MainWindowTest::toggle_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("offCommands");
    QTest::addColumn<QString>("offImage"); // empty: the style sheet does not change
    QTest::addColumn<QString>("onImage");
    QTest::addColumn<QString>("startImage"); // empty: not checked

    const QStringList pause{QStringLiteral("pause BGM")};
    const QString audioOff = QStringLiteral(":/Assets/Image/audiooff.png");
    QTest::newRow("music, no record")
        << QByteArray("{}") << pause << QString() << QString() << QString();
    // An off image alone changes nothing; without a plain image the toggle leaves the style sheet
    // untouched.
    QTest::newRow("music, record without image")
        << QByteArray(R"({"widgets": {"AudioButton": {"imageToggle": ":/off.png"}}})") << pause
        << QString() << QString() << QString();
    QTest::newRow("music, record with image, built-in off image")
        << QByteArray(R"({"widgets": {"AudioButton": {"image": ":/on.png"}}})") << pause << audioOff
        << QStringLiteral(":/on.png") << QStringLiteral(":/on.png");
    // The start style holds the path as configured, on.png, while the toggle writes it with the
    // resource prefix, :/on.png.
    QTest::newRow("no music, image still changes")
        << QByteArray(R"({"general": {"enable_Video_AudioBGM": false},
                          "widgets": {"AudioButton": {"image": "on.png", "imageToggle": "off.png"}}})")
        << QStringList() << QStringLiteral(":/off.png") << QStringLiteral(":/on.png")
        << QStringLiteral("on.png");
    QTest::newRow("music over the still background")
        << QByteArray(
               R"({"general": {"enable_Video_AudioBGM": false, "enable_Background_AudioBGM": true}})")
        << pause << QString() << QString() << QString();
    const QByteArray patched = R"({"widgets": {"AudioButton": {"image": ":/on.png",
        "imageToggle": ":/off.png", "usePatchConfig": true, "imagePatch": ":/pon.png",
        "imageTogglePatch": ":/poff.png"}}})";
    // The patch variants apply to the start image and the off image, but switching back on uses
    // the plain image, so the button does not return to its first picture.
    QTest::newRow("patch variants: patched off image, plain on image")
        << patched << pause << QStringLiteral(":/poff.png") << QStringLiteral(":/on.png")
        << QStringLiteral(":/pon.png");
    // mid(1) drops the opening brace of the patched JSON, so that the general section can be put
    // in front of its widgets section.
    QTest::newRow("patch variants unused in folder mode")
        << QByteArray(R"({"general": {"trueFile_falseFolder": false},)" + patched.mid(1)) << pause
        << QStringLiteral(":/off.png") << QStringLiteral(":/on.png") << QStringLiteral(":/on.png");
}

void MainWindowTest::toggle()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, offCommands);
    QFETCH(QString, offImage);
    QFETCH(QString, onImage);
    QFETCH(QString, startImage);

    auto window = shown(json);
    QPushButton *audio = form(*window)->AudioButton;
    QVERIFY(audio->isCheckable() && audio->isChecked());
    const QString startStyle = audio->styleSheet();
    if (!startImage.isEmpty())
        QVERIFY2(startStyle.contains(QStringLiteral("url(%1)").arg(startImage)),
                 qPrintable(startStyle));

    // No image here is in the asset bundle, so each change lands in the style sheet at once.
    audio->setChecked(false);
    QCOMPARE(m_log, offCommands);
    const QString offStyle = audio->styleSheet();
    // A change is appended as a further rule behind the existing text, hence the check on the end
    // of the style sheet; the later of two equal rules wins.
    if (offImage.isEmpty())
        QCOMPARE(offStyle, startStyle);
    else
        QVERIFY2(offStyle.endsWith(
                     QStringLiteral("\n#AudioButton { border-image: url(%1); }").arg(offImage)),
                 qPrintable(offStyle));

    m_log.clear();
    audio->setChecked(true);
    QCOMPARE(m_log, offCommands.isEmpty() ? QStringList()
                                          : QStringList{QStringLiteral("play BGM repeat")});
    if (onImage.isEmpty())
        QCOMPARE(audio->styleSheet(), startStyle);
    else
        QVERIFY2(audio->styleSheet().endsWith(
                     QStringLiteral("\n#AudioButton { border-image: url(%1); }").arg(onImage)),
                 qPrintable(audio->styleSheet()));
}

void MainWindowTest::fadeOut_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("durationMs");
    QTest::newRow("full volume") << 100 << 300;
    QTest::newRow("truncated 55.9") << 55 << 200;
    QTest::newRow("already silent") << 0 << 100;
}

void MainWindowTest::fadeOut()
{
    QFETCH(int, volume);
    QFETCH(int, durationMs);

    // Owns the fade's animation, so its list of children shows when the animation is gone.
    QObject parent;
    QElapsedTimer clock;
    clock.start();
    fadeOutMusic(&parent, volume, durationMs);
    QTRY_VERIFY(m_log.contains(QStringLiteral("close BGM")));
    // The 20 ms allow for timer granularity; a fade of 300 ms must take at least 280.
    QVERIFY(clock.elapsed() >= durationMs - 20);

    QCOMPARE(m_log.mid(m_log.size() - 2),
             QStringList({QStringLiteral("stop BGM"), QStringLiteral("close BGM")}));
    const QStringList steps = m_log.mid(0, m_log.size() - 2);
    // Fading from 0 to 0 gives no volume steps, but the stop and close still follow once the
    // duration is over.
    if (volume == 0) {
        QVERIFY(steps.isEmpty()); // the value never changes
        return;
    }
    // Accepts whole numbers only, with no sign, fraction or leading zero.
    const QRegularExpression form(QStringLiteral("^setaudio BGM volume to (0|[1-9][0-9]*)$"));
    // The steps are on the command scale, so a volume of 55 may start no higher than 550. Equal
    // neighbours are allowed, a rise is not.
    int previous = volume * 10;
    for (const QString &step : steps) {
        const QRegularExpressionMatch match = form.match(step);
        QVERIFY2(match.hasMatch(), qPrintable(step));
        const int value = match.captured(1).toInt();
        QVERIFY2(value <= previous, qPrintable(step));
        previous = value;
    }
    QCOMPARE(steps.last(), QStringLiteral("setaudio BGM volume to 0"));
    QVERIFY(steps.size() >= 3); // it really falls in steps, not at once
    qInfo("%lld volume steps over %d ms: %s ... %s", qint64(steps.size()), durationMs,
          qPrintable(steps.first()), qPrintable(steps.last()));
    // The animation deletes itself.
    QTRY_VERIFY(parent.children().isEmpty());
}

// Both rows expect the same closing list: the music's stop and close are sent even when no music
// device was opened.
void MainWindowTest::destruction_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("music on") << QByteArray("{}");
    QTest::newRow("music off") << QByteArray(
        R"({"general": {"enable_Video_AudioBGM": false, "enable_Background_AudioBGM": false}})");
}

void MainWindowTest::destruction()
{
    QFETCH(QByteArray, json);

    auto window = shown(json);
    // A QPointer turns null when its object is deleted, so the sink can tell whether the button
    // still exists at the moment of closing.
    QPointer<QPushButton> audio = form(*window)->AudioButton;
    QPointer<QThread> decoderThread = window->decoderThread;
    // Both flags start at the values they would have if the sink never saw the stop; the first one
    // then makes the test fail.
    bool formAliveAtClose = false;
    bool decoderEndedAtClose = true;
    setMciCommandSink([&](const QString &command) {
        if (command == QLatin1String("stop BGM")) {
            formAliveAtClose = !audio.isNull();
            decoderEndedAtClose = decoderThread.isNull() || decoderThread->isFinished();
        }
        m_log << command;
    });
    // Destroys the window while the sink and the locals it refers to are still alive. The closing
    // commands are sent during the destruction, so the log is compared without a wait.
    window.reset();
    QCOMPARE(m_log, closeAll);
    QVERIFY(formAliveAtClose);    // sounds close before the form goes
    QVERIFY(decoderEndedAtClose); // and after the background thread has ended
}

// The window is made of widgets, which need the QApplication that this macro creates; the guiless
// variant has only a QCoreApplication.
QTEST_MAIN(MainWindowTest)
#include "tst_sounds.moc"
