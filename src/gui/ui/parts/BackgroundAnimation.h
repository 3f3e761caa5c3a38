#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class BackgroundSequenceWidget;
class BgFrameDecoder;
class QImage;
class QThread;
class QTimer;
class QWidget;

// The window's side of the animated background: the frame clock, the decoder thread and the
// hand-over of decoded frames to the background widget.
class BackgroundAnimation : public QObject
{
    Q_OBJECT

public:
    // The clock and the decoder's thread become children of `window`.
    BackgroundAnimation(QWidget *window, BackgroundSequenceWidget *frames);

    void start();
    void requestNextFrame();
    // The clock waits while the window is minimised.
    void pause();
    void resume();
    // Stops the clock and waits for the decoder's thread: a decode in progress finishes, and
    // its answer never reaches the widget.
    void stop();

    QTimer *frameTimer = nullptr;
    QThread *decoderThread = nullptr;
    BgFrameDecoder *decoder = nullptr;
    int frameIndex = 1;
    int totalFrames = 105;
    bool decodeInFlight = false;

signals:
    // One frame wanted, decoded at the widget's size in device pixels.
    void frameRequested(const QString &path, int frameIndex, const QSize &targetPx);

private:
    void onFrameDecoded(const QImage &image, int frameIndex);

    QWidget *m_window;
    BackgroundSequenceWidget *m_frames;
};
