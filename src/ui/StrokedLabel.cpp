/*
 * Paints plain label text with an outline by drawing it repeatedly at small offsets in the outline
 * colour, then once on top in the text colour. The setters store a value and call update(), which
 * only queues a repaint, so several calls in a row normally cost one paint.
 */
#include "StrokedLabel.h"

#include <QPainter>

StrokedLabel::StrokedLabel(QWidget *parent)
    : QLabel(parent)
{
}

StrokedLabel::~StrokedLabel() = default;

void StrokedLabel::setOutlineColor(const QColor &color)
{
    m_outlineColor = color;
    update();
}

void StrokedLabel::setOutlineThickness(int thickness)
{
    m_outlineThickness = thickness;
    update();
}

void StrokedLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void StrokedLabel::setWrapText(bool wrap)
{
    m_wrapText = wrap;
    update();
}

void StrokedLabel::setPadding(int left, int right, int top, int bottom)
{
    m_paddingLeft = left;
    m_paddingRight = right;
    m_paddingTop = top;
    m_paddingBottom = bottom;
    update();
}

// QLabel's own painting is bypassed on purpose: no pixmap, frame or rich text, and a style
// sheet colour must not override the configured colours.
void StrokedLabel::paintEvent(QPaintEvent * /*event*/)
{
    const QString content = text();
    if (content.isEmpty())
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(font());

    // A 200x40 label with left and right padding of 10 leaves a 180x40 area starting at x = 10.
    const QRect textRect =
        rect().adjusted(m_paddingLeft, m_paddingTop, -m_paddingRight, -m_paddingBottom);
    int flags = static_cast<int>(alignment());
    if (m_wrapText)
        flags |= Qt::TextWordWrap | Qt::TextWrapAnywhere;

    const int t = m_outlineThickness;
    if (t > 0) {
        painter.setPen(m_outlineColor);
        painter.setBrush(Qt::NoBrush);
        // A thickness of 2 visits 5 x 5 offsets and draws 24 copies, so the cost grows with the
        // square of the thickness. The centre is skipped because the fill covers it.
        for (int dx = -t; dx <= t; ++dx) {
            for (int dy = -t; dy <= t; ++dy) {
                if (dx == 0 && dy == 0)
                    continue;
                painter.drawText(textRect.translated(dx, dy), flags, content);
            }
        }
    }

    // Must come last: the shifted copies also cover the insides of the letters.
    painter.setPen(m_textColor);
    painter.drawText(textRect, flags, content);
}
