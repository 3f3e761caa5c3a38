// The start-up hold on sound commands: nothing is carried out (the sound module is not even
// looked for) until the hold is released, or until its longest wait has passed. Test programs
// live in build/tests/, where no module is: the first command carried out says so once, which
// is how this test sees it. Built twice, ending the hold by release and by its time limit.

#include "platform/MciCommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QtTest>

namespace {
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
} // namespace

class SoundHoldTest : public QObject
{
    Q_OBJECT

private slots:
    void commandsWaitForTheHoldToEnd();
};

void SoundHoldTest::commandsWaitForTheHoldToEnd()
{
    if (QFileInfo::exists(QCoreApplication::applicationDirPath()
                          + QStringLiteral("/libnyxor_audio.so")))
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

QTEST_GUILESS_MAIN(SoundHoldTest)
#include "tst_soundhold.moc"
