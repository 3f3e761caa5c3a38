// The window's command strings against the real Windows multimedia interface (winmm): every
// string the window builds is handed to mciSendStringW as the window sends it, its result code
// recorded, and the devices' state asked in between ("status <alias> mode"). A recording sink
// does the handing over on this thread, so the answers can be read at the exact moments; the
// last case goes through the window's own audio thread instead. The sound files are
// small WAV tones written next to this program under a Vietnamese folder name, so the wide path
// is what opens them. Windows only; needs a sound output (under Wine: a PulseAudio server, which
// winmm_sound_server.sh provides).

#include "WindowFixture.h"
#include "media/Sounds.h"
#include "platform/MciCommand.h"
#include "ui/MainWindow.h"
#include "ui_MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <memory>

#include <windows.h>
// windows.h first: mmsystem.h relies on its types.
#include <mmsystem.h>

namespace {

const QString fixtureFolder = QStringLiteral("winmm âm thanh");
const QString musicFile = QStringLiteral("nhạc nền.wav");
constexpr int MusicMs = 1500;
constexpr int ButtonSoundMs = 1200;

struct Sent
{
    QString command;
    MCIERROR code = 0;
};

QString mciError(MCIERROR code)
{
    wchar_t text[256] = {};
    mciGetErrorStringW(code, text, 256);
    return QStringLiteral("%1 (%2)").arg(code).arg(QString::fromWCharArray(text));
}

// A command of the test's own, with its answer.
QString ask(const QString &command, MCIERROR *code = nullptr)
{
    wchar_t answer[128] = {};
    const std::wstring wide = command.toStdWString();
    const MCIERROR result = mciSendStringW(wide.c_str(), answer, 128, nullptr);
    if (code)
        *code = result;
    return result ? QString() : QString::fromWCharArray(answer);
}

QString mode(const QString &alias)
{
    return ask(QStringLiteral("status %1 mode").arg(alias));
}

int position(const QString &alias)
{
    return ask(QStringLiteral("status %1 position").arg(alias)).toInt();
}

// 16-bit stereo PCM at 44.1 kHz: a sine tone of `ms` milliseconds.
void writeTone(const QString &path, int ms, double hz)
{
    const quint32 frames = quint32(44100LL * ms / 1000);
    const quint32 dataBytes = frames * 4;
    QByteArray wav;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);         // PCM
    u16(2);         // channels
    u32(44100);     // rate
    u32(44100 * 4); // bytes per second
    u16(4);         // block
    u16(16);        // bits
    wav.append("data");
    u32(dataBytes);
    for (quint32 i = 0; i < frames; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * hz * i / 44100.0));
        u16(quint16(v));
        u16(quint16(v));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size())
        qFatal("cannot write %s", qPrintable(path));
}

void enter(QWidget *button)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(button, &event);
}

const QStringList poolAliases = {QStringLiteral("HOVER_0"), QStringLiteral("HOVER_1"),
                                 QStringLiteral("HOVER_2"), QStringLiteral("HOVER_3"),
                                 QStringLiteral("HOVER_4"), QStringLiteral("CLICK_0"),
                                 QStringLiteral("CLICK_1"), QStringLiteral("CLICK_2")};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstShowOpensMusicAndPools();
    void buttonSoundsOverlap();
    void togglePausesAndResumes();
    void musicRepeats();
    void fadeOutStopsAndCloses();
    void destruction_data();
    void destruction();
    void ownPathReachesWinmm();

private:
    std::unique_ptr<MainWindow> shown();
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }
    // Every command sent since the last call, each of which must have returned `expected`.
    void expectSent(const QStringList &commands, MCIERROR expected = 0);

    QList<Sent> m_sent;
    QByteArray m_config;
    QString m_folder;
};

void MainWindowTest::initTestCase()
{
    if (waveOutGetNumDevs() == 0) {
        // Under Wine, winmm_sound_server.sh gives it one; a machine without a sound output has
        // nothing to open the files on.
        if (qEnvironmentVariableIsSet("NYXOR_EXPECT_SOUND_OUTPUT"))
            QFAIL("no sound output device, though the sound server was started");
        QSKIP("no sound output device");
    }
    m_folder = QCoreApplication::applicationDirPath() + QLatin1Char('/') + fixtureFolder;
    QDir(m_folder).removeRecursively();
    QVERIFY(QDir().mkpath(m_folder));
    writeTone(m_folder + QLatin1Char('/') + musicFile, MusicMs, 440);
    writeTone(m_folder + QStringLiteral("/hover.wav"), ButtonSoundMs, 880);
    writeTone(m_folder + QStringLiteral("/click.wav"), ButtonSoundMs, 660);
    m_config = QStringLiteral(R"({"general": {"bgmVolume": 80, "sfxVolume": 35},
        "media": {"backgroundMusic": "%1/%2", "hoverSfx": "%1/hover.wav",
                  "clickSfx": "%1/click.wav"}})")
                   .arg(fixtureFolder, musicFile)
                   .toUtf8();
}

void MainWindowTest::init()
{
    m_sent.clear();
    // What the window sends goes to winmm exactly as sendMciCommand hands it over (no answer
    // buffer, no notification window); only the result code is kept.
    setMciCommandSink([this](const QString &command) {
        const std::wstring wide = command.toStdWString();
        m_sent.append({command, mciSendStringW(wide.c_str(), nullptr, 0, nullptr)});
    });
}

void MainWindowTest::cleanup()
{
    setMciCommandSink({});
    ask(QStringLiteral("close all"));
}

void MainWindowTest::cleanupTestCase()
{
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

void MainWindowTest::expectSent(const QStringList &commands, MCIERROR expected)
{
    QStringList sent;
    for (const Sent &s : std::as_const(m_sent)) {
        sent << s.command;
        QVERIFY2(s.code == expected,
                 qPrintable(QStringLiteral("\"%1\" returned %2").arg(s.command, mciError(s.code))));
    }
    QCOMPARE(sent, commands);
    m_sent.clear();
}

// A window after its first show: the music and both pools open.
std::unique_ptr<MainWindow> MainWindowTest::shown()
{
    auto window = buildWindow(m_config);
    window->show();
    const QString last = QStringLiteral("setaudio CLICK_2 volume to 350");
    if (!QTest::qWaitFor([&] { return !m_sent.isEmpty() && m_sent.last().command == last; }, 10000))
        qWarning("the button sounds were not set up");
    return window;
}

void MainWindowTest::firstShowOpensMusicAndPools()
{
    auto window = shown();
    const QString folder =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                 fixtureFolder + QLatin1Char('/'));
    QStringList expected = {
        QStringLiteral("open \"%1%2\" type mpegvideo alias BGM").arg(folder, musicFile),
        QStringLiteral("setaudio BGM volume to 800"), QStringLiteral("play BGM repeat")};
    for (const QString &alias : poolAliases) {
        const QString file = alias.startsWith(QLatin1String("HOVER")) ? QStringLiteral("hover")
                                                                      : QStringLiteral("click");
        expected
            << QStringLiteral("open \"%1%2.wav\" type mpegvideo alias %3").arg(folder, file, alias)
            << QStringLiteral("setaudio %1 volume to 350").arg(alias);
    }
    expectSent(expected);

    QCOMPARE(mode(QStringLiteral("BGM")), QStringLiteral("playing"));
    QCOMPARE(ask(QStringLiteral("status BGM length")).toInt(), MusicMs);
    for (const QString &alias : poolAliases)
        QCOMPARE(mode(alias), QStringLiteral("stopped")); // open, not yet played
}

void MainWindowTest::buttonSoundsOverlap()
{
    auto window = shown();
    m_sent.clear();
    Ui::MainWindow *ui = form(*window);

    // Five hovers in a row: all five devices sound at once.
    for (QPushButton *button : {ui->SelectDirButton, ui->CloseButton, ui->WebButton,
                                ui->FacebookButton, ui->YoutubeButton})
        enter(button);
    expectSent({QStringLiteral("play HOVER_0 from 0"), QStringLiteral("play HOVER_1 from 0"),
                QStringLiteral("play HOVER_2 from 0"), QStringLiteral("play HOVER_3 from 0"),
                QStringLiteral("play HOVER_4 from 0")});
    for (int i = 0; i < 5; ++i)
        QCOMPARE(mode(QStringLiteral("HOVER_%1").arg(i)), QStringLiteral("playing"));
    QCOMPARE(mode(QStringLiteral("BGM")), QStringLiteral("playing"));

    // The sixth starts the first device again from the beginning while it still sounds.
    QTest::qWait(400);
    const int before = position(QStringLiteral("HOVER_0"));
    enter(ui->WebButton);
    expectSent({QStringLiteral("play HOVER_0 from 0")});
    const int after = position(QStringLiteral("HOVER_0"));
    QVERIFY2(before >= 300 && after < before,
             qPrintable(QStringLiteral("before %1, after %2").arg(before).arg(after)));
    QCOMPARE(mode(QStringLiteral("HOVER_0")), QStringLiteral("playing"));

    QTest::mousePress(ui->WebButton, Qt::LeftButton);
    QTest::mousePress(ui->FacebookButton, Qt::LeftButton);
    expectSent({QStringLiteral("play CLICK_0 from 0"), QStringLiteral("play CLICK_1 from 0")});
    QCOMPARE(mode(QStringLiteral("CLICK_0")), QStringLiteral("playing"));
    QCOMPARE(mode(QStringLiteral("CLICK_1")), QStringLiteral("playing"));
    QCOMPARE(mode(QStringLiteral("CLICK_2")), QStringLiteral("stopped"));

    // A played-once sound ends by itself.
    QTRY_COMPARE_WITH_TIMEOUT(mode(QStringLiteral("CLICK_0")), QStringLiteral("stopped"),
                              ButtonSoundMs + 3000);
}

void MainWindowTest::togglePausesAndResumes()
{
    auto window = shown();
    m_sent.clear();
    QPushButton *audio = form(*window)->AudioButton;
    QTest::qWait(300);

    audio->setChecked(false);
    expectSent({QStringLiteral("pause BGM")});
    QCOMPARE(mode(QStringLiteral("BGM")), QStringLiteral("paused"));
    const int pausedAt = position(QStringLiteral("BGM"));
    QTest::qWait(300);
    QCOMPARE(position(QStringLiteral("BGM")), pausedAt);

    audio->setChecked(true);
    expectSent({QStringLiteral("play BGM repeat")});
    QCOMPARE(mode(QStringLiteral("BGM")), QStringLiteral("playing"));
    // Played again it goes on. (Where it resumes cannot be read here: Wine's winmm counts the
    // position from the last play command, while its stream carries on from the pause.)
    const int resumedAt = position(QStringLiteral("BGM"));
    QTRY_VERIFY(position(QStringLiteral("BGM")) != resumedAt);
}

void MainWindowTest::musicRepeats()
{
    auto window = shown();
    // Well past its end the music still plays: "repeat" starts it over.
    QTest::qWait(MusicMs + 1000);
    QCOMPARE(mode(QStringLiteral("BGM")), QStringLiteral("playing"));
}

void MainWindowTest::fadeOutStopsAndCloses()
{
    QString modeAtStop; // before the window: its destructor still sends through the sink below
    auto window = shown();
    m_sent.clear();
    // The state right after "stop BGM", before the fade closes the device.
    setMciCommandSink([&](const QString &command) {
        const std::wstring wide = command.toStdWString();
        m_sent.append({command, mciSendStringW(wide.c_str(), nullptr, 0, nullptr)});
        if (command == QLatin1String("stop BGM"))
            modeAtStop = mode(QStringLiteral("BGM"));
    });
    QObject parent;
    fadeOutMusic(&parent, 80, 300);
    QTRY_VERIFY(!m_sent.isEmpty() && m_sent.last().command == QLatin1String("close BGM"));

    QStringList commands;
    for (const Sent &s : std::as_const(m_sent))
        commands << s.command;
    QVERIFY(commands.size() >= 5);
    QCOMPARE(commands.mid(commands.size() - 3),
             QStringList({QStringLiteral("setaudio BGM volume to 0"), QStringLiteral("stop BGM"),
                          QStringLiteral("close BGM")}));
    expectSent(commands); // every step returned 0
    QCOMPARE(modeAtStop, QStringLiteral("stopped"));
    MCIERROR code = 0;
    ask(QStringLiteral("status BGM mode"), &code);
    QVERIFY2(code != 0, "the music device is still open");
    QCOMPARE(mode(QStringLiteral("HOVER_0")), QStringLiteral("stopped")); // the pools stay
}

void MainWindowTest::destruction_data()
{
    QTest::addColumn<bool>("afterFade");
    QTest::newRow("music still open") << false;
    // The farewell fade has closed it already: "stop BGM" and "close BGM" fail, harmlessly
    // (the codes differ: winmm takes an unknown name after "stop" for a file to open).
    QTest::newRow("after the farewell fade") << true;
}

void MainWindowTest::destruction()
{
    QFETCH(bool, afterFade);

    auto window = shown();
    if (afterFade) {
        fadeOutMusic(window.get(), 80, 100);
        QTRY_VERIFY(!m_sent.isEmpty() && m_sent.last().command == QLatin1String("close BGM"));
    }
    m_sent.clear();
    window.reset();

    QCOMPARE(m_sent.size(), 10);
    for (int i = 0; i < 2; ++i) {
        const Sent &music = m_sent.at(i);
        QCOMPARE(music.command, i == 0 ? QStringLiteral("stop BGM") : QStringLiteral("close BGM"));
        QVERIFY2((music.code != 0) == afterFade, qPrintable(mciError(music.code)));
    }
    m_sent.remove(0, 2);
    QStringList closes;
    for (const QString &alias : poolAliases)
        closes << QStringLiteral("close %1").arg(alias);
    expectSent(closes);
    for (const QString &alias : QStringList{QStringLiteral("BGM")} + poolAliases) {
        MCIERROR code = 0;
        ask(QStringLiteral("status %1 mode").arg(alias), &code);
        QVERIFY2(code != 0, qPrintable(alias + QStringLiteral(" is still open")));
    }
}

// Without a sink the window's own sendMciCommand reaches winmm, on its audio thread (where
// alone winmm knows the aliases that thread opened): the music plays.
void MainWindowTest::ownPathReachesWinmm()
{
    setMciCommandSink({});
    QString answer;
    unsigned code = 0;
    bool answered = false;
    QObject context;
    auto status = [&](const QString &alias) {
        answered = false;
        askMciCommand(QStringLiteral("status %1 mode").arg(alias), &context,
                      [&](const QString &text, unsigned result) {
                          answer = text;
                          code = result;
                          answered = true;
                      });
        return QTest::qWaitFor([&] { return answered; }, 10000);
    };
    auto window = buildWindow(m_config);
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(status(QStringLiteral("BGM")) && answer == QLatin1String("playing"),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        status(QStringLiteral("CLICK_2")) && answer == QLatin1String("stopped"), 10000);
    form(*window)->AudioButton->setChecked(false);
    QVERIFY(status(QStringLiteral("BGM")));
    QCOMPARE(answer, QStringLiteral("paused"));
    window.reset();
    QVERIFY(status(QStringLiteral("BGM")));
    QVERIFY2(code != 0, qPrintable(answer)); // closed
}

QTEST_MAIN(MainWindowTest)
#include "tst_winmm.moc"
