#include "FontLoader.h"

#include "config/AssetPaths.h"

#include <QFontDatabase>
#include <QHash>
#include <QResource>

namespace {
// A font stored uncompressed in a registered bundle is registered from the bundle's own bytes,
// which stay in place until the process ends: given the path instead, Qt would copy the file
// once to register it and once more for every font made from it.
int registerFontFile(const QString &path)
{
    if (path.startsWith(QLatin1Char(':'))) {
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
            resource.size() > 0) {
            return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size())));
        }
    }
    return QFontDatabase::addApplicationFont(path);
}

QHash<QString, QString> &fontFamilyCache()
{
    static QHash<QString, QString> cache;
    return cache;
}
} // namespace

QString loadFontFamily(const QString &path)
{
    QHash<QString, QString> &cache = fontFamilyCache();
    const auto it = cache.constFind(path);
    if (it != cache.constEnd())
        return *it;
    QString family;
    const int id = registerFontFile(resolveAssetPath(path));
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    // A broken file is remembered too, so it is tried only once.
    cache.insert(path, family);
    return family;
}

QFont makeFont(const QString &path, int pointSize)
{
    QString family = loadFontFamily(path);
    if (family.isEmpty())
        family = QStringLiteral("Arial");
    QFont font(family, pointSize, QFont::Normal, false);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
