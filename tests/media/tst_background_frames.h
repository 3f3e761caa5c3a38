#pragma once

// Shared by the background tests: a bundle of a few solid-colour frames, registered under ":/"
// like the window's own, and small helpers to look at what the window shows.

#include "NyxpackRun.h"
#include "TestDir.h"
#include "ui/Startup.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QWidget>

// Frames frame_001.jpg .. in the order of the colours, at the given size.
inline bool registerFrameBundle(const TestDir &dir, const QList<QColor> &colours, const QSize &size)
{
    const QString frames = dir.createDir(QStringLiteral("skin/Assets/Image/background"));
    for (int i = 0; i < colours.size(); ++i) {
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(colours[i]);
        const QString name = QStringLiteral("/frame_%1.jpg").arg(i + 1, 3, 10, QLatin1Char('0'));
        if (!frame.save(frames + name, "jpeg", 95))
            return false;
    }
    const int rc = runNyxpack({QStringLiteral("assets"), dir.filePath(QStringLiteral("skin")),
                               dir.filePath(QStringLiteral("Resource.nyx"))});
    return rc == 0 && loadAssetBundle(dir.path());
}

// What the widget itself paints, on a transparent target with the given device pixel ratio
// (nothing of its parent or of the window's background).
inline QImage renderOwnPaint(QWidget *widget, qreal ratio = 1.0)
{
    QImage image((QSizeF(widget->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline bool fullyTransparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// JPEG keeps a solid colour to within a few steps per channel.
inline bool near(QRgb pixel, const QColor &colour, int tolerance = 12)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance &&
           qAbs(qGreen(pixel) - colour.green()) <= tolerance &&
           qAbs(qBlue(pixel) - colour.blue()) <= tolerance && qAlpha(pixel) == 255;
}
