#include "FastPng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <zlib.h>

namespace skin {
namespace {

void appendChunk(QByteArray &png, const char type[4], const QByteArray &data)
{
    uchar length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    png.append(reinterpret_cast<const char *>(length), 4);
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(png.constData() + start),
                uInt(png.size() - start));
    uchar crcBytes[4];
    qToBigEndian<quint32>(quint32(crc), crcBytes);
    png.append(reinterpret_cast<const char *>(crcBytes), 4);
}

} // namespace

bool writeFastPng(const QString &path, const QImage &image)
{
    if (image.isNull())
        return false;
    const bool alpha = image.hasAlphaChannel();
    // Straight (not premultiplied) colour in byte order R, G, B(, A), as PNG stores it.
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int width = pixels.width();
    const int height = pixels.height();
    const qsizetype rowBytes = qsizetype(width) * (alpha ? 4 : 3);

    QByteArray rows;
    rows.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        rows.append('\0'); // filter type None
        rows.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), rowBytes);
    }
    // A zlib stream, as PNG stores it, after the four length bytes qCompress puts first.
    const QByteArray packed = qCompress(rows, 1).mid(4);
    if (packed.isEmpty())
        return false;

    QByteArray header(13, '\0');
    auto *h = reinterpret_cast<uchar *>(header.data());
    qToBigEndian<quint32>(quint32(width), h);
    qToBigEndian<quint32>(quint32(height), h + 4);
    h[8] = 8;               // bits per sample
    h[9] = alpha ? 6 : 2;   // colour type: RGBA or RGB
    // compression 0, filter method 0, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", QByteArray());

    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.flush();
}

} // namespace skin
