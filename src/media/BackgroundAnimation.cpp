// The window's side of the animated background: the frame clock, the decoder thread and the
// hand-over of decoded frames to bgWidget.

#include "ui/MainWindow.h"

#include "BgFrameDecoder.h"
#include "BgFrameProbe.h"
#include "config/ConfigStore.h"
#include "config/ResourceLayout.h"
#include "media/BackgroundSequenceWidget.h"
#include "ui_MainWindow.h"

#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

constexpr int FrameIntervalMs = 24;

QString frameFilePath(int number)
{
    // The folder the bundle's layout unseals last (see finishLateAssets()).
    return QStringLiteral(":/%1frame_%2.jpg")
        .arg(QLatin1String(lateAssetsFolder))
        .arg(number, 3, 10, QLatin1Char('0'));
}

} // namespace

void MainWindow::startBackgroundAnimation()
{
    totalFrames =
        int(ConfigStore::instance().constantInt(QStringLiteral("bgVideoTotalFrames"), 105));
    frameIndex = 1;

    decoderThread = new QThread(this);
    decoder = new BgFrameDecoder;
    decoder->moveToThread(decoderThread);
    connect(decoderThread, &QThread::finished, decoder, &QObject::deleteLater);
    connect(this, &MainWindow::bgDecodeRequested, decoder, &BgFrameDecoder::decode);
    connect(decoder, &BgFrameDecoder::decoded, this, &MainWindow::onFrameDecoded);
    decoderThread->start();

    frameTimer = new QTimer(this);
    connect(frameTimer, &QTimer::timeout, this, &MainWindow::requestNextFrame);
    frameTimer->start(FrameIntervalMs);
}

void MainWindow::requestNextFrame()
{
    // One request at most in the decoder's queue: a slow decode slows the animation down
    // instead of building a backlog.
    if (decodeInFlight)
        return;
    decodeInFlight = true;

    const qreal ratio = ui->bgWidget->devicePixelRatio();
    const QSize targetPx(int(std::lround(ui->bgWidget->width() * ratio)),
                         int(std::lround(ui->bgWidget->height() * ratio)));
    emit bgDecodeRequested(frameFilePath(frameIndex), frameIndex, targetPx);

    ++frameIndex;
    if (frameIndex > totalFrames)
        frameIndex = 1;
}

void MainWindow::onFrameDecoded(const QImage &image, int)
{
    decodeInFlight = false;
    if (image.isNull())
        return;
    const BgFrameProbe::Span span(BgFrameProbe::Convert);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ui->bgWidget->devicePixelRatio());
    ui->bgWidget->setFramePixmap(pixmap);
}
