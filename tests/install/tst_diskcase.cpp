// The on-disk spelling of package paths: a Windows game on a case-sensitive disk keeps
// "Data/text.pak" where the package says "data/Text.pak", and the patch must reach the game's
// file as it does on Windows. On Windows the system matches letter case itself, so there the
// paths pass unchanged; the matching is still run there on folders read through Windows.

#include "TestDir.h"
#include "install/DiskCase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtTest>

namespace {

// Lays out each path (a trailing "/" makes a folder); a file holds its own path as spelt
// here, so reading it back tells which of several spellings was reached.
void layOut(const TestDir &dir, const QStringList &paths)
{
    for (const QString &path : paths) {
        if (path.endsWith(QLatin1Char('/')))
            dir.createDir(path);
        else
            dir.createFile(path, path.toUtf8());
    }
}

#ifdef Q_OS_WIN
// Whether two of the paths spell one name two ways, which only a case-sensitive disk holds
// apart.
bool spellsOneNameTwice(const QStringList &paths)
{
    QHash<QString, QString> seen;
    for (const QString &path : paths) {
        QString prefix;
        for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            prefix += QLatin1Char('/') + part;
            const QString folded = prefix.toCaseFolded();
            if (seen.contains(folded) && seen.value(folded) != prefix)
                return true;
            seen.insert(folded, prefix);
        }
    }
    return false;
}
#endif

} // namespace

class TestDiskCase : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data();
    void resolve();
    void seesWhatTheRunCreated();
    void symbolicLinks();
    void readsEachFolderOnce();
};

void TestDiskCase::resolve_data()
{
    QTest::addColumn<QStringList>("disk");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<bool>("ambiguous");

    const QStringList game{QStringLiteral("Data/text.pak"),
                           QStringLiteral("Data/Movies/Intro.webm")};
    QTest::newRow("exact") << game << "Data/text.pak"
                           << "Data/text.pak" << false;
    QTest::newRow("file name case") << game << "Data/Text.pak"
                                    << "Data/text.pak" << false;
    QTest::newRow("folder case") << game << "data/text.pak"
                                 << "Data/text.pak" << false;
    QTest::newRow("both") << game << "data/Text.PAK"
                          << "Data/text.pak" << false;
    QTest::newRow("every level") << game << "DATA/movies/intro.WEBM"
                                 << "Data/Movies/Intro.webm" << false;
    QTest::newRow("new file in existing folder") << game << "data/movies/Outro.webm"
                                                 << "Data/Movies/Outro.webm" << false;
    QTest::newRow("new folder") << game << "data/Fonts/vi.ttf"
                                << "Data/Fonts/vi.ttf" << false;
    QTest::newRow("new top folder") << game << "Patch/readme.txt"
                                    << "Patch/readme.txt" << false;
    QTest::newRow("empty folder") << QStringList{QStringLiteral("Data/Saves/")}
                                  << "data/saves/slot1.sav"
                                  << "Data/Saves/slot1.sav" << false;
    QTest::newRow("under a file") << QStringList{QStringLiteral("Data")} << "data/x.txt"
                                  << "Data/x.txt" << false;
    QTest::newRow("hidden") << QStringList{QStringLiteral(".Config/Settings.ini")}
                            << ".config/settings.ini"
                            << ".Config/Settings.ini" << false;
    QTest::newRow("vietnamese") << QStringList{QStringLiteral("Dữ Liệu/Văn Bản.txt")}
                                << QStringLiteral("dữ liệu/VĂN BẢN.txt")
                                << QStringLiteral("Dữ Liệu/Văn Bản.txt") << false;

    const QStringList twoFiles{QStringLiteral("Data/a.txt"), QStringLiteral("Data/A.txt")};
    QTest::newRow("ambiguous file") << twoFiles << "data/a.TXT" << QString() << true;
    QTest::newRow("exact file preferred") << twoFiles << "Data/A.txt"
                                          << "Data/A.txt" << false;
    const QStringList twoFolders{QStringLiteral("Data/a.txt"), QStringLiteral("DATA/b.txt")};
    QTest::newRow("ambiguous folder") << twoFolders << "data/b.txt" << QString() << true;
    QTest::newRow("ambiguous folder, new file") << twoFolders << "data/c.txt" << QString() << true;
    QTest::newRow("exact folder preferred") << twoFolders << "DATA/B.txt"
                                            << "DATA/b.txt" << false;
    // The exact folder is the one meant, even when only its twin holds the file.
    QTest::newRow("exact folder, name only in the twin") << twoFolders << "Data/B.txt"
                                                         << "Data/B.txt" << false;
    QTest::newRow("ambiguous below an exact folder")
        << QStringList{QStringLiteral("Data/Sub/x"), QStringLiteral("Data/SUB/y")} << "Data/sub/x"
        << QString() << true;
}

void TestDiskCase::resolve()
{
    QFETCH(QStringList, disk);
    QFETCH(QString, package);
    QFETCH(QString, onDisk);
    QFETCH(bool, ambiguous);

    TestDir dir;
    QVERIFY(dir.isValid());
    layOut(dir, disk);
    const auto before = TestDir::snapshot(dir.path());

    DiskCase names(dir.path());
    bool gotAmbiguous = !ambiguous;
    const QString got = names.resolve(package, &gotAmbiguous);
#ifdef Q_OS_WIN
    // Windows opens "Data/text.pak" for "data/Text.pak" itself and keeps only one of two
    // spellings of a name: the path goes on as the package spells it, nothing is read.
    QCOMPARE(got, package);
    QVERIFY(!gotAmbiguous);
    QCOMPARE(names.listingCount(), 0);
    if (!spellsOneNameTwice(disk)) {
        DiskCase folding(dir.path(), Qt::CaseSensitive);
        QCOMPARE(folding.resolve(package, &gotAmbiguous), onDisk);
        QVERIFY(!gotAmbiguous);
    }
#else
    QCOMPARE(got, onDisk);
    QCOMPARE(gotAmbiguous, ambiguous);
#endif
    // What the install writes at the result is the game's own file.
    if (!ambiguous && disk.contains(onDisk))
        QCOMPARE(dir.read(got), onDisk.toUtf8());
    QCOMPARE(TestDir::snapshot(dir.path()), before);
}

void TestDiskCase::seesWhatTheRunCreated()
{
    // Folding is asked for on every system: on Windows too the folders are read, and the
    // kept listings must follow what the run adds.
    TestDir dir;
    QVERIFY(dir.isValid());
    layOut(dir, {QStringLiteral("Data/text.pak")});
    DiskCase names(dir.path(), Qt::CaseSensitive);

    const auto create = [&](const QString &package) {
        const QString path = names.resolve(package);
        dir.createFile(path, package.toUtf8());
        names.noteCreated(path);
        return path;
    };
    QCOMPARE(create(QStringLiteral("data/Fonts/vi.ttf")), QStringLiteral("Data/Fonts/vi.ttf"));
    QCOMPARE(create(QStringLiteral("Patch/a.txt")), QStringLiteral("Patch/a.txt"));
    // The folders and the file just made are matched as the game's own are.
    QCOMPARE(names.resolve(QStringLiteral("DATA/FONTS/VI.TTF")),
             QStringLiteral("Data/Fonts/vi.ttf"));
    QCOMPARE(names.resolve(QStringLiteral("data/fonts/en.ttf")),
             QStringLiteral("Data/Fonts/en.ttf"));
    QCOMPARE(names.resolve(QStringLiteral("patch/B.txt")), QStringLiteral("Patch/B.txt"));
    QCOMPARE(create(QStringLiteral("PATCH/A.TXT")), QStringLiteral("Patch/a.txt"));
    QCOMPARE(dir.read(QStringLiteral("Patch/a.txt")), QByteArray("PATCH/A.TXT"));
    // Root, Data, Data/Fonts and Patch, each read once.
    QCOMPARE(names.listingCount(), 4);
#ifdef Q_OS_WIN
    DiskCase system(dir.path());
    QCOMPARE(system.resolve(QStringLiteral("patch/FONTS/x")), QStringLiteral("patch/FONTS/x"));
#endif
}

void TestDiskCase::symbolicLinks()
{
    TestDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("game"));
    const QStringList rows{QStringLiteral("data/Text.pak"), QStringLiteral("data/alias.PAK"),
                           QStringLiteral("DATA/old.pak"), QStringLiteral("data/New/x.txt")};
#ifdef Q_OS_WIN
    // Windows follows links and matches letter case itself: the paths go on untouched.
    dir.createDir(QStringLiteral("game/Data"));
    DiskCase names(root);
    for (const QString &row : rows)
        QCOMPARE(names.resolve(row), row);
    QCOMPARE(names.listingCount(), 0);
#else
    // game/Data is a link to a folder outside; in it a link to a file and one to nothing.
    layOut(dir, {QStringLiteral("elsewhere/Real/text.pak"), QStringLiteral("game/")});
    QVERIFY(QFile::link(QStringLiteral("../elsewhere/Real"), root + QStringLiteral("/Data")));
    const QString real = dir.filePath(QStringLiteral("elsewhere/Real"));
    QVERIFY(QFile::link(QStringLiteral("text.pak"), real + QStringLiteral("/Alias.pak")));
    QVERIFY(QFile::link(QStringLiteral("gone.pak"), real + QStringLiteral("/Old.pak")));
    const QStringList entriesBefore = QDir(real).entryList(QDir::AllEntries | QDir::System);

    DiskCase names(root);
    const QStringList expected{QStringLiteral("Data/text.pak"), QStringLiteral("Data/Alias.pak"),
                               QStringLiteral("Data/Old.pak"), QStringLiteral("Data/New/x.txt")};
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(names.resolve(rows.at(i)), expected.at(i));
    // Names only: the links stay links, nothing is made at or behind them.
    QVERIFY(QFileInfo(root + QStringLiteral("/Data")).isSymLink());
    QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Data")});
    QCOMPARE(QDir(real).entryList(QDir::AllEntries | QDir::System), entriesBefore);
    QVERIFY(!QFileInfo::exists(real + QStringLiteral("/gone.pak")));
#endif
}

void TestDiskCase::readsEachFolderOnce()
{
    // A package of 20,000 files in 500 folders, every one spelt otherwise than on disk.
    const int folders = 500;
    const int perFolder = 40;
    TestDir dir;
    QVERIFY(dir.isValid());
    QStringList packagePaths;
    QStringList diskPaths;
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("Data/Dir%1").arg(f, 3, 10, QLatin1Char('0'));
        QVERIFY(QDir().mkpath(dir.filePath(folder)));
        for (int n = 0; n < perFolder; ++n) {
            const QString name = QStringLiteral("/File%1.txt").arg(n, 2, 10, QLatin1Char('0'));
            QFile file(dir.filePath(folder + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            diskPaths.append(folder + name);
            packagePaths.append(diskPaths.last().toLower());
        }
    }

    DiskCase names(dir.path(), Qt::CaseSensitive);
    QElapsedTimer clock;
    clock.start();
    QStringList resolved;
    resolved.reserve(packagePaths.size());
    for (const QString &path : packagePaths)
        resolved.append(names.resolve(path));
    const qint64 ms = clock.elapsed();
    QCOMPARE(resolved, diskPaths);
    QCOMPARE(names.listingCount(), folders + 2); // the root, Data and each folder
    qInfo("resolved %lld paths in %d folders in %lld ms", qlonglong(packagePaths.size()), folders,
          ms);

    DiskCase system(dir.path());
    clock.restart();
    for (const QString &path : packagePaths)
        resolved.append(system.resolve(path));
    qInfo("with the system's own matching: %lld ms", clock.elapsed());
#ifdef Q_OS_WIN
    QCOMPARE(resolved.mid(packagePaths.size()), packagePaths);
#else
    QCOMPARE(resolved.mid(packagePaths.size()), diskPaths);
#endif
}

QTEST_GUILESS_MAIN(TestDiskCase)
#include "tst_diskcase.moc"
