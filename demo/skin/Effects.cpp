/*
 * Makes clear canvases, softens images and registers the skin's fonts. The blur works on a
 * premultiplied copy of its source and sends first the rows, then the columns, through a one-line
 * box filter, three times over, with one scratch buffer shared by all lines. Font loading hands
 * four files to Qt's font database, so a QGuiApplication must exist first; it reports failure by
 * its return value and an optional message.
 */
#include "Skin.h"

#include <QDir>
#include <QFontDatabase>

#include <algorithm>

namespace skin {

namespace {

// One box-blur pass along a line of `count` pixels, `stride` apart, each channel separately.
void boxLine(QRgb *line, int count, int stride, int radius, std::vector<QRgb> &scratch)
{
    // The copy keeps the original values, because the loop below overwrites `line` while later
    // windows still need them.
    scratch.resize(count);
    for (int i = 0; i < count; ++i)
        scratch[i] = line[i * stride];
    const int window = 2 * radius + 1;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](QRgb p, int sign) {
        sum[0] += sign * qAlpha(p);
        sum[1] += sign * qRed(p);
        sum[2] += sign * qGreen(p);
        sum[3] += sign * qBlue(p);
    };
    auto at = [&](int i) { return scratch[std::clamp(i, 0, count - 1)]; };
    for (int i = -radius; i <= radius; ++i)
        add(at(i), 1);
    for (int i = 0; i < count; ++i) {
        // The division rounds down in each channel alike, so no colour exceeds its alpha and the
        // pixels stay validly premultiplied.
        line[i * stride] =
            qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
        add(at(i + radius + 1), 1);
        add(at(i - radius), -1);
    }
}

} // namespace

QImage newCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage blurred(const QImage &source, int radius)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius < 1)
        return image;
    // Three box passes come close to a Gaussian of the same reach.
    const int boxRadius = std::max(1, radius / 2);
    std::vector<QRgb> scratch;
    const int w = image.width();
    const int h = image.height();
    auto *bits = reinterpret_cast<QRgb *>(image.bits());
    const int stride = image.bytesPerLine() / 4;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxLine(bits + y * stride, w, 1, boxRadius, scratch);
        for (int x = 0; x < w; ++x)
            boxLine(bits + x, h, stride, boxRadius, scratch);
    }
    return image;
}

bool loadFonts(const QString &fontDir, Fonts &fonts, QString *error)
{
    // A font that fails to load yields an empty name; `error` may be null, and a later failure
    // replaces an earlier message.
    auto family = [&](const char *file) {
        const QString path = QDir(fontDir).filePath(QString::fromLatin1(file));
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty() && error)
            *error = QStringLiteral("cannot load the font %1").arg(path);
        return names.isEmpty() ? QString() : names.first();
    };
    fonts.sans = family("NotoSans-Regular.ttf");
    const bool bold = !family("NotoSans-Bold.ttf").isEmpty();
    fonts.serif = family("NotoSerif-Italic.ttf");
    fonts.display = family("NotoSerifDisplay-Bold.ttf");
    return bold && !fonts.sans.isEmpty() && !fonts.serif.isEmpty() && !fonts.display.isEmpty();
}

} // namespace skin
