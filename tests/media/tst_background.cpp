// The animated background at a device pixel ratio of 1: the decoder, the frame clock with its
// one request in flight, the frame names, the widget that paints the frames, and the decoder
// thread's life from the first show to the window's destruction.

#include "../ui/WindowFixture.h"
#include "media/BackgroundSequenceWidget.h"
#include "media/BgFrameDecoder.h"
#include "tst_background_frames.h"
#include "ui_MainWindow.h"

#include <QImageWriter>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
const QColor Red(220, 30, 30);
const QColor Green(30, 200, 40);
const QColor Blue(30, 40, 220);
const QSize FrameSize(960, 540);

QByteArray totalFramesConfig(int total)
{
    return QStringLiteral(R"({"constants": {"bgVideoTotalFrames": %1}})").arg(total).toUtf8();
}

// "001 002" -> frame_001.jpg, frame_002.jpg
QStringList names(const char *numbers)
{
    QStringList list;
    for (const QString &n : QString::fromLatin1(numbers).split(QLatin1Char(' ')))
        list << QStringLiteral("frame_%1.jpg").arg(n);
    return list;
}

QString frameName(const QVariantList &request)
{
    return request.at(0).toString().section(QLatin1Char('/'), -1);
}
} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void decoderSizes_data();
    void decoderSizes();
    void decoderAppliesOrientation();
    void decoderMissingFile();

    void widgetPaint_data();
    void widgetPaint();
    void widgetOpaqueOnlyWithOpaqueFrame();

    void frameNames_data();
    void frameNames();
    void missingFrameKeepsLast();
    void oneRequestInFlight();
    void clockNeverSkipsFrames();
    void resizedWidgetDecodesAtItsSize();

    void firstShowStartsAnimation();
    void videoDisabled();
    void destroyedWhileDecoding();

private:
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }
    // Starts the animation with its clock stopped, so the test drives the ticks itself.
    static void startStill(MainWindow &window)
    {
        window.startBackgroundAnimation();
        window.frameTimer->stop();
    }
    static bool answered(MainWindow &window) { return !window.decodeInFlight; }
    static QString tick(MainWindow &window, QSignalSpy &requests);

    TestDir m_dir;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(registerFrameBundle(m_dir, {Red, Green, Blue}, FrameSize));
    QVERIFY(QFile::exists(QStringLiteral(":/Assets/Image/background/frame_003.jpg")));
}

// One clock tick: the name of the frame it asked for, once the decoder has answered.
QString MainWindowTest::tick(MainWindow &window, QSignalSpy &requests)
{
    const qsizetype before = requests.size();
    window.requestNextFrame();
    if (requests.size() != before + 1)
        return QStringLiteral("no request");
    if (!QTest::qWaitFor([&] { return answered(window); }, 5000))
        return QStringLiteral("no answer");
    return frameName(requests.last());
}

// ---- the decoder -------------------------------------------------------------------------------

void MainWindowTest::decoderSizes_data()
{
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("same size") << QSize(960, 540) << QSize(960, 540);
    QTest::newRow("smaller") << QSize(800, 450) << QSize(800, 450);
    QTest::newRow("larger, ratio 1.5") << QSize(1440, 810) << QSize(1440, 810);
    QTest::newRow("aspect ratio not kept") << QSize(300, 700) << QSize(300, 700);
    QTest::newRow("empty keeps the file's size") << QSize(0, 0) << QSize(960, 540);
    QTest::newRow("zero width keeps it") << QSize(0, 540) << QSize(960, 540);
    QTest::newRow("negative keeps it") << QSize(-1, -1) << QSize(960, 540);
}

void MainWindowTest::decoderSizes()
{
    QFETCH(QSize, target);
    QFETCH(QSize, expected);
    BgFrameDecoder decoder;
    QSignalSpy spy(&decoder, &BgFrameDecoder::decoded);
    decoder.decode(QStringLiteral(":/Assets/Image/background/frame_002.jpg"), 7, target);
    QCOMPARE(spy.size(), 1);
    const QImage image = spy.at(0).at(0).value<QImage>();
    QCOMPARE(spy.at(0).at(1).toInt(), 7);
    QCOMPARE(image.size(), expected);
    QVERIFY(near(image.pixel(expected.width() / 2, expected.height() / 2), Green));
    QVERIFY(near(image.pixel(expected.width() - 1, expected.height() - 1), Green));
}

void MainWindowTest::decoderAppliesOrientation()
{
    // Stored 40 x 20 with an orientation that turns it upright as 20 x 40: the file's size as
    // the reader reports it is the upright one, and scaling applies to that.
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(Red);
    QImageWriter writer(m_dir.filePath(QStringLiteral("turned.jpg")), "jpeg");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        QSKIP("this Qt writes no JPEG orientation");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    QVERIFY(writer.write(stored));

    BgFrameDecoder decoder;
    QSignalSpy spy(&decoder, &BgFrameDecoder::decoded);
    decoder.decode(writer.fileName(), 1, QSize());
    decoder.decode(writer.fileName(), 2, QSize(20, 40));
    decoder.decode(writer.fileName(), 3, QSize(10, 20));
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.at(0).at(0).value<QImage>().size(), QSize(20, 40));
    QCOMPARE(spy.at(1).at(0).value<QImage>().size(), QSize(20, 40));
    QCOMPARE(spy.at(2).at(0).value<QImage>().size(), QSize(10, 20));
}

void MainWindowTest::decoderMissingFile()
{
    BgFrameDecoder decoder;
    QSignalSpy spy(&decoder, &BgFrameDecoder::decoded);
    decoder.decode(QStringLiteral(":/Assets/Image/background/frame_099.jpg"), 99, FrameSize);
    const QString notAnImage =
        m_dir.createFile(QStringLiteral("broken.jpg"), "not a picture at all");
    decoder.decode(notAnImage, 100, FrameSize);
    QCOMPARE(spy.size(), 2);
    QVERIFY(spy.at(0).at(0).value<QImage>().isNull());
    QCOMPARE(spy.at(0).at(1).toInt(), 99);
    QVERIFY(spy.at(1).at(0).value<QImage>().isNull());
    QCOMPARE(spy.at(1).at(1).toInt(), 100);
}

// ---- the widget --------------------------------------------------------------------------------

void MainWindowTest::widgetPaint_data()
{
    QTest::addColumn<QSize>("pixmapPx");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("exactCopy");
    // A widget of 40 x 20; the target of the paint has the frame's ratio.
    QTest::newRow("fits at ratio 1") << QSize(40, 20) << 1.0 << true;
    QTest::newRow("fits at ratio 1.5") << QSize(60, 30) << 1.5 << true;
    QTest::newRow("fits at ratio 2") << QSize(80, 40) << 2.0 << true;
    QTest::newRow("smaller, stretched") << QSize(20, 10) << 1.0 << false;
    QTest::newRow("other aspect, stretched") << QSize(40, 40) << 1.0 << false;
    QTest::newRow("ratio 1.5 one pixel short, stretched") << QSize(59, 30) << 1.5 << false;
}

void MainWindowTest::widgetPaint()
{
    QFETCH(QSize, pixmapPx);
    QFETCH(qreal, ratio);
    QFETCH(bool, exactCopy);
    BackgroundSequenceWidget widget;
    widget.resize(40, 20);
    QVERIFY(fullyTransparent(renderOwnPaint(&widget, ratio)));

    // A pattern with a different colour at every pixel: any resampling shows.
    QImage frame(pixmapPx, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(x * 3 % 256, y * 5 % 256, (x * y) % 256));
    QPixmap pixmap = QPixmap::fromImage(frame);
    pixmap.setDevicePixelRatio(ratio);
    widget.setFramePixmap(pixmap);
    QCOMPARE(widget.framePixmap().cacheKey(), pixmap.cacheKey());

    QImage painted = renderOwnPaint(&widget, ratio).convertToFormat(QImage::Format_RGB32);
    painted.setDevicePixelRatio(1.0);
    if (exactCopy) {
        QCOMPARE(painted, frame);
        return;
    }
    // Stretched over the whole widget, every corner included, aspect ratio not kept.
    QCOMPARE(painted.size(), (QSizeF(40, 20) * ratio).toSize());
    const QImage opaque = renderOwnPaint(&widget, ratio);
    for (const QPoint &corner :
         {QPoint(0, 0), QPoint(opaque.width() - 1, 0), QPoint(0, opaque.height() - 1),
          QPoint(opaque.width() - 1, opaque.height() - 1)})
        QCOMPARE(qAlpha(opaque.pixel(corner)), 255);
    const QImage expected =
        frame.scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(near(painted.pixel(painted.width() - 1, painted.height() - 1),
                 QColor(expected.pixel(expected.width() - 1, expected.height() - 1)), 40));
}

void MainWindowTest::widgetOpaqueOnlyWithOpaqueFrame()
{
    // An opaque frame hides what lies below, which then need not be painted; a frame with
    // transparent parts, or none, lets it show.
    BackgroundSequenceWidget widget;
    widget.resize(40, 20);
    QVERIFY(!widget.testAttribute(Qt::WA_OpaquePaintEvent));
    QImage opaque(40, 20, QImage::Format_RGB32);
    opaque.fill(Green);
    widget.setFramePixmap(QPixmap::fromImage(opaque));
    QVERIFY(widget.testAttribute(Qt::WA_OpaquePaintEvent));

    QImage seeThrough(40, 20, QImage::Format_ARGB32);
    seeThrough.fill(Qt::transparent);
    seeThrough.setPixel(0, 0, qRgba(255, 0, 0, 255));
    widget.setFramePixmap(QPixmap::fromImage(seeThrough));
    QVERIFY(!widget.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage painted = renderOwnPaint(&widget);
    QCOMPARE(qAlpha(painted.pixel(0, 0)), 255);
    QCOMPARE(qAlpha(painted.pixel(20, 10)), 0);

    widget.setFramePixmap(QPixmap());
    QVERIFY(!widget.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(fullyTransparent(renderOwnPaint(&widget)));
}

// ---- the frame clock ---------------------------------------------------------------------------

void MainWindowTest::frameNames_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("firstIndex"); // 0: as the animation starts
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("3 frames loop") << 3 << 0 << names("001 002 003 001 002 003 001");
    QTest::newRow("1 frame") << 1 << 0 << names("001 001 001");
    QTest::newRow("0 frames") << 0 << 0 << names("001 001 001 001");
    QTest::newRow("negative") << -4 << 0 << names("001 001 001");
    QTest::newRow("four digits") << 1000 << 998 << names("998 999 1000 001");
}

void MainWindowTest::frameNames()
{
    QFETCH(int, total);
    QFETCH(int, firstIndex);
    QFETCH(QStringList, expected);
    auto window = buildWindow(totalFramesConfig(total));
    QSignalSpy requests(window.get(), &MainWindow::bgDecodeRequested);
    startStill(*window);
    QCOMPARE(window->totalFrames, total);
    if (firstIndex > 0)
        window->frameIndex = firstIndex;
    QStringList asked;
    for (qsizetype i = 0; i < expected.size(); ++i)
        asked << tick(*window, requests);
    QCOMPARE(asked, expected);
    for (const QVariantList &request : std::as_const(requests)) {
        QCOMPARE(request.at(0).toString().section(QLatin1Char('/'), 0, -2),
                 QStringLiteral(":/Assets/Image/background"));
        QCOMPARE(request.at(2).toSize(), FrameSize);
    }
}

void MainWindowTest::missingFrameKeepsLast()
{
    // Frames 4 and 5 are not in the bundle.
    auto window = buildWindow(totalFramesConfig(5));
    QSignalSpy requests(window.get(), &MainWindow::bgDecodeRequested);
    BackgroundSequenceWidget *bg = form(*window)->bgWidget;
    startStill(*window);

    QCOMPARE(tick(*window, requests), QStringLiteral("frame_001.jpg"));
    QVERIFY(near(bg->framePixmap().toImage().pixel(480, 270), Red));
    QCOMPARE(tick(*window, requests), QStringLiteral("frame_002.jpg"));
    QCOMPARE(tick(*window, requests), QStringLiteral("frame_003.jpg"));
    const qint64 blueKey = bg->framePixmap().cacheKey();
    QVERIFY(near(bg->framePixmap().toImage().pixel(480, 270), Blue));

    QCOMPARE(tick(*window, requests), QStringLiteral("frame_004.jpg"));
    QCOMPARE(bg->framePixmap().cacheKey(), blueKey);
    QVERIFY(near(renderOwnPaint(bg).pixel(10, 10), Blue));
    QCOMPARE(tick(*window, requests), QStringLiteral("frame_005.jpg"));
    QCOMPARE(bg->framePixmap().cacheKey(), blueKey);

    QCOMPARE(tick(*window, requests), QStringLiteral("frame_001.jpg"));
    QVERIFY(bg->framePixmap().cacheKey() != blueKey);
    QVERIFY(near(renderOwnPaint(bg).pixel(10, 10), Red));
}

void MainWindowTest::oneRequestInFlight()
{
    auto window = buildWindow(totalFramesConfig(3));
    QSignalSpy requests(window.get(), &MainWindow::bgDecodeRequested);
    startStill(*window);

    // No event is processed in between, so the decoder's answer cannot have arrived: the
    // ticks after the first are lost, not queued.
    for (int i = 0; i < 4; ++i)
        window->requestNextFrame();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(frameName(requests.at(0)), QStringLiteral("frame_001.jpg"));
    QCOMPARE(window->frameIndex, 2);
    QTRY_VERIFY(answered(*window));
    QCOMPARE(requests.size(), 1);

    QCOMPARE(tick(*window, requests), QStringLiteral("frame_002.jpg"));
    QCOMPARE(requests.size(), 2);
}

void MainWindowTest::clockNeverSkipsFrames()
{
    // With the real 24 ms clock, and the GUI thread busy for 60 ms now and then so that ticks
    // fall while a request waits: frames are asked for in order, one at a time.
    auto window = buildWindow(totalFramesConfig(3));
    QList<int> asked;
    int maxOutstanding = 0;
    // Counted down on the decoder's thread as it answers: the window's own queued answer may be
    // handled, and the next tick come, before a second queued slot of the test would run. Shared,
    // as the decoder may answer once more while the window goes.
    const auto outstanding = std::make_shared<std::atomic<int>>(0);
    // The window is the context of the requests' counter: requests die with it.
    connect(window.get(), &MainWindow::bgDecodeRequested, window.get(),
            [&, outstanding](const QString &, int number, const QSize &) {
                asked << number;
                maxOutstanding = qMax(maxOutstanding, ++*outstanding);
            });
    window->startBackgroundAnimation();
    QCOMPARE(window->frameTimer->interval(), 24);
    QVERIFY(window->frameTimer->isActive());
    QVERIFY(window->decoderThread->isRunning());
    connect(
        window->decoder, &BgFrameDecoder::decoded, window->decoder,
        [outstanding] { --*outstanding; }, Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 600) {
        QTest::qWait(40);
        QThread::msleep(60);
    }
    QVERIFY2(asked.size() >= 5, qPrintable(QString::number(asked.size())));
    QVERIFY(asked.size() <= 600 / 24 + 3);
    QCOMPARE(maxOutstanding, 1);
    for (qsizetype i = 0; i < asked.size(); ++i)
        QCOMPARE(asked.at(i), int(i % 3) + 1);
}

void MainWindowTest::resizedWidgetDecodesAtItsSize()
{
    auto window =
        buildWindow(R"({"widgets": {"bgWidget": {"x": 100, "y": 60, "w": 800, "h": 450}}})");
    BackgroundSequenceWidget *bg = form(*window)->bgWidget;
    QCOMPARE(bg->geometry(), QRect(100, 60, 800, 450));
    QSignalSpy requests(window.get(), &MainWindow::bgDecodeRequested);
    startStill(*window);
    QCOMPARE(tick(*window, requests), QStringLiteral("frame_001.jpg"));
    QCOMPARE(requests.at(0).at(2).toSize(), QSize(800, 450));
    QCOMPARE(bg->framePixmap().size(), QSize(800, 450));
    QCOMPARE(bg->framePixmap().devicePixelRatio(), 1.0);
    const QImage painted = renderOwnPaint(bg).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted, bg->framePixmap().toImage().convertToFormat(QImage::Format_RGB32));
}

// ---- life of the animation ---------------------------------------------------------------------

void MainWindowTest::firstShowStartsAnimation()
{
    auto window = buildWindow("{}");
    BackgroundSequenceWidget *bg = form(*window)->bgWidget;
    QVERIFY(!window->decoderThread);
    QVERIFY(!window->frameTimer);
    window->show();
    QTRY_VERIFY(!bg->framePixmap().isNull());
    QCOMPARE(window->totalFrames, 105);
    QVERIFY(window->decoderThread->isRunning());
    QCOMPARE(window->decoderThread->parent(), window.get());
    QCOMPARE(window->decoder->thread(), window->decoderThread);
    QVERIFY(!window->decoder->parent());
    QCOMPARE(window->frameTimer->parent(), window.get());
    // The clock keeps running: by now any of the three frames may be on screen.
    const QRgb shown = renderOwnPaint(bg).pixel(5, 5);
    QVERIFY(near(shown, Red) || near(shown, Green) || near(shown, Blue));

    // A second show starts nothing new.
    QThread *thread = window->decoderThread;
    window->hide();
    window->show();
    QTest::qWait(50);
    QCOMPARE(window->decoderThread, thread);
}

void MainWindowTest::videoDisabled()
{
    auto window = buildWindow(R"({"general": {"enable_Video_AudioBGM": false}})");
    QSignalSpy requests(window.get(), &MainWindow::bgDecodeRequested);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->firstShown);
    QTest::qWait(150);
    QVERIFY(!window->decoderThread);
    QVERIFY(!window->decoder);
    QVERIFY(!window->frameTimer);
    QCOMPARE(requests.size(), 0);
    BackgroundSequenceWidget *bg = form(*window)->bgWidget;
    QVERIFY(bg->framePixmap().isNull());
    QVERIFY(fullyTransparent(renderOwnPaint(bg)));
}

void MainWindowTest::destroyedWhileDecoding()
{
    auto window = buildWindow(totalFramesConfig(3));
    startStill(*window);
    QPointer<QThread> thread = window->decoderThread;
    QPointer<BgFrameDecoder> decoder = window->decoder;
    QSignalSpy answers(window.get(), &MainWindow::bgDecodeRequested);
    window->requestNextFrame();
    QCOMPARE(answers.size(), 1);

    // A long decode (scaled far up) that is certainly running on the decoder's thread when the
    // window goes: the destructor waits for it, and its answer never reaches the window.
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    QMetaObject::invokeMethod(
        decoder,
        [&, d = decoder.data()] {
            started = true;
            d->decode(QStringLiteral(":/Assets/Image/background/frame_002.jpg"), 2,
                      QSize(4800, 2700));
            done = true;
        },
        Qt::QueuedConnection);
    QTRY_VERIFY(started);
    window.reset();
    QVERIFY(done);
    QVERIFY(thread.isNull());
    QVERIFY(decoder.isNull());
    QTest::qWait(50); // answers queued to the window that is gone are dropped
}

QTEST_MAIN(MainWindowTest)
#include "tst_background.moc"
