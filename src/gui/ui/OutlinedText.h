#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <QList>

#include <memory>

// Everything an outlined label's picture depends on. Two equal descriptions draw the same
// picture, so a picture drawn for one is valid for as long as the label still describes the same.
struct OutlinedText
{
    QString text;
    // A copy with every attribute marked as set, so drawing it never borrows from another
    // font and never shares a font's engine data with the thread that made the copy.
    QFont font;
    QSize size;
    qreal devicePixelRatio = 1;
    int dpiX = 96;
    int dpiY = 96;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QRect textRect;
    int flags = 0;
    int thickness = 0;
    QColor outlineColor;
    QColor textColor;

    bool operator==(const OutlinedText &other) const;
    bool operator!=(const OutlinedText &other) const { return !(*this == other); }
};

class QPainter;
class QThread;

// Draws the outline copies in the outline colour, then the text in its own colour, with the
// painter as it stands (its device, position and layout direction).
void paintOutlinedText(QPainter &painter, const OutlinedText &text);

// Draws the outline copies and then the text into a transparent premultiplied image of the
// label's size. Uses only its argument, so it may run on any thread.
QImage drawOutlinedText(const OutlinedText &text);

// A picture being drawn on a worker thread. The GUI thread either takes it over before the
// worker starts it (and draws it itself) or waits for the worker to finish it.
class PendingOutlinedText
{
public:
    explicit PendingOutlinedText(OutlinedText text);
    ~PendingOutlinedText();

    const OutlinedText &text() const;
    // Worker side: draws the picture unless the GUI thread has taken it over.
    void drawUnlessTaken();
    // GUI side: the finished picture, or a null image when the worker had not begun it (it
    // then never will, and the caller draws it).
    QImage takeOrWait();

private:
    struct State;
    std::unique_ptr<State> d;
};

// Descriptions being drawn, in the given order, on one worker thread of their own, at Qt's low
// priority so the GUI thread and the display server come first. (The GUI thread waits for at
// most the one picture in hand; it takes over the others.) The destructor waits for the worker.
class BackgroundDrawing
{
public:
    explicit BackgroundDrawing(QList<std::shared_ptr<PendingOutlinedText>> pending);
    ~BackgroundDrawing();
    BackgroundDrawing(const BackgroundDrawing &) = delete;
    BackgroundDrawing &operator=(const BackgroundDrawing &) = delete;

private:
    std::unique_ptr<QThread> m_worker;
};

// Starts drawing the descriptions on a worker; null when there are none.
std::unique_ptr<BackgroundDrawing>
drawInBackground(const QList<std::shared_ptr<PendingOutlinedText>> &pending);
