#pragma once

#include <QImage>
#include <QWidget>

// Draws the current frame of the animated background, scaled to the widget. Frames arrive
// from the decoder; until the first one, the widget draws nothing and the static background
// below it shows through.
class BackgroundSequenceWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BackgroundSequenceWidget(QWidget *parent = nullptr);
    void setFrame(const QImage &frame);
    const QImage &frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
};
