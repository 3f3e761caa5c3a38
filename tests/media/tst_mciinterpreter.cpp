// The multimedia command interpreter on the real Qt Multimedia backend, playing the demo's
// sounds through a private PulseAudio server into a null sink whose monitor is recorded.

#include "PrivateSoundServer.h"
#include "platform/MciCommand.h"
#include "platform/MciInterpreter.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>

namespace {

// Straight to the interpreter on this thread, so the test can look at its devices; the window
// goes through sendMciCommand, which hands the same strings to the audio thread.
void send(const QString &command)
{
    interpretMciCommand(command);
}

QString demoSound(const char *name)
{
    return QStringLiteral(NYXOR_DEMO_SFX_DIR "/") + QLatin1String(name);
}

QString openCommand(const QString &path, const QString &alias)
{
    return QStringLiteral("open \"%1\" type mpegvideo alias %2").arg(path, alias);
}

// A 16-bit sine of 441 Hz: at 44.1 kHz a whole number of cycles, so it loops cleanly.
bool writeTone(const QString &path, double seconds, int amplitude, quint32 rate = 44100,
               quint16 channels = 2)
{
    const quint32 frames = quint32(seconds * rate);
    QByteArray pcm;
    pcm.reserve(int(frames * 2 * channels));
    for (quint32 i = 0; i < frames; ++i) {
        const auto v = qint16(std::lround(amplitude * std::sin(2 * M_PI * 441.0 * i / rate)));
        for (int channel = 0; channel < channels; ++channel) {
            pcm.append(char(v & 0xff));
            pcm.append(char((v >> 8) & 0xff));
        }
    }
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + pcm.size());
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << channels << rate << quint32(rate * 2 * channels)
        << quint16(2 * channels) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(pcm.size());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(header + pcm) == header.size() + pcm.size();
}

using Mode = MciSoundDevice::Mode;

// Playing needs somewhere to play to: without it only what is decided before playing is checked.
#define NEEDS_AUDIO_OUTPUT()                                                                       \
    do {                                                                                           \
        if (!m_haveOutput)                                                                         \
            QSKIP(qPrintable(m_noOutputReason));                                                   \
    } while (false)

// Waits in a plain event loop, as the window's is: QTest's waits sleep between their looks,
// which slows a decoder that hands over one buffer per event down to a crawl.
bool ready(const MciSoundDevice *device)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (device->isReady() || device->failed())
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    look.start(5);
    loop.exec();
    return device->isReady();
}

} // namespace

class MciInterpreterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void devicesAndRefusals();
    void commandsBeforeTheFileIsDecoded();
    void musicLoops();
    void mp3Music();
    void pauseKeepsPosition();
    void volumeReachesTheOutput();
    void aliasesOnOneFileOverlap();
    void buttonSoundReplays();

private:
    const MciSoundDevice *openAndLoad(const QString &path, const QString &alias);

    PrivateSoundServer m_server;
    QTemporaryDir m_toneDir;
    bool m_haveOutput = false;
    QString m_noOutputReason;
};

void MciInterpreterTest::initTestCase()
{
    setMciCommandSink({}); // the real backend
    m_haveOutput = m_server.start(&m_noOutputReason);
    if (m_haveOutput)
        qInfo("sound server %s with a null sink", qPrintable(m_server.server()));
    else
        qWarning("%s; checks that need an audio output are skipped", qPrintable(m_noOutputReason));
    for (const char *name : {"BGM.wav", "buttonhover.wav", "buttonclick.wav"})
        QVERIFY2(QFileInfo(demoSound(name)).isFile(), name);
}

void MciInterpreterTest::cleanup()
{
    for (const QString &alias : mciOpenAliases())
        send(QStringLiteral("close ") + alias);
    QVERIFY(mciOpenAliases().isEmpty());
}

const MciSoundDevice *MciInterpreterTest::openAndLoad(const QString &path, const QString &alias)
{
    send(openCommand(path, alias));
    const MciSoundDevice *device = mciDevice(alias);
    if (device && !ready(device))
        qWarning("%s did not decode", qPrintable(alias));
    return device;
}

void MciInterpreterTest::devicesAndRefusals()
{
    const QString music = demoSound("BGM.wav");
    const QString hover = demoSound("buttonhover.wav");

    send(openCommand(demoSound("missing.wav"), QStringLiteral("GONE")));
    QVERIFY(!mciDevice(QStringLiteral("GONE"))); // a file that is not there opens nothing

    const MciSoundDevice *bgm = openAndLoad(music, QStringLiteral("BGM"));
    QVERIFY(bgm && bgm->isReady());
    QCOMPARE(bgm->lengthMs(), 16000);
    QCOMPARE(bgm->mode(), Mode::Stopped); // opening does not play
    QCOMPARE(bgm->volume(), 1.0f);

    // A second open of the alias, in any case, leaves the first device alone.
    send(openCommand(hover, QStringLiteral("bgm")));
    QCOMPARE(mciDevice(QStringLiteral("BGM")), bgm);
    QCOMPARE(bgm->lengthMs(), 16000);
    QCOMPARE(mciOpenAliases(), QStringList{QStringLiteral("bgm")});

    struct Step
    {
        const char *command;
        float volume;
    } const steps[] = {
        {"setaudio BGM volume to 550", 0.55f},
        {"setaudio BGM volume to 1500", 0.0f}, // outside the scale: silent
        {"setaudio BGM volume to 1000", 1.0f},
        {"setaudio BGM volume to -30", 0.0f},
        {"setaudio Bgm volume to 200", 0.2f},  // aliases are case-insensitive
        {"setaudio BGM volume to 55.9", 0.2f}, // malformed: nothing changes
        {"setaudio BGM volume 300", 0.2f},
        {"setaudio HOVER_0 volume to 900", 0.2f}, // not open: nothing happens
        {"mute BGM", 0.2f},
    };
    for (const Step &step : steps) {
        send(QString::fromLatin1(step.command));
        QVERIFY2(qFuzzyCompare(bgm->volume() + 1.0f, step.volume + 1.0f), step.command);
    }

    // Commands for aliases that are not open, and unknown ones, change nothing.
    for (const char *command : {"play HOVER_3 from 0", "pause CLICK_0", "stop X", "close HOVER_4",
                                "play BGM", "play BGM repeat wait", "resume BGM"})
        send(QString::fromLatin1(command));
    QTest::qWait(50);
    QCOMPARE(bgm->mode(), Mode::Stopped);
    QCOMPARE(mciOpenAliases(), QStringList{QStringLiteral("bgm")});

    send(QStringLiteral("stop BGM"));
    send(QStringLiteral("close BGM"));
    QVERIFY(!mciDevice(QStringLiteral("BGM")));
    QVERIFY(mciOpenAliases().isEmpty());
    send(QStringLiteral("stop BGM")); // the farewell and the destructor both close: harmless
    send(QStringLiteral("close BGM"));

    // A file that is there but holds no sound opens a device that stays silent.
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("junk.wav")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a sound at all");
    junk.close();
    send(openCommand(junk.fileName(), QStringLiteral("JUNK")));
    const MciSoundDevice *silent = mciDevice(QStringLiteral("JUNK"));
    QVERIFY(silent);
    send(QStringLiteral("play JUNK repeat"));
    QTRY_VERIFY(silent->failed());
    QVERIFY(!silent->isReady());
    QCOMPARE(silent->mode(), Mode::Stopped);
    send(QStringLiteral("close JUNK"));

    // Other rates and channel counts are converted on decoding: the length stays the same.
    QVERIFY(writeTone(dir.filePath(QStringLiteral("mono.wav")), 1.5, 8000, 22050, 1));
    const MciSoundDevice *mono =
        openAndLoad(dir.filePath(QStringLiteral("mono.wav")), QStringLiteral("MONO"));
    QVERIFY(mono && mono->isReady());
    QVERIFY2(qAbs(mono->lengthMs() - 1500) <= 2, qPrintable(QString::number(mono->lengthMs())));
}

void MciInterpreterTest::commandsBeforeTheFileIsDecoded()
{
    // The window opens the music and plays it at once; the play must not be lost.
    send(openCommand(demoSound("BGM.wav"), QStringLiteral("BGM")));
    send(QStringLiteral("setaudio BGM volume to 300"));
    send(QStringLiteral("play BGM repeat"));
    const MciSoundDevice *bgm = mciDevice(QStringLiteral("BGM"));
    QVERIFY(bgm);
    QVERIFY(ready(bgm));
    QVERIFY(bgm->isLooping());
    QCOMPARE(bgm->volume(), 0.3f);
    NEEDS_AUDIO_OUTPUT();
    QCOMPARE(bgm->mode(), Mode::Playing);
    QTRY_VERIFY(bgm->positionMs() > 200);
}

void MciInterpreterTest::musicLoops()
{
    const MciSoundDevice *bgm = openAndLoad(demoSound("BGM.wav"), QStringLiteral("BGM"));
    QVERIFY(bgm && bgm->isReady());
    const qint64 length = bgm->lengthMs();
    NEEDS_AUDIO_OUTPUT();

    // Near the end, then looping from there: the music has to wrap to its start.
    send(QStringLiteral("play BGM from %1").arg(length - 700));
    send(QStringLiteral("play BGM repeat"));
    qint64 highest = 0;
    bool wrapped = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const qint64 at = bgm->positionMs();
            wrapped = wrapped || (highest > length - 500 && at < 500);
            highest = std::max(highest, at);
            return wrapped && at > 300;
        },
        8000));
    QCOMPARE(bgm->mode(), Mode::Playing);
    qInfo("music of %lld ms wrapped after reaching %lld ms; now at %lld ms", length, highest,
          bgm->positionMs());

    const Loudness heard = m_server.record(800);
    qInfo("looping music at the null sink: %lld frames, peak %d, rms %.0f", heard.frames,
          heard.peak, heard.rms);
    QVERIFY(heard.frames > 44100 / 2);
    QVERIFY(heard.peak > 1000);
}

void MciInterpreterTest::mp3Music()
{
    // The built-in music file is an MP3: the demo's music, encoded here.
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (encoder.isEmpty())
        QSKIP("gst-launch-1.0 is not installed (scripts/deps.sh installs it): no MP3 to play");
    const QString mp3 = m_toneDir.filePath(QStringLiteral("BGM.mp3"));
    const int rc = QProcess::execute(
        encoder, {QStringLiteral("-q"), QStringLiteral("filesrc"),
                  QStringLiteral("location=") + demoSound("BGM.wav"), QStringLiteral("!"),
                  QStringLiteral("wavparse"), QStringLiteral("!"), QStringLiteral("audioconvert"),
                  QStringLiteral("!"), QStringLiteral("lamemp3enc"), QStringLiteral("!"),
                  QStringLiteral("filesink"), QStringLiteral("location=") + mp3});
    if (rc != 0 || !QFileInfo(mp3).isFile())
        QSKIP("no MP3 encoder in this GStreamer: no MP3 to play");

    QElapsedTimer clock;
    clock.start();
    const MciSoundDevice *bgm = openAndLoad(mp3, QStringLiteral("BGM"));
    QVERIFY(bgm && bgm->isReady());
    qInfo("16 s of MP3 decoded in %lld ms, %lld ms long", clock.elapsed(), bgm->lengthMs());
    QVERIFY(qAbs(bgm->lengthMs() - 16000) < 100); // the encoder pads a frame or two
    NEEDS_AUDIO_OUTPUT();
    send(QStringLiteral("play BGM repeat"));
    QTRY_VERIFY(bgm->positionMs() > 300);
    QCOMPARE(bgm->mode(), Mode::Playing);

    const Loudness heard = m_server.record(600);
    qInfo("MP3 music at the null sink: peak %d, rms %.0f", heard.peak, heard.rms);
    QVERIFY(heard.peak > 1000);
}

void MciInterpreterTest::pauseKeepsPosition()
{
    const MciSoundDevice *bgm = openAndLoad(demoSound("BGM.wav"), QStringLiteral("BGM"));
    QVERIFY(bgm && bgm->isReady());
    NEEDS_AUDIO_OUTPUT();
    send(QStringLiteral("play BGM repeat"));
    QTRY_VERIFY(bgm->positionMs() > 1200);

    send(QStringLiteral("pause BGM"));
    QCOMPARE(bgm->mode(), Mode::Paused);
    QTest::qWait(100);
    const qint64 pausedAt = bgm->positionMs();
    const Loudness whilePaused = m_server.record(700);
    QCOMPARE(m_server.streamsCorked(), QList<bool>{true});
    QVERIFY2(qAbs(bgm->positionMs() - pausedAt) < 30,
             qPrintable(QString::number(bgm->positionMs())));

    // The same command that starts the music resumes it where it paused.
    send(QStringLiteral("play BGM repeat"));
    QCOMPARE(bgm->mode(), Mode::Playing);
    QTest::qWait(50);
    QVERIFY2(bgm->positionMs() >= pausedAt && bgm->positionMs() < pausedAt + 400,
             qPrintable(QStringLiteral("%1 after %2").arg(bgm->positionMs()).arg(pausedAt)));
    QTRY_VERIFY(bgm->positionMs() > pausedAt + 400);
    qInfo("paused at %lld ms, resumed, now at %lld ms", pausedAt, bgm->positionMs());

    const Loudness resumed = m_server.record(700);
    qInfo("null sink while paused: peak %d, rms %.1f; after resuming: peak %d, rms %.0f",
          whilePaused.peak, whilePaused.rms, resumed.peak, resumed.rms);
    QVERIFY(whilePaused.peak < 50);
    QVERIFY(resumed.peak > 1000);
    QCOMPARE(m_server.streamsCorked(), QList<bool>{false});
}

void MciInterpreterTest::volumeReachesTheOutput()
{
    NEEDS_AUDIO_OUTPUT();
    // A steady tone, so that loudness does not depend on which stretch is heard.
    const QString tone = m_toneDir.filePath(QStringLiteral("tone.wav"));
    QVERIFY(writeTone(tone, 2.0, 10000));
    const MciSoundDevice *device = openAndLoad(tone, QStringLiteral("TONE"));
    QVERIFY(device && device->isReady());

    auto recording = m_server.startRecording();
    QVERIFY(recording->live());
    const qint64 sentAt = recording->framesSoFar();
    send(QStringLiteral("play TONE repeat"));
    recording->runFor(5000); // two and a half rounds of the tone
    const QByteArray pcm = recording->stop();
    const qint64 firstSound = PrivateSoundServer::firstLoudFrame(pcm, sentAt, 1000);
    QVERIFY(firstSound >= 0);
    // Looping without a gap: every 10 ms from the first sound on is loud. (The monitor records
    // nothing while the sink is idle, so the recording cannot time the start.)
    int quietSlices = 0, slices = 0;
    for (qint64 at = firstSound; (at + 441) * 4 <= pcm.size(); at += 441, ++slices) {
        if (PrivateSoundServer::measure(pcm.mid(at * 4, 441 * 4)).peak < 9000)
            ++quietSlices;
    }
    qInfo("looping tone heard for %d ms, %d slices of 10 ms of it quiet", slices * 10, quietSlices);
    QVERIFY(slices > 300);
    // A gap at each wrap would be 2 slices every 2 s; a very busy machine may drop one now and
    // then.
    QVERIFY(quietSlices * 100 <= slices * 2);

    const auto hear = [&](int volume) {
        send(QStringLiteral("setaudio TONE volume to %1").arg(volume));
        QTest::qWait(300); // what is already buffered plays out at the old level
        return m_server.record(500);
    };
    const Loudness full = hear(1000);
    const Loudness tenth = hear(100);
    const Loudness outOfRange = hear(1500);
    const Loudness negative = hear(-30);
    const Loudness back = hear(1000);
    qInfo("tone rms at volume 1000: %.0f, at 100: %.0f (ratio %.3f), at 1500: %.1f (peak %d), "
          "at -30: %.1f, back at 1000: %.0f",
          full.rms, tenth.rms, tenth.rms / full.rms, outOfRange.rms, outOfRange.peak, negative.rms,
          back.rms);
    QVERIFY(full.rms > 10000 / std::sqrt(2.0) * 0.9);
    QVERIFY(tenth.rms > full.rms * 0.08 && tenth.rms < full.rms * 0.12); // linear in amplitude
    QVERIFY(outOfRange.peak < 50);
    QVERIFY(negative.peak < 50);
    QVERIFY(qAbs(back.rms - full.rms) < full.rms * 0.05);
}

void MciInterpreterTest::aliasesOnOneFileOverlap()
{
    const QString music = demoSound("BGM.wav");
    const MciSoundDevice *first = openAndLoad(music, QStringLiteral("HOVER_0"));
    const MciSoundDevice *second = openAndLoad(music, QStringLiteral("HOVER_1"));
    QVERIFY(first && second && first != second);
    NEEDS_AUDIO_OUTPUT();

    send(QStringLiteral("play HOVER_0 from 0"));
    QTRY_VERIFY(first->positionMs() > 400);
    send(QStringLiteral("play HOVER_1 from 0"));
    QTRY_VERIFY(second->positionMs() > 200);
    // The second start did not cut the first off: both run, 400 ms or more apart.
    QCOMPARE(first->mode(), Mode::Playing);
    QCOMPARE(second->mode(), Mode::Playing);
    const qint64 apart = first->positionMs() - second->positionMs();
    qInfo("two devices on one file, %lld ms apart", apart);
    QVERIFY2(apart > 300, qPrintable(QString::number(apart)));

    QCOMPARE(m_server.streamsCorked(), QList<bool>({false, false}));
    const Loudness both = m_server.record(600);
    qInfo("both at the null sink: peak %d, rms %.0f", both.peak, both.rms);
    QVERIFY(both.peak > 1000);
}

void MciInterpreterTest::buttonSoundReplays()
{
    const MciSoundDevice *click =
        openAndLoad(demoSound("buttonclick.wav"), QStringLiteral("CLICK_0"));
    QVERIFY(click && click->isReady());
    NEEDS_AUDIO_OUTPUT();
    send(QStringLiteral("setaudio CLICK_0 volume to 350"));

    // A button sound plays once, and plays again from its start on the next event, also when
    // it is still sounding.
    send(QStringLiteral("play CLICK_0 from 0"));
    QCOMPARE(click->mode(), Mode::Playing);
    QTRY_COMPARE(click->mode(), Mode::Stopped);
    QTest::qWait(200);
    QCOMPARE(click->mode(), Mode::Stopped); // not looping
    send(QStringLiteral("play CLICK_0 from 0"));
    QCOMPARE(click->mode(), Mode::Playing);
    QVERIFY(click->positionMs() < 60);
    send(QStringLiteral("play CLICK_0 from 0"));
    QVERIFY(click->positionMs() < 60);
    QTRY_COMPARE(click->mode(), Mode::Stopped);

    // Stopped and closed, the alias takes no more commands.
    send(QStringLiteral("stop CLICK_0"));
    QCOMPARE(click->mode(), Mode::Stopped);
    send(QStringLiteral("close CLICK_0"));
    QVERIFY(!mciDevice(QStringLiteral("CLICK_0")));
    send(QStringLiteral("play CLICK_0 from 0"));
    QVERIFY(mciOpenAliases().isEmpty());
}

QTEST_GUILESS_MAIN(MciInterpreterTest)
#include "tst_mciinterpreter.moc"
