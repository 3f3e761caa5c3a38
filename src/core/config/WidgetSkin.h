#pragma once

#include <QRect>
#include <QString>

class QJsonValue;

// The skin of one widget, read from its entry in the "widgets" section of the configuration.
struct WidgetSkin
{
    bool hasGeometry = false;
    QRect geometry;
    QString image;
    QString imageHover;
    bool usePatchConfig = false;
    QString imagePatch;
    QString imageHoverPatch;
    QString textPatch;
    QString imageTogglePatch;
    QString imageHoverTogglePatch;
    QString imageToggle;
    QString imageHoverToggle;
    QString text;
    bool hasFont = false;
    QString fontFile;
    int fontSize = 12;
    // Colours as the record writes them; the window reads them (ui/SkinColors), the engine
    // has no use for them.
    bool hasTextColor = false;
    QString textColor;
    bool hasOutlineColor = false;
    QString outlineColor;
    int outlineThickness = -1;
    bool isHidden = false;
    QString tooltip;
    QString stylesheet;
    QString type;
    QString parent;
    QString alignH = QStringLiteral("center");
    QString alignV = QStringLiteral("middle");
    bool wordWrap = false;
    int paddingLeft = 0;
    int paddingRight = 0;
    int paddingTop = 0;
    int paddingBottom = 0;
    bool showAtStartup = false;
    bool progressInverted = false;
};

// Reads one entry; a value that is not an object gives a record with every default.
WidgetSkin readWidgetSkin(const QJsonValue &value);
