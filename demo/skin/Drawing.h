// Painting helpers shared by every picture of the skin.
#pragma once

#include "Skin.h"

#include <QFont>
#include <QPainterPath>

class QPainter;

namespace skin {

// A fresh transparent canvas.
QImage newCanvas(int width, int height);
// A soft copy of `image`, spread over about `radius` pixels.
QImage blurred(const QImage &image, int radius);

QColor withAlpha(QColor c, int a);
// Antialiasing for shapes, text and scaled images.
void prepare(QPainter &p);
QFont font(const QString &family, double pixels, QFont::Weight weight, bool italic = false,
           double spacing = 0);
// Text as a path centred on `centre`, so it can be filled with gradients and outlined.
QPainterPath textPath(const QString &text, const QFont &f, QPointF centre);
// A soft halo of `colour` around `shape`, painted below what comes next.
void glow(QPainter &p, const QPainterPath &shape, QColor colour, int radius);
// A four-pointed sparkle.
void star(QPainter &p, QPointF c, double r, QColor colour);
QPainterPath crescent(QPointF c, double r);
QPainterPath diamond(QPointF c, double rx, double ry);
// A tapered line from `from`, `length` long (negative: to the left).
void flourish(QPainter &p, QPointF from, double length, QColor colour);

} // namespace skin
