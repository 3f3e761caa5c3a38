#include "WidgetSkin.h"

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// A JSON number without a fractional part that fits a signed 32-bit integer.
int wholeNumber(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    if (std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(d);
}

// QRect keeps the far edge of each side, start + extent - 1, in an int and derives the extent
// back from it: an extent that would carry the edge past the int range ends at the limit.
int farEdge(int start, int extent)
{
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    constexpr qint64 highest = std::numeric_limits<int>::max();
    return int(qBound(lowest, qint64(start) + qMax(qint64(extent), lowest + 1) - 1, highest));
}

QRect rectangle(int left, int top, int width, int height)
{
    return QRect(QPoint(left, top), QPoint(farEdge(left, width), farEdge(top, height)));
}

QString stringValue(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

bool boolValue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

} // namespace

WidgetSkin readWidgetSkin(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    WidgetSkin s;

    const bool hasW = o.contains(QLatin1String("w"));
    const bool hasH = o.contains(QLatin1String("h"));
    if (o.contains(QLatin1String("x")) && o.contains(QLatin1String("y")) && hasW && hasH) {
        s.geometry = rectangle(wholeNumber(o.value(QLatin1String("x")), 0),
                               wholeNumber(o.value(QLatin1String("y")), 0),
                               wholeNumber(o.value(QLatin1String("w")), 0),
                               wholeNumber(o.value(QLatin1String("h")), 0));
        s.hasGeometry = true;
    } else if (hasW && hasH) {
        s.geometry = rectangle(0, 0, wholeNumber(o.value(QLatin1String("w")), 0),
                               wholeNumber(o.value(QLatin1String("h")), 0));
    }

    auto str = [&o](const char *key) {
        return stringValue(o.value(QLatin1String(key)));
    };
    auto flag = [&o](const char *key) {
        return boolValue(o.value(QLatin1String(key)));
    };

    s.image = str("image");
    s.imageHover = str("imageHover");
    s.usePatchConfig = flag("usePatchConfig");
    s.imagePatch = str("imagePatch");
    s.imageHoverPatch = str("imageHoverPatch");
    s.textPatch = str("textPatch");
    s.imageTogglePatch = str("imageTogglePatch");
    s.imageHoverTogglePatch = str("imageHoverTogglePatch");

    // The newer key wins whenever it holds a string, even an empty one.
    const QJsonValue toggle = o.value(QLatin1String("imageToggle"));
    s.imageToggle = toggle.isString() ? toggle.toString() : str("imageAlt");
    const QJsonValue hoverToggle = o.value(QLatin1String("imageHoverToggle"));
    s.imageHoverToggle = hoverToggle.isString() ? hoverToggle.toString() : str("imageAltHover");

    s.text = str("text");
    s.isHidden = flag("isHidden");
    s.tooltip = str("tooltip");
    s.stylesheet = str("stylesheet");
    s.type = str("type");
    s.parent = str("parent");
    s.wordWrap = flag("wordWrap");
    s.paddingLeft = wholeNumber(o.value(QLatin1String("paddingLeft")), 0);
    s.paddingRight = wholeNumber(o.value(QLatin1String("paddingRight")), 0);
    s.paddingTop = wholeNumber(o.value(QLatin1String("paddingTop")), 0);
    s.paddingBottom = wholeNumber(o.value(QLatin1String("paddingBottom")), 0);
    s.showAtStartup = flag("showAtStartup");
    s.progressInverted = flag("progressInverted");

    // Skins written before "usePatchConfig" existed used "pinMode" and "textAlt".
    if (!o.contains(QLatin1String("usePatchConfig")) && o.contains(QLatin1String("pinMode"))) {
        s.usePatchConfig = flag("pinMode");
        s.textPatch = str("textAlt");
    }

    if (o.contains(QLatin1String("fontFile"))) {
        s.fontFile = str("fontFile");
        s.fontSize = wholeNumber(o.value(QLatin1String("fontSize")), 12);
        s.hasFont = true;
    }

    // Presence alone turns the colour on, even when the text does not parse.
    if (o.contains(QLatin1String("textColor"))) {
        s.textColor = str("textColor");
        s.hasTextColor = true;
    }
    if (o.contains(QLatin1String("outlineColor"))) {
        s.outlineColor = str("outlineColor");
        s.hasOutlineColor = true;
    }

    if (o.contains(QLatin1String("outlineThickness")))
        s.outlineThickness = wholeNumber(o.value(QLatin1String("outlineThickness")), 0);

    const QJsonValue alignH = o.value(QLatin1String("alignH"));
    if (alignH.isString())
        s.alignH = alignH.toString();
    const QJsonValue alignV = o.value(QLatin1String("alignV"));
    if (alignV.isString())
        s.alignV = alignV.toString();

    return s;
}
