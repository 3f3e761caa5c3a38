// The animated background on a screen whose device pixel ratio is 1.5 (Qt's own scale factor,
// set before the application starts): frames are asked for and decoded in device pixels,
// rounded half away from zero, and drawn without scaling.

#include "../ui/WindowFixture.h"
#include "media/BackgroundSequenceWidget.h"
#include "tst_background_frames.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QColor Red(220, 30, 30);
const QColor Green(30, 200, 40);
} // namespace

// Each test builds its own window and compares what it asks for, decodes and paints with the
// widget's size times 1.5.
class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestsInDevicePixels_data();
    void requestsInDevicePixels();
    void shownWindowPaintsUnscaled();

private:
    static Ui::MainWindow *form(MainWindow &window) { return window.ui; }

    // Filled once in initTestCase and kept as a member, so the bundle's folder lasts as long as
    // the tests that use it.
    TestDir m_dir;
};

void MainWindowTest::initTestCase()
{
    // Two frames, matching the bgVideoTotalFrames of 2 in both tests. They are stored at 960 x
    // 540, so a pixmap of 1440 x 810 can only come from scaling.
    QVERIFY(registerFrameBundle(m_dir, {Red, Green}, QSize(960, 540)));
}

void MainWindowTest::requestsInDevicePixels_data()
{
    QTest::addColumn<QSize>("widgetSize");
    QTest::addColumn<QSize>("expectedPx");
    QTest::newRow("960 x 540") << QSize(960, 540) << QSize(1440, 810);
    QTest::newRow("800 x 450") << QSize(800, 450) << QSize(1200, 675);
    // 961 x 1.5 = 1441.5 gives 1442 and 541 x 1.5 = 811.5 gives 812; cutting off the fraction
    // would give 1441 x 811.
    QTest::newRow("halves round up") << QSize(961, 541) << QSize(1442, 812);
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(2, 2);
}

void MainWindowTest::requestsInDevicePixels()
{
    QFETCH(QSize, widgetSize);
    QFETCH(QSize, expectedPx);
    auto window = buildWindow(R"({"constants": {"bgVideoTotalFrames": 2}})");
    BackgroundSequenceWidget *bg = form(*window)->bgWidget;
    // Every expected size rests on this ratio, so a scale factor that did not take effect shows
    // here first.
    QCOMPARE(bg->devicePixelRatio(), 1.5);
    bg->resize(widgetSize);
    QSignalSpy requests(window.get(), &MainWindow::bgDecodeRequested);
    window->startBackgroundAnimation();
    // Stopped before any event is handled, so the request made by hand stays the only one while
    // the wait below runs the event loop.
    window->frameTimer->stop();
    window->requestNextFrame();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(2).toSize(), expectedPx);
    QTRY_VERIFY(!bg->framePixmap().isNull());
    QCOMPARE(bg->framePixmap().size(), expectedPx);
    QCOMPARE(bg->framePixmap().devicePixelRatio(), 1.5);
}

void MainWindowTest::shownWindowPaintsUnscaled()
{
    auto window = buildWindow(R"({"constants": {"bgVideoTotalFrames": 2}})");
    BackgroundSequenceWidget *bg = form(*window)->bgWidget;
    QSignalSpy requests(window.get(), &MainWindow::bgDecodeRequested);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(!bg->framePixmap().isNull());
    QCOMPARE(requests.at(0).at(2).toSize(), QSize(1440, 810));
    // The order matters: with the clock stopped first, no new request can follow the one being
    // waited for, and no late answer swaps the pixmap between the copy below and the painting.
    window->frameTimer->stop();
    QTRY_VERIFY(!window->decodeInFlight);

    const QPixmap frame = bg->framePixmap();
    QCOMPARE(frame.size(), QSize(1440, 810));
    QCOMPARE(frame.deviceIndependentSize(), QSizeF(960, 540));
    // Every device pixel on screen is the frame's own pixel.
    const QImage painted = renderOwnPaint(bg, 1.5).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted.size(), QSize(1440, 810));
    QCOMPARE(painted, frame.toImage().convertToFormat(QImage::Format_RGB32));
    // grab() picks the ratio from the widget itself, where renderOwnPaint is handed 1.5; both must
    // give the same pixels.
    const QImage grabbed = bg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(grabbed.size(), QSize(1440, 810));
    QCOMPARE(grabbed, painted);
}

int main(int argc, char **argv)
{
    // Qt reads the variable while the application object is being built, hence a main of its own
    // instead of QTEST_MAIN.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_background_hidpi.moc"
