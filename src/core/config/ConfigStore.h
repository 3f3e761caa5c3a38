#pragma once

#include "WidgetSkin.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The process-wide configuration. Filled once by load() at start-up and only read afterwards,
// from the GUI thread and the install thread alike, without locks.
//
// Lookups keep an asymmetry on purpose: a present key of the wrong JSON type gives the type's
// empty value (false, 0, ""), while an unusable colour gives the caller's default (colours are
// read by the window: ui/SkinColors).
class ConfigStore
{
public:
    static ConfigStore &instance();

    // False for a JSON syntax error or a top level that is not an object; the store is then
    // left as it was.
    bool load(const QByteArray &json);
    // The same for a document already parsed: false unless it is an object.
    bool load(const QJsonDocument &doc);

    bool generalBool(const QString &key, bool defaultValue) const;
    double generalNumber(const QString &key, double defaultValue) const;
    QString mediaString(const QString &key, const QString &defaultValue) const;
    QString constantString(const QString &key, const QString &defaultValue) const;
    qint64 constantInt(const QString &key, qint64 defaultValue) const;
    const WidgetSkin *widgetSkin(const QString &name) const;
    QStringList widgetNamesOfType(const QString &type) const;
    // Every entry's name, in the hash's order.
    QStringList widgetNames() const { return widgets.keys(); }

    // Empties every section; the program never does, tests load one configuration after another.
    void clear();

    ConfigStore() = default;
    ConfigStore(const ConfigStore &) = delete;
    ConfigStore &operator=(const ConfigStore &) = delete;

private:
    QJsonObject constants;
    QJsonObject general;
    QJsonObject media;
    QHash<QString, WidgetSkin> widgets;
};

// Why json is no configuration load() accepts, empty when it is one: the parser's message with
// the line and column (1-based, counted in characters) where it stopped, or that the top level
// is no object.
QString configDocumentProblem(const QByteArray &json);
