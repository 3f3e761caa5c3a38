/*
 * Holds only the newest frame and stretches it to the widget's rectangle, ignoring aspect ratio,
 * when the event loop delivers the queued repaint.
 */
#include "BackgroundSequenceWidget.h"

#include <QPainter>

BackgroundSequenceWidget::BackgroundSequenceWidget(QWidget *parent)
    : QWidget(parent)
{
}

void BackgroundSequenceWidget::setFrame(const QImage &frame)
{
    m_frame = frame;
    update();
}

void BackgroundSequenceWidget::paintEvent(QPaintEvent *)
{
    if (m_frame.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_frame);
}
