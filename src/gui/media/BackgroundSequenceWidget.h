#pragma once

#include <QPixmap>
#include <QWidget>

// Draws the current frame of the animated background. Frames arrive from the decoder already at
// the widget's device-pixel size, so the usual paint is a plain copy; until the first one the
// widget draws nothing and the still background below it shows through.
class BackgroundSequenceWidget : public QWidget
{
public:
    explicit BackgroundSequenceWidget(QWidget *parent = nullptr);
    ~BackgroundSequenceWidget() override;

    // Stores the frame and schedules a repaint.
    void setFramePixmap(const QPixmap &pixmap);
    const QPixmap &framePixmap() const { return m_framePixmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_framePixmap;
};
