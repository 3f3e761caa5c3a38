#include "ImageWarmup.h"

#include "FormAssets.h"
#include "SkinRules.h"
#include "config/AssetPaths.h"
#include "config/ConfigStore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace {

// QPixmap::load's cache key: "qt_pixmap", the absolute path, then the modification time, the
// size and the pixel type, each as the bytes of the value in memory, low nibble first.
template <typename T> void appendHex(QString &out, T value)
{
    static const char digits[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    for (unsigned i = 0; i < sizeof(T); ++i) {
        out += QLatin1Char(digits[bytes[i] & 0xf]);
        out += QLatin1Char(digits[(bytes[i] & 0xf0) >> 4]);
    }
}

// The formats Qt reads without a plugin (PNG) or with the one plugin named by its key (JPEG).
// Given the format and no detection, a reader takes its handler at once; detecting, it first
// loads every image plugin to ask each one, which the format listing below is still doing.
QByteArray formatFromSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return QByteArrayLiteral("png");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QByteArrayLiteral("jpeg");
    return QByteArray();
}

QImage decodeForScreen(const QString &path)
{
    const QByteArray format = formatFromSuffix(path);
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    QImage image = reader.read();
    if (image.isNull() && !format.isEmpty()) {
        // A file whose name says another format than its content holds.
        QImageReader detecting(path);
        image = detecting.read();
    }
    if (image.isNull())
        return image;
    // The formats the raster pixmap keeps, so the GUI thread does no conversion; in place where
    // the pixel size stays, which spares a second large allocation.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_RGB32);
    return image;
}

// The warm-up the next skin pass finishes; its owner outlives it or takes it back.
ImageWarmup *pendingWarmup = nullptr;

} // namespace

QString pixmapCacheKey(const QString &path)
{
    const QFileInfo info(path);
    QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath();
    appendHex(key, uint(info.lastModified().toSecsSinceEpoch()));
    appendHex(key, quint64(info.size()));
    appendHex(key, uint(0)); // an ordinary pixmap
    return key;
}

void ImageWarmup::startFormatScan()
{
    if (!m_formatScan.valid())
        m_formatScan =
            std::async(std::launch::async, [] { return QImageReader::supportedImageFormats(); });
}

ImageWarmup::~ImageWarmup()
{
    if (pendingWarmup == this)
        pendingWarmup = nullptr;
    waitForWorkers();
    if (m_formatScan.valid())
        m_formatScan.get();
    for (const Job &job : m_jobs)
        QPixmapCache::remove(job.key);
}

void ImageWarmup::waitForWorkers()
{
    for (std::future<void> &worker : m_workers)
        worker.get();
    m_workers.clear();
}

void ImageWarmup::start(const QStringList &paths)
{
    start(paths, qBound(1, QThread::idealThreadCount() - 1, 4));
}

void ImageWarmup::start(const QStringList &paths, int workers)
{
    // One for every key; not a static, which would outlive the application object.
    QPixmap standIn(1, 1);
    standIn.fill(Qt::transparent);
    std::vector<std::pair<qint64, QString>> bySize;
    for (const QString &path : paths)
        bySize.emplace_back(QFileInfo(path).size(), path);
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[size, path] : bySize) {
        m_jobs.push_back(Job{path, pixmapCacheKey(path), QImage()});
        QPixmapCache::insert(m_jobs.back().key, standIn);
    }
    // A thread per image cost more to start than the small ones take to decode; a few threads
    // take the next file in turn, the largest first.
    workers = qMin(int(m_jobs.size()), workers);
    for (int i = 0; i < workers; ++i)
        m_workers.push_back(std::async(std::launch::async, [this] { decodeUntaken(); }));
}

void ImageWarmup::decodeUntaken()
{
    for (std::size_t n = m_next++; n < m_jobs.size(); n = m_next++)
        m_jobs[n].image = decodeForScreen(m_jobs[n].path);
}

void ImageWarmup::finish()
{
    // On two processors the one worker was still at the third of two dozen files when the
    // skin pass got here; waiting would leave a processor idle.
    decodeUntaken();
    waitForWorkers();
    qint64 bytes = 0;
    for (const Job &job : m_jobs)
        bytes += job.image.sizeInBytes();
    // Nothing is left running behind the window.
    if (m_formatScan.valid())
        m_formatScan.get();
    // Room for all of them on top of what the cache holds anyway.
    const int neededKb = int(bytes / 1024) + QPixmapCache::cacheLimit();
    if (QPixmapCache::cacheLimit() < neededKb)
        QPixmapCache::setCacheLimit(neededKb);
    for (Job &job : m_jobs) {
        if (job.image.isNull())
            QPixmapCache::remove(job.key);
        else
            QPixmapCache::insert(job.key, QPixmap::fromImage(std::move(job.image)));
    }
    m_jobs.clear();
}

void startWindowImageWarmup(ImageWarmup &warmup, const QStringList &paths)
{
    warmup.start(paths);
    pendingWarmup = &warmup;
}

void finishWindowImageWarmup()
{
    ImageWarmup *warmup = std::exchange(pendingWarmup, nullptr);
    if (warmup)
        warmup->finish();
}

QStringList startupImagePaths()
{
    QSet<QString> seen;
    QStringList paths;
    auto add = [&](const QString &value) {
        if (value.isEmpty())
            return;
        // Spelled as the style sheets will name it, so the cache key is the one Qt looks up.
        const QString path = resolveAssetPath(
            value.startsWith(QLatin1String(":/")) ? value : QStringLiteral(":/") + value);
        if (!seen.contains(path) && QFileInfo(path).isFile()) {
            seen.insert(path);
            paths.append(path);
        }
    };
    for (const char *path : FormAssets::ShownAtStart)
        add(QLatin1String(path));
    const ConfigStore &config = ConfigStore::instance();
    const QStringList names = config.widgetNames();
    for (const QString &name : names) {
        const WidgetSkin *skin = config.widgetSkin(name);
        for (const QString *field :
             {&skin->image, &skin->imagePatch, &skin->imageHover, &skin->imageHoverPatch,
              &skin->imageToggle, &skin->imageTogglePatch})
            add(*field);
        // Hover and state rules are resolved when a widget is polished, images and all.
        const QList<StyleSheetUrl> urls = styleSheetUrls(skin->stylesheet);
        for (const StyleSheetUrl &url : urls)
            add(url.path);
    }
    return paths;
}

bool startupReadsImagesWithDetection()
{
    const ConfigStore &config = ConfigStore::instance();
    // The form's one `image:` rule (its background label's).
    if (!recordReplacesStyleSheet(config.widgetSkin(QStringLiteral("Background"))))
        return true;
    const QString formIcon = QLatin1String(FormAssets::WindowIcon);
    if (config.constantString(QStringLiteral("Logo"), formIcon) != formIcon)
        return true;
    const QStringList names = config.widgetNames();
    return std::any_of(names.begin(), names.end(), [&config](const QString &name) {
        const WidgetSkin *skin = config.widgetSkin(name);
        return skin && styleSheetHasImageRule(skin->stylesheet);
    });
}

bool styleSheetHasImageRule(const QString &sheet)
{
    // "image" as a property of its own, not the end of "border-image" or "background-image".
    static const QRegularExpression imageRule(QStringLiteral(R"((?<![-\w])image\s*:)"),
                                              QRegularExpression::CaseInsensitiveOption);
    return sheet.contains(imageRule);
}
