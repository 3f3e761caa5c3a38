#include "StrokedLabel.h"

#include <QPaintEngine>
#include <QPainter>

#include <utility>

StrokedLabel::StrokedLabel(QWidget *parent)
    : QLabel(parent)
{
}

StrokedLabel::~StrokedLabel()
{
    // No drawing of this label may outlive it (nor, at exit, the application).
    if (m_pending)
        m_pending->takeOrWait();
}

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

OutlinedText StrokedLabel::describe(qreal devicePixelRatio) const
{
    OutlinedText wanted;
    wanted.text = text();
    wanted.font = font();
    wanted.font.setResolveMask(QFont::AllPropertiesResolved);
    wanted.size = size();
    wanted.devicePixelRatio = devicePixelRatio;
    wanted.dpiX = logicalDpiX();
    wanted.dpiY = logicalDpiY();
    wanted.direction = layoutDirection();
    wanted.textRect =
        rect().adjusted(m_paddingLeft, m_paddingTop, -m_paddingRight, -m_paddingBottom);
    wanted.flags = static_cast<int>(alignment());
    if (m_wrapText)
        wanted.flags |= Qt::TextWordWrap | Qt::TextWrapAnywhere;
    wanted.thickness = m_outlineThickness;
    wanted.outlineColor = m_outlineColor;
    wanted.textColor = m_textColor;
    return wanted;
}

QImage StrokedLabel::pictureFor(const OutlinedText &wanted)
{
    if (!m_picture.isNull() && m_pictureText == wanted)
        return m_picture;
    QImage picture;
    if (const std::shared_ptr<PendingOutlinedText> pending = std::exchange(m_pending, nullptr)) {
        // Taken over or waited for even when stale, so no drawing is left behind.
        QImage finished = pending->takeOrWait();
        if (pending->text() == wanted)
            picture = std::move(finished);
    }
    if (picture.isNull())
        picture = drawOutlinedText(wanted);
    m_picture = picture;
    m_pictureText = wanted;
    return picture;
}

// QLabel's own painting is bypassed on purpose: no pixmap, frame or rich text, and a style
// sheet colour must not override the configured colours.
void StrokedLabel::paintEvent(QPaintEvent * /*event*/)
{
    if (text().isEmpty())
        return;

    QPainter painter(this);
    // On a pixel surface, unrotated and scaled alike in both directions (a high-density screen),
    // the finished picture is copied; anything else (a printer, a recording, a distorted
    // render) gets the text itself.
    const QTransform toDevice = painter.deviceTransform();
    const qreal scale = toDevice.m11();
    if (painter.paintEngine()->type() == QPaintEngine::Raster &&
        toDevice.type() <= QTransform::TxScale && scale > 0 && scale == toDevice.m22()) {
        painter.drawImage(QPointF(0, 0), pictureFor(describe(scale)));
        return;
    }
    paintOutlinedText(painter, describe(scale));
}

std::unique_ptr<BackgroundDrawing> StrokedLabel::drawInAdvance(const QList<StrokedLabel *> &labels)
{
    QList<std::shared_ptr<PendingOutlinedText>> pending;
    for (StrokedLabel *label : labels) {
        if (label->text().isEmpty())
            continue;
        if (label->m_pending)
            label->m_pending->takeOrWait();
        label->m_pending =
            std::make_shared<PendingOutlinedText>(label->describe(label->devicePixelRatioF()));
        pending.append(label->m_pending);
    }
    return drawInBackground(pending);
}
