#include "BackgroundSequenceWidget.h"

#include "BgFrameProbe.h"

#include <QPainter>

BackgroundSequenceWidget::BackgroundSequenceWidget(QWidget *parent)
    : QWidget(parent)
{
}

BackgroundSequenceWidget::~BackgroundSequenceWidget() = default;

void BackgroundSequenceWidget::setFramePixmap(const QPixmap &pixmap)
{
    m_framePixmap = pixmap;
    // An opaque frame covers every pixel of the widget (drawn to fit or stretched), so what lies
    // below it need not be painted first on every frame; without a frame the widget is
    // transparent and the still background shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, !pixmap.isNull() && !pixmap.hasAlphaChannel());
    update();
}

void BackgroundSequenceWidget::paintEvent(QPaintEvent *)
{
    if (m_framePixmap.isNull())
        return;
    const BgFrameProbe::Span span(BgFrameProbe::Draw);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // QSizeF compares fuzzily, so a ratio such as 1.5 that does not divide evenly still counts
    // as an exact fit and gets the plain copy.
    if (m_framePixmap.deviceIndependentSize() == QSizeF(size()))
        painter.drawPixmap(0, 0, m_framePixmap);
    else
        painter.drawPixmap(rect(), m_framePixmap);
}
