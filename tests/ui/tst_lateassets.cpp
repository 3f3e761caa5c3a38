// The background frames of a bundle nyxpack made are unsealed after the rest: readable once
// their reader has asked for them, empty (never garbage) before, and at once when the
// configuration shows a frame itself or the bundle is laid out otherwise.

#include "NyxpackRun.h"
#include "RunRcc.h"
#include "TestDir.h"
#include "config/ConfigStore.h"
#include "config/LateAssets.h"
#include "config/SealedFile.h"
#include "media/BgFrameDecoder.h"
#include "ui/Startup.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace {
// Every bundle stays registered at ":/" for the rest of the process and the first one
// registered wins a path, so each test names its frames after itself.
struct Skin
{
    QByteArray early = "an early file\n";
    QMap<QString, QByteArray> frames; // file name -> bytes
};

QByteArray jpegOf(const QColor &colour)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 95);
    return bytes;
}

Skin writeSkin(const TestDir &dir, const QString &test, const QList<QColor> &colours)
{
    Skin skin;
    dir.createFile(QStringLiteral("skin/Assets/%1.txt").arg(test), skin.early);
    for (int i = 0; i < colours.size(); ++i) {
        const QString name = QStringLiteral("%1_%2.jpg").arg(test).arg(i + 1);
        skin.frames.insert(name, jpegOf(colours.at(i)));
        dir.createFile(QStringLiteral("skin/Assets/Image/background/") + name,
                       skin.frames.value(name));
    }
    return skin;
}

int nyxpack(const QStringList &args)
{
    return runNyxpack(args);
}

// Packs the skin folder with nyxpack and loads it: its frames are then still sealed.
bool packAndLoad(const TestDir &dir)
{
    return nyxpack({QStringLiteral("assets"), dir.filePath(QStringLiteral("skin")),
                    dir.filePath(QStringLiteral("Resource.nyx"))}) == 0 &&
           loadAssetBundle(dir.path()) && lateAssetsPending();
}

QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

QString framePath(const QString &name)
{
    return QStringLiteral(":/Assets/Image/background/") + name;
}
} // namespace

class TestLateAssets : public QObject
{
    Q_OBJECT

private slots:
    void framesWaitForTheirReader();
    void decoderUnsealsTheFramesFirst();
    void configurationShowingAFrameUnsealsAtOnce_data();
    void configurationShowingAFrameUnsealsAtOnce();
    void bundleLaidOutByRccIsUnsealedWhole();
    void nextBundleFinishesTheLastOne();
    void cutShortFramesReadEmpty();
};

void TestLateAssets::framesWaitForTheirReader()
{
    TestDir dir;
    const Skin skin = writeSkin(dir, QStringLiteral("wait"), {Qt::red, Qt::blue});
    QVERIFY(packAndLoad(dir));
    QCOMPARE(readResource(QStringLiteral(":/Assets/wait.txt")), skin.early);
    // Not unsealed yet: empty, not ciphertext.
    for (const QString &name : skin.frames.keys())
        QCOMPARE(readResource(framePath(name)), QByteArray());
    finishLateAssets();
    QVERIFY(!lateAssetsPending());
    for (auto it = skin.frames.begin(); it != skin.frames.end(); ++it)
        QCOMPARE(readResource(framePath(it.key())), it.value());
}

void TestLateAssets::decoderUnsealsTheFramesFirst()
{
    TestDir dir;
    const Skin skin = writeSkin(dir, QStringLiteral("decoder"), {Qt::green});
    QVERIFY(packAndLoad(dir));
    BgFrameDecoder decoder;
    QSignalSpy decoded(&decoder, &BgFrameDecoder::decoded);
    decoder.decode(framePath(QStringLiteral("decoder_1.jpg")), 1, QSize());
    QCOMPARE(decoded.size(), 1);
    const QImage image = decoded.first().first().value<QImage>();
    QCOMPARE(image.size(), QSize(32, 24));
    const QColor centre = image.pixelColor(16, 12);
    QVERIFY2(centre.green() > 240 && centre.red() < 15 && centre.blue() < 15,
             qPrintable(centre.name()));
    QVERIFY(!lateAssetsPending());
}

void TestLateAssets::configurationShowingAFrameUnsealsAtOnce_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("pendingAfter");
    QTest::newRow("no frame named")
        << QByteArray(R"({"widgets": {"background": {"image": ":/Assets/Image/background.png"}}})")
        << true;
    QTest::newRow("an image")
        << QByteArray(
               R"({"widgets": {"background": {"image": ":/Assets/Image/background/config_1.jpg"}}})")
        << false;
    QTest::newRow("a style sheet url, other case, escaped slashes")
        << QByteArray(
               R"({"widgets": {"Logo": {"stylesheet": "border-image: url(:\/assets\/image\/BACKGROUND\/config_1.jpg);"}}})")
        << false;
    QTest::newRow("a constant")
        << QByteArray(R"({"constants": {"Logo": "Assets/Image/background/config_1.jpg"}})")
        << false;
}

void TestLateAssets::configurationShowingAFrameUnsealsAtOnce()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, pendingAfter);
    TestDir dir;
    writeSkin(dir, QStringLiteral("config"), {Qt::yellow});
    dir.createFile(QStringLiteral("config.nyx"), sealBytes(json, SealedMagic::Config));
    QVERIFY(packAndLoad(dir));
    QVERIFY(loadConfiguration(dir.path()));
    ConfigStore::instance().clear();
    QCOMPARE(lateAssetsPending(), pendingAfter);
    finishLateAssets();
}

void TestLateAssets::bundleLaidOutByRccIsUnsealedWhole()
{
    TestDir dir;
    const Skin skin = writeSkin(dir, QStringLiteral("rcc"), {Qt::cyan});
    // rcc gets names relative to its working folder only: under Wine it is the build host's,
    // which reads no drive path.
    QString qrc = QStringLiteral("<RCC><qresource prefix=\"/\">\n");
    qrc += QStringLiteral("<file alias=\"Assets/rcc.txt\">skin/Assets/rcc.txt</file>\n");
    qrc += QStringLiteral("<file alias=\"Assets/Image/background/rcc_1.jpg\">"
                          "skin/Assets/Image/background/rcc_1.jpg</file>\n");
    qrc += QStringLiteral("</qresource></RCC>\n");
    dir.createFile(QStringLiteral("skin.qrc"), qrc.toUtf8());
    QVERIFY(runRcc(QStringLiteral(NYXOR_RCC), dir.path(),
                   {QStringLiteral("-o"), QStringLiteral("skin.rcc"), QStringLiteral("skin.qrc")}));
    const QString rccOut = dir.filePath(QStringLiteral("skin.rcc"));
    QCOMPARE(nyxpack({QStringLiteral("seal"), QStringLiteral("--magic"), QStringLiteral("NYX1"),
                      rccOut, dir.filePath(QStringLiteral("Resource.nyx"))}),
             0);
    QVERIFY(loadAssetBundle(dir.path()));
    QVERIFY(!lateAssetsPending());
    QCOMPARE(readResource(framePath(QStringLiteral("rcc_1.jpg"))), skin.frames.first());
    QCOMPARE(readResource(QStringLiteral(":/Assets/rcc.txt")), skin.early);
}

void TestLateAssets::nextBundleFinishesTheLastOne()
{
    TestDir first;
    const Skin skin = writeSkin(first, QStringLiteral("first"), {Qt::magenta});
    QVERIFY(packAndLoad(first));
    TestDir second;
    writeSkin(second, QStringLiteral("second"), {Qt::gray});
    QVERIFY(packAndLoad(second));
    QCOMPARE(readResource(framePath(QStringLiteral("first_1.jpg"))), skin.frames.first());
    QVERIFY(lateAssetsPending()); // the second bundle's own frames
    finishLateAssets();
}

// The file lost its end after it was opened: the frames it no longer holds read as empty
// files instead of pointing past what was read.
void TestLateAssets::cutShortFramesReadEmpty()
{
    TestDir dir;
    const Skin skin = writeSkin(dir, QStringLiteral("cut"), {Qt::red, Qt::green, Qt::blue});
    QVERIFY(packAndLoad(dir));
    // Less than any frame: only the frame stored last loses bytes.
    qint64 smallest = std::numeric_limits<qint64>::max();
    for (const QByteArray &frame : skin.frames)
        smallest = qMin(smallest, qint64(frame.size()));
    QFile file(dir.filePath(QStringLiteral("Resource.nyx")));
    QVERIFY(file.resize(file.size() - smallest / 2));
    finishLateAssets();
    int intact = 0;
    int empty = 0;
    for (auto it = skin.frames.begin(); it != skin.frames.end(); ++it) {
        const QByteArray back = readResource(framePath(it.key()));
        intact += back == it.value();
        empty += back.isEmpty();
    }
    QCOMPARE(intact, 2);
    QCOMPARE(empty, 1);
}

QTEST_MAIN(TestLateAssets)
#include "tst_lateassets.moc"
