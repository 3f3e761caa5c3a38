// The install journal: its line format, the reader's distrust of damaged lines, and the fold
// into the manifest for every state a killed run can leave a file in.

#include "PackageFixture.h"
#include "TestDir.h"
#include "install/InstallRecord.h"
#include "install/Journal.h"
#include "install/Manifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using InstallJournal::Record;

namespace {

const QByteArray kBackupsOn = R"({"general": {"EnableBackup": true}})";

QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Record added(const QString &path, const QByteArray &content)
{
    Record r;
    r.path = path;
    r.action = u"added"_s;
    r.sha256 = sha(content);
    r.size = content.size();
    return r;
}

Record overwritten(const QString &path, const QByteArray &content)
{
    Record r = added(path, content);
    r.action = u"overwritten"_s;
    r.backup = u"Nyxor/bak/"_s + path;
    return r;
}

QByteArray crcLine(const QByteArray &json)
{
    // A line around hand-made JSON, its CRC-32 computed here with the standard polynomial.
    quint32 crc = 0xffffffffu;
    for (const char ch : json) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    return QByteArray::number(crc, 16).rightJustified(8, '0') + ' ' + json + '\n';
}

QStringList pathsOf(const QList<Record> &records)
{
    QStringList paths;
    for (const Record &r : records)
        paths.append(r.path);
    return paths;
}

// "action path sha-of-what" per entry, for readable comparisons.
QStringList describe(const QJsonArray &files, const QMap<QString, QByteArray> &contents)
{
    QStringList out;
    for (const QJsonValue &v : files) {
        const QJsonObject o = v.toObject();
        QString which = u"?"_s;
        for (auto it = contents.constBegin(); it != contents.constEnd(); ++it) {
            if (sha(it.value()) == o.value(u"sha256"_s).toString())
                which = it.key();
        }
        out.append(o.value(u"action"_s).toString() + u' ' + o.value(u"path"_s).toString() + u' ' +
                   which);
    }
    return out;
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void damagedLinesAreSkipped_data();
    void damagedLinesAreSkipped();
    void writerStartsAfterATornLine();
    void batchAppendCutAnywhere();
    void foldStates_data();
    void foldStates();
    void foldKeepsADamagedManifest();
    void foldOfAnEmptyJournalLeavesAnUninstallableFolder();
};

void TestJournal::roundTrip()
{
    const QList<Record> records{added(u"dữ liệu/hội thoại.txt"_s, "xin chào"),
                                overwritten(u"data/a b\t\"q\".pak"_s, QByteArray(300, 'x')),
                                added(u"empty.bin"_s, QByteArray())};
    QByteArray bytes;
    for (const Record &r : records) {
        const QByteArray line = InstallJournal::encodeLine(r);
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.endsWith('\n'));
        bytes += line;
    }
    int skipped = -1;
    const QList<Record> back = InstallJournal::parse(bytes, &skipped);
    QCOMPARE(skipped, 0);
    QCOMPARE(back.size(), records.size());
    for (int i = 0; i < records.size(); ++i) {
        QCOMPARE(back.at(i).path, records.at(i).path);
        QCOMPARE(back.at(i).action, records.at(i).action);
        QCOMPARE(back.at(i).backup, records.at(i).backup);
        QCOMPARE(back.at(i).sha256, records.at(i).sha256);
        QCOMPARE(back.at(i).size, records.at(i).size);
        QCOMPARE(back.at(i).toEntry().contains(u"backup"_s),
                 records.at(i).action == u"overwritten"_s);
    }
    // The line's CRC is the standard CRC-32 of its JSON.
    QCOMPARE(crcLine(QJsonDocument(records.at(0).toEntry()).toJson(QJsonDocument::Compact)),
             InstallJournal::encodeLine(records.at(0)));
}

void TestJournal::damagedLinesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("middle");
    QTest::addColumn<int>("skipped");

    const QByteArray good = InstallJournal::encodeLine(added(u"mid.txt"_s, "m"));
    const QString h = sha("m");
    QTest::newRow("good line") << good << 0;
    QTest::newRow("NUL bytes of a lost write") << QByteArray(64, '\0') + '\n' << 1;
    QTest::newRow("NUL bytes inside a line")
        << QByteArray(good).replace(20, 4, QByteArray(4, '\0')) << 1;
    QTest::newRow("one changed byte") << QByteArray(good).replace(good.indexOf("mid"), 1, "n") << 1;
    QTest::newRow("CRC not hex") << u"zzzzzzzz "_s.toLatin1() + good.mid(9) << 1;
    QTest::newRow("no blank after CRC") << good.left(8) + good.mid(9) << 1;
    QTest::newRow("upper-case sha") << crcLine(R"({"action":"added","path":"x","sha256":")" +
                                               h.toUpper().toLatin1() + R"(","size":1})")
                                    << 1;
    QTest::newRow("short sha") << crcLine(
                                      R"({"action":"added","path":"x","sha256":"abc","size":1})")
                               << 1;
    QTest::newRow("negative size")
        << crcLine(R"({"action":"added","path":"x","sha256":")" + h.toLatin1() + R"(","size":-1})")
        << 1;
    QTest::newRow("fractional size")
        << crcLine(R"({"action":"added","path":"x","sha256":")" + h.toLatin1() + R"(","size":1.5})")
        << 1;
    QTest::newRow("overwritten without backup")
        << crcLine(R"({"action":"overwritten","path":"x","sha256":")" + h.toLatin1() +
                   R"(","size":1})")
        << 1;
    QTest::newRow("added with backup")
        << crcLine(R"({"action":"added","backup":"b","path":"x","sha256":")" + h.toLatin1() +
                   R"(","size":1})")
        << 1;
    QTest::newRow("unknown action")
        << crcLine(R"({"action":"moved","path":"x","sha256":")" + h.toLatin1() + R"(","size":1})")
        << 1;
    QTest::newRow("empty path") << crcLine(R"({"action":"added","path":"","sha256":")" +
                                           h.toLatin1() + R"(","size":1})")
                                << 1;
    QTest::newRow("not an object") << crcLine(R"(["x"])") << 1;
    QTest::newRow("blank line") << QByteArray("\n") << 0;
}

void TestJournal::damagedLinesAreSkipped()
{
    QFETCH(QByteArray, middle);
    QFETCH(int, skipped);
    const QByteArray first = InstallJournal::encodeLine(added(u"first.txt"_s, "1"));
    const QByteArray last = InstallJournal::encodeLine(overwritten(u"last.txt"_s, "3"));
    // A torn tail (the line being written when the power went) is always skipped too.
    const QByteArray torn = InstallJournal::encodeLine(added(u"torn.txt"_s, "4")).chopped(5);
    int count = -1;
    const QList<Record> records = InstallJournal::parse(first + middle + last + torn, &count);
    QCOMPARE(count, skipped + 1);
    QStringList expected{u"first.txt"_s, u"last.txt"_s};
    if (skipped == 0 && middle.size() > 1)
        expected.insert(1, u"mid.txt"_s);
    QCOMPARE(pathsOf(records), expected);
}

void TestJournal::writerStartsAfterATornLine()
{
    TestDir dir;
    const QString path = dir.filePath(u"Nyxor/nyxor_install.json.journal"_s);
    dir.createFile(u"Nyxor/nyxor_install.json.journal"_s,
                   InstallJournal::encodeLine(added(u"a.txt"_s, "a")).chopped(3));
    InstallJournal::Writer writer;
    QVERIFY(writer.open(path));
    QVERIFY(writer.append(added(u"b.txt"_s, "b")));
    writer.close();
    int skipped = -1;
    QCOMPARE(pathsOf(InstallJournal::readFile(path, &skipped)), QStringList{u"b.txt"_s});
    QCOMPARE(skipped, 1);
}

void TestJournal::batchAppendCutAnywhere()
{
    // A batch's lines go in one append; a kill cutting it at any byte leaves the whole lines
    // before the cut, in order, and a later run's lines after them.
    TestDir dir;
    const QString path = dir.filePath(u"Nyxor/nyxor_install.json.journal"_s);
    const QList<Record> batch{added(u"a.txt"_s, "a"), overwritten(u"b.txt"_s, "b"),
                              added(u"c.txt"_s, "c")};
    {
        InstallJournal::Writer writer;
        QVERIFY(writer.open(path));
        QVERIFY(writer.append(added(u"first.txt"_s, "1")));
        QVERIFY(writer.append(batch));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    QCOMPARE(pathsOf(InstallJournal::parse(bytes)),
             (QStringList{u"first.txt"_s, u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}));
    const qsizetype batchStart = InstallJournal::encodeLine(added(u"first.txt"_s, "1")).size();
    for (qsizetype cut = batchStart; cut < bytes.size(); ++cut) {
        const QByteArray left = bytes.left(cut);
        const int whole = int(left.count('\n'));
        QStringList expected{u"first.txt"_s, u"a.txt"_s, u"b.txt"_s, u"c.txt"_s};
        expected = expected.mid(0, whole);
        int skipped = -1;
        QCOMPARE(pathsOf(InstallJournal::parse(left, &skipped)), expected);
        QCOMPARE(skipped, left.endsWith('\n') ? 0 : 1);
    }
    // The next run starts on a line of its own after a cut batch.
    dir.createFile(u"Nyxor/nyxor_install.json.journal"_s, bytes.left(bytes.size() - 5));
    InstallJournal::Writer writer;
    QVERIFY(writer.open(path));
    QVERIFY(writer.append(QList<Record>{added(u"next.txt"_s, "n")}));
    writer.close();
    QCOMPARE(pathsOf(InstallJournal::readFile(path)),
             (QStringList{u"first.txt"_s, u"a.txt"_s, u"b.txt"_s, u"next.txt"_s}));
}

void TestJournal::foldStates_data()
{
    // Each row: what the manifest listed before the run, what the run journalled, what is on
    // disk at the kill, and what the fold must list. Contents are named: "orig" is the game's
    // file, "v1" an earlier install's, "new"/"new2" this run's.
    QTest::addColumn<QStringList>("before"); // "action path content" of the earlier manifest
    QTest::addColumn<QStringList>("lines");  // "action path content" journalled
    QTest::addColumn<QStringList>("disk");   // "path content" ("-" = absent); "bak:path content"
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("added, renamed") << QStringList{} << QStringList{u"added f new"_s}
                                    << QStringList{u"f new"_s} << QStringList{u"added f new"_s};
    QTest::newRow("added, not renamed: kept so its folder goes")
        << QStringList{} << QStringList{u"added f new"_s} << QStringList{u"f -"_s}
        << QStringList{u"added f new"_s};
    QTest::newRow("overwritten, renamed")
        << QStringList{} << QStringList{u"overwritten f new"_s}
        << QStringList{u"f new"_s, u"bak:f orig"_s} << QStringList{u"overwritten f new"_s};
    QTest::newRow("overwritten, not renamed: the backup stays the game's copy")
        << QStringList{} << QStringList{u"overwritten f new"_s}
        << QStringList{u"f orig"_s, u"bak:f orig"_s} << QStringList{u"overwritten f new"_s};
    QTest::newRow("overwritten, not renamed, no backup: untrusted")
        << QStringList{} << QStringList{u"overwritten f new"_s} << QStringList{u"f orig"_s}
        << QStringList{};
    QTest::newRow("second install, not renamed: the earlier entry stands")
        << QStringList{u"overwritten f v1"_s} << QStringList{u"overwritten f new"_s}
        << QStringList{u"f v1"_s, u"bak:f orig"_s} << QStringList{u"overwritten f v1"_s};
    QTest::newRow("second install, renamed")
        << QStringList{u"overwritten f v1"_s} << QStringList{u"overwritten f new"_s}
        << QStringList{u"f new"_s, u"bak:f orig"_s} << QStringList{u"overwritten f new"_s};
    QTest::newRow("second install of an added file, not renamed")
        << QStringList{u"added f v1"_s} << QStringList{u"added f new"_s} << QStringList{u"f v1"_s}
        << QStringList{u"added f v1"_s};
    QTest::newRow("listed twice, second not renamed")
        << QStringList{} << QStringList{u"added f new"_s, u"overwritten f new2"_s}
        << QStringList{u"f new"_s, u"bak:f new"_s} << QStringList{u"added f new"_s};
    QTest::newRow("listed twice, both renamed")
        << QStringList{} << QStringList{u"added f new"_s, u"overwritten f new2"_s}
        << QStringList{u"f new2"_s, u"bak:f new"_s}
        << QStringList{u"added f new"_s, u"overwritten f new2"_s};
    QTest::newRow("listed twice, neither renamed")
        << QStringList{} << QStringList{u"added f new"_s, u"overwritten f new2"_s}
        << QStringList{u"f -"_s} << QStringList{u"added f new"_s};
    QTest::newRow("untouched earlier entries are carried while their files exist")
        << QStringList{u"added kept v1"_s, u"added gone v1"_s} << QStringList{u"added f new"_s}
        << QStringList{u"f new"_s, u"kept v1"_s, u"gone -"_s}
        << QStringList{u"added f new"_s, u"added kept v1"_s};
    QTest::newRow("changed after the rename: like a changed file, left alone")
        << QStringList{} << QStringList{u"overwritten f new"_s}
        << QStringList{u"f edited"_s, u"bak:f orig"_s} << QStringList{u"overwritten f new"_s};
    QTest::newRow("second install, a line that drops the first backup: the backup stands")
        << QStringList{u"overwritten f v1"_s} << QStringList{u"added f new"_s}
        << QStringList{u"f new"_s, u"bak:f orig"_s} << QStringList{u"overwritten f new"_s};
    QTest::newRow("outside the game folder: ignored")
        << QStringList{} << QStringList{u"added ../out new"_s} << QStringList{} << QStringList{};
    // Windows takes "f" for the file the earlier install listed as "F": it keeps the first
    // backup and is listed once. On Linux "f" is another file, never written.
#ifdef Q_OS_WIN
    const QStringList otherCase{u"overwritten f new"_s};
#else
    const QStringList otherCase{u"added f new"_s, u"overwritten F v1"_s};
#endif
    QTest::newRow("second install in another letter case, renamed")
        << QStringList{u"overwritten F v1"_s} << QStringList{u"added f new"_s}
        << QStringList{u"F new"_s, u"bak:F orig"_s} << otherCase;
}

void TestJournal::foldStates()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, disk);
    QFETCH(QStringList, expected);
    const QMap<QString, QByteArray> contents{{u"orig"_s, "game's own"},
                                             {u"v1"_s, "first patch"},
                                             {u"new"_s, "this run"},
                                             {u"new2"_s, "this run, again"},
                                             {u"edited"_s, "changed by the game"}};
    TestDir dir;
    const QString root = dir.createDir(u"game"_s);
    for (const QString &item : disk) {
        const QStringList parts = item.split(u' ');
        const QString rel =
            parts.at(0).startsWith(u"bak:"_s) ? u"Nyxor/bak/"_s + parts.at(0).mid(4) : parts.at(0);
        if (parts.at(1) != u"-"_s)
            dir.createFile(u"game/"_s + rel, contents.value(parts.at(1)));
    }
    const auto toRecord = [&](const QString &item) {
        const QStringList parts = item.split(u' ');
        return parts.at(0) == u"added"_s ? added(parts.at(1), contents.value(parts.at(2)))
                                         : overwritten(parts.at(1), contents.value(parts.at(2)));
    };
    QMap<QString, QJsonObject> manifest;
    for (const QString &item : before) {
        const Record r = toRecord(item);
        manifest.insert(r.path, r.toEntry());
    }
    QList<Record> records;
    for (const QString &item : lines)
        records.append(toRecord(item));

    QCOMPARE(describe(InstallJournal::fold(root, manifest, records), contents), expected);
}

void TestJournal::foldKeepsADamagedManifest()
{
    const InstallSettings settings = testSettings(kBackupsOn);
    TestDir dir;
    const QString root = dir.createDir(u"game"_s);
    dir.createFile(u"game/Nyxor/nyxor_install.json"_s, "{ damaged");
    dir.createFile(u"game/f"_s, "this run");
    dir.createFile(u"game/Nyxor/nyxor_install.json.journal"_s,
                   InstallJournal::encodeLine(added(u"f"_s, "this run")));
    QVERIFY(!foldInstallJournal(root, settings));
    QCOMPARE(dir.read(u"game/Nyxor/nyxor_install.json"_s), QByteArray("{ damaged"));
    QVERIFY(dir.exists(u"game/Nyxor/nyxor_install.json.journal"_s));
    const InstallRecord record = readInstallRecord(root, settings);
    QVERIFY(record.opened);
    QVERIFY(record.damaged);
}

void TestJournal::foldOfAnEmptyJournalLeavesAnUninstallableFolder()
{
    // A run killed before its first line still made the patch folder; a manifest with no
    // files lets uninstall remove it, and its temporaries go at once.
    const InstallSettings settings = testSettings(kBackupsOn);
    TestDir dir;
    const QString root = dir.createDir(u"game"_s);
    dir.createFile(u"game/Nyxor/nyxor_install.json.journal"_s, QByteArray(10, '\0'));
    dir.createFile(u"game/Nyxor/.nyxtmp-abc"_s, "half a file");
    dir.createFile(u"game/Nyxor/bak/data/x"_s, "a backup no line names");
    QVERIFY(foldInstallJournal(root, settings));
    QVERIFY(!dir.exists(u"game/Nyxor/nyxor_install.json.journal"_s));
    QVERIFY(!dir.exists(u"game/Nyxor/.nyxtmp-abc"_s));
    const QJsonObject manifest =
        QJsonDocument::fromJson(dir.read(u"game/Nyxor/nyxor_install.json"_s)).object();
    QVERIFY(manifest.value(u"files"_s).isArray());
    QCOMPARE(manifest.value(u"files"_s).toArray().size(), 0);
    QCOMPARE(manifest.value(u"manifestVersion"_s).toInt(), 1);
    // Nothing to fold is a no-op.
    QVERIFY(foldInstallJournal(root, settings));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
