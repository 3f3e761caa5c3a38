// The moonlit lake behind the window: a still picture and a seamless loop of frames. Everything
// that moves is a periodic function of the loop phase with a whole number of periods per loop.
#include "Drawing.h"
#include "Random.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace skin {

namespace {

// Paints the lake in two stages. The LakeScene constructor renders what stays still: sky, hills,
// water and moon into m_sky, a dimmed mirror of the upper part into m_reflection, plus fog, glow
// and vignette images and the star and lantern positions. frame then copies m_sky and lays the
// moving reflection, stars, glitter, ripples, lanterns, fog and vignette over it in that order. It
// changes no member and depends only on the phase, so frames can be made in any order.
constexpr int W = LakeScene::Width;
constexpr int H = LakeScene::Height;
constexpr int Horizon = LakeScene::Horizon;
constexpr int WaterRows = H - Horizon;
const QPointF MoonCentre(790, 126);
constexpr double MoonRadius = 40;

// phase covers one loop from 0 to 1 and offset is in radians: two cycles at phase 0.125 without an
// offset give sin(Tau / 4) = 1.
double wave(double cycles, double phase, double offset)
{
    return std::sin(Tau * cycles * phase + offset);
}

// Traces a skyline from one fixed row of ridged noise. y grows downwards, so shape and noise are
// subtracted to raise the crest: base 292 with amplitude 60 stays between 232 and 292 before shape
// lifts it. The outline closes 2 units below the horizon, where the water painted later hides its
// lower edge.
QPainterPath ridge(double base, double amplitude, int cells, uint64_t seed, double (*shape)(double))
{
    const TilingNoise noise(seed, W);
    QPainterPath path(QPointF(0, Horizon + 2));
    for (int x = 0; x <= W; x += 2)
        path.lineTo(x, base - shape(x) - amplitude * noise.ridged(x, 17.0, cells, 5));
    path.lineTo(W, Horizon + 2);
    path.closeSubpath();
    return path;
}

// A dark pine: stacked ragged tiers on a thin trunk, standing on `foot`.
QPainterPath pine(QPointF foot, double height)
{
    QPainterPath path;
    const double w = height * 0.42;
    path.addRect(
        QRectF(foot.x() - height * 0.025, foot.y() - height * 0.2, height * 0.05, height * 0.2));
    const int tiers = 4;
    for (int i = 0; i < tiers; ++i) {
        // Tiers overlap because each is 0.38 of the height tall but starts only 0.2 above the
        // last: the first spans 0.12 to 0.50, the second 0.32 to 0.70. The fourth ends at 1.10, so
        // the tree stands a tenth taller than height.
        const double bottom = foot.y() - height * (0.12 + 0.2 * i);
        const double top = bottom - height * 0.38;
        const double half = w * (1.0 - 0.2 * i) / 2;
        QPainterPath tier;
        tier.moveTo(foot.x(), top);
        tier.lineTo(foot.x() + half * 0.55, bottom - height * 0.16);
        tier.lineTo(foot.x() + half * 0.38, bottom - height * 0.15);
        tier.lineTo(foot.x() + half, bottom);
        tier.lineTo(foot.x() - half, bottom);
        tier.lineTo(foot.x() - half * 0.38, bottom - height * 0.15);
        tier.lineTo(foot.x() - half * 0.55, bottom - height * 0.16);
        tier.closeSubpath();
        // The shapes are merged because QPainterPath fills by the odd-even rule by default, which
        // would leave holes where tiers overlap.
        path = path.united(tier);
    }
    return path;
}

QImage fogTexture(uint64_t seed, int height, int cells, double strength, QColor colour)
{
    const TilingNoise noise(seed, W);
    QImage image(W, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const double v = double(y) / height;
        // A bell curve centred at 55% of the height thins the fog towards the strip's edges, to
        // about 1% at the top and 5% at the bottom, so no hard border shows.
        const double band = std::exp(-std::pow((v - 0.55) / 0.26, 2));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const double n = noise.fractal(x, y * 2.2, cells, 5);
            // Noise below 0.38 gives no fog at all, which opens clear gaps between the wisps.
            const double a = strength * band * smoothstep(0.38, 0.78, n);
            const int alpha = int(255 * a);
            // The format holds premultiplied colour, so each channel is scaled by alpha and can't
            // exceed it: red 175 at alpha 51 is stored as 35.
            line[x] = qRgba(colour.red() * alpha / 255, colour.green() * alpha / 255,
                            colour.blue() * alpha / 255, alpha);
        }
    }
    return image;
}

// Static grain keeps the dark gradients from banding once they are compressed.
void addGrain(QImage &image, uint64_t seed, int amount)
{
    Random random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // An amount of 1 gives -1, 0 or 1. One draw serves all three channels, so the grain
            // changes brightness rather than hue.
            const int g = random.below(2 * amount + 1) - amount;
            const QRgb p = line[x];
            line[x] = qRgba(std::clamp(qRed(p) + g, 0, 255), std::clamp(qGreen(p) + g, 0, 255),
                            std::clamp(qBlue(p) + g, 0, 255), qAlpha(p));
        }
    }
}

// Adds a main hill at x = 430 and a lower one at 620. They overlap: at 620 the first still gives
// about 4, so the rise there is about 26.
double farShape(double x)
{
    return 50 * std::exp(-std::pow((x - 430) / 120, 2)) +
           22 * std::exp(-std::pow((x - 620) / 70, 2));
}
double midShape(double x)
{
    return 14 * std::exp(-std::pow((x - 150) / 160, 2));
}

void paintSky(QPainter &p)
{
    QLinearGradient sky(0, 0, 0, Horizon);
    sky.setColorAt(0.0, QColor(4, 4, 22));
    sky.setColorAt(0.35, QColor(12, 14, 52));
    sky.setColorAt(0.65, QColor(28, 27, 84));
    sky.setColorAt(0.9, QColor(58, 46, 118));
    sky.setColorAt(1.0, QColor(80, 60, 138));
    p.fillRect(QRect(0, 0, W, Horizon), sky);

    // A faint band of the galaxy across the upper left.
    QImage band = newCanvas(W, Horizon);
    {
        QPainter b(&band);
        b.setRenderHint(QPainter::Antialiasing);
        Random random(7);
        for (int i = 0; i < 16; ++i) {
            const double t = i / 15.0;
            const QPointF c(40 + 620 * t + random.range(-30, 30),
                            210 - 200 * t + random.range(-20, 20));
            const double r = random.range(50, 110);
            QRadialGradient g(c, r);
            const QColor tint = i % 2 ? QColor(120, 90, 230, 40) : QColor(70, 110, 230, 32);
            g.setColorAt(0, tint);
            g.setColorAt(1, Qt::transparent);
            b.setBrush(g);
            b.setPen(Qt::NoPen);
            b.drawEllipse(c, r, r * 0.6);
        }
        for (int i = 0; i < 900; ++i) {
            const double t = random.unit();
            // Multiplying two draws crowds the stars towards the middle of the band, with 70 units
            // as the limit.
            const double spread = random.range(-1, 1) * random.range(0, 1) * 70;
            const QPointF c(40 + 620 * t + spread * 0.5, 210 - 200 * t + spread);
            b.setBrush(QColor(220, 225, 255, int(random.range(30, 110))));
            const double s = random.range(0.35, 0.8);
            b.drawEllipse(c, s, s);
        }
    }
    p.drawImage(0, 0, blurred(band, 2));

    // The halo goes into the sky before the constructor mirrors it, so the reflection carries this
    // glow although it lacks the disc.
    QRadialGradient halo(MoonCentre, 300);
    halo.setColorAt(0.0, QColor(210, 205, 255, 80));
    halo.setColorAt(0.25, QColor(160, 150, 240, 38));
    halo.setColorAt(1.0, Qt::transparent);
    p.fillRect(QRect(0, 0, W, Horizon), halo);
}

void paintHills(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPainterPath far = ridge(292, 60, 4, 11, farShape);
    QLinearGradient farFill(0, 190, 0, Horizon);
    farFill.setColorAt(0, QColor(44, 42, 104));
    farFill.setColorAt(1, QColor(70, 58, 130));
    p.fillPath(far, farFill);
    // Moonlight catching the far crest.
    p.strokePath(far, QPen(QColor(205, 190, 255, 50), 1.2));

    const QPainterPath mid = ridge(318, 26, 7, 23, midShape);
    QLinearGradient midFill(0, 270, 0, Horizon);
    midFill.setColorAt(0, QColor(26, 25, 72));
    midFill.setColorAt(1, QColor(38, 33, 90));
    p.fillPath(mid, midFill);

    // Near banks: a wooded headland on the left and a low spit on the right.
    const TilingNoise noise(31, W);
    QPainterPath left(QPointF(0, Horizon + 2));
    for (int x = 0; x <= 400; x += 2)
        left.lineTo(x, Horizon - 78 * (1 - smoothstep(30, 400, x)) -
                           6 * (noise.fractal(x, 3, 12, 3) - 0.5));
    left.lineTo(400, Horizon + 2);
    QPainterPath right(QPointF(840, Horizon + 2));
    for (int x = 840; x <= W; x += 2)
        right.lineTo(x,
                     Horizon - 26 * smoothstep(840, W, x) - 4 * (noise.fractal(x, 9, 12, 3) - 0.5));
    right.lineTo(W, Horizon + 2);
    QPainterPath banks = left.united(right);
    Random random(41);
    for (int i = 0; i < 15; ++i) {
        const double x = 8 + i * 20 + random.range(-6, 6);
        // Repeats the bank's curve without its noise and goes 2 units lower, so the trunk sinks
        // into the ground. A change to the headland's curve must be made here too.
        const double ground = Horizon - 78 * (1 - smoothstep(30, 400, x)) + 2;
        // Trees shrink towards the water's end of the headland: the factor is about 1.08 at x = 8
        // and 0.52 at x = 288.
        banks = banks.united(pine(QPointF(x, ground), random.range(34, 70) * (1.1 - x / 500)));
    }
    for (const double x : {905.0, 934.0, 951.0}) {
        const double ground = Horizon - 26 * smoothstep(840, W, x) + 2;
        banks = banks.united(pine(QPointF(x, ground), random.range(30, 44)));
    }
    p.fillPath(banks, QColor(9, 9, 30));
}

void paintMoon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The disc of radius 46 sits in the middle of a 200-unit square, leaving 54 clear units on
    // each side for the blur to spread into.
    QImage glow = newCanvas(200, 200);
    {
        QPainter g(&glow);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(255, 250, 230, 150));
        g.drawEllipse(QPointF(100, 100), MoonRadius + 6, MoonRadius + 6);
    }
    p.drawImage(MoonCentre - QPointF(100, 100), blurred(glow, 18));

    // The bright centre is moved up and to the left, which shades the opposite rim. That rim is
    // about 57 units away, so a radius of 60 nearly reaches the darkest stop.
    QRadialGradient disc(MoonCentre - QPointF(12, 12), MoonRadius * 1.5);
    disc.setColorAt(0, QColor(255, 253, 240));
    disc.setColorAt(0.7, QColor(242, 235, 208));
    disc.setColorAt(1, QColor(222, 212, 180));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(MoonCentre, MoonRadius, MoonRadius);
    // Soft maria.
    const struct
    {
        // Offsets are from MoonCentre. Each patch has to stay inside the disc or it would tint the
        // sky; the farthest reaches about 26.5 of the 40 units.
        double dx, dy, r;
    } maria[] = {{-12, -8, 11}, {8, -14, 7}, {14, 6, 10}, {-6, 14, 6}, {-20, 8, 5}};
    for (const auto &m : maria) {
        QRadialGradient g(MoonCentre + QPointF(m.dx, m.dy), m.r);
        g.setColorAt(0, QColor(170, 160, 140, 70));
        g.setColorAt(1, QColor(170, 160, 140, 0));
        p.setBrush(g);
        p.drawEllipse(MoonCentre + QPointF(m.dx, m.dy), m.r, m.r);
    }
}

void paintWaterBase(QPainter &p)
{
    QLinearGradient water(0, Horizon, 0, H);
    water.setColorAt(0.0, QColor(44, 38, 100));
    water.setColorAt(0.3, QColor(20, 20, 62));
    water.setColorAt(1.0, QColor(6, 6, 24));
    p.fillRect(QRect(0, Horizon, W, WaterRows), water);
}

// The moon's light spread on the water, under its glitter.
void paintMoonPath(QPainter &p)
{
    p.save();
    p.translate(MoonCentre.x(), Horizon + 110);
    p.scale(1.0, 2.2);
    QRadialGradient light(QPointF(0, 0), 70);
    light.setColorAt(0, QColor(255, 240, 200, 46));
    light.setColorAt(1, QColor(255, 240, 200, 0));
    // The scaled top edge lies at 110 - 50 * 2.2 = 0 from the waterline, so no light falls on the
    // hills. The bottom edge runs past the picture and is clipped.
    p.fillRect(QRectF(-70, -50, 140, 100), light);
    p.restore();
}

QImage glowSprite(QColor colour, int radius)
{
    QImage sprite = newCanvas(2 * radius, 2 * radius);
    QPainter p(&sprite);
    QRadialGradient g(QPointF(radius, radius), radius);
    g.setColorAt(0, colour);
    QColor mid = colour;
    mid.setAlphaF(colour.alphaF() * 0.25);
    g.setColorAt(0.35, mid);
    g.setColorAt(1, Qt::transparent);
    p.fillRect(sprite.rect(), g);
    return sprite;
}

} // namespace

LakeScene::LakeScene()
{
    // A new QImage has undefined pixels. No clearing is needed because the opaque sky and water
    // rectangles together cover it.
    m_sky = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&m_sky);
        paintSky(p);
        paintHills(p);
        paintWaterBase(p);
    }
    // The mirrored world, without the moon disc: on moving water the moon becomes a column
    // of glitter instead (painted per frame).
    m_reflection = QImage(W, WaterRows, QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < WaterRows; ++r) {
        const auto *src = reinterpret_cast<const QRgb *>(m_sky.constScanLine(Horizon - 1 - r));
        auto *dst = reinterpret_cast<QRgb *>(m_reflection.scanLine(r));
        const double d = double(r) / WaterRows;
        const double a = 0.78 - 0.55 * d;
        for (int x = 0; x < W; ++x) {
            const QRgb s = src[x];
            const int al = int(255 * a);
            // The factor a premultiplies the colour to match al. Blue keeps 0.8 against 0.62 for
            // red, so the mirrored world looks colder as well as darker.
            dst[x] = qRgba(int(qRed(s) * 0.62 * a), int(qGreen(s) * 0.64 * a),
                           int(qBlue(s) * 0.8 * a), al);
        }
    }
    {
        QPainter p(&m_sky);
        paintMoon(p);
        paintMoonPath(p);
    }
    // Grain is added after the mirror copy, so the reflection holds none that would slide about
    // with the shifted rows.
    addGrain(m_sky, 5, 1);

    m_farFog = fogTexture(101, 130, 5, 0.42, QColor(175, 170, 235));
    m_nearFog = fogTexture(202, 180, 4, 0.30, QColor(185, 180, 240));

    // The radius of 48 makes a 96-unit sprite, the size frame assumes when it scales the glow to a
    // lantern.
    m_lanternGlow = glowSprite(QColor(255, 170, 80, 190), 48);
    m_vignette = newCanvas(W, H);
    {
        QPainter p(&m_vignette);
        // The picture stays clear up to 320 units from the centre. A corner lies about 551 units
        // out and gets an alpha near 137.
        QRadialGradient g(QPointF(W / 2.0, H / 2.0), 640);
        g.setColorAt(0.5, Qt::transparent);
        g.setColorAt(1.0, QColor(2, 2, 12, 190));
        p.fillRect(m_vignette.rect(), g);
    }

    Random random(77);
    while (m_stars.size() < 240) {
        const float x = float(random.range(0, W));
        // The exponent pulls stars towards the top: a draw of 0.5 lands near y = 94 instead of
        // 116.
        const float y = float(std::pow(random.unit(), 1.3) * 232);
        if (std::hypot(x - MoonCentre.x(), y - MoonCentre.y()) < 75)
            continue;
        // Bright stars measure at least 1.2 and the others at most 1.1, so the 1.15 test in frame
        // gives spikes to the bright ones alone.
        const bool bright = random.unit() < 0.08;
        m_stars.push_back({x, y, float(bright ? random.range(1.2, 1.7) : random.range(0.5, 1.1)),
                           float(random.range(0.45, 1.0) * (1 - y / 330)),
                           float(random.range(0, Tau)), 1 + random.below(3)});
    }
    // Each entry is x, y, scale and phase. Scale shrinks with height in the picture to suggest
    // distance, from 1.5 at y = 455 to 0.5 at y = 343.
    m_lanterns = {{74, 455, 1.5f, 0.1f},  {168, 396, 1.0f, 1.7f}, {46, 365, 0.65f, 3.0f},
                  {880, 420, 1.3f, 4.2f}, {938, 372, 0.8f, 2.4f}, {745, 343, 0.5f, 5.1f}};
}

QImage LakeScene::frame(double t) const
{
    QImage image = m_sky.copy();

    // Water: the mirrored world, shifted row by row by two slow swells.
    for (int r = 0; r < WaterRows; ++r) {
        const double d = double(r) / WaterRows;
        // The logarithm packs ripples tightly at the horizon and stretches them towards the
        // viewer: neighbouring rows differ by about 2 radians at the top but only about 0.05 near
        // the bottom.
        const double phase = 11.0 * std::log(1.0 + r / 5.0);
        const double amp = 0.6 + 7.0 * d * d;
        const double shift = amp * (0.7 * wave(2, t, phase) + 0.3 * wave(3, t, 1.3 - 0.6 * phase));
        // The source row also moves by up to 1.5 rows near the viewer; clamping repeats the first
        // or last row instead of reading outside the image.
        const int srcRow =
            std::clamp(r + int(std::lround(1.5 * d * wave(1, t, phase * 0.5))), 0, WaterRows - 1);
        const double shine = 0.9 + 0.1 * wave(2, t, phase * 1.7);
        const auto *src = reinterpret_cast<const QRgb *>(m_reflection.constScanLine(srcRow));
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(Horizon + r));
        // floor keeps frac between 0 and 1 for left shifts too: -1.25 gives whole -2 and frac
        // 0.75, so the pixel blends x + 2 and x + 1 into the value at x + 1.25.
        const int whole = int(std::floor(shift));
        const double frac = shift - whole;
        for (int x = 0; x < W; ++x) {
            // Clamping repeats the edge pixel, so a shifted row leaves no gap at the sides.
            const QRgb a = src[std::clamp(x - whole, 0, W - 1)];
            const QRgb b = src[std::clamp(x - whole - 1, 0, W - 1)];
            auto mix = [&](int ca, int cb) {
                return ca + (cb - ca) * frac;
            };
            const double alpha = mix(qAlpha(a), qAlpha(b)) / 255.0;
            const QRgb w = dst[x];
            // The reflected channels are already premultiplied, so only the water below is scaled
            // by 1 - alpha. min caps the sum, as qRgb would keep just the low byte of a larger
            // number.
            dst[x] = qRgb(
                std::min(255, int(qRed(w) * (1 - alpha) + mix(qRed(a), qRed(b)) * shine)),
                std::min(255, int(qGreen(w) * (1 - alpha) + mix(qGreen(a), qGreen(b)) * shine)),
                std::min(255, int(qBlue(w) * (1 - alpha) + mix(qBlue(a), qBlue(b)) * shine)));
        }
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    // Stars.
    for (const Star &s : m_stars) {
        // Brightness swings between 0.24 and 1 of the star's own alpha, so a star dims but doesn't
        // vanish.
        const double a = s.alpha * (0.62 + 0.38 * wave(s.speed, t, s.phase));
        p.setBrush(QColor(235, 238, 255, int(255 * a)));
        p.drawEllipse(QPointF(s.x, s.y), s.size, s.size);
        if (s.size > 1.15) {
            p.setPen(QPen(QColor(220, 225, 255, int(110 * a)), 0.6));
            p.drawLine(QPointF(s.x - 4 * s.size, s.y), QPointF(s.x + 4 * s.size, s.y));
            p.drawLine(QPointF(s.x, s.y - 4 * s.size), QPointF(s.x, s.y + 4 * s.size));
            // Without this the next star's ellipse would be outlined with the spike pen.
            p.setPen(Qt::NoPen);
        }
    }

    // The moon's glitter path on the water.
    // The streaks and ripples draw their places from the same seed in every frame, so they
    // stay put and only their widths and brightness move.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    // Each streak takes four draws and each ripple five, whatever t is. A draw that depended on t
    // would move everything after it from one frame to the next.
    Random random(99);
    const int streaks = 64;
    for (int i = 0; i < streaks; ++i) {
        // The exponent sets streaks closer together near the horizon, where distance should
        // squeeze them.
        const double d = std::pow((i + 0.5) / streaks, 1.4);
        const double y = Horizon + 2 + d * (WaterRows - 4);
        const double p1 = random.range(0, Tau), p2 = random.range(0, Tau),
                     p3 = random.range(0, Tau);
        const double width = (12 + 130 * d) * (0.45 + 0.55 * wave(1 + i % 3, t, p1));
        const double x = MoonCentre.x() + (4 + 12 * d) * wave(2, t, p2) + random.range(-14, 14) * d;
        const double alpha = (0.95 - 0.4 * d) * (0.45 + 0.55 * wave(2 + i % 2, t, p3));
        const double h = 1.2 + 2.4 * d;
        QLinearGradient g(x - width / 2, 0, x + width / 2, 0);
        const QColor c(255, 246, 215, int(200 * alpha));
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.5, c);
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(x - width / 2, y - h / 2, width, h), h / 2, h / 2);
    }
    // Faint ripple lines catching the sky.
    for (int i = 0; i < 34; ++i) {
        const double d = std::pow(random.unit(), 1.2);
        const double y = Horizon + 4 + d * (WaterRows - 8);
        const double width = (30 + 150 * d) * random.range(0.6, 1.2);
        const double x = random.range(0, W) + 12 * wave(1, t, random.range(0, Tau));
        const double alpha = 0.07 * (0.5 + 0.5 * wave(1 + i % 3, t, random.range(0, Tau)));
        QLinearGradient g(x - width / 2, 0, x + width / 2, 0);
        g.setColorAt(0, Qt::transparent);
        g.setColorAt(0.5, QColor(190, 185, 255, int(255 * alpha)));
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.drawRect(QRectF(x - width / 2, y, width, 1 + d));
    }

    // Floating lanterns, bobbing, with their warm reflections.
    for (const FloatingLantern &l : m_lanterns) {
        const double s = l.scale;
        const double bob = 1.4 * s * wave(1, t, l.phase);
        const QPointF c(l.x, l.y + bob);
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        for (int k = 0; k < 6; ++k) {
            // Uses l.y rather than the bobbing c, so the reflection keeps its level on the water
            // while the lantern rises and sinks above it.
            const double y = l.y + 9 * s + k * 3.2 * s;
            const double width = (9 + 4 * k) * s * (0.6 + 0.4 * wave(2, t, l.phase + k));
            const double x = l.x + 1.5 * s * wave(2, t, l.phase * 2 + k * 0.9);
            QLinearGradient g(x - width / 2, 0, x + width / 2, 0);
            g.setColorAt(0, Qt::transparent);
            // The bars fade with distance from the lantern, from alpha 150 for the first to about
            // 25 for the sixth.
            g.setColorAt(0.5, QColor(255, 170, 90, int(150 * (1 - k / 6.0))));
            g.setColorAt(1, Qt::transparent);
            p.setBrush(g);
            p.drawRect(QRectF(x - width / 2, y, width, 1.2 * s));
        }
        p.drawImage(QRectF(c.x() - 48 * s, c.y() - 52 * s, 96 * s, 96 * s), m_lanternGlow);
        // The lantern needs normal painting again: under Plus its dark base and cap would brighten
        // the picture instead of covering it.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.save();
        // Moving the origin first makes the tilt of up to 3 degrees turn about the lantern's own
        // centre and lets the shapes below use unscaled local units.
        p.translate(c);
        p.rotate(3 * wave(1, t, l.phase + 1));
        p.scale(s, s);
        p.setBrush(QColor(30, 20, 30));
        p.drawRoundedRect(QRectF(-6, 5, 12, 3), 1, 1);
        QLinearGradient body(-6, 0, 6, 0);
        body.setColorAt(0, QColor(224, 112, 48));
        body.setColorAt(0.5, QColor(255, 214, 140));
        body.setColorAt(1, QColor(224, 112, 48));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(-6, -8, 12, 13), 5, 4);
        p.setBrush(QColor(30, 20, 30));
        p.drawRoundedRect(QRectF(-4, -10, 8, 2.5), 1, 1);
        p.restore();
    }

    // Drifting fog: three copies of a tiling texture slide slowly and fade in turn, so the
    // drift can be as slow as it likes and still loop.
    auto fog = [&](const QImage &texture, int top, double drift) {
        // The copies are summed here first, so the fog meets the scene in a single Screen step
        // that can only lighten it.
        QImage sum = newCanvas(W, texture.height());
        QPainter f(&sum);
        f.setCompositionMode(QPainter::CompositionMode_Plus);
        for (int i = 0; i < 3; ++i) {
            const double u = std::fmod(t + i / 3.0, 1.0);
            // The three weights always add up to 1, so the fog's density holds steady: at t = 0
            // they are 0, 0.5 and 0.5. A copy weighs nothing when u jumps from 1 back to 0, which
            // hides the jump.
            const double weight = (2.0 / 3.0) * std::pow(std::sin(Tau / 2 * u), 2);
            const double x = drift * u;
            f.setOpacity(weight);
            f.drawImage(QPointF(x, 0), texture);
            // Fills the strip the drift uncovers on the left; the join doesn't show because the
            // texture repeats every W units. Two copies suffice while drift stays between 0 and W.
            f.drawImage(QPointF(x - W, 0), texture);
        }
        f.end();
        p.setCompositionMode(QPainter::CompositionMode_Screen);
        p.drawImage(0, top, sum);
    };
    fog(m_farFog, 228, 40);
    fog(m_nearFog, 356, 90);

    // Screen is still set from the fog and can't darken, so the vignette needs SourceOver.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(0, 0, m_vignette);
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace skin
