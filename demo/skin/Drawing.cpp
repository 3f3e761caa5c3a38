// Painting helpers shared by every picture of the skin.
#include "Drawing.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace skin {

namespace {

// One box-blur pass along a line of `count` pixels, `stride` apart, each channel separately.
void boxLine(QRgb *line, int count, int stride, int radius, std::vector<QRgb> &scratch)
{
    // The pass overwrites the line it reads, so it works from a copy: later windows still need the
    // original pixels. The caller lends the buffer to save an allocation per line. `count` must be
    // at least 1, or the clamp below has no valid range.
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
    auto at = [&](int i) {
        return scratch[std::clamp(i, 0, count - 1)];
    };
    for (int i = -radius; i <= radius; ++i)
        add(at(i), 1);
    // The sum slides along instead of being rebuilt, so the cost per pixel does not grow with the
    // radius. Past the ends the edge pixel is repeated: 0, 90, 0 with radius 1 keeps a sum of 90
    // throughout and becomes 30, 30, 30.
    for (int i = 0; i < count; ++i) {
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
    // Premultiplied pixels can be averaged channel by channel without clear pixels tinting the
    // result. bits() below detaches the copy, so the source is not changed.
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
    // Each pass spreads colour by boxRadius, so radius 8 reaches 12 pixels, while 1 and 3 both
    // reach 3.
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
    auto family = [&](const char *file) {
        const QString path = QDir(fontDir).filePath(QString::fromLatin1(file));
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty() && error)
            *error = QStringLiteral("cannot load the font %1").arg(path);
        return names.isEmpty() ? QString() : names.first();
    };
    // All four files are tried even after a failure, so `error` names the last one that failed and
    // `fonts` may hold a mix of names and empty strings.
    fonts.sans = family("NotoSans-Regular.ttf");
    // The bold face is only registered: font() reaches it through the sans family with a bold
    // weight, so just its loading is checked.
    const bool bold = !family("NotoSans-Bold.ttf").isEmpty();
    fonts.serif = family("NotoSerif-Italic.ttf");
    fonts.display = family("NotoSerifDisplay-Bold.ttf");
    return bold && !fonts.sans.isEmpty() && !fonts.serif.isEmpty() && !fonts.display.isEmpty();
}

QColor withAlpha(QColor c, int a)
{
    c.setAlpha(a);
    return c;
}

void prepare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont font(const QString &family, double pixels, QFont::Weight weight, bool italic, double spacing)
{
    QFont f(family);
    f.setPixelSize(int(std::lround(pixels)));
    f.setWeight(weight);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    if (spacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Text as a path, centred on `centre`, so it can be filled with gradients and outlined.
QPainterPath textPath(const QString &text, const QFont &f, QPointF centre)
{
    // The text is laid out with its baseline at y 0 and then moved: with a cap height of 12 the
    // baseline lands 6 below the centre, so capitals reach from 6 above it to 6 below.
    QPainterPath path;
    path.addText(0, 0, f, text);
    const QRectF box = path.boundingRect();
    // Centre on the cap height rather than the ink, so accents do not push the line down.
    return path.translated(centre.x() - box.center().x(),
                           centre.y() + QFontMetricsF(f).capHeight() / 2);
}

// A soft halo of `colour` around `shape`, painted below it.
void glow(QPainter &p, const QPainterPath &shape, QColor colour, int radius)
{
    // The layer is as large as the device and is drawn at 0, 0, so `shape` must be in plain canvas
    // coordinates, with no transform on `p`.
    QImage layer = newCanvas(p.device()->width(), p.device()->height());
    {
        QPainter l(&layer);
        prepare(l);
        l.fillPath(shape, colour);
        l.strokePath(shape, QPen(colour, radius / 2.0));
    }
    p.drawImage(0, 0, blurred(layer, radius));
}

void star(QPainter &p, QPointF c, double r, QColor colour)
{
    QPainterPath s;
    s.moveTo(c.x(), c.y() - r);
    // Each side has the centre as its control point, which pulls it inwards: with r 8 the curve
    // from top to right passes just 2 right of and 2 above the centre.
    s.quadTo(c, QPointF(c.x() + r, c.y()));
    s.quadTo(c, QPointF(c.x(), c.y() + r));
    s.quadTo(c, QPointF(c.x() - r, c.y()));
    s.quadTo(c, QPointF(c.x(), c.y() - r));
    p.fillPath(s, colour);
}

QPainterPath crescent(QPointF c, double r)
{
    QPainterPath outer, inner;
    outer.addEllipse(c, r, r);
    // The cut-out circle breaks through the outer one at the upper right. With r 10 it is shifted
    // by about 5 and has radius 8.6, which leaves some 6.4 pixels at the thickest point, lower
    // left.
    inner.addEllipse(c + QPointF(r * 0.42, -r * 0.28), r * 0.86, r * 0.86);
    return outer.subtracted(inner);
}

QPainterPath diamond(QPointF c, double rx, double ry)
{
    QPainterPath d;
    d.moveTo(c.x(), c.y() - ry);
    d.lineTo(c.x() + rx, c.y());
    d.lineTo(c.x(), c.y() + ry);
    d.lineTo(c.x() - rx, c.y());
    d.closeSubpath();
    return d;
}

// A tapered flourish line from `from`, `length` long (negative: to the left).
void flourish(QPainter &p, QPointF from, double length, QColor colour)
{
    QLinearGradient g(from, from + QPointF(length, 0));
    g.setColorAt(0, colour);
    g.setColorAt(1, withAlpha(colour, 0));
    QPainterPath line;
    line.moveTo(from + QPointF(0, -1.1));
    line.lineTo(from + QPointF(length, 0));
    line.lineTo(from + QPointF(0, 1.1));
    line.closeSubpath();
    p.fillPath(line, g);
}

} // namespace skin
