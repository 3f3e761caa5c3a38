#pragma once

#include <QColor>
#include <QString>

class ConfigStore;

// The window's colours from the configuration's text: the engine keeps them as written.

// Colour from text in any form QColor accepts; invalid when it does not parse.
QColor colorFromText(const QString &text);

// The constant key as a colour: defaultValue when it is absent, not a string or no colour.
QColor constantColor(const ConfigStore &config, const QString &key, const QColor &defaultValue);
