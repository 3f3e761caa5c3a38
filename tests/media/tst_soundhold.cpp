// The start-up hold on sound commands: nothing is carried out (the sound module is not even
// looked for) until the hold is released, or until its longest wait has passed. Test programs
// live in build/tests/, where no module is: the first command carried out says so once, which
// is how this test sees it. On Windows winmm carries the commands out: an "open" of a small
// WAV file (as a waveaudio device, which needs no sound output) shows up in winmm's own
// "status", asked on the audio thread that opened it. Built twice, ending the hold by release
// and by its time limit.

#include "platform/MciCommand.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

namespace {
#ifdef Q_OS_WIN
// The answers to "status HOLD mode" asked through the audio thread, in turn behind the
// commands sent before: "stopped" once the device is open.
struct HoldStatus : QObject
{
    QStringList answers;
    void ask()
    {
        askMciCommand(QStringLiteral("status HOLD mode"), this,
                      [this](const QString &answer, unsigned) { answers << answer; });
    }
};

// A tenth of a second of 8-bit mono silence.
bool writeWav(const QString &path)
{
    const quint32 samples = 800;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(8000) << quint16(1)
        << quint16(8);
    out.writeRawData("data", 4);
    out << samples;
    wav.append(QByteArray(samples, char(0x80)));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}
#else
QMutex messagesMutex;
int soundOffWarnings = 0;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("nyxor: sound is off"))) {
        QMutexLocker lock(&messagesMutex);
        ++soundOffWarnings;
        return;
    }
    previousHandler(type, context, text);
}

int warnings()
{
    QMutexLocker lock(&messagesMutex);
    return soundOffWarnings;
}
#endif
} // namespace

class SoundHoldTest : public QObject
{
    Q_OBJECT

private slots:
    void commandsWaitForTheHoldToEnd();
};

#ifdef Q_OS_WIN
void SoundHoldTest::commandsWaitForTheHoldToEnd()
{
    QTemporaryDir dir;
    const QString wav = QDir::toNativeSeparators(dir.filePath(QStringLiteral("hold.wav")));
    QVERIFY(writeWav(wav));
    setMciCommandSink({});

#ifdef HOLD_ENDS_BY_RELEASE
    const int maxWaitMs = 60000;
#else
    const int maxWaitMs = 600;
#endif
    QElapsedTimer clock;
    clock.start();
    holdMciCommands(maxWaitMs);
    QVERIFY(mciCommandsHeld());
    HoldStatus status;
    sendMciCommand(QStringLiteral("open \"%1\" type waveaudio alias HOLD").arg(wav));
    status.ask();
    QTest::qWait(300);
    QCOMPARE(status.answers, QStringList()); // nothing carried out yet

#ifdef HOLD_ENDS_BY_RELEASE
    releaseMciCommands();
    QVERIFY(!mciCommandsHeld());
    QTRY_COMPARE_WITH_TIMEOUT(status.answers.size(), 1, 5000);
    QVERIFY(clock.elapsed() < 5000);
#else
    QTRY_COMPARE_WITH_TIMEOUT(status.answers.size(), 1, 5000);
    QVERIFY2(clock.elapsed() >= maxWaitMs - 50, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!mciCommandsHeld());
#endif
    // The open went first, as sent.
    QCOMPARE(status.answers, QStringList{QStringLiteral("stopped")});
    // Later commands are carried out at once.
    sendMciCommand(QStringLiteral("close HOLD"));
    status.ask();
    QTRY_COMPARE_WITH_TIMEOUT(status.answers.size(), 2, 2000);
    QCOMPARE(status.answers.last(), QString());
}
#else
void SoundHoldTest::commandsWaitForTheHoldToEnd()
{
    if (QFileInfo::exists(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/libnyxor_audio.so")))
        QSKIP("a sound module lies next to the test program");
    previousHandler = qInstallMessageHandler(recordMessage);
    setMciCommandSink({});

#ifdef HOLD_ENDS_BY_RELEASE
    const int maxWaitMs = 60000;
#else
    const int maxWaitMs = 600;
#endif
    QElapsedTimer clock;
    clock.start();
    holdMciCommands(maxWaitMs);
    sendMciCommand(QStringLiteral("open \"sfx/BGM.wav\" type mpegvideo alias BGM"));
    sendMciCommand(QStringLiteral("play BGM repeat"));
    QTest::qWait(300);
    QCOMPARE(warnings(), 0);

#ifdef HOLD_ENDS_BY_RELEASE
    releaseMciCommands();
    QTRY_COMPARE_WITH_TIMEOUT(warnings(), 1, 5000);
    QVERIFY(clock.elapsed() < 5000);
#else
    QTRY_COMPARE_WITH_TIMEOUT(warnings(), 1, 5000);
    QVERIFY2(clock.elapsed() >= maxWaitMs - 50, qPrintable(QString::number(clock.elapsed())));
#endif
    // Later commands are carried out at once, and the reason is still said only once.
    sendMciCommand(QStringLiteral("close BGM"));
    QTest::qWait(100);
    QCOMPARE(warnings(), 1);
    qInstallMessageHandler(previousHandler);
}
#endif

QTEST_GUILESS_MAIN(SoundHoldTest)
#include "tst_soundhold.moc"
