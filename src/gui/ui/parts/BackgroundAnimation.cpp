/*
 * Plays a numbered sequence of JPEG frames in a loop. Each timer tick asks a decoder on its own
 * thread for one frame, and the decoded image comes back by queued signal to be shown as a pixmap.
 * One in-flight flag links the two halves: the request sets it, the answer clears it.
 */
#include "BackgroundAnimation.h"

#include "config/ConfigStore.h"
#include "config/ResourceLayout.h"
#include "media/BackgroundSequenceWidget.h"
#include "media/BgFrameDecoder.h"
#include "media/BgFrameProbe.h"

#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

constexpr int FrameIntervalMs = 24;

// The number is padded to three digits, so 7 gives frame_007.jpg; the folder constant must bring
// its own trailing slash.
QString frameFilePath(int number)
{
    // The folder the bundle's layout unseals last (see finishLateAssets()).
    return QStringLiteral(":/%1frame_%2.jpg")
        .arg(QLatin1String(lateAssetsFolder))
        .arg(number, 3, 10, QLatin1Char('0'));
}

} // namespace

BackgroundAnimation::BackgroundAnimation(QWidget *window, BackgroundSequenceWidget *frames)
    : m_window(window)
    , m_frames(frames)
{
}

void BackgroundAnimation::start()
{
    totalFrames =
        int(ConfigStore::instance().constantInt(QStringLiteral("bgVideoTotalFrames"), 105));
    frameIndex = 1;

    decoderThread = new QThread(m_window);
    // Created without a parent, because moveToThread refuses an object that has one; the thread's
    // finished signal deletes it instead.
    decoder = new BgFrameDecoder;
    decoder->moveToThread(decoderThread);
    connect(decoderThread, &QThread::finished, decoder, &QObject::deleteLater);
    connect(this, &BackgroundAnimation::frameRequested, decoder, &BgFrameDecoder::decode);
    connect(decoder, &BgFrameDecoder::decoded, this, &BackgroundAnimation::onFrameDecoded);
    decoderThread->start();

    frameTimer = new QTimer(m_window);
    connect(frameTimer, &QTimer::timeout, this, &BackgroundAnimation::requestNextFrame);
    frameTimer->start(FrameIntervalMs);
}

void BackgroundAnimation::requestNextFrame()
{
    // One request at most in the decoder's queue: a slow decode slows the animation down
    // instead of building a backlog.
    if (decodeInFlight)
        return;
    decodeInFlight = true;

    const qreal ratio = m_frames->devicePixelRatio();
    const QSize targetPx(int(std::lround(m_frames->width() * ratio)),
                         int(std::lround(m_frames->height() * ratio)));
    emit frameRequested(frameFilePath(frameIndex), frameIndex, targetPx);

    // Advances on request, not on answer, so an undecodable frame is passed over; with 105 frames,
    // 105 is followed by 1.
    ++frameIndex;
    if (frameIndex > totalFrames)
        frameIndex = 1;
}

void BackgroundAnimation::pause()
{
    // Null until start() has run, and the window can be minimised before that.
    if (frameTimer)
        frameTimer->stop();
}

void BackgroundAnimation::resume()
{
    if (frameTimer)
        frameTimer->start(FrameIntervalMs);
}

void BackgroundAnimation::stop()
{
    if (frameTimer)
        frameTimer->stop();
    if (decoderThread) {
        decoderThread->quit();
        decoderThread->wait();
    }
}

void BackgroundAnimation::onFrameDecoded(const QImage &image, int)
{
    // Cleared before the null check, since a failed decode would otherwise block every later
    // request.
    decodeInFlight = false;
    if (image.isNull())
        return;
    const BgFrameProbe::Span span(BgFrameProbe::Convert);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(m_frames->devicePixelRatio());
    m_frames->setFramePixmap(pixmap);
}
