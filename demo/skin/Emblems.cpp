// The window's frame, the game logo, the maker's mark and the application icon.
#include "Drawing.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace skin {

// The frame is built in fixed pixel coordinates, each layer over the last: shadow, band, bevels,
// beads, ornaments. The band is the outer rounded rectangle minus the inner one, 39 pixels wide on
// all four sides, and the middle stays transparent for the picture behind it. The mock places this
// image at (9, -15), so the opening starts at (66, 44), one pixel inside a picture placed at (65,
// 43). Growing the opening without moving the picture would uncover the picture's edge.
QImage paintRim()
{
    QImage image = newCanvas(1067, 665);
    QPainter p(&image);
    prepare(p);
    const QRectF outer(18, 20, 1036, 616);
    const QRectF inner(57, 59, 958, 538);
    QPainterPath outerPath, innerPath;
    outerPath.addRoundedRect(outer, 30, 30);
    innerPath.addRoundedRect(inner, 16, 16);
    const QPainterPath band = outerPath.subtracted(innerPath);

    // A soft shadow under the frame, outside only.
    {
        QImage shadow = newCanvas(image.width(), image.height());
        QPainter s(&shadow);
        prepare(s);
        s.fillPath(outerPath.translated(0, 4), QColor(0, 0, 8, 170));
        s.end();
        QImage soft = blurred(shadow, 10);
        QPainter clip(&soft);
        // DestinationOut erases whatever the next fill covers. The shadow was filled as the whole
        // frame shape, so without this step it would also darken the opening.
        clip.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        clip.fillPath(outerPath, Qt::black);
        clip.end();
        p.drawImage(0, 0, soft);
    }

    QLinearGradient fill(0, outer.top(), 0, outer.bottom());
    fill.setColorAt(0.0, QColor(0x30, 0x27, 0x6e));
    fill.setColorAt(0.08, QColor(0x1c, 0x17, 0x4a));
    fill.setColorAt(0.92, QColor(0x16, 0x12, 0x3c));
    fill.setColorAt(1.0, QColor(0x24, 0x1d, 0x58));
    p.fillPath(band, fill);
    // Moonlight from the upper right, where the moon is.
    QRadialGradient sheen(QPointF(830, 40), 520);
    // Both stops share one colour and differ only in alpha. Past the radius of 520 the last stop
    // carries on, so the band left of about x = 310 gets no light.
    sheen.setColorAt(0, QColor(200, 185, 255, 60));
    sheen.setColorAt(1, QColor(200, 185, 255, 0));
    p.fillPath(band, sheen);

    // Bevels: a bright outer lip, a dark groove, and two fine lines around the picture.
    p.strokePath(outerPath, QPen(withAlpha(Lavender, 110), 1.6));
    QPainterPath groove;
    // Insetting by 4 while cutting the radius from 30 to 26 keeps the groove parallel to the outer
    // edge around the corners.
    groove.addRoundedRect(outer.adjusted(4, 4, -4, -4), 26, 26);
    p.strokePath(groove, QPen(QColor(4, 3, 16, 150), 1.4));
    QPainterPath line1, line2;
    line1.addRoundedRect(inner.adjusted(-4, -4, 4, 4), 19, 19);
    line2.addRoundedRect(inner.adjusted(-10, -10, 10, 10), 24, 24);
    p.strokePath(line1, QPen(withAlpha(Lavender, 190), 1.5));
    p.strokePath(line2, QPen(withAlpha(Lavender, 55), 1.0));
    p.strokePath(innerPath, QPen(QColor(3, 2, 14, 200), 1.5));

    // A bead line along the middle of the band.
    const QRectF beads = inner.adjusted(-21, -20, 20, 19);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Lavender, 70));
    // x starts at 72 and steps by 22. With the centre at 536 the beads from 380 to 688 are
    // skipped, so 358 and 710 border the gap. The top flourishes start 50 from the centre and are
    // passed 100, so longer ones need a wider gap here.
    for (double x = beads.left() + 36; x < beads.right() - 30; x += 22) {
        if (std::abs(x - outer.center().x()) < 160)
            continue;
        p.drawEllipse(QPointF(x, beads.top()), 1.1, 1.1);
        p.drawEllipse(QPointF(x, beads.bottom()), 1.1, 1.1);
    }
    // The same walk down the sides, starting at 75. The centre is at 328, so the beads from 295 to
    // 361 make way for the diamonds in the side middles.
    for (double y = beads.top() + 36; y < beads.bottom() - 30; y += 22) {
        if (std::abs(y - outer.center().y()) < 40)
            continue;
        p.drawEllipse(QPointF(beads.left(), y), 1.1, 1.1);
        p.drawEllipse(QPointF(beads.right(), y), 1.1, 1.1);
    }

    // Ornaments, gathered first so that one blur makes the glow of all of them.
    const QColor silver(0xe4, 0xdc, 0xff);
    QPainterPath bright, golden, small;
    const QPointF corners[] = {
        inner.topLeft() + QPointF(-19, -19), inner.topRight() + QPointF(19, -19),
        inner.bottomLeft() + QPointF(-19, 19), inner.bottomRight() + QPointF(19, 19)};
    for (const QPointF &c : corners)
        bright.addPath(crescent(c, 9));
    // Top centre: a crescent held between two diamonds; bottom centre: a lantern diamond.
    const QPointF top(outer.center().x(), (outer.top() + inner.top()) / 2);
    const QPointF bottom(outer.center().x(), (inner.bottom() + outer.bottom()) / 2);
    bright.addPath(crescent(top, 11));
    golden.addPath(diamond(bottom, 7, 9));
    for (const int side : {-1, 1}) {
        golden.addPath(diamond(top + QPointF(side * 26, 0), 5, 5));
        small.addPath(diamond(top + QPointF(side * 42, 0), 2.6, 2.6));
        small.addPath(diamond(bottom + QPointF(side * 20, 0), 3, 3));
    }
    // Left and right middles.
    for (const double x :
         {(outer.left() + inner.left()) / 2, (inner.right() + outer.right()) / 2}) {
        const QPointF c(x, outer.center().y());
        bright.addPath(diamond(c, 4.5, 8));
        golden.addPath(diamond(c + QPointF(0, -18), 2.2, 2.2));
        golden.addPath(diamond(c + QPointF(0, 18), 2.2, 2.2));
    }
    // The small diamonds are left out of this path and so get no glow. The glow has to be painted
    // before the fills, which then cover its middle.
    QPainterPath all = bright;
    all.addPath(golden);
    glow(p, all, withAlpha(Lavender, 130), 8);
    p.fillPath(bright, silver);
    p.fillPath(golden, Gold);
    p.fillPath(small, withAlpha(silver, 200));
    // The dark core goes over the golden diamond at the same centre, so it must follow the golden
    // fill.
    p.fillPath(diamond(bottom, 3, 4), QColor(0x7a, 0x40, 0x18));
    for (const QPointF &c : corners)
        star(p, c + QPointF(7, -6), 3.2, Gold);
    star(p, top + QPointF(9, -7), 3.6, Gold);
    // The sign of side moves the starting point and also flips the value passed on, so the two
    // halves mirror each other about the centre.
    for (const int side : {-1, 1}) {
        flourish(p, top + QPointF(side * 50, 0), side * 100.0, withAlpha(Lavender, 170));
        flourish(p, bottom + QPointF(side * 28, 0), side * 110.0, withAlpha(Lavender, 170));
    }
    return image;
}

// The canvas has the size of the logo's built-in widget rectangle, 251 by 161, so the mock draws
// it unscaled there. Everything is centred on cx, which is 125.5, and stacked downwards by fixed
// heights: emblem, title, divider, subtitle. Only the title adapts to its font.
QImage paintLogo(const Fonts &fonts)
{
    QImage image = newCanvas(251, 161);
    QPainter p(&image);
    prepare(p);
    const double cx = image.width() / 2.0;

    // The emblem: a crescent sinking into three lines of water.
    const QPointF moon(cx, 32);
    const QPainterPath emblem = crescent(moon, 22);
    QPainterPath sea;
    // Each line starts 9 further in and is 18 shorter, so all stay centred: widths 80, 62 and 44
    // at heights 45, 50.5 and 56.
    for (int i = 0; i < 3; ++i)
        sea.addRoundedRect(QRectF(cx - 40 + i * 9, 45 + i * 5.5, 80 - i * 18, 2.2), 1.1, 1.1);
    glow(p, emblem, QColor(235, 225, 255, 120), 14);
    // Below the waterline the moon fades away.
    QLinearGradient moonFill(0, 10, 0, 56);
    // The fade begins at 0.7 of the way from 10 to 56, about y = 42, just above the first water
    // line at 45. The last two stops differ only in alpha, so the colour does not shift while it
    // fades.
    moonFill.setColorAt(0, QColor(255, 252, 238));
    moonFill.setColorAt(0.7, QColor(226, 214, 255));
    moonFill.setColorAt(1, QColor(226, 214, 255, 0));
    p.fillPath(emblem, moonFill);
    QLinearGradient seaFill(cx - 36, 0, cx + 36, 0);
    seaFill.setColorAt(0, withAlpha(Lavender, 0));
    seaFill.setColorAt(0.5, withAlpha(Lavender, 230));
    seaFill.setColorAt(1, withAlpha(Lavender, 0));
    p.fillPath(sea, seaFill);
    star(p, moon + QPointF(20, -14), 4.5, Gold);
    star(p, moon + QPointF(-27, -6), 2.6, withAlpha(Lavender, 220));

    // The title, fitted to the width.
    QFont title = font(fonts.display, 38, QFont::Bold, false, 3);
    // Shrinks one pixel at a time until the word is at most 222 wide, which leaves about 14 pixels
    // at each side for outline and glow. This needs a font sized in pixels, because pixelSize()
    // returns -1 for one sized in points.
    while (QFontMetricsF(title).horizontalAdvance(QStringLiteral("LANTERN")) > 222)
        title.setPixelSize(title.pixelSize() - 1);
    const QPainterPath word = textPath(QStringLiteral("LANTERN"), title, QPointF(cx, 96));
    glow(p, word, QColor(120, 80, 230, 200), 16);
    // The pen is centred on the letter edge, so the fill painted afterwards hides its inner half
    // and leaves about 1.5 pixels of dark outline.
    p.strokePath(word,
                 QPen(QColor(14, 10, 40, 230), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Taking the range from the word's own bounds keeps the full gradient on the letters whatever
    // size the fitting chose.
    QLinearGradient titleFill(0, word.boundingRect().top(), 0, word.boundingRect().bottom());
    titleFill.setColorAt(0, QColor(255, 255, 255));
    titleFill.setColorAt(0.55, QColor(232, 224, 255));
    titleFill.setColorAt(1, QColor(170, 150, 250));
    p.fillPath(word, titleFill);

    // Divider.
    p.fillPath(diamond(QPointF(cx, 118), 4, 4), Gold);
    flourish(p, QPointF(cx - 9, 118), -80, withAlpha(Lavender, 210));
    flourish(p, QPointF(cx + 9, 118), 80, withAlpha(Lavender, 210));

    const QFont subtitle = font(fonts.serif, 17, QFont::Normal, true, 0.6);
    const QPainterPath sub =
        textPath(QStringLiteral("of the Drowned Moon"), subtitle, QPointF(cx, 138));
    p.strokePath(sub,
                 QPen(QColor(14, 10, 40, 200), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(sub, QColor(236, 230, 255));
    return image;
}

// The word is placed at x = 34, left of the canvas middle at 37.5, to leave room for the star at
// its end.
QImage paintMakerMark(const Fonts &fonts)
{
    QImage image = newCanvas(75, 28);
    QPainter p(&image);
    prepare(p);
    const QFont f = font(fonts.sans, 14, QFont::Bold, false, 2.2);
    QPainterPath word = textPath(QStringLiteral("NYXOR"), f, QPointF(34, 14));
    glow(p, word, QColor(10, 6, 30, 220), 4);
    QLinearGradient fill(0, 6, 0, 22);
    fill.setColorAt(0, QColor(255, 255, 255));
    fill.setColorAt(1, Lavender);
    p.fillPath(word, fill);
    // Measured from the word's real right edge, so the star follows if the font changes. A wider
    // word can push it off the 75 pixel canvas.
    star(p, QPointF(word.boundingRect().right() + 5, 7), 3.6, Gold);
    return image;
}

// Shapes are given as fractions of the size, so one routine serves all icon sizes. Strokes have a
// floor of one pixel, and details that would blur together are dropped at small sizes. The size
// must be positive.
QImage paintAppIcon(int size)
{
    QImage image = newCanvas(size, size);
    QPainter p(&image);
    prepare(p);
    const double s = size;
    QPainterPath tile;
    // The half pixel inset keeps a one pixel border inside the canvas instead of cutting it in
    // half at the edge.
    tile.addRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.22, s * 0.22);
    QRadialGradient fill(QPointF(s * 0.35, s * 0.3), s);
    fill.setColorAt(0, QColor(0x4a, 0x36, 0xa8));
    fill.setColorAt(1, QColor(0x0e, 0x0b, 0x2c));
    p.fillPath(tile, fill);
    p.strokePath(tile, QPen(withAlpha(Lavender, 140), std::max(1.0, s / 48)));

    const QPainterPath moon = crescent(QPointF(s * 0.47, s * 0.44), s * 0.27);
    if (size >= 32)
        glow(p, moon, QColor(235, 225, 255, 150), int(s / 12));
    QLinearGradient moonFill(0, s * 0.15, 0, s * 0.7);
    moonFill.setColorAt(0, QColor(255, 252, 238));
    moonFill.setColorAt(1, QColor(214, 200, 255));
    p.fillPath(moon, moonFill);
    const double line = std::max(1.0, s / 20);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Lavender, 220));
    p.drawRoundedRect(QRectF(s * 0.2, s * 0.76, s * 0.6, line), line / 2, line / 2);
    // At size 16 this second line would end near y = 15.2 and run into the tile's border, so it is
    // drawn only from 24 up.
    if (size >= 24)
        p.drawRoundedRect(QRectF(s * 0.32, s * 0.76 + line * 2, s * 0.36, line), line / 2,
                          line / 2);
    star(p, QPointF(s * 0.74, s * 0.26), s * 0.09, Gold);
    return image;
}

} // namespace skin
