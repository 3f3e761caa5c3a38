// Finding the package in its carrier: the marker search, the flag line and the side file.

#include "InstallHarness.h"

#include <QBuffer>
#include <QtTest>

// Checks how an install run gets from a carrier file to its records: the first marker is searched
// for, the rest of its line is skipped, the next line is read as a flag, and the records come from
// the carrier itself or from a side file. findsMarker() calls PackageFormat::findMarker() directly
// on a buffer; the other tests set up a fresh TestDir, call runInstall() and judge the WorkerRun
// or the files on disk. The tests share no state, so their order does not matter.
class TestPackageLocator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once per
    // row, so the two names must change together.
    void findsMarker_data();
    void findsMarker();
    void usesFirstMarker();
    void flagChoosesRecords_data();
    void flagChoosesRecords();
    void reportsMissingPieces_data();
    void reportsMissingPieces();
    void emptyPackageFinishes();
    void ignoresRestOfMarkerLine();
};

// The offsets sit around multiples of 4096. The marker has 9 bytes, so one at 4090 covers 4090 to
// 4098 and is split between two blocks, while one at 4087 fills the first block up to its last
// byte, 4095.
void TestPackageLocator::findsMarker_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("trailing");
    QTest::newRow("first bytes") << 0 << 100;
    QTest::newRow("straddles block boundary") << 4090 << 50;
    QTest::newRow("ends at block boundary") << 4087 << 10;
    QTest::newRow("starts at block boundary") << 4096 << 10;
    QTest::newRow("third block, last bytes of file") << 9000 << 0;
}

void TestPackageLocator::findsMarker()
{
    QFETCH(int, offset);
    QFETCH(int, trailing);
    QByteArray data(offset, 'C'); // many partial starts of the marker
    data += PackageFormat::Marker;
    data += QByteArray(trailing, 'x');
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QCOMPARE(PackageFormat::findMarker(buffer), qint64(offset));

    // The last byte of the marker is changed, so everything before it still matches; a search that
    // accepts a near match would not return -1.
    QByteArray none = data;
    none.replace(QByteArray(PackageFormat::Marker), QByteArray("Corvelit_"));
    QBuffer without(&none);
    without.open(QIODevice::ReadOnly);
    QCOMPARE(PackageFormat::findMarker(without), qint64(-1));
}

void TestPackageLocator::usesFirstMarker()
{
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/Game.exe"), "exe");
    PackageFixture first(testKey());
    first.add(QStringLiteral("first.txt"), "one");
    PackageFixture second(testKey());
    second.add(QStringLiteral("second.txt"), "two");
    // The second package is read as records of the first: its marker line ends the stream.
    const QString carrier =
        dir.createFile(QStringLiteral("carrier.bin"), first.carrier() + second.carrier("\n"));
    const WorkerRun run = runInstall(carrier, exe, testSettings(kTestConfig));
    QVERIFY(run.finished);
    QCOMPARE(dir.read(QStringLiteral("game/first.txt")), QByteArray("one"));
    QVERIFY(!dir.exists(QStringLiteral("game/second.txt")));
}

// A row picks the side file when the trimmed line is a whole non-zero number, sign allowed. With
// 1x, a parser that stops at the first letter would read 1 and pick the side file; 4294967296 is
// 2^32, too big for 32 bits, and counts as no flag.
void TestPackageLocator::flagChoosesRecords_data()
{
    QTest::addColumn<QByteArray>("flagLine");
    QTest::addColumn<bool>("side");
    QTest::newRow("1 with carriage return") << QByteArray("1\r") << true;
    QTest::newRow("1 between spaces") << QByteArray("  1 \t") << true;
    QTest::newRow("-1") << QByteArray("-1") << true;
    QTest::newRow("+7") << QByteArray("+7") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("letters") << QByteArray("yes") << false;
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << false;
    QTest::newRow("number then text") << QByteArray("1x") << false;
}

void TestPackageLocator::flagChoosesRecords()
{
    QFETCH(QByteArray, flagLine);
    QFETCH(bool, side);
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/Game.exe"), "exe");
    PackageFixture inlineRecords(testKey());
    inlineRecords.add(QStringLiteral("inline.txt"), "in the carrier");
    PackageFixture sideRecords(testKey());
    sideRecords.add(QStringLiteral("side.txt"), "in the side file");
    // The side file holds bare records, with no marker or flag line, and lies in the carrier's
    // folder.
    dir.createFile(QStringLiteral("Nyxor.nyx"), sideRecords.records());
    const QString carrier = dir.createFile(QStringLiteral("carrier.bin"),
                                           "lead" + QByteArray(PackageFormat::Marker) + "\n" +
                                               flagLine + "\n" + inlineRecords.records());

    const WorkerRun run = runInstall(carrier, exe, testSettings(kTestConfig));
    QVERIFY2(run.finished, qPrintable(run.error()));
    // Both sets of records are present in every row, so checking the unused one as well catches a
    // run that installs both.
    QCOMPARE(dir.exists(QStringLiteral("game/side.txt")), side);
    QCOMPARE(dir.exists(QStringLiteral("game/inline.txt")), !side);
}

void TestPackageLocator::reportsMissingPieces_data()
{
    QTest::addColumn<QString>("carrierName");
    QTest::addColumn<QByteArray>("carrierBytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<int>>("progress");
    QTest::newRow("no carrier argument")
        << QString() << QByteArray()
        << QStringLiteral("Lỗi khi cài đặt. Vui lòng chạy đúng file cài.") << QList<int>();
    QTest::newRow("carrier missing")
        << QStringLiteral("missing.bin") << QByteArray()
        << QStringLiteral("Lỗi khi cài đặt. Vui lòng chạy đúng file cài.") << QList<int>();
    // QByteArray("") is empty but not null, unlike the QByteArray() above, so
    // reportsMissingPieces() does create this file, with no bytes in it.
    QTest::newRow("empty carrier")
        << QStringLiteral("carrier.bin") << QByteArray("")
        << QStringLiteral("Không tìm thấy dữ liệu game trong file.") << QList<int>();
    QTest::newRow("no marker") << QStringLiteral("carrier.bin") << QByteArray(10000, 'z')
                               << QStringLiteral("Không tìm thấy dữ liệu game trong file.")
                               << QList<int>();
    // The flag is 1 but no side file is made. Progress has already reached 1 by then, whereas the
    // rows above fail before any progress is reported.
    QTest::newRow("side file missing")
        << QStringLiteral("carrier.bin")
        << QByteArray("MZ"
                      "Corvelith\n1\n")
        << QStringLiteral("Không tìm thấy file 'Nyxor.nyx'!") << QList<int>{1};
}

void TestPackageLocator::reportsMissingPieces()
{
    QFETCH(QString, carrierName);
    QFETCH(QByteArray, carrierBytes);
    QFETCH(QString, message);
    QFETCH(QList<int>, progress);
    TestDir dir;
    const QString exe = dir.filePath(QStringLiteral("game/Game.exe"));
    QString carrier;
    if (!carrierName.isEmpty())
        carrier = dir.filePath(carrierName);
    if (!carrierBytes.isNull())
        dir.createFile(carrierName, carrierBytes);
    const WorkerRun run = runInstall(carrier, exe, testSettings(kTestConfig));
    QVERIFY(!run.finished);
    QCOMPARE(run.errors, QStringList{message});
    QCOMPARE(run.progress, progress);
}

void TestPackageLocator::emptyPackageFinishes()
{
    TestDir dir;
    const QString exe = dir.filePath(QStringLiteral("new game/Game.exe"));
    const QString carrier = dir.createFile(QStringLiteral("carrier.bin"), "Corvelith\n0\n");
    const WorkerRun run = runInstall(carrier, exe, testSettings(kTestConfig));
    QVERIFY(run.finished);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(run.progress, (QList<int>{1, 100}));
    // The install root is created, but nothing is written into it and no manifest appears.
    QVERIFY(dir.exists(QStringLiteral("new game")));
    QCOMPARE(TestDir::snapshot(dir.filePath(QStringLiteral("new game"))).size(), 0);
}

// The 20000 filler bytes put the end of the marker line several 4096-byte blocks after the marker,
// so the flag line has to be found by its newline and not by a fixed distance.
void TestPackageLocator::ignoresRestOfMarkerLine()
{
    TestDir dir;
    const QString exe = dir.createFile(QStringLiteral("game/Game.exe"), "exe");
    PackageFixture records(testKey());
    records.add(QStringLiteral("a.txt"), "A");
    const QString carrier =
        dir.createFile(QStringLiteral("carrier.bin"),
                       "Corvelith" + QByteArray(20000, '#') + "\n0\n" + records.records());
    const WorkerRun run = runInstall(carrier, exe, testSettings(kTestConfig));
    QVERIFY(run.finished);
    QCOMPARE(dir.read(QStringLiteral("game/a.txt")), QByteArray("A"));
}

QTEST_GUILESS_MAIN(TestPackageLocator)
#include "tst_packagelocator.moc"
