#pragma once

#include "OutlinedText.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMargins>

#include <memory>

// A label that paints its plain text in one colour over an outline made of offset copies of the
// same text in a second colour, so it stays readable on a busy animated background.
class StrokedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StrokedLabel(QWidget *parent = nullptr);
    ~StrokedLabel() override;

    // Each setter stores its value as given and schedules one repaint; nothing is clamped.
    void setOutlineColor(const QColor &color);
    void setOutlineThickness(int thickness);
    void setTextColor(const QColor &color);
    void setWrapText(bool wrap);
    void setPadding(int left, int right, int top, int bottom);

    QColor outlineColor() const { return m_outlineColor; }
    int outlineThickness() const { return m_outlineThickness; }
    QColor textColor() const { return m_textColor; }
    bool wrapText() const { return m_wrapText; }
    QMargins padding() const
    {
        return QMargins(m_paddingLeft, m_paddingTop, m_paddingRight, m_paddingBottom);
    }

    // Has the pictures of these labels drawn on a worker thread now, so that their next paint
    // only copies a finished picture. A label changed in the meantime draws itself afresh.
    // The drawing ends, at the latest, when the returned handle is destroyed (null: nothing to
    // draw).
    [[nodiscard]] static std::unique_ptr<BackgroundDrawing>
    drawInAdvance(const QList<StrokedLabel *> &labels);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OutlinedText describe(qreal devicePixelRatio) const;
    QImage pictureFor(const OutlinedText &wanted);

    QColor m_outlineColor = Qt::black;
    int m_outlineThickness = 0;
    QColor m_textColor = Qt::white;
    // Kept apart from QLabel's word-wrap so a long word may break anywhere.
    bool m_wrapText = false;
    int m_paddingLeft = 0;
    int m_paddingRight = 0;
    int m_paddingTop = 0;
    int m_paddingBottom = 0;

    // The copies are many text layouts each: the picture of the last paint is kept and reused
    // while the label still describes the same text.
    QImage m_picture;
    OutlinedText m_pictureText;
    std::shared_ptr<PendingOutlinedText> m_pending;
};
