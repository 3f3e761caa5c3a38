// The demo painter's PNG writer: the files read back as the pixels Qt's own writer stores.

#include "FastPng.h"
#include "TestDir.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtTest>

namespace {
// Detection by content is off, so a file the PNG handler cannot decode gives a null image, even if
// another format's handler could read it.
QImage readPng(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// What Qt's own PNG writer stores for the image, read back.
QImage throughQtWriter(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return QImage();
    return QImage::fromData(bytes, "png");
}

QImage painted(const QSize &size, QImage::Format format)
{
    QImage image(size, format);
    // QImage leaves new pixels uninitialised, and the antialiased drawing blends with what is
    // there. Without the fill the result would vary from run to run.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(201, 184, 255, 40));
    gradient.setColorAt(1, QColor(20, 20, 40, 230));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(255, 230, 0, 128), 3));
    // Covers about 80% of the image: at 67x41 the outline runs from 1.5 to 55.1 across, leaving
    // untouched pixels at the right. At 1x1 only the pen's edge, reaching back to 0, touches the
    // pixel.
    painter.drawEllipse(QRectF(QPointF(1.5, 1.5), QSizeF(size) * 0.8));
    return image;
}
} // namespace

class FastPngTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once for each row.
    void readsBackAsQtWriterStores_data();
    void readsBackAsQtWriterStores();
    void refusesWhatItCannotWrite();
};

void FastPngTest::readsBackAsQtWriterStores_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QImage::Format>("storedAs");
    QTest::newRow("premultiplied, translucent")
        << painted(QSize(67, 41), QImage::Format_ARGB32_Premultiplied) << QImage::Format_ARGB32;
    QTest::newRow("straight alpha")
        << painted(QSize(32, 32), QImage::Format_ARGB32) << QImage::Format_ARGB32;
    QTest::newRow("opaque, odd width")
        << painted(QSize(241, 13), QImage::Format_RGB32) << QImage::Format_RGB32;
    QTest::newRow("one pixel") << painted(QSize(1, 1), QImage::Format_ARGB32_Premultiplied)
                               << QImage::Format_ARGB32;
}

void FastPngTest::readsBackAsQtWriterStores()
{
    QFETCH(QImage, image);
    QFETCH(QImage::Format, storedAs);
    TestDir dir;
    const QString path = dir.filePath(QStringLiteral("image.png"));
    QVERIFY(skin::writeFastPng(path, image));

    const QImage fast = readPng(path);
    QVERIFY(!fast.isNull());
    QCOMPARE(fast.size(), image.size());
    // Checked before the conversions below, which give both images the same format and would hide
    // a lost or added alpha channel.
    QCOMPARE(fast.hasAlphaChannel(), image.hasAlphaChannel());
    const QImage reference = throughQtWriter(image);
    QVERIFY(!reference.isNull());
    // The reference is Qt's output, not the source image, so any rounding from premultiplied to
    // straight alpha has to match too.
    QCOMPARE(fast.convertToFormat(storedAs), reference.convertToFormat(storedAs));
}

void FastPngTest::refusesWhatItCannotWrite()
{
    TestDir dir;
    QVERIFY(!skin::writeFastPng(dir.filePath(QStringLiteral("null.png")), QImage()));
    // A refused image must not leave an empty file behind.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("null.png"))));
    // A file where the folder should be.
    dir.createFile(QStringLiteral("plain"), "not a folder");
    // The image itself is valid here, so only the path can cause the refusal.
    QVERIFY(!skin::writeFastPng(dir.filePath(QStringLiteral("plain/inside.png")),
                                painted(QSize(4, 4), QImage::Format_ARGB32)));
}

QTEST_MAIN(FastPngTest)
#include "tst_fastpng.moc"
