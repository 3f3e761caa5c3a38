// The start-up image warm-up with the demo skin: the decoded images are the ones QPixmap's own
// loading finds, and a window whose form was built while they decoded (on stand-ins) shows
// exactly what a window built without the warm-up shows.

#include "TestDir.h"
#include "config/ConfigStore.h"
#include "ui/ImageWarmup.h"
#include "ui/MainWindow.h"
#include "ui/SkinRules.h"
#include "ui/Startup.h"
#include "ui_MainWindow.h"

#include <QFile>
#include <QPixmapCache>
#include <QtTest>

class ImageWarmupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void warmedPixmapsAreTheOnesLoaded_data();
    void warmedPixmapsAreTheOnesLoaded();
    void standInsHoldTheirPlaceUntilFinished();
    void imageThatDoesNotDecodeLeavesNoEntry();
    void anyNameAndFormat_data();
    void anyNameAndFormat();
    void windowBuiltDuringTheWarmupLooksTheSame();
    void readsWithDetection_data();
    void readsWithDetection();
    void formImageRuleIsTheBackgroundsOnly();

private:
    enum class Warmup
    {
        None,
        Window,
        StandInsKept
    };
    QImage firstFrame(Warmup warmup);
};

void ImageWarmupTest::initTestCase()
{
    QVERIFY(loadAssetBundle(QStringLiteral(NYXOR_DEMO_BIN_DIR)));
    QVERIFY(loadConfiguration(QStringLiteral(NYXOR_DEMO_BIN_DIR)));
}

void ImageWarmupTest::warmedPixmapsAreTheOnesLoaded_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("as many as the processors allow") << -1;
    QTest::newRow("one, sharing with the caller") << 1;
    // finish() decodes whatever no worker has begun.
    QTest::newRow("none, all on the caller") << 0;
}

void ImageWarmupTest::warmedPixmapsAreTheOnesLoaded()
{
    QFETCH(int, workers);
    QPixmapCache::clear();
    const QStringList paths = startupImagePaths();
    // The form's frame, a record's hover image and a record's own image.
    for (const char *path : {":/Assets/Image/Rim.png", ":/Assets/Image/closebuttonhovered.png",
                             ":/Assets/Image/background.jpg"})
        QVERIFY2(paths.contains(QLatin1String(path)), path);

    ImageWarmup warmup;
    if (workers < 0)
        warmup.start(paths);
    else
        warmup.start(paths, workers);
    warmup.finish();
    for (const QString &path : paths) {
        QPixmap cached;
        QVERIFY2(QPixmapCache::find(pixmapCacheKey(path), &cached), qPrintable(path));
        QVERIFY(cached.width() > 1);
        // QPixmap's loading found the warm-up's pixmap instead of decoding the file again.
        QCOMPARE(QPixmap(path).cacheKey(), cached.cacheKey());
        QCOMPARE(cached.toImage(), QImage(path).convertToFormat(cached.toImage().format()));
    }
}

void ImageWarmupTest::standInsHoldTheirPlaceUntilFinished()
{
    QPixmapCache::clear();
    const QString rim = QStringLiteral(":/Assets/Image/Rim.png");
    {
        ImageWarmup warmup;
        warmup.start({rim});
        QCOMPARE(QPixmap(rim).size(), QSize(1, 1));
    }
    // Given up without finishing: the stand-in goes with it.
    QVERIFY(!QPixmapCache::find(pixmapCacheKey(rim), nullptr));
    QCOMPARE(QPixmap(rim).size(), QImage(rim).size());
}

void ImageWarmupTest::imageThatDoesNotDecodeLeavesNoEntry()
{
    QPixmapCache::clear();
    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\nnot really");
    file.close();

    ImageWarmup warmup;
    warmup.start({path});
    warmup.finish();
    QVERIFY(!QPixmapCache::find(pixmapCacheKey(path), nullptr));
    QVERIFY(QPixmap(path).isNull());
}

void ImageWarmupTest::anyNameAndFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "plain.png" << QByteArray("png");
    QTest::newRow("upper-case suffix") << "PLAIN.PNG" << QByteArray("png");
    QTest::newRow("jpeg") << "photo.jpeg" << QByteArray("jpeg");
    QTest::newRow("jpeg named png") << "photo.png" << QByteArray("jpeg");
    QTest::newRow("png named jpg") << "frame.jpg" << QByteArray("png");
    QTest::newRow("bmp") << "old.bmp" << QByteArray("bmp");
    QTest::newRow("no suffix") << "image" << QByteArray("png");
}

// Whatever the file is called, the warm-up holds what QPixmap's own loading would decode.
void ImageWarmupTest::anyNameAndFormat()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QPixmapCache::clear();
    TestDir dir;
    const QString path = dir.filePath(name);
    QImage image(37, 21, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 12, 90));
    QVERIFY(image.save(path, format.constData()));

    ImageWarmup warmup;
    warmup.start({path});
    warmup.finish();
    QPixmap cached;
    QVERIFY(QPixmapCache::find(pixmapCacheKey(path), &cached));
    const QImage expected = QImage(path);
    QVERIFY(!expected.isNull());
    QCOMPARE(cached.toImage(), expected.convertToFormat(cached.toImage().format()));
}

// How the window looks when built with no warm-up, with one started before it (finished by its
// constructor), or with stand-ins that are never replaced, which is what a fault would show.
QImage ImageWarmupTest::firstFrame(Warmup warmup)
{
    QPixmapCache::clear();
    ImageWarmup forTheWindow;
    ImageWarmup neverFinished;
    if (warmup == Warmup::Window)
        startWindowImageWarmup(forTheWindow, startupImagePaths());
    else if (warmup == Warmup::StandInsKept)
        neverFinished.start(startupImagePaths());
    MainWindow window;
    finishWindowImageWarmup();
    return window.grab().toImage();
}

void ImageWarmupTest::windowBuiltDuringTheWarmupLooksTheSame()
{
    const QImage plain = firstFrame(Warmup::None);
    const QImage warmed = firstFrame(Warmup::Window);
    QCOMPARE(warmed.size(), QSize(1070, 626));
    // The comparison can see a stand-in left in a style: the rim and buttons would be missing.
    QVERIFY(firstFrame(Warmup::StandInsKept) != plain);
    QCOMPARE(warmed, plain);
}

void ImageWarmupTest::readsWithDetection_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("detects");
    const QByteArray background = R"("Background": {"image": ":/Assets/Image/background.jpg"})";
    QTest::newRow("background replaced, border images only")
        << R"({"widgets": {)" + background + R"(, "InstallButton": {"stylesheet":
               "hover { border-image: url(:/a.png); background-image: url(:/b.png); }"}}})"
        << false;
    QTest::newRow("no background record: the form's image rule") << QByteArray(R"({})") << true;
    QTest::newRow("hidden background record keeps the form's rule")
        << QByteArray(R"({"widgets": {"Background": {"isHidden": true}}})") << true;
    QTest::newRow("image rule in a record")
        << R"({"widgets": {)" + background + R"(, "LabelLog": {"stylesheet":
               "QLabel { Image : url(:/a.png); }"}}})"
        << true;
    QTest::newRow("image-position is no image rule")
        << R"({"widgets": {)" + background + R"(, "LabelLog": {"stylesheet":
               "QLabel { image-position: left; }"}}})"
        << false;
    QTest::newRow("window icon of the skin's own")
        << R"({"constants": {"Logo": ":/Assets/Image/logo.png"}, "widgets": {)" + background + "}}"
        << true;
    QTest::newRow("window icon named as the form's")
        << R"({"constants": {"Logo": ":/Assets/Icon/Logo.ico"}, "widgets": {)" + background + "}}"
        << false;
}

void ImageWarmupTest::readsWithDetection()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, detects);
    ConfigStore &store = ConfigStore::instance();
    store.clear();
    QVERIFY(store.load(config));
    const bool result = startupReadsImagesWithDetection();
    // The other tests use the demo skin.
    store.clear();
    QVERIFY(loadConfiguration(QStringLiteral(NYXOR_DEMO_BIN_DIR)));
    QCOMPARE(result, detects);
}

// What startupReadsImagesWithDetection() knows of the form without building it.
void ImageWarmupTest::formImageRuleIsTheBackgroundsOnly()
{
    QMainWindow host;
    Ui::MainWindow form;
    form.setupUi(&host);
    QList<QWidget *> widgets = host.findChildren<QWidget *>();
    widgets.prepend(&host);
    QStringList withImageRule;
    for (QWidget *widget : std::as_const(widgets))
        if (styleSheetHasImageRule(widget->property(builtInStyleSheetProperty).toString()))
            withImageRule.append(widget->objectName());
    QCOMPARE(withImageRule, QStringList{QStringLiteral("Background")});
    QVERIFY(!styleSheetHasImageRule(
        QStringLiteral("border-image: url(:/a.png); image-position: left;")));
}

QTEST_MAIN(ImageWarmupTest)
#include "tst_imagewarmup.moc"
