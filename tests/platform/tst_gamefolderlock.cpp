// The game-folder lock between runs: who may go ahead while another holds it, across two
// processes, and that a killed holder leaves no lock behind.

#include "TestDir.h"
#include "platform/GameFolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtTest>

namespace {

// The helper mode: takes the lock, says so by creating a file, then waits to be killed.
int holdLock(const QString &folder, const QString &mode, const QString &readyFile)
{
    GameFolderLock lock;
    if (!lock.tryLock(folder, mode == QLatin1String("exclusive") ? GameFolderLock::Exclusive
                                                                 : GameFolderLock::Shared))
        return 3;
    QFile ready(readyFile);
    if (!ready.open(QIODevice::WriteOnly))
        return 4;
    ready.close();
    for (;;)
        QThread::sleep(1);
}

// A second process holding the lock on folder until it is killed.
class Holder
{
public:
    bool start(const QString &folder, const QString &mode, const TestDir &dir)
    {
        const QString ready = dir.filePath(QStringLiteral("holder-ready"));
        QFile::remove(ready);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--hold"), folder, mode, ready});
        if (!m_process.waitForStarted(30000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(ready)) {
            if (m_process.state() == QProcess::NotRunning || clock.elapsed() > 30000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    ~Holder() { kill(); }

private:
    QProcess m_process;
};

} // namespace

class TestGameFolderLock : public QObject
{
    Q_OBJECT

private slots:
    void acrossProcesses_data();
    void acrossProcesses();
    void withinOneProcess();
    void oneFolderOneLock();
    void readerFoldsOnlyAlone();
};

void TestGameFolderLock::acrossProcesses_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<bool>("granted");
    QTest::newRow("exclusive blocks exclusive")
        << "exclusive" << int(GameFolderLock::Exclusive) << false;
    QTest::newRow("exclusive blocks shared") << "exclusive" << int(GameFolderLock::Shared) << false;
    QTest::newRow("shared blocks exclusive") << "shared" << int(GameFolderLock::Exclusive) << false;
    QTest::newRow("shared allows shared") << "shared" << int(GameFolderLock::Shared) << true;
}

void TestGameFolderLock::acrossProcesses()
{
    QFETCH(QString, held);
    QFETCH(int, wanted);
    QFETCH(bool, granted);
    TestDir dir;
    const QString game = dir.createDir(QStringLiteral("game"));
    Holder holder;
    QVERIFY(holder.start(game, held, dir));

    GameFolderLock lock;
    QCOMPARE(lock.tryLock(game, GameFolderLock::Mode(wanted)), granted);
    QCOMPARE(lock.isLocked(), granted);
    lock.unlock();

    // A holder that dies (a crash, a kill) takes its lock with it.
    holder.kill();
    QVERIFY(lock.tryLock(game, GameFolderLock::Exclusive));
}

void TestGameFolderLock::withinOneProcess()
{
    // The window's own install runs on a thread of the process that also refreshes the
    // uninstall button: the lock must keep them apart too.
    TestDir dir;
    const QString game = dir.createDir(QStringLiteral("game"));
    GameFolderLock first;
    GameFolderLock second;
    QVERIFY(first.tryLock(game, GameFolderLock::Exclusive));
    QVERIFY(!second.tryLock(game, GameFolderLock::Shared));
    QVERIFY(!second.tryLock(game, GameFolderLock::Exclusive));
    first.unlock();
    QVERIFY(second.tryLock(game, GameFolderLock::Shared));
    QVERIFY(first.tryLock(game, GameFolderLock::Shared));
    QVERIFY(!GameFolderLock().tryLock(game, GameFolderLock::Exclusive));
}

void TestGameFolderLock::oneFolderOneLock()
{
    TestDir dir;
    const QString game = dir.createDir(QStringLiteral("Game"));
    dir.createDir(QStringLiteral("Game/saves"));
    const QString other = dir.createDir(QStringLiteral("Other"));
    const QString lockFile = GameFolderLock::lockFilePath(game);
    QCOMPARE(GameFolderLock::lockFilePath(game + QStringLiteral("/")), lockFile);
    QCOMPARE(GameFolderLock::lockFilePath(game + QStringLiteral("/saves/..")), lockFile);
    QCOMPARE(GameFolderLock::lockFilePath(QDir::toNativeSeparators(game)), lockFile);
    QVERIFY(GameFolderLock::lockFilePath(other) != lockFile);
    // The lock is never inside the game: nothing of it is listed, backed up or left behind.
    QVERIFY(!QDir::cleanPath(lockFile).startsWith(QDir::cleanPath(game) + QLatin1Char('/')));
#ifdef Q_OS_WIN
    // One folder to Windows whatever the letter case.
    QCOMPARE(GameFolderLock::lockFilePath(dir.filePath(QStringLiteral("GAME"))), lockFile);
#else
    QVERIFY(GameFolderLock::lockFilePath(dir.filePath(QStringLiteral("GAME"))) != lockFile);
#endif
    // A folder not made yet (an install creates it) is named as it will be once it exists.
    const QString later = dir.filePath(QStringLiteral("Game/new"));
    const QString before = GameFolderLock::lockFilePath(later);
    QVERIFY(QDir().mkpath(later));
    QCOMPARE(GameFolderLock::lockFilePath(later), before);
#ifndef Q_OS_WIN
    // A link to the folder is the folder.
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(game, link));
    QCOMPARE(GameFolderLock::lockFilePath(link), lockFile);
#endif
}

void TestGameFolderLock::readerFoldsOnlyAlone()
{
    TestDir dir;
    const QString game = dir.createDir(QStringLiteral("game"));
    int folds = 0;
    const auto fold = [&folds] {
        ++folds;
    };
    {
        GameFolderLock reader;
        QVERIFY(reader.tryLockForReading(game, fold));
        QCOMPARE(folds, 1);
        // A second reader beside the first reads without folding; a writer waits for both.
        GameFolderLock second;
        QVERIFY(second.tryLockForReading(game, fold));
        QCOMPARE(folds, 1);
        QVERIFY(!GameFolderLock().tryLock(game, GameFolderLock::Exclusive));
    }
    GameFolderLock writer;
    QVERIFY(writer.tryLock(game, GameFolderLock::Exclusive));
    QVERIFY(!GameFolderLock().tryLockForReading(game, fold));
    QCOMPARE(folds, 1);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--hold"))
        return holdLock(args.at(2), args.at(3), args.at(4));
    TestGameFolderLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gamefolderlock.moc"
