// Small files are installed a batch at a time: whatever the number and size of the files, the
// batches' edges must not show in what is written, recorded, backed up or undone, nor in which
// files a failed run leaves written.

#include "InstallHarness.h"

#include "uninstall/Restore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// A snapshot without its folders.
QMap<QString, QByteArray> filesOf(QMap<QString, QByteArray> tree)
{
    tree.removeIf([](const auto &item) { return item.key().endsWith(QLatin1Char('/')); });
    return tree;
}

QString pathOf(int i)
{
    return QStringLiteral("data/d%1/f%2.txt").arg(i % 5).arg(i);
}

} // namespace

class TestInstallBatch : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_settings = testSettings(kTestConfig); }

    void manyFiles_data();
    void manyFiles();
    void failureInsideABatch_data();
    void failureInsideABatch();

private:
    InstallSettings m_settings;
};

void TestInstallBatch::manyFiles_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::addRow("one file") << 1 << 700;
    QTest::addRow("one batch") << 256 << 700;
    QTest::addRow("one more than a batch") << 257 << 700;
    QTest::addRow("three batches") << 700 << 300;
    QTest::addRow("batches ended by their bytes") << 40 << (1 << 20);
}

void TestInstallBatch::manyFiles()
{
    // Every third file replaces a game file; the first is listed again at the end, in another
    // batch than its first time whenever there is more than one.
    QFETCH(int, count);
    QFETCH(int, size);
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/Game.exe"), "game executable");
    const QString root = QFileInfo(exe).absolutePath();
    QMap<QString, QByteArray> originals;
    for (int i = 0; i < count; i += 3) {
        originals.insert(pathOf(i), "original " + QByteArray::number(i));
        dir.createFile(QStringLiteral("game/") + pathOf(i), originals.value(pathOf(i)));
    }
    const QMap<QString, QByteArray> before = TestDir::snapshot(root);

    PackageFixture package(testKey());
    QList<QPair<QString, QByteArray>> written;
    for (int i = 0; i < count; ++i)
        written.append({pathOf(i), randomBytes(size + i % 64 * 4, quint32(i))});
    written.append({pathOf(0), QByteArrayLiteral("listed again")});
    for (const auto &[path, content] : std::as_const(written))
        package.add(path, content);
    const WorkerRun run = runInstall(
        dir.createFile(QStringLiteral("carrier.bin"), package.carrier()), exe, m_settings);
    QVERIFY2(run.finished, qPrintable(run.error()));
    QCOMPARE(run.progress.last(), 100);

    // The manifest lists every file once per time it was written, in stream order.
    const QJsonArray files = readJson(root + QStringLiteral("/Nyxor/nyxor_install.json"))
                                 .value(QLatin1String("files"))
                                 .toArray();
    QCOMPARE(files.size(), written.size());
    for (int i = 0; i < written.size(); ++i) {
        const QJsonObject entry = files.at(i).toObject();
        const QString path = written.at(i).first;
        QCOMPARE(entry.value(QLatin1String("path")).toString(), path);
        QCOMPARE(entry.value(QLatin1String("sha256")).toString(), sha256Hex(written.at(i).second));
        QCOMPARE(entry.value(QLatin1String("size")).toInteger(),
                 qint64(written.at(i).second.size()));
        const bool replaced = originals.contains(path);
        QCOMPARE(entry.value(QLatin1String("action")).toString(),
                 replaced ? QStringLiteral("overwritten") : QStringLiteral("added"));
        QCOMPARE(entry.value(QLatin1String("backup")).toString(),
                 replaced ? QStringLiteral("Nyxor/bak/") + path : QString());
    }
    const QMap<QString, QByteArray> after = TestDir::snapshot(root);
    for (int i = 1; i < count; ++i)
        QCOMPARE(after.value(pathOf(i)), written.at(i).second);
    QCOMPARE(after.value(pathOf(0)), QByteArrayLiteral("listed again"));
    for (auto it = originals.constBegin(); it != originals.constEnd(); ++it)
        QCOMPARE(after.value(QStringLiteral("Nyxor/bak/") + it.key()), it.value());
    // No journal and no temporary left.
    QCOMPARE(QDir(root + QStringLiteral("/Nyxor")).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("nyxor_install.json")});

    // Undone, every game file is back and every added one gone (their folders may stay).
    QString error;
    QVERIFY2(restoreFromManifest(root, m_settings, &error), qPrintable(error));
    QCOMPARE(filesOf(TestDir::snapshot(root)), filesOf(before));
}

void TestInstallBatch::failureInsideABatch_data()
{
    // A failure at the 100th of 200 files, well inside the first batch: the files before it
    // are written and recorded as they would be one by one, none after it.
    QTest::addColumn<bool>("backupFails");
    QTest::addColumn<QString>("message");
    QTest::addRow("damaged payload")
        << false << QStringLiteral("Dữ liệu của file bị hỏng, không giải nén được: ");
#ifdef Q_OS_LINUX
    QTest::addRow("backup cannot be made")
        << true << QStringLiteral("Không sao lưu được bản gốc của file: ");
#endif
}

void TestInstallBatch::failureInsideABatch()
{
    QFETCH(bool, backupFails);
    QFETCH(QString, message);
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/Game.exe"), "game executable");
    const QString root = QFileInfo(exe).absolutePath();
    dir.createFile(QStringLiteral("game/") + pathOf(3), "original 3");
    QString failing = QStringLiteral("failing.txt");
    if (backupFails) {
        // The game's file just fits in the system's 4095 characters; its backup, 11 longer, not.
        const qsizetype length = 4090 - root.size() - 1;
        failing.clear();
        while (length - failing.size() > 200)
            failing += QStringLiteral("segment-of-a-deep-folder/");
        failing += QString(length - failing.size(), QLatin1Char('f'));
        dir.createFile(QStringLiteral("game/") + failing, "deep original");
    }
    PackageFixture package(testKey());
    for (int i = 0; i < 200; ++i) {
        if (i != 100)
            package.add(pathOf(i), "patched " + QByteArray::number(i));
        else if (backupFails)
            package.add(failing, "patched deep");
        else
            package.addRaw(failing, "20", randomBytes(20, 7));
    }
    const WorkerRun run = runInstall(
        dir.createFile(QStringLiteral("carrier.bin"), package.carrier()), exe, m_settings);
    QVERIFY(!run.finished);
    QCOMPARE(run.errors.size(), 1);
    QVERIFY2(run.error().startsWith(message), qPrintable(run.error()));
    QVERIFY2(run.error().endsWith(failing), qPrintable(run.error()));

    const QMap<QString, QByteArray> after = TestDir::snapshot(root);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(after.value(pathOf(i)), "patched " + QByteArray::number(i));
    for (int i = 101; i < 200; ++i)
        QVERIFY2(!after.contains(pathOf(i)), qPrintable(pathOf(i)));
    if (backupFails)
        QCOMPARE(after.value(failing), QByteArrayLiteral("deep original"));
    QCOMPARE(after.value(QStringLiteral("Nyxor/bak/") + pathOf(3)),
             QByteArrayLiteral("original 3"));
    const QJsonArray files = readJson(root + QStringLiteral("/Nyxor/nyxor_install.json"))
                                 .value(QLatin1String("files"))
                                 .toArray();
    QCOMPARE(files.size(), 100);
    QCOMPARE(files.last().toObject().value(QLatin1String("path")).toString(), pathOf(99));

    // Undone, nothing of the patch is left but the emptied folders.
    QString error;
    QVERIFY2(restoreFromManifest(root, m_settings, &error), qPrintable(error));
    const QMap<QString, QByteArray> undone = TestDir::snapshot(root);
    QCOMPARE(undone.value(pathOf(3)), QByteArrayLiteral("original 3"));
    for (int i = 0; i < 200; ++i) {
        if (i != 3)
            QVERIFY2(!undone.contains(pathOf(i)), qPrintable(pathOf(i)));
    }
}

QTEST_GUILESS_MAIN(TestInstallBatch)
#include "tst_installbatch.moc"
