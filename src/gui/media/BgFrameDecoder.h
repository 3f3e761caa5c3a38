#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

// Decodes one background frame at a time on the decoder thread, already scaled to the device
// pixels of the widget that shows it, so the GUI thread only converts and draws.
class BgFrameDecoder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // A null image when the file is missing or unreadable.
    void decoded(const QImage &image, int frameIndex);

public slots:
    // targetPx with a positive width and height is the exact size to decode to (the aspect
    // ratio is the caller's business); any other size keeps the file's own.
    void decode(const QString &path, int frameIndex, const QSize &targetPx);
};
