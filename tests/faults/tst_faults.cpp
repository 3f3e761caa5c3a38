// Fault injection: nyxpack install and uninstall killed (as by kill -9) at crash points spread
// over a package with backups, then the next uninstall or install must leave the game folder
// exactly as it was; the same for a package of many small files, installed a batch at a time,
// killed at every step of each batch; and a full disk during an install.
//
// The kills come from nyxpack_faults, nyxpack built over the engine with its crash points
// compiled in. A first run of each scenario records which points it passes; every case then
// ends the process at one of them. The recovery always runs the shipped nyxpack.

#include "PackageFixture.h"
#include "TestDir.h"
#include "install/PackageFormat.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

using Tree = QMap<QString, QByteArray>;

const QByteArray kConfig = R"({
    "constants": {"GameExecutable": "Game.exe", "GameVersion": "1.0", "PatchVersion": "2.1"},
    "general": {"EnableBackup": true}
})";

QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

struct Result
{
    bool crashed = false; // ended by a signal
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QByteArray describe() const
    {
        return "exit " + QByteArray::number(exitCode) + (crashed ? " (killed)" : "") +
               "\nstdout: " + out + "\nstderr: " + err;
    }
};

Result runOnce(const QString &binary, const QStringList &args, const QMap<QString, QString> &env,
               bool *hung)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = env.constBegin(); it != env.constEnd(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.start(binary, args);
    Result r;
    *hung = false;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        r.err = "timed out";
        *hung = true;
        return r;
    }
    r.crashed = process.exitStatus() == QProcess::CrashExit;
    r.exitCode = process.exitCode();
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

Result runTool(const QString &binary, const QStringList &args,
               const QMap<QString, QString> &env = {})
{
    bool hung = false;
    Result r = runOnce(binary, args, env, &hung);
#ifdef Q_OS_WIN
    // Under Wine a process now and then does not end (about one in several hundred here, in
    // install and uninstall alike, killed or not, only with other tests running beside it; 700
    // runs alone never did, nor do these runs on Linux). What it left is what the test checks:
    // a run killed at its point is taken as killed once the test has ended it, and a plain
    // run, which is safe to repeat, is run once more.
    if (hung) {
        qWarning("%s did not end within 60 s; ended by the test", qPrintable(binary));
        if (env.contains(QStringLiteral("NYXOR_FAULT_KILL"))) {
            r.crashed = true;
            r.err = "ended by the test after it hung";
        } else {
            r = runOnce(binary, args, env, &hung);
        }
    }
#else
    Q_UNUSED(hung)
#endif
    return r;
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

// Every point of a trace as "name#k" (the k-th time that point was passed), thinned evenly to
// at most limit while every point name stays in at least once.
QStringList killPoints(const QString &traceFile, int limit)
{
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList all;
    QMap<QString, int> seen;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QString name = QString::fromLatin1(line);
        all.append(name + u'#' + QString::number(++seen[name]));
    }
    if (all.size() <= limit)
        return all;
    QStringList picked;
    QSet<QString> names;
    for (int i = 0; i < limit; ++i) {
        const QString point = all.at(int(qint64(i) * all.size() / limit));
        picked.append(point);
        names.insert(point.section(u'#', 0, 0));
    }
    for (const QString &point : std::as_const(all)) {
        const QString name = point.section(u'#', 0, 0);
        if (!names.contains(name)) {
            picked.append(point);
            names.insert(name);
        }
    }
    return picked;
}

// Every step of every batch (the points named "batch-..."), and the other points of the trace
// thinned to limit: a kill in each batch before, between and after its syncs and renames.
QStringList batchKillPoints(const QString &traceFile, int limit)
{
    QStringList points;
    QStringList others;
    for (const QString &point : killPoints(traceFile, 1 << 20))
        (point.startsWith(u"batch-"_s) ? points : others).append(point);
    for (int i = 0; i < limit && !others.isEmpty(); ++i)
        points.append(others.at(int(qint64(i) * others.size() / limit)));
    points.removeDuplicates();
    return points;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void killedInstall_data();
    void killedInstall();
    void killedInstallThenInstallAgain_data();
    void killedInstallThenInstallAgain();
    void killedSecondInstall_data();
    void killedSecondInstall();
    void killedUninstall_data();
    void killedUninstall();
    void killedReinstallAfterGameUpdate_data();
    void killedReinstallAfterGameUpdate();
    void killedUninstallLeavingChangedFiles_data();
    void killedUninstallLeavingChangedFiles();
    void killedInstallOfManyFiles_data();
    void killedInstallOfManyFiles();
    void fullDisk();

private:
    QString freshGame() const;
    Result install(const QString &binary, const QString &carrier, const QString &game,
                   const QMap<QString, QString> &env = {}) const;
    Result uninstall(const QString &binary, const QString &game,
                     const QMap<QString, QString> &env = {}) const;
    QString trace(const std::function<void(const QString &trace)> &scenario) const;
    void addKillRows(const QString &traceLinks, const QString &traceCopies, int limit);
    QMap<QString, QString> killEnv(const QString &point, bool copies) const;
    void expectPristine(const QString &game) const;
    void expectTree(const QString &game, const Tree &expected,
                    const QStringList &ignored = {}) const;
    void updateGame(const QString &game) const;
    Tree leftByUninstall() const;

    TestDir m_work;
    QString m_nyxpack;
    QString m_faulty;
    QString m_config;
    QString m_pristine;
    Tree m_pristineTree;
    QString m_carrier1;
    QString m_carrier2;
    QMap<QString, QByteArray> m_originals; // the game files the packages replace
    QString m_installTrace[2];             // links, copies
    QString m_secondTrace[2];
    QString m_uninstallTrace[2];
    QString m_reinstallTrace[2]; // after a game update
    QString m_partialTrace[2];   // an uninstall that leaves the files the update changed
    Tree m_updatedTree;          // the pristine game after that update
    // A game and package of many small files, more than one batch of them.
    QString m_manyPristine;
    Tree m_manyTree;
    QMap<QString, QByteArray> m_manyOriginals;
    QString m_manyCarrier;
    QString m_manyTrace[2];
    mutable int m_games = 0;
};

void TestFaults::initTestCase()
{
    m_nyxpack = qEnvironmentVariable("NYXPACK");
    m_faulty = qEnvironmentVariable("NYXPACK_FAULTS");
    QVERIFY2(QFileInfo(m_nyxpack).isExecutable(), "NYXPACK must name nyxpack (CTest sets it)");
    QVERIFY2(QFileInfo(m_faulty).isExecutable(),
             "NYXPACK_FAULTS must name nyxpack_faults (CTest sets it)");
    m_config = m_work.createFile(u"config.json"_s, kConfig);

    m_originals = {{u"data/a.pak"_s, randomBytes(3 << 20, 1)}, // copied in several chunks
                   {u"data/b.txt"_s, "b original"},
                   {u"data/sub/c.txt"_s, "c original"},
                   {u"readme.txt"_s, "readme original"}};
    m_pristine = m_work.createDir(u"pristine"_s);
    m_work.createFile(u"pristine/Game.exe"_s, "game executable");
    m_work.createFile(u"pristine/data/untouched.dat"_s, "not in any package");
    for (auto it = m_originals.constBegin(); it != m_originals.constEnd(); ++it)
        m_work.createFile(u"pristine/"_s + it.key(), it.value());
    // A replaced file with unusual rights must get them back too.
    QFile::setPermissions(m_pristine + u"/data/b.txt"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadUser | QFileDevice::WriteUser |
                              QFileDevice::ExeUser);
    m_pristineTree = TestDir::snapshot(m_pristine);
    m_updatedTree = m_pristineTree;
    m_updatedTree.insert(u"data/b.txt"_s, "b from a game update");
    m_updatedTree.insert(u"new/"_s, QByteArray());
    m_updatedTree.insert(u"new/x.txt"_s, "x now the game's own");

    const QByteArray key = PackageFormat::packageKey(u"Game.exe"_s, u"1.0"_s);
    PackageFixture first(key);
    first.add(u"data/a.pak"_s, randomBytes(2 << 20, 2))
        .add(u"data/b.txt"_s, "b v1")
        .add(u"new/x.txt"_s, "x v1")
        .add(u"data/sub/c.txt"_s, "c v1")
        .add(u"new/deep/y.bin"_s, randomBytes(100000, 3))
        .add(u"data/added.txt"_s, "added v1")
        .add(u"readme.txt"_s, "readme v1")
        .add(u"data/b.txt"_s, "b v1, listed twice")
        .add(u"data/sub/../c2.txt"_s, "unclean path v1");
    m_carrier1 = m_work.createFile(u"carrier1.bin"_s, first.carrier());
    PackageFixture second(key);
    second.add(u"data/b.txt"_s, "b v2")
        .add(u"data/a.pak"_s, randomBytes(1 << 20, 4))
        .add(u"new/z.txt"_s, "z v2")
        .add(u"new/x.txt"_s, "x v2")
        .add(u"readme.txt"_s, "readme v2")
        .add(u"data/sub/c.txt"_s, "c v2");
    m_carrier2 = m_work.createFile(u"carrier2.bin"_s, second.carrier());

    // 300 files (two batches) in several folders, every second one replacing a game file, the
    // first listed again in the second batch and one listed twice within a batch.
    m_manyPristine = m_work.createDir(u"many-pristine"_s);
    copyTree(m_pristine, m_manyPristine);
    PackageFixture many(key);
    for (int i = 0; i < 300; ++i) {
        const QString path = u"many/d%1/f%2.txt"_s.arg(i % 7).arg(i);
        if (i % 2 == 0) {
            const QByteArray original = "original " + QByteArray::number(i);
            m_manyOriginals.insert(path, original);
            m_work.createFile(u"many-pristine/"_s + path, original);
        }
        many.add(path, randomBytes(512 + (i % 5) * 700, quint32(100 + i)));
        if (i == 10)
            many.add(u"many/d2/f2.txt"_s, "listed twice in one batch");
    }
    many.add(u"many/d0/f0.txt"_s, "listed again in a later batch");
    m_manyTree = TestDir::snapshot(m_manyPristine);
    m_manyCarrier = m_work.createFile(u"carrier-many.bin"_s, many.carrier());

    // The points each scenario passes, with hard links and with the copying fallback.
    for (int copies = 0; copies < 2; ++copies) {
        const QString mode = copies ? u"copies"_s : u"links"_s;
        m_installTrace[copies] = trace([&](const QString &file) {
            QMap<QString, QString> env = killEnv(QString(), copies);
            env.insert(u"NYXOR_FAULT_TRACE"_s, file);
            const Result r = install(m_faulty, m_carrier1, freshGame(), env);
            QVERIFY2(r.exitCode == 0, r.describe().constData());
        });
        m_secondTrace[copies] = trace([&](const QString &file) {
            const QString game = freshGame();
            QCOMPARE(install(m_nyxpack, m_carrier1, game).exitCode, 0);
            QMap<QString, QString> env = killEnv(QString(), copies);
            env.insert(u"NYXOR_FAULT_TRACE"_s, file);
            const Result r = install(m_faulty, m_carrier2, game, env);
            QVERIFY2(r.exitCode == 0, r.describe().constData());
        });
        m_uninstallTrace[copies] = trace([&](const QString &file) {
            const QString game = freshGame();
            QCOMPARE(install(m_nyxpack, m_carrier1, game).exitCode, 0);
            QMap<QString, QString> env = killEnv(QString(), copies);
            env.insert(u"NYXOR_FAULT_TRACE"_s, file);
            const Result r = uninstall(m_faulty, game, env);
            QVERIFY2(r.exitCode == 0, r.describe().constData());
            expectPristine(game);
        });
        m_reinstallTrace[copies] = trace([&](const QString &file) {
            const QString game = freshGame();
            QCOMPARE(install(m_nyxpack, m_carrier1, game).exitCode, 0);
            updateGame(game);
            QMap<QString, QString> env = killEnv(QString(), copies);
            env.insert(u"NYXOR_FAULT_TRACE"_s, file);
            const Result r = install(m_faulty, m_carrier1, game, env);
            QVERIFY2(r.exitCode == 0, r.describe().constData());
        });
        m_manyTrace[copies] = trace([&](const QString &file) {
            const QString game = m_work.filePath(u"game-%1"_s.arg(++m_games));
            copyTree(m_manyPristine, game);
            QMap<QString, QString> env = killEnv(QString(), copies);
            env.insert(u"NYXOR_FAULT_TRACE"_s, file);
            const Result r = install(m_faulty, m_manyCarrier, game, env);
            QVERIFY2(r.exitCode == 0, r.describe().constData());
        });
        m_partialTrace[copies] = trace([&](const QString &file) {
            const QString game = freshGame();
            QCOMPARE(install(m_nyxpack, m_carrier1, game).exitCode, 0);
            updateGame(game);
            QMap<QString, QString> env = killEnv(QString(), copies);
            env.insert(u"NYXOR_FAULT_TRACE"_s, file);
            const Result r = uninstall(m_faulty, game, env);
            QVERIFY2(r.exitCode == 0, r.describe().constData());
        });
        qInfo("%s: install passes %lld points, a second install %lld, uninstall %lld",
              qPrintable(mode), qint64(killPoints(m_installTrace[copies], 1 << 20).size()),
              qint64(killPoints(m_secondTrace[copies], 1 << 20).size()),
              qint64(killPoints(m_uninstallTrace[copies], 1 << 20).size()));
    }
}

QString TestFaults::freshGame() const
{
    const QString game = m_work.filePath(u"game-%1"_s.arg(++m_games));
    copyTree(m_pristine, game);
    return game;
}

Result TestFaults::install(const QString &binary, const QString &carrier, const QString &game,
                           const QMap<QString, QString> &env) const
{
    return runTool(
        binary,
        {u"install"_s, carrier, u"--game-exe"_s, game + u"/Game.exe"_s, u"--config"_s, m_config},
        env);
}

Result TestFaults::uninstall(const QString &binary, const QString &game,
                             const QMap<QString, QString> &env) const
{
    return runTool(binary, {u"uninstall"_s, u"--game-dir"_s, game, u"--config"_s, m_config}, env);
}

QString TestFaults::trace(const std::function<void(const QString &)> &scenario) const
{
    static int count = 0;
    const QString file = m_work.filePath(u"trace-%1.txt"_s.arg(++count));
    scenario(file);
    return file;
}

QMap<QString, QString> TestFaults::killEnv(const QString &point, bool copies) const
{
    QMap<QString, QString> env;
    if (!point.isEmpty())
        env.insert(u"NYXOR_FAULT_KILL"_s, point);
    if (copies)
        env.insert(u"NYXOR_FAULT_NO_LINKS"_s, u"1"_s);
    return env;
}

void TestFaults::addKillRows(const QString &traceLinks, const QString &traceCopies, int limit)
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("copies");
    for (const QString &point : killPoints(traceLinks, limit))
        QTest::addRow("links %s", qPrintable(point)) << point << false;
    for (const QString &point : killPoints(traceCopies, limit))
        QTest::addRow("copies %s", qPrintable(point)) << point << true;
}

void TestFaults::updateGame(const QString &game) const
{
    // A game update after the install: a file the patch replaced gets new content, and an
    // official file appears where the patch had added one.
    QFile b(game + u"/data/b.txt"_s);
    QVERIFY(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
    b.write(m_updatedTree.value(u"data/b.txt"_s));
    b.close();
    QFile x(game + u"/new/x.txt"_s);
    QVERIFY(x.open(QIODevice::WriteOnly | QIODevice::Truncate));
    x.write(m_updatedTree.value(u"new/x.txt"_s));
}

// The updated game after an uninstall that left the updated file: its original beside it.
Tree TestFaults::leftByUninstall() const
{
    Tree left = m_updatedTree;
    left.insert(u"Nyxor/"_s, QByteArray());
    left.insert(u"Nyxor/bak/"_s, QByteArray());
    left.insert(u"Nyxor/bak/data/"_s, QByteArray());
    left.insert(u"Nyxor/bak/data/b.txt"_s, m_originals.value(u"data/b.txt"_s));
    return left;
}

void TestFaults::expectPristine(const QString &game) const
{
    expectTree(game, m_pristineTree);
}

void TestFaults::expectTree(const QString &game, const Tree &expected,
                            const QStringList &ignored) const
{
    Tree now = TestDir::snapshot(game);
    QStringList differences;
    for (const QString &name : ignored) {
        if (!now.remove(name))
            differences.append(u"missing "_s + name);
    }
    // The game's own files keep their access rights too.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (m_pristineTree.contains(it.key()) && QFile::permissions(m_pristine + u'/' + it.key()) !=
                                                     QFile::permissions(game + u'/' + it.key()))
            differences.append(u"rights of "_s + it.key());
    }
    if (now == expected && differences.isEmpty())
        return;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (!now.contains(it.key()))
            differences.append(u"missing "_s + it.key());
        else if (now.value(it.key()) != it.value())
            differences.append(u"changed "_s + it.key());
    }
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (!expected.contains(it.key()))
            differences.append(u"left behind "_s + it.key());
    }
    QFAIL(qPrintable(differences.join(u"; "_s)));
}

void TestFaults::killedInstall_data()
{
    addKillRows(m_installTrace[0], m_installTrace[1], 60);
}

void TestFaults::killedInstall()
{
    QFETCH(QString, point);
    QFETCH(bool, copies);
    const QString game = freshGame();
    const Result killed = install(m_faulty, m_carrier1, game, killEnv(point, copies));
    QVERIFY2(killed.crashed, killed.describe().constData());
    // Never a half-written game file: each one is the original or the patch's whole content.
    const Result undo = uninstall(m_nyxpack, game);
    QVERIFY2(undo.exitCode == 0, undo.describe().constData());
    expectPristine(game);
}

void TestFaults::killedInstallThenInstallAgain_data()
{
    addKillRows(m_installTrace[0], m_installTrace[1], 16);
}

void TestFaults::killedInstallThenInstallAgain()
{
    QFETCH(QString, point);
    QFETCH(bool, copies);
    const QString game = freshGame();
    const Result killed = install(m_faulty, m_carrier1, game, killEnv(point, copies));
    QVERIFY2(killed.crashed, killed.describe().constData());
    const Result again = install(m_nyxpack, m_carrier1, game);
    QVERIFY2(again.exitCode == 0, again.describe().constData());
    // The retry keeps the game's own files as the backups, never the first run's patch.
    for (auto it = m_originals.constBegin(); it != m_originals.constEnd(); ++it) {
        QFile backup(game + u"/Nyxor/bak/"_s + it.key());
        QVERIFY2(backup.open(QIODevice::ReadOnly), qPrintable(it.key()));
        QVERIFY2(backup.readAll() == it.value(), qPrintable(it.key()));
    }
    const Result undo = uninstall(m_nyxpack, game);
    QVERIFY2(undo.exitCode == 0, undo.describe().constData());
    expectPristine(game);
}

void TestFaults::killedSecondInstall_data()
{
    addKillRows(m_secondTrace[0], m_secondTrace[1], 16);
}

void TestFaults::killedSecondInstall()
{
    QFETCH(QString, point);
    QFETCH(bool, copies);
    const QString game = freshGame();
    QCOMPARE(install(m_nyxpack, m_carrier1, game).exitCode, 0);
    const Result killed = install(m_faulty, m_carrier2, game, killEnv(point, copies));
    QVERIFY2(killed.crashed, killed.describe().constData());
    const Result undo = uninstall(m_nyxpack, game);
    QVERIFY2(undo.exitCode == 0, undo.describe().constData());
    expectPristine(game);
}

void TestFaults::killedUninstall_data()
{
    addKillRows(m_uninstallTrace[0], m_uninstallTrace[1], 24);
}

void TestFaults::killedUninstall()
{
    QFETCH(QString, point);
    QFETCH(bool, copies);
    const QString game = freshGame();
    QCOMPARE(install(m_nyxpack, m_carrier1, game).exitCode, 0);
    const Result killed = uninstall(m_faulty, game, killEnv(point, copies));
    QVERIFY2(killed.crashed, killed.describe().constData());
    const Result again = uninstall(m_nyxpack, game);
    QVERIFY2(again.exitCode == 0, again.describe().constData());
    expectPristine(game);
}

void TestFaults::killedReinstallAfterGameUpdate_data()
{
    addKillRows(m_reinstallTrace[0], m_reinstallTrace[1], 12);
}

void TestFaults::killedReinstallAfterGameUpdate()
{
    // The reinstall takes fresh copies of the files the update changed; killed anywhere, the
    // uninstall still gives back the game as the update left it.
    QFETCH(QString, point);
    QFETCH(bool, copies);
    const QString game = freshGame();
    QCOMPARE(install(m_nyxpack, m_carrier1, game).exitCode, 0);
    updateGame(game);
    const Result killed = install(m_faulty, m_carrier1, game, killEnv(point, copies));
    QVERIFY2(killed.crashed, killed.describe().constData());
    const Result undo = uninstall(m_nyxpack, game);
    QVERIFY2(undo.exitCode == 0, undo.describe().constData());
    // Killed before it reached the updated file, the record still says the patch wrote it, so
    // the uninstall leaves it as changed since the install, with its earlier original.
    if (undo.out.contains("original kept"))
        expectTree(game, leftByUninstall(), {u"Nyxor/nyxor_install.json"_s});
    else
        expectTree(game, m_updatedTree);
}

void TestFaults::killedUninstallLeavingChangedFiles_data()
{
    addKillRows(m_partialTrace[0], m_partialTrace[1], 12);
}

void TestFaults::killedUninstallLeavingChangedFiles()
{
    // An uninstall after a game update leaves the changed files with their originals and a
    // record of them; killed anywhere, the next one ends the same, and once the store has put
    // the original back, a last one leaves the game as it was.
    QFETCH(QString, point);
    QFETCH(bool, copies);
    const QString game = freshGame();
    QCOMPARE(install(m_nyxpack, m_carrier1, game).exitCode, 0);
    updateGame(game);
    const Result killed = uninstall(m_faulty, game, killEnv(point, copies));
    QVERIFY2(killed.crashed, killed.describe().constData());
    const Result again = uninstall(m_nyxpack, game);
    QVERIFY2(again.exitCode == 0, again.describe().constData());
    QVERIFY2(again.out.contains("data/b.txt; original kept at Nyxor/bak/data/b.txt"),
             again.describe().constData());
    expectTree(game, leftByUninstall(), {u"Nyxor/nyxor_install.json"_s});

    QFile b(game + u"/data/b.txt"_s);
    QVERIFY(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
    b.write(m_originals.value(u"data/b.txt"_s));
    b.close();
    const Result last = uninstall(m_nyxpack, game);
    QVERIFY2(last.exitCode == 0, last.describe().constData());
    Tree repaired = m_updatedTree;
    repaired.insert(u"data/b.txt"_s, m_originals.value(u"data/b.txt"_s));
    expectTree(game, repaired);
}

void TestFaults::killedInstallOfManyFiles_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("copies");
    QTest::addColumn<bool>("reinstall");
    for (int copies = 0; copies < 2; ++copies) {
        const QStringList points = batchKillPoints(m_manyTrace[copies], 4);
        // Every batch step has more than one batch to be killed in.
        QVERIFY2(points.contains(u"batch-renamed#2"_s), qPrintable(points.join(u' ')));
        for (const QString &point : points) {
            // The install after a kill, at the batch steps alone: the uninstall is the harder
            // case and runs at every point.
            for (const bool reinstall : {false, true}) {
                if (reinstall && !point.startsWith(u"batch-"_s))
                    continue;
                QTest::addRow("%s %s, then %s", copies ? "copies" : "links", qPrintable(point),
                              reinstall ? "install again" : "uninstall")
                    << point << bool(copies) << reinstall;
            }
        }
    }
}

void TestFaults::killedInstallOfManyFiles()
{
    // Killed in any step of any batch: the uninstall gives back every original, and an install
    // after the kill keeps the game's own files as the backups.
    QFETCH(QString, point);
    QFETCH(bool, copies);
    QFETCH(bool, reinstall);
    const QString game = m_work.filePath(u"game-%1"_s.arg(++m_games));
    copyTree(m_manyPristine, game);
    const Result killed = install(m_faulty, m_manyCarrier, game, killEnv(point, copies));
    QVERIFY2(killed.crashed, killed.describe().constData());
    if (reinstall) {
        const Result again = install(m_nyxpack, m_manyCarrier, game);
        QVERIFY2(again.exitCode == 0, again.describe().constData());
        QCOMPARE(TestDir::snapshot(game).value(u"many/d0/f0.txt"_s),
                 QByteArray("listed again in a later batch"));
        const Tree backups = TestDir::snapshot(game + u"/Nyxor/bak"_s);
        for (auto it = m_manyOriginals.constBegin(); it != m_manyOriginals.constEnd(); ++it)
            QCOMPARE(backups.value(it.key()), it.value());
    }
    const Result undo = uninstall(m_nyxpack, game);
    QVERIFY2(undo.exitCode == 0, undo.describe().constData());
    expectTree(game, m_manyTree);
}

void TestFaults::fullDisk()
{
    // The last entry is far larger than the room left: its content is streamed to a temporary
    // file that cannot be completed.
    const QByteArray key = PackageFormat::packageKey(u"Game.exe"_s, u"1.0"_s);
    PackageFixture package(key);
    package.add(u"data/b.txt"_s, "b v1")
        .add(u"new/x.txt"_s, "x v1")
        .add(u"data/a.pak"_s, QByteArray(40 << 20, 'z'));
    const QString carrier = m_work.createFile(u"carrier-full.bin"_s, package.carrier());

    const QString volume = m_work.createDir(u"volume"_s);
    bool mounted = false;
#ifdef Q_OS_LINUX
    // NYXOR_FAULTS_NO_MOUNT=1 takes the injected failure even where mounting works.
    if (geteuid() == 0 && qgetenv("NYXOR_FAULTS_NO_MOUNT") != "1") {
        const Result mount =
            runTool(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=8m"_s, u"tmpfs"_s, volume});
        mounted = mount.exitCode == 0;
    }
#endif
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            runTool(u"umount"_s, {volume});
    });
    QMap<QString, QString> env;
    if (!mounted)
        env.insert(u"NYXOR_FAULT_DISK_BYTES"_s, QString::number(1 << 20));
    qInfo("full disk: %s", mounted ? "an 8 MiB tmpfs" : "injected write failure after 1 MiB");

    const QString game = volume + u"/game"_s;
    copyTree(m_pristine, game);
    const Result full = install(mounted ? m_nyxpack : m_faulty, carrier, game, env);
    QCOMPARE(full.exitCode, 1);
    const QString expected = u"Khong ghi duoc day du file: "_s + game + u"/data/a.pak"_s;
    QVERIFY2(QString::fromUtf8(full.err).trimmed().endsWith(expected), full.describe().constData());
    // Nothing truncated: the game's file is whole, the files before it are the patch's.
    QFile pak(game + u"/data/a.pak"_s);
    QVERIFY(pak.open(QIODevice::ReadOnly));
    QVERIFY(pak.readAll() == m_originals.value(u"data/a.pak"_s));
    pak.close();
    QCOMPARE(TestDir::snapshot(game).value(u"data/b.txt"_s), QByteArray("b v1"));

    if (mounted) {
        // Uninstall on a disk that is still full: restoring by links needs no room.
        QFile filler(volume + u"/filler"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    }
    const Result undo = uninstall(m_nyxpack, game);
    QVERIFY2(undo.exitCode == 0, undo.describe().constData());
    expectPristine(game);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
