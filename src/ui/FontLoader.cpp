/*
 * Turns a font file path into a QFont, registering each path with Qt's font database once and
 * answering later requests from a process-wide cache. That cache has no lock, so calls must not
 * overlap across threads.
 */
#include "FontLoader.h"

#include <QFontDatabase>
#include <QHash>

namespace {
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
    const int id = QFontDatabase::addApplicationFont(path);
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
    // Empty when the file failed to load or listed no family; Arial then stands in at the same
    // size.
    QString family = loadFontFamily(path);
    if (family.isEmpty())
        family = QStringLiteral("Arial");
    QFont font(family, pointSize, QFont::Normal, false);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
