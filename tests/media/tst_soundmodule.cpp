// A release whose sound module is missing: the window's commands are dropped, the program goes
// on, and the reason is said once. Test programs live in build/tests/, where no module is.

#include "platform/MciCommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QtTest>

namespace {
// Installs a message handler that keeps the sound-off warnings and passes the rest to the handler
// that was in place before. The test then sends an open, a play and a close, and expects a single
// warning naming the absent library. The list is guarded by a mutex because Qt calls the handler
// on whichever thread logs.
QMutex messagesMutex;
QStringList messages;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("nyxor: sound is off"))) {
        QMutexLocker lock(&messagesMutex);
        messages.append(text);
        return;
    }
    previousHandler(type, context, text);
}

int soundWarnings()
{
    QMutexLocker lock(&messagesMutex);
    return int(messages.size());
}
} // namespace

class SoundModuleTest : public QObject
{
    Q_OBJECT

private slots:
    void missingModuleSilencesEveryCommandAndSaysSoOnce();
};

void SoundModuleTest::missingModuleSilencesEveryCommandAndSaysSoOnce()
{
    const QString module =
        QCoreApplication::applicationDirPath() + QStringLiteral("/libnyxor_audio.so");
    // Checked before the handler is installed, so a skip leaves nothing to restore.
    if (QFileInfo::exists(module))
        QSKIP("a sound module lies next to the test program");
    previousHandler = qInstallMessageHandler(recordMessage);
    setMciCommandSink({});
    sendMciCommand(QStringLiteral("open \"sfx/BGM.wav\" type mpegvideo alias BGM"));
    sendMciCommand(QStringLiteral("play BGM repeat"));
    sendMciCommand(QStringLiteral("close BGM"));
    QTRY_COMPARE(soundWarnings(), 1);
    // Leaves time for a second warning to arrive, which the first wait would miss.
    QTest::qWait(200);
    QCOMPARE(soundWarnings(), 1);
    {
        // The inner block releases the mutex before anything else can log: recordMessage takes the
        // same non-recursive mutex.
        QMutexLocker lock(&messagesMutex);
        QCOMPARE(messages.first(),
                 QStringLiteral("nyxor: sound is off: %1 is missing").arg(module));
    }
    qInstallMessageHandler(previousHandler);
}

QTEST_GUILESS_MAIN(SoundModuleTest)
#include "tst_soundmodule.moc"
