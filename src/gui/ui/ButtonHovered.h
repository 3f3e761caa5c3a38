#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Hover and press effects of an image button, installed as an event filter: the image
// cross-fades to the hover image and back, a left press dips the button by two pixels.
// Per-button state lives in dynamic properties, so one object can serve several buttons.
class ButtonHovered : public QObject
{
    Q_OBJECT

public:
    ButtonHovered(QObject *parent, const QString &normalImage, const QString &hoverImage,
                  const QString &baseStyle);

    bool eventFilter(QObject *watched, QEvent *event) override;

    QString normalImage;
    QString hoverImage;
    QString baseStyle;

signals:
    void hovered();
    void clicked();
};

// Fades the button's image to imagePath over durationMs, then leaves it in the button's style.
void crossFadeToImage(QWidget *button, const QString &imagePath, const QString &baseStyle,
                      int durationMs);
// Springs a pressed button back to the geometry of its first press.
void releasePress(QWidget *button);
