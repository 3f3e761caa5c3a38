/*
 * Finds the images, fonts and sounds a configuration names, and keeps their paths usable in style
 * sheets. styleSheetUrls turns each url() into an offset, a length and an unescaped path;
 * withResolvedUrls sends those paths through resolveAssetPath and writes back the ones that need
 * it with quotedStyleSheetUrl. configuredAssets uses the same parser to list assets with the
 * setting that names them, and configuredAssetExists then tests one entry. No state is kept
 * between calls except the compiled patterns.
 */
#include "AssetPaths.h"

#include "ConfigStore.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// CSS escapes as Qt's parser undoes them: a backslash and one to six hex digits (with one
// white space after them) is that code point, a backslash and any other letter is the letter.
QString unescaped(QStringView text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text.at(i) != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text.at(i);
            continue;
        }
        // hexEnd stops after at most six digits. For "\41 x" the digits are "41", which is the
        // letter A; the space after them is dropped and the result is "Ax".
        qsizetype hexEnd = i + 1;
        while (hexEnd < text.size() && hexEnd - i <= 6 &&
               QStringView(u"0123456789abcdefABCDEF").contains(text.at(hexEnd)))
            ++hexEnd;
        if (hexEnd == i + 1) {
            out += text.at(++i);
            continue;
        }
        const char32_t code = text.mid(i + 1, hexEnd - i - 1).toUInt(nullptr, 16);
        out += QString::fromUcs4(&code, 1);
        i = hexEnd - 1;
        if (hexEnd < text.size() && text.at(hexEnd).isSpace())
            ++i;
    }
    return out;
}

bool needsQuotes(const QString &path)
{
    // Anything outside this set needs quotes, including spaces, parentheses, quotes, backslashes
    // and non-ASCII letters. An empty path matches and stays bare.
    static const QRegularExpression plain(QStringLiteral(R"(\A[A-Za-z0-9:/._~+@!$&*,=%#-]*\z)"));
    return !plain.match(path).hasMatch();
}

void addImage(QList<ConfiguredAsset> &out, const QString &owner, const QString &path)
{
    if (!path.isEmpty())
        out.append({ConfiguredAsset::Image, owner, path});
}

} // namespace

QString resolveAssetPath(const QString &path)
{
    const QString composed = path.normalized(QString::NormalizationForm_C);
    const QString decomposed = path.normalized(QString::NormalizationForm_D);
    // A path that is the same in both forms, as pure ASCII is, returns here without touching the
    // file system.
    if (composed == path && decomposed == path)
        return path; // it has no other spelling
    // The spelling as configured wins. Only when it does not exist are the others tried: an "é"
    // may be stored as one code point or as "e" plus a combining accent.
    if (exists(path))
        return path;
    for (const QString &other : {composed, decomposed})
        if (other != path && exists(other))
            return other;
    // Nothing was found, so the caller gets its own spelling back and must not take the result as
    // proof that the file exists.
    return path;
}

QList<StyleSheetUrl> styleSheetUrls(const QString &sheet)
{
    // Quoted (either quote, escapes inside), or bare up to a ")" that ends the value.
    static const QRegularExpression url(
        QStringLiteral(R"re(url\(\s*(?:"((?:[^"\\\n]|\\.)*)"\s*\)|'((?:[^'\\\n]|\\.)*)'\s*\)|)re"
                       R"re(([^\n]*?)\s*\)(?=[\s;},]|$)))re"),
        QRegularExpression::CaseInsensitiveOption);
    QList<StyleSheetUrl> urls;
    if (!sheet.contains(QLatin1String("url("), Qt::CaseInsensitive))
        return urls;
    QRegularExpressionMatchIterator it = url.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        StyleSheetUrl found;
        found.begin = match.capturedStart();
        found.length = match.capturedLength();
        for (int group = 1; group <= 3; ++group) {
            // A group that took no part starts at -1, while an empty quoted value still has a
            // start, so url("") is recorded as quoted with an empty path.
            if (match.capturedStart(group) >= 0) {
                found.path = unescaped(match.capturedView(group));
                found.quoted = group < 3;
                break;
            }
        }
        urls.append(found);
    }
    return urls;
}

QString quotedStyleSheetUrl(const QString &path)
{
    if (!needsQuotes(path))
        return QStringLiteral("url(%1)").arg(path);
    QString quoted;
    quoted.reserve(path.size() + 8);
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A line break cannot stand in a quoted value; a hex escape can.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            quoted += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        else
            quoted += c;
    }
    return QStringLiteral("url(\"%1\")").arg(quoted);
}

QString styleSheetUrl(const QString &path)
{
    return quotedStyleSheetUrl(resolveAssetPath(path));
}

QString withResolvedUrls(const QString &sheet)
{
    const QList<StyleSheetUrl> urls = styleSheetUrls(sheet);
    QString out = sheet;
    // From the back, so the earlier offsets stay valid.
    for (auto it = urls.crbegin(); it != urls.crend(); ++it) {
        const QString resolved = resolveAssetPath(it->path);
        // A url that already resolves to itself keeps its exact text. A bare one with special
        // characters is quoted even if its path is unchanged: url(my pic.png) becomes url("my
        // pic.png").
        if (resolved != it->path || (!it->quoted && needsQuotes(resolved)))
            out.replace(it->begin, it->length, quotedStyleSheetUrl(resolved));
    }
    return out;
}

QList<ConfiguredAsset> configuredAssets(const ConfigStore &config)
{
    QList<ConfiguredAsset> out;
    QStringList names = config.widgetNames();
    // Sorting makes the order of the list depend on the names alone.
    std::sort(names.begin(), names.end());
    for (const QString &name : std::as_const(names)) {
        const WidgetSkin *skin = config.widgetSkin(name);
        const QString owner = QStringLiteral("widgets.%1.").arg(name);
        const std::pair<const char *, const QString *> images[] = {
            {"image", &skin->image},
            {"imageHover", &skin->imageHover},
            {"imagePatch", &skin->imagePatch},
            {"imageHoverPatch", &skin->imageHoverPatch},
            {"imageToggle", &skin->imageToggle},
            {"imageHoverToggle", &skin->imageHoverToggle},
            {"imageTogglePatch", &skin->imageTogglePatch},
            {"imageHoverTogglePatch", &skin->imageHoverTogglePatch},
        };
        // Empty fields are dropped by addImage. A path used in several places is listed once for
        // each, so every entry can name its own setting.
        for (const auto &[field, value] : images)
            addImage(out, owner + QLatin1String(field), *value);
        if (skin->hasFont && !skin->fontFile.isEmpty())
            out.append({ConfiguredAsset::Font, owner + QLatin1String("fontFile"), skin->fontFile});
        const QList<StyleSheetUrl> urls = styleSheetUrls(skin->stylesheet);
        for (const StyleSheetUrl &url : urls)
            addImage(out, owner + QLatin1String("stylesheet"), url.path);
    }
    addImage(out, QStringLiteral("constants.Logo"),
             config.constantString(QStringLiteral("Logo"), QString()));
    const QString globalFont = config.constantString(QStringLiteral("GlobalFont"), QString());
    if (!globalFont.isEmpty())
        out.append({ConfiguredAsset::Font, QStringLiteral("constants.GlobalFont"), globalFont});
    for (const char *key : {"backgroundMusic", "hoverSfx", "clickSfx"}) {
        const QString sound = config.mediaString(QLatin1String(key), QString());
        if (!sound.isEmpty())
            out.append(
                {ConfiguredAsset::Sound, QStringLiteral("media.") + QLatin1String(key), sound});
    }
    return out;
}

bool configuredAssetExists(const ConfiguredAsset &asset, const QString &soundDir)
{
    switch (asset.kind) {
    case ConfiguredAsset::Sound:
        // Sounds are configured relative to soundDir, unlike images and fonts, whose paths are
        // tested as they stand.
        return exists(resolveAssetPath(soundDir + QLatin1Char('/') + asset.path));
    case ConfiguredAsset::Font:
        return exists(resolveAssetPath(asset.path));
    case ConfiguredAsset::Image:
        // The image buttons take a bundle path without its ":/" as well.
        return exists(resolveAssetPath(asset.path)) ||
               (!asset.path.startsWith(QLatin1Char(':')) &&
                exists(resolveAssetPath(QStringLiteral(":/") + asset.path)));
    }
    return false;
}
