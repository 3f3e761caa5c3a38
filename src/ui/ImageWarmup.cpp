/*
 * Decodes the start-up images ahead of use and stores them in QPixmapCache. startupImagePaths
 * gathers the paths, start launches one asynchronous decode per path, and finish waits for them,
 * enlarges the cache and inserts the pixmaps. The resource tree and the configuration must be in
 * place before startupImagePaths runs, since it keeps just the files it can find and reads the
 * skin records. QImage is used on the workers because QPixmap belongs to the GUI thread.
 */
#include "ImageWarmup.h"

#include "config/ConfigStore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>

namespace {

// QPixmap::load's cache key: "qt_pixmap", the absolute path, then the modification time, the
// size and the pixel type, each as the bytes of the value in memory, low nibble first.
template<typename T>
void appendHex(QString &out, T value)
{
    // On a little-endian machine the 4-byte value 0x12345678 lies in memory as 78 56 34 12 and
    // comes out as "87654321". The length is fixed at two digits per byte, with no trimming of
    // zeros.
    static const char digits[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    for (unsigned i = 0; i < sizeof(T); ++i) {
        out += QLatin1Char(digits[bytes[i] & 0xf]);
        out += QLatin1Char(digits[(bytes[i] & 0xf0) >> 4]);
    }
}

QString pixmapCacheKey(const QString &path)
{
    const QFileInfo info(path);
    QString key = QStringLiteral("qt_pixmap") + info.absoluteFilePath();
    appendHex(key, uint(info.lastModified().toSecsSinceEpoch()));
    appendHex(key, quint64(info.size()));
    appendHex(key, uint(0)); // an ordinary pixmap
    return key;
}

QImage decodeForScreen(const QString &path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    // A failed read passes on the null image, which finish drops, so a broken file leaves no cache
    // entry.
    if (image.isNull())
        return image;
    // The formats the raster pixmap keeps, so the GUI thread does no conversion.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace

void ImageWarmup::start(const QStringList &paths)
{
    // std::launch::async makes the decode begin now; a deferred job would run inside get() on the
    // GUI thread.
    for (const QString &path : paths)
        m_jobs.emplace_back(path, std::async(std::launch::async, decodeForScreen, path));
}

void ImageWarmup::finish()
{
    qint64 bytes = 0;
    std::vector<std::pair<QString, QImage>> images;
    // All images are collected first because the limit has to be raised before the first insert,
    // or early entries could be evicted by later ones. A future's get() works once, hence the
    // clear afterwards.
    for (auto &[path, job] : m_jobs) {
        QImage image = job.get();
        if (!image.isNull()) {
            bytes += image.sizeInBytes();
            images.emplace_back(path, std::move(image));
        }
    }
    m_jobs.clear();
    // Room for all of them on top of what the cache holds anyway.
    const int neededKb = int(bytes / 1024) + QPixmapCache::cacheLimit();
    // For example, 3145728 bytes of images are 3072 KB; with a limit of 10240 KB the new one is
    // 13312 KB.
    if (QPixmapCache::cacheLimit() < neededKb)
        QPixmapCache::setCacheLimit(neededKb);
    for (auto &[path, image] : images)
        QPixmapCache::insert(pixmapCacheKey(path), QPixmap::fromImage(std::move(image)));
}

QStringList startupImagePaths()
{
    static const char *const builtIn[] = {
        ":/Assets/Image/Rim.png",           ":/Assets/Image/logo.png",
        ":/Assets/Image/audioon.png",       ":/Assets/Image/closebutton.png",
        ":/Assets/Image/selectfolder.png",  ":/Assets/Image/buttoninstall.png",
        ":/Assets/Image/DirectoryBox.png",  ":/Assets/Image/buttonshortcuton.png",
        ":/Assets/Image/buttonshortcutoff.png", ":/Assets/Image/web.png",
        ":/Assets/Image/facebook.png",      ":/Assets/Image/youtube.png",
    };
    QSet<QString> seen;
    QStringList paths;
    auto add = [&](const QString &value) {
        if (value.isEmpty())
            return;
        // "Assets/Image/web.png" and ":/Assets/Image/web.png" end up as the same path, so the
        // image is listed once.
        const QString path = value.startsWith(QLatin1String(":/")) ? value : QStringLiteral(":/") + value;
        if (!seen.contains(path) && QFileInfo(path).isFile()) {
            seen.insert(path);
            paths.append(path);
        }
    };
    for (const char *path : builtIn)
        add(QLatin1String(path));
    const ConfigStore &config = ConfigStore::instance();
    const QStringList names = config.widgetNames();
    for (const QString &name : names) {
        const WidgetSkin *skin = config.widgetSkin(name);
        for (const QString *field : {&skin->image, &skin->imagePatch, &skin->imageToggle,
                                     &skin->imageTogglePatch})
            add(*field);
    }
    return paths;
}
