/*
 * Holds the parsed configuration as three JSON objects, searched key by key on demand, and a hash
 * of widget records converted while loading. load() fills them, the getters only read them and
 * clear() empties them. configDocumentProblem() uses no store: it parses the text itself to turn a
 * parser error into a position.
 */
#include "ConfigStore.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

ConfigStore &ConfigStore::instance()
{
    static ConfigStore store;
    return store;
}

bool ConfigStore::load(const QByteArray &json)
{
    // A syntax error gives a null document, which is no object.
    return load(QJsonDocument::fromJson(json));
}

bool ConfigStore::load(const QJsonDocument &doc)
{
    // Checked before the first member is assigned, which is what leaves the store untouched on
    // failure.
    if (!doc.isObject())
        return false;
    const QJsonObject top = doc.object();
    // A section that is missing or no object becomes an empty object, so its keys then read as
    // absent and give the callers' defaults.
    constants = top.value(QLatin1String("constants")).toObject();
    general = top.value(QLatin1String("general")).toObject();
    media = top.value(QLatin1String("media")).toObject();
    const QJsonObject widgetEntries = top.value(QLatin1String("widgets")).toObject();
    // Records are inserted over those already held: a repeated name is replaced, and other names
    // stay until clear().
    for (auto it = widgetEntries.begin(); it != widgetEntries.end(); ++it)
        widgets.insert(it.key(), readWidgetSkin(it.value()));
    return true;
}

QString configDocumentProblem(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isObject() ? QString() : QStringLiteral("the top level is not a JSON object");
    // The parser stops just past the character it could not take (at it for garbage after
    // the document); the offset counts bytes, and a maker's editor counts characters.
    const int at = error.error == QJsonParseError::GarbageAtEnd ? error.offset : error.offset - 1;
    const QByteArray before = json.left(qBound(0, at, int(json.size())));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QStringLiteral("line %1, column %2: %3")
        .arg(before.count('\n') + 1)
        .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1)
        .arg(error.errorString());
}

void ConfigStore::clear()
{
    constants = QJsonObject();
    general = QJsonObject();
    media = QJsonObject();
    widgets.clear();
}

bool ConfigStore::generalBool(const QString &key, bool defaultValue) const
{
    const auto it = general.constFind(key);
    if (it == general.constEnd())
        return defaultValue;
    // The default covers a missing key only: a present 1 or "true" reads as false even where the
    // default is true.
    return it->isBool() && it->toBool();
}

double ConfigStore::generalNumber(const QString &key, double defaultValue) const
{
    const auto it = general.constFind(key);
    if (it == general.constEnd())
        return defaultValue;
    return it->isDouble() ? it->toDouble() : 0.0;
}

namespace {
QString stringIn(const QJsonObject &section, const QString &key, const QString &defaultValue)
{
    const auto it = section.constFind(key);
    if (it == section.constEnd())
        return defaultValue;
    return it->isString() ? it->toString() : QString();
}
} // namespace

QString ConfigStore::mediaString(const QString &key, const QString &defaultValue) const
{
    return stringIn(media, key, defaultValue);
}

QString ConfigStore::constantString(const QString &key, const QString &defaultValue) const
{
    return stringIn(constants, key, defaultValue);
}

qint64 ConfigStore::constantInt(const QString &key, qint64 defaultValue) const
{
    const auto it = constants.constFind(key);
    if (it == constants.constEnd())
        return defaultValue;
    if (!it->isDouble())
        return 0;
    // Drops the fraction towards zero: 2.7 gives 2 and -2.7 gives -2.
    const double d = std::trunc(it->toDouble());
    // Clamp rather than invoke an undefined conversion for numbers beyond 64 bits.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    // The lower limit is exactly -2^63, while the upper literal rounds to 2^63 as a double, the
    // first value too large; both comparisons therefore include equality.
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

// The pointer leads into the hash, so it must not be kept across a load() or clear(). An unknown
// name gives null.
const WidgetSkin *ConfigStore::widgetSkin(const QString &name) const
{
    const auto it = widgets.constFind(name);
    return it == widgets.constEnd() ? nullptr : &it.value();
}

QStringList ConfigStore::widgetNamesOfType(const QString &type) const
{
    // Names come in hash order, which can differ between runs; a caller that needs a fixed order
    // has to sort.
    QStringList names;
    for (auto it = widgets.constBegin(); it != widgets.constEnd(); ++it) {
        if (it->type == type)
            names.append(it.key());
    }
    return names;
}
