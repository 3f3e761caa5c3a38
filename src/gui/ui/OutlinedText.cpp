/*
 * Renders outlined text into images, either directly or on a worker thread that the GUI thread can
 * overtake. Each pending picture holds one atomic progress value, and whichever side first moves
 * it away from Waiting does the drawing, so no picture is drawn by both. The worker walks the list
 * in order and skips pictures already taken over; for one it has begun, the GUI side blocks on the
 * condition variable until the image is stored under the mutex.
 */
#include "OutlinedText.h"

#include <QPainter>
#include <QThread>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

bool OutlinedText::operator==(const OutlinedText &other) const
{
    return text == other.text && font == other.font && size == other.size &&
           devicePixelRatio == other.devicePixelRatio && dpiX == other.dpiX && dpiY == other.dpiY &&
           direction == other.direction && textRect == other.textRect && flags == other.flags &&
           thickness == other.thickness && outlineColor == other.outlineColor &&
           textColor == other.textColor;
}

void paintOutlinedText(QPainter &painter, const OutlinedText &text)
{
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(text.font);
    const int t = text.thickness;
    if (t > 0) {
        painter.setPen(text.outlineColor);
        painter.setBrush(Qt::NoBrush);
        // Stamps the text at every offset in a square of side 2t+1 except the centre, which the
        // fill covers: 8 copies for a thickness of 1, 24 for 2.
        for (int dx = -t; dx <= t; ++dx) {
            for (int dy = -t; dy <= t; ++dy) {
                if (dx == 0 && dy == 0)
                    continue;
                painter.drawText(text.textRect.translated(dx, dy), text.flags, text.text);
            }
        }
    }
    painter.setPen(text.textColor);
    painter.drawText(text.textRect, text.flags, text.text);
}

QImage drawOutlinedText(const OutlinedText &text)
{
    // Rounded up so that a fractional scale cuts off no edge: 101 units at 1.25 is 126.25, hence
    // 127 pixels.
    const QSize pixels(int(std::ceil(text.size.width() * text.devicePixelRatio)),
                       int(std::ceil(text.size.height() * text.devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // An empty size or a failed allocation gives a null image, which a painter cannot draw on.
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(text.devicePixelRatio);
    // Point sizes turn into pixels by the image's resolution: the label's own.
    image.setDotsPerMeterX(qRound(text.dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(text.dpiY / 0.0254));
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setLayoutDirection(text.direction);
    paintOutlinedText(painter, text);
    painter.end();
    return image;
}

namespace {
enum Progress
{
    Waiting,
    Drawing,
    Done,
    TakenOver
};
} // namespace

struct PendingOutlinedText::State
{
    OutlinedText text;
    std::atomic<int> progress{Waiting};
    std::mutex mutex;
    std::condition_variable finished;
    QImage picture;
};

PendingOutlinedText::PendingOutlinedText(OutlinedText text)
    : d(new State)
{
    d->text = std::move(text);
}

PendingOutlinedText::~PendingOutlinedText() = default;

const OutlinedText &PendingOutlinedText::text() const
{
    return d->text;
}

void PendingOutlinedText::drawUnlessTaken()
{
    int expected = Waiting;
    if (!d->progress.compare_exchange_strong(expected, Drawing))
        return;
    QImage picture = drawOutlinedText(d->text);
    {
        // Picture and Done change under the mutex, so a waiter cannot test the predicate, miss the
        // notification and then sleep for good.
        std::lock_guard<std::mutex> lock(d->mutex);
        d->picture = std::move(picture);
        d->progress = Done;
    }
    d->finished.notify_all();
}

QImage PendingOutlinedText::takeOrWait()
{
    int expected = Waiting;
    if (d->progress.compare_exchange_strong(expected, TakenOver))
        return QImage();
    if (expected == TakenOver)
        return QImage();
    // The failed exchange left Drawing or Done in expected. With Done the predicate holds at once
    // and the wait returns without sleeping.
    std::unique_lock<std::mutex> lock(d->mutex);
    d->finished.wait(lock, [this] { return d->progress == Done; });
    return d->picture;
}

BackgroundDrawing::BackgroundDrawing(QList<std::shared_ptr<PendingOutlinedText>> pending)
    // Not the global thread pool: the raster engine splits large fills among its threads, and
    // its threads outlive the job, priority and all.
    : m_worker(QThread::create([pending = std::move(pending)] {
        for (const std::shared_ptr<PendingOutlinedText> &item : pending)
            item->drawUnlessTaken();
    }))
{
    m_worker->start(QThread::LowPriority);
}

BackgroundDrawing::~BackgroundDrawing()
{
    // A QThread must not be destroyed while it runs. Pictures not taken over by now are still
    // drawn first.
    m_worker->wait();
}

std::unique_ptr<BackgroundDrawing>
drawInBackground(const QList<std::shared_ptr<PendingOutlinedText>> &pending)
{
    if (pending.isEmpty())
        return nullptr;
    // One worker for all: each thread sets up font engines of its own, and every further
    // thread started here cost the GUI thread more than it saved.
    return std::make_unique<BackgroundDrawing>(pending);
}
