#include "BgFrameDecoder.h"

#include "config/LateAssets.h"

#include <QImageReader>

void BgFrameDecoder::decode(const QString &path, int frameIndex, const QSize &targetPx)
{
    // The frames are the bundle's part that is unsealed last.
    finishLateAssets();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Scaling inside the reader lets the JPEG decoder skip work for smaller targets, and the
    // GUI thread then draws the frame without scaling it again.
    if (targetPx.width() > 0 && targetPx.height() > 0 && targetPx != reader.size())
        reader.setScaledSize(targetPx);
    emit decoded(reader.read(), frameIndex);
}
