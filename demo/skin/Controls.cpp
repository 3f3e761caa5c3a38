// The window's buttons, toggles and the folder field.
#include "Drawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace skin {

namespace {

// The gradient's centre sits up and left of the orb's, so the light seems to fall from there. With
// r 17 the shift is (5.95, 7.65), about 9.7 pixels, and the gradient's radius is 25.5, so `bottom`
// is reached just inside the far lower right edge, 26.7 pixels away.
QRadialGradient orbFill(QPointF c, double r, QColor top, QColor bottom)
{
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.45), r * 1.5);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// The dark violet orb behind round buttons and icons.
void orb(QPainter &p, QPointF c, double r, bool hovered, int glowRadius,
         QColor hoverTop = QColor(0x5a, 0x46, 0xc8), QColor hoverBottom = QColor(0x28, 0x1d, 0x68))
{
    QPainterPath circle;
    circle.addEllipse(c, r, r);
    // The halo goes down before the fill, which then covers its inner part; painted later it would
    // wash over the orb. It stays lavender even when the caller passes other hover colours.
    if (hovered)
        glow(p, circle, withAlpha(Lavender, 150), glowRadius);
    p.fillPath(circle, hovered ? orbFill(c, r, hoverTop, hoverBottom)
                               : orbFill(c, r, QColor(0x33, 0x29, 0x78), QColor(0x14, 0x10, 0x3a)));
    // Gloss on the upper half.
    QLinearGradient gloss(c.x(), c.y() - r, c.x(), c.y());
    gloss.setColorAt(0, QColor(255, 255, 255, hovered ? 70 : 45));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath top;
    // The gloss ellipse reaches 0.11 r below the centre, but its gradient is fully clear from the
    // centre down, so no lower edge shows.
    top.addEllipse(QRectF(c.x() - r * 0.78, c.y() - r * 0.94, r * 1.56, r * 1.05));
    p.fillPath(top, gloss);
    p.strokePath(circle, QPen(withAlpha(Lavender, hovered ? 230 : 150), 1.2));
}

// The rounded body both toggles share: lit violet when on, dusk grey when off.
void toggleBase(QPainter &p, const QRectF &box, double radius, bool on)
{
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    QLinearGradient fill(0, box.top(), 0, box.bottom());
    fill.setColorAt(0, on ? QColor(0x86, 0x66, 0xf2) : QColor(0x2a, 0x27, 0x4c));
    fill.setColorAt(1, on ? QColor(0x48, 0x32, 0xae) : QColor(0x17, 0x15, 0x30));
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(on ? withAlpha(Lavender, 225) : QColor(160, 150, 200, 130), 1.1));
}

} // namespace

QImage paintPillButton(const Fonts &fonts, const QString &caption, ButtonLook look)
{
    QImage image = newCanvas(221, 51);
    QPainter p(&image);
    prepare(p);
    const QRectF pill(5, 5, 211, 41);
    QPainterPath shape;
    shape.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    QColor top, bottom, border, text;
    // There is no default case: a new look must set all four colours here, or they stay invalid
    // QColors.
    switch (look) {
    case ButtonLook::Normal:
        top = QColor(0x7c, 0x5c, 0xe8), bottom = QColor(0x3a, 0x28, 0x92);
        border = withAlpha(QColor(0xdc, 0xd0, 0xff), 200), text = Qt::white;
        break;
    case ButtonLook::Hover:
        top = QColor(0x9a, 0x7c, 0xff), bottom = QColor(0x52, 0x3a, 0xc4);
        border = QColor(0xf0, 0xea, 0xff), text = Qt::white;
        // Only this look has a halo, and it must be painted before the body fill below, which
        // covers its middle.
        glow(p, shape, QColor(170, 140, 255, 170), 8);
        break;
    case ButtonLook::Disabled:
        top = QColor(0x3c, 0x39, 0x5c), bottom = QColor(0x24, 0x22, 0x40);
        border = withAlpha(QColor(0xaa, 0xa0, 0xd2), 90), text = QColor(200, 195, 225, 130);
        break;
    }
    QLinearGradient fill(0, pill.top(), 0, pill.bottom());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(shape, fill);
    QPainterPath gloss;
    // The gloss covers y 7 to 25.5 and its shine fades out at the pill's centre, also 25.5, so the
    // highlight ends without a visible line.
    gloss.addRoundedRect(pill.adjusted(6, 2, -6, -pill.height() / 2), 14, 14);
    QLinearGradient shine(0, pill.top(), 0, pill.center().y());
    shine.setColorAt(0, QColor(255, 255, 255, look == ButtonLook::Disabled ? 18 : 60));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(gloss, shine);
    p.strokePath(shape, QPen(border, 1.4));

    const QFont f = font(fonts.sans, 17, QFont::Bold, false, 1.8);
    const QPainterPath label = textPath(caption, f, pill.center());
    // A copy 1.5 pixels lower acts as the caption's shadow, so it must be filled first. A disabled
    // button goes without it and without the diamonds.
    if (look != ButtonLook::Disabled)
        p.fillPath(label.translated(0, 1.5), QColor(20, 10, 60, 150));
    p.fillPath(label, text);
    if (look != ButtonLook::Disabled) {
        // The diamonds follow the caption: one 100 pixels wide puts them 66 from the centre.
        // Nothing clamps this, and the pill's half width is 105.5, so a caption wider than about
        // 172 pixels pushes them onto the border.
        const double half = label.boundingRect().width() / 2 + 16;
        for (const int side : {-1, 1})
            p.fillPath(diamond(pill.center() + QPointF(side * half, 0), 3.2, 3.2),
                       withAlpha(Gold, look == ButtonLook::Hover ? 255 : 200));
    }
    return image;
}

QImage paintFolderButton(bool hovered)
{
    QImage image = newCanvas(31, 31);
    QPainter p(&image);
    prepare(p);
    const QRectF box(3, 3, 25, 25);
    QPainterPath shape;
    shape.addRoundedRect(box, 6.5, 6.5);
    if (hovered)
        glow(p, shape, withAlpha(Lavender, 140), 3);
    QLinearGradient fill(0, box.top(), 0, box.bottom());
    fill.setColorAt(0, hovered ? QColor(0x62, 0x4a, 0xd0) : QColor(0x3b, 0x2e, 0x88));
    fill.setColorAt(1, hovered ? QColor(0x35, 0x27, 0x80) : QColor(0x1e, 0x18, 0x52));
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(withAlpha(Lavender, hovered ? 230 : 150), 1.1));

    // The folder: a tab and a body, the front flap a shade lighter.
    QPainterPath back;
    back.moveTo(8, 10);
    back.lineTo(13, 10);
    back.lineTo(15, 12);
    back.lineTo(23, 12);
    back.quadTo(24, 12, 24, 13);
    back.lineTo(24, 21.5);
    back.lineTo(7, 21.5);
    back.lineTo(7, 11);
    back.quadTo(7, 10, 8, 10);
    const QColor glyph = hovered ? QColor(255, 255, 255) : QColor(0xdc, 0xd2, 0xff);
    p.fillPath(back, withAlpha(glyph, 170));
    QPainterPath front;
    // The flap's top left corner lies 2 pixels right of its bottom left one, and its top edge ends
    // at x 25, one past the back's right side, which makes the folder look open.
    front.moveTo(9, 14.5);
    front.lineTo(25, 14.5);
    front.lineTo(23.2, 21.5);
    front.lineTo(7, 21.5);
    front.closeSubpath();
    p.fillPath(front, glyph);
    return image;
}

QImage paintCloseButton(bool hovered)
{
    QImage image = newCanvas(61, 61);
    QPainter p(&image);
    prepare(p);
    const QPointF c(30.5, 30.5);
    // The canvas leaves room for the whole halo: radius 17, 1.5 for the outer half of the glow's
    // stroke and 9 for its three blur passes make 27.5, below the 30.5 from centre to edge. The
    // two colours passed here show only on hover.
    orb(p, c, 17, hovered, 6, QColor(0xe0, 0x5c, 0x92), QColor(0x72, 0x1e, 0x56));
    const QPen cross(hovered ? QColor(255, 255, 255) : QColor(0xe6, 0xde, 0xff), 2.4, Qt::SolidLine,
                     Qt::RoundCap);
    p.setPen(cross);
    p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
    p.drawLine(c + QPointF(6, -6), c + QPointF(-6, 6));
    return image;
}

QImage paintRoundIcon(Glyph glyph, bool hovered)
{
    QImage image = newCanvas(32, 32);
    QPainter p(&image);
    prepare(p);
    const QPointF c(16, 16);
    orb(p, c, 12.5, hovered, 3);
    const QColor ink = hovered ? QColor(255, 255, 255) : QColor(0xe2, 0xda, 0xff);
    // A glyph without a case here would leave the plain orb.
    switch (glyph) {
    case Glyph::Globe: {
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 7.2, 7.2);
        p.drawEllipse(c, 3.2, 7.2);
        p.drawLine(c + QPointF(-7.2, 0), c + QPointF(7.2, 0));
        // The parallels are chords of the 7.2 circle: at 3.6 from the centre the half length is
        // sqrt(7.2 * 7.2 - 3.6 * 3.6), about 6.2, so they end on the outline. Change these numbers
        // together.
        p.drawLine(c + QPointF(-6.2, -3.6), c + QPointF(6.2, -3.6));
        p.drawLine(c + QPointF(-6.2, 3.6), c + QPointF(6.2, 3.6));
        break;
    }
    case Glyph::People: {
        p.setPen(Qt::NoPen);
        // The rear figure is painted first and fainter, so that the front one overlaps it. The
        // brush set here serves drawEllipse only; fillPath takes its own.
        p.setBrush(withAlpha(ink, 150));
        p.drawEllipse(c + QPointF(4, -3.4), 2.4, 2.4);
        QPainterPath back;
        back.addRoundedRect(QRectF(c.x() + 0.5, c.y() + 0.6, 7.2, 6), 3.2, 3.2);
        p.fillPath(back, withAlpha(ink, 150));
        p.setBrush(ink);
        p.drawEllipse(c + QPointF(-2.2, -2.8), 3.0, 3.0);
        QPainterPath body;
        body.addRoundedRect(QRectF(c.x() - 7.2, c.y() + 1.4, 10, 6.4), 3.8, 3.8);
        p.fillPath(body, ink);
        break;
    }
    case Glyph::Play: {
        QPainterPath screen;
        screen.addRoundedRect(QRectF(c.x() - 7.5, c.y() - 5.5, 15, 11), 3, 3);
        p.strokePath(screen, QPen(ink, 1.2));
        QPainterPath play;
        play.moveTo(c + QPointF(-2.2, -3.2));
        play.lineTo(c + QPointF(3.6, 0));
        play.lineTo(c + QPointF(-2.2, 3.2));
        play.closeSubpath();
        p.fillPath(play, ink);
        break;
    }
    }
    return image;
}

QImage paintAudioToggle(bool on)
{
    QImage image = newCanvas(36, 23);
    QPainter p(&image);
    prepare(p);
    toggleBase(p, QRectF(1, 2.5, 34, 18), 9, on);

    // A small note on the free side of the track; crossed out when off.
    const QPointF note(on ? 9.5 : 25.5, 11.5);
    const QColor noteInk = on ? QColor(255, 255, 255, 235) : QColor(190, 184, 220, 150);
    // Without this the default pen would outline the note's head and stem. The pen stays off until
    // the strike-through or the knob sets one.
    p.setPen(Qt::NoPen);
    p.setBrush(noteInk);
    p.drawEllipse(QRectF(note.x() - 3.6, note.y() + 1.2, 4.0, 3.2));
    p.drawRect(QRectF(note.x() - 0.2, note.y() - 5.2, 1.1, 8.2));
    QPainterPath flag;
    flag.moveTo(note + QPointF(0.8, -5.2));
    flag.quadTo(note + QPointF(3.8, -4.0), note + QPointF(3.2, -0.6));
    flag.quadTo(note + QPointF(2.8, -2.8), note + QPointF(0.8, -3.0));
    p.fillPath(flag, noteInk);
    if (!on) {
        p.setPen(QPen(QColor(230, 120, 150, 200), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(note + QPointF(-4.5, 5), note + QPointF(4.5, -5.5));
    }

    // The knob is concentric with the track's round ends: the track runs from x 1 to 35 with
    // radius 9, which gives 10 and 26. Its own radius of 6.6 leaves 2.4 pixels of track around it.
    const QPointF knob(on ? 26 : 10, 11.5);
    QRadialGradient k(knob - QPointF(2, 2), 9);
    k.setColorAt(0, on ? QColor(255, 255, 255) : QColor(0xc8, 0xc3, 0xdc));
    k.setColorAt(1, on ? QColor(0xe0, 0xd6, 0xff) : QColor(0x8a, 0x86, 0xa4));
    p.setPen(QPen(QColor(20, 12, 50, 120), 0.8));
    p.setBrush(k);
    p.drawEllipse(knob, 6.6, 6.6);
    return image;
}

QImage paintShortcutToggle(bool on)
{
    QImage image = newCanvas(26, 26);
    QPainter p(&image);
    prepare(p);
    toggleBase(p, QRectF(2.5, 2.5, 21, 21), 6, on);
    if (on) {
        QPainterPath tick;
        tick.moveTo(8, 13.5);
        tick.lineTo(11.5, 17);
        tick.lineTo(18.5, 9.5);
        p.strokePath(tick, QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    return image;
}

QImage paintDirectoryField()
{
    QImage image = newCanvas(321, 31);
    QPainter p(&image);
    prepare(p);
    // The half pixel offset centres the 1 pixel border on whole pixels, rows 0 and 30 and columns
    // 0 and 320, so antialiasing does not smear it over two.
    const QRectF box(0.5, 0.5, 320, 30);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    QLinearGradient fill(0, 0, 0, 31);
    fill.setColorAt(0, QColor(8, 6, 26, 215));
    fill.setColorAt(1, QColor(22, 18, 56, 200));
    p.fillPath(shape, fill);
    // Inner shadow along the top edge, so the field reads as sunk into the panel.
    p.save();
    // The shade is a plain rectangle, so without the clip it would darken the corners outside the
    // rounded shape. The clip must be gone again before the border is stroked, since half of the
    // border's width lies outside the shape.
    p.setClipPath(shape);
    QLinearGradient shade(0, 0, 0, 8);
    shade.setColorAt(0, QColor(0, 0, 0, 110));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, 321, 8), shade);
    p.restore();
    p.strokePath(shape, QPen(withAlpha(Lavender, 120), 1.0));
    p.setPen(QPen(QColor(255, 255, 255, 30), 1.0));
    p.drawLine(QPointF(10, 29.5), QPointF(311, 29.5));
    return image;
}

} // namespace skin
