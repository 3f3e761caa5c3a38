#include "SkinColors.h"

#include "config/ConfigStore.h"

QColor colorFromText(const QString &text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0)
    return QColor::fromString(text);
#else
    return QColor(text);
#endif
}

QColor constantColor(const ConfigStore &config, const QString &key, const QColor &defaultValue)
{
    // A value of another type reads as "", which is no colour: the default, as for absence.
    const QColor color = colorFromText(config.constantString(key, QString()));
    return color.isValid() ? color : defaultValue;
}
