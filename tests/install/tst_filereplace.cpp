// The file-system steps every change to the game folder is built from: rename over a file,
// a second name for a file, syncing its data, and the replacement and removal made of them.
// Run on each system as it is: read-only files, deep folders and letter case are where
// Windows and Linux differ.

#include "TestDir.h"
#include "install/GameFileWriter.h"
#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

const QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions kWritable =
    kReadOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser;

// A folder path well past Windows' 260-character limit, as a game installed deep in a
// library folder can have.
QString deepFolder()
{
    QString rel = QStringLiteral("deep");
    while (rel.size() < 300)
        rel += QStringLiteral("/a-folder-name-of-forty-characters-xxxxxx");
    return rel;
}

bool isReadOnly(const QString &path)
{
    return !(QFile::permissions(path) & QFileDevice::WriteOwner);
}

} // namespace

class TestFileReplace : public QObject
{
    Q_OBJECT

private slots:
    void replaceFile_data();
    void replaceFile();
    void replaceKeepsTheNameAsSpelt();
    void hardLink_data();
    void hardLink();
    void syncFileData();
    void replacementOverReadOnlyFile();
    void removeReadOnlyFile();
    void fileNameCase();
};

void TestFileReplace::replaceFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readOnlyTarget");
    QTest::newRow("plain") << QStringLiteral("game") << false;
    // Replaced as rename() replaces it on Linux; Windows refuses until the attribute is off.
    QTest::newRow("read-only target") << QStringLiteral("game") << true;
    QTest::newRow("deep folder") << deepFolder() << false;
    QTest::newRow("read-only target in a deep folder") << deepFolder() << true;
}

void TestFileReplace::replaceFile()
{
    QFETCH(QString, folder);
    QFETCH(bool, readOnlyTarget);
    TestDir dir;
    const QString from = dir.createFile(folder + QStringLiteral("/.new"), "new content");
    const QString to = dir.createFile(folder + QStringLiteral("/file.pak"), "old content");
    QVERIFY2(to.size() > 260 || !folder.startsWith(QStringLiteral("deep")), qPrintable(to));
    if (readOnlyTarget)
        QVERIFY(QFile::setPermissions(to, kReadOnly));

    bool crossVolume = true;
    QVERIFY(::replaceFile(from, to, &crossVolume));
    QVERIFY(!crossVolume);
    QCOMPARE(dir.read(folder + QStringLiteral("/file.pak")), QByteArray("new content"));
    QVERIFY(!QFileInfo::exists(from));
    // The new file brings its own rights.
    QVERIFY(!isReadOnly(to));

    // A failed rename says so and changes nothing: the source is missing.
    QVERIFY(!::replaceFile(from, to, &crossVolume));
    QVERIFY(!crossVolume);
    QCOMPARE(dir.read(folder + QStringLiteral("/file.pak")), QByteArray("new content"));
}

void TestFileReplace::replaceKeepsTheNameAsSpelt()
{
    TestDir dir;
    dir.createFile(QStringLiteral("game/Data/Text.pak"), "old");
    const QString from = dir.createFile(QStringLiteral("game/.new"), "new");
#ifdef Q_OS_WIN
    // The same file in another letter case: replaced, and still spelt as the game spells it.
    QVERIFY(::replaceFile(from, dir.filePath(QStringLiteral("game/data/TEXT.PAK"))));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("game/Data"))).entryList(QDir::Files),
             QStringList{QStringLiteral("Text.pak")});
    QCOMPARE(dir.read(QStringLiteral("game/Data/Text.pak")), QByteArray("new"));
#else
    // Another name: a new file beside the game's, which stays as it was.
    dir.createDir(QStringLiteral("game/data"));
    QVERIFY(::replaceFile(from, dir.filePath(QStringLiteral("game/data/TEXT.PAK"))));
    QCOMPARE(dir.read(QStringLiteral("game/data/TEXT.PAK")), QByteArray("new"));
    QCOMPARE(dir.read(QStringLiteral("game/Data/Text.pak")), QByteArray("old"));
#endif
}

void TestFileReplace::hardLink_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("plain") << QStringLiteral("game") << false;
    QTest::newRow("read-only file") << QStringLiteral("game") << true;
    QTest::newRow("deep folder") << deepFolder() << false;
}

void TestFileReplace::hardLink()
{
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    TestDir dir;
    const QString from = dir.createFile(folder + QStringLiteral("/file.pak"), "the game's bytes");
    const QString to = dir.filePath(folder + QStringLiteral("/.link"));
    if (readOnly)
        QVERIFY(QFile::setPermissions(from, kReadOnly));
#ifdef Q_OS_WIN
    // Links share the read-only attribute, so one name could not be replaced without
    // clearing it under the other: the callers copy such a file instead.
    const bool linked = !readOnly;
#else
    const bool linked = true;
#endif
    QCOMPARE(::hardLink(from, to), linked);
    if (!linked) {
        QVERIFY(!QFileInfo::exists(to));
        QVERIFY(isReadOnly(from));
        return;
    }
    QVERIFY(QFile::remove(from) || (QFile::setPermissions(from, kWritable) && QFile::remove(from)));
    QCOMPARE(dir.read(folder + QStringLiteral("/.link")), QByteArray("the game's bytes"));
    // A name that is taken is never overwritten by a link.
    const QString other = dir.createFile(folder + QStringLiteral("/other"), "other");
    QVERIFY(!::hardLink(other, to));
    QCOMPARE(dir.read(folder + QStringLiteral("/.link")), QByteArray("the game's bytes"));
}

void TestFileReplace::syncFileData()
{
    TestDir dir;
    QFile file(dir.filePath(deepFolder() + QStringLiteral("/synced.bin")));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("buffered until synced"), qint64(21));
    QVERIFY(::syncFileData(file));
    QCOMPARE(QFileInfo(file.fileName()).size(), qint64(21));
    file.close();
    QVERIFY(!::syncFileData(file));
}

void TestFileReplace::replacementOverReadOnlyFile()
{
    // A read-only game file through install and uninstall: kept, replaced and put back, and
    // read-only all along, on both systems (a new file takes the rights of the one it
    // replaces).
    TestDir dir;
    const QString target = dir.createFile(QStringLiteral("game/data/script.txt"), "original");
    const QString work = dir.createDir(QStringLiteral("game/Nyxor"));
    const QString backup = dir.filePath(QStringLiteral("game/Nyxor/bak/data/script.txt"));
    QVERIFY(QFile::setPermissions(target, kReadOnly));
    QVERIFY(GameFiles::makeParentFolder(backup));
    QCOMPARE(GameFiles::preserveAtomically(target, backup, work), GameFiles::CopyResult::Ok);

    GameFiles::Replacement replacement(target, work);
    QVERIFY(replacement.open());
    QVERIFY(replacement.write(QByteArray("patched")));
    QVERIFY(replacement.commit());
    QCOMPARE(dir.read(QStringLiteral("game/data/script.txt")), QByteArray("patched"));
    QVERIFY(isReadOnly(target));
    QCOMPARE(dir.read(QStringLiteral("game/Nyxor/bak/data/script.txt")), QByteArray("original"));
    QVERIFY(isReadOnly(backup));

    QCOMPARE(GameFiles::preserveAtomically(backup, target, work), GameFiles::CopyResult::Ok);
    QCOMPARE(dir.read(QStringLiteral("game/data/script.txt")), QByteArray("original"));
    QVERIFY(isReadOnly(target));
    // No temporary is left behind.
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("bak")});
}

void TestFileReplace::removeReadOnlyFile()
{
    // Gone as unlink() takes it on Linux, where only the folder's rights count.
    TestDir dir;
    const QString path = dir.createFile(QStringLiteral("game/Nyxor/bak/data.pak"), "copy");
    QVERIFY(QFile::setPermissions(path, kReadOnly));
    QVERIFY(GameFiles::removeFile(path));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!GameFiles::removeFile(path));
}

void TestFileReplace::fileNameCase()
{
#ifdef Q_OS_WIN
    QCOMPARE(fileNameCaseSensitivity(), Qt::CaseInsensitive);
#else
    QCOMPARE(fileNameCaseSensitivity(), Qt::CaseSensitive);
#endif
    // The system's own answer: one file or two.
    TestDir dir;
    dir.createFile(QStringLiteral("Data/Text.pak"), "x");
    QCOMPARE(dir.exists(QStringLiteral("data/text.pak")),
             fileNameCaseSensitivity() == Qt::CaseInsensitive);
}

QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"
