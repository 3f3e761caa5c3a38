#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <future>
#include <utility>
#include <vector>

// Decodes the images the window shows at start on worker threads while the GUI thread gets on
// with other set-up, then hands them to the pixmap cache under the key QPixmap's own file
// loading uses, so the style sheets find them decoded. Purely an optimisation: an image whose
// key does not match is simply decoded again where it is used.
//
// From start() until finish() the cache holds a transparent stand-in under each key, so what
// is built meanwhile does not decode the image a second time on the GUI thread. Whatever took
// a stand-in must be polished again after finish(); the window's skin pass re-polishes every
// widget of the form, which is why the form and its records may be applied in between.
class ImageWarmup
{
public:
    ImageWarmup() = default;
    ImageWarmup(const ImageWarmup &) = delete;
    ImageWarmup &operator=(const ImageWarmup &) = delete;
    // Waits for the decodes and the format scan still running; leaves no stand-in behind.
    ~ImageWarmup();

    // An image read with format detection (Qt's readers detect unless told the format) first
    // loads every image format plugin Qt has, a dozen libraries, to ask each one. This has a
    // worker list the formats, which loads them all; finish() waits for it. Needs the
    // application object.
    void startFormatScan();

    // Once per warm-up; GUI thread only, as is finish(). The largest files are decoded first, on
    // a few worker threads (one fewer than the processors, at most four), or on as many as given.
    void start(const QStringList &paths);
    void start(const QStringList &paths, int workers);
    // Decodes on this thread what no worker has begun, rather than wait for it, then waits for
    // the decodes and puts each image in place of its stand-in. An image that does not decode
    // leaves no entry, so a later load fails as it would have.
    void finish();

private:
    // Takes the next file no thread has begun, the largest first, until none is left.
    void decodeUntaken();
    void waitForWorkers();

    struct Job
    {
        QString path;
        QString key;
        QImage image;
    };
    std::vector<Job> m_jobs;
    std::atomic<std::size_t> m_next{0};
    std::vector<std::future<void>> m_workers;
    std::future<QList<QByteArray>> m_formatScan;
};

// The key under which QPixmap(path) looks for an already loaded file in the pixmap cache.
QString pixmapCacheKey(const QString &path);

// Whether the window about to be built reads an image with detection on the GUI thread, where
// the warm-up cannot spare it: an `image:` rule (Qt reads it through QIcon) in a sheet the window
// keeps (the form's background label has one), or a window icon the configuration names.
// Otherwise the plugins are never needed at start, and listing them only takes a processor and
// holds up the warm-up's readers.
bool startupReadsImagesWithDetection();
// Whether a style sheet has an `image` property ("border-image" and the like are not one).
bool styleSheetHasImageRule(const QString &sheet);

// The warm-up for the window about to be built: started by start-up (which owns it) as soon as
// the bundle is registered, finished by the skin pass once every record is applied and before
// the window's style sheet and the re-polish, so the decodes overlap building the form and
// applying the records. Finishing when none was started does nothing (the window tests).
void startWindowImageWarmup(ImageWarmup &warmup, const QStringList &paths);
void finishWindowImageWarmup();

// The bundle images the window's form and the configuration's records name, the hover images
// and those the records' style sheets name included.
QStringList startupImagePaths();
