/*
 * Judges colour text without producing a colour: text that starts with "#" is decided by its digit
 * count and digits alone, and all other text is looked up in a set of names. The set is built from
 * the name table by the first call that gets as far as the lookup, and later calls share it.
 */
#include "ColorText.h"

#include <QSet>

#include <algorithm>

namespace {
// The SVG colour keywords, which are the names QColor knows, and "transparent".
// clang-format off
const char *const kNames[] = {
    "aliceblue", "antiquewhite", "aqua", "aquamarine", "azure", "beige", "bisque", "black",
    "blanchedalmond", "blue", "blueviolet", "brown", "burlywood", "cadetblue", "chartreuse",
    "chocolate", "coral", "cornflowerblue", "cornsilk", "crimson", "cyan", "darkblue",
    "darkcyan", "darkgoldenrod", "darkgray", "darkgreen", "darkgrey", "darkkhaki",
    "darkmagenta", "darkolivegreen", "darkorange", "darkorchid", "darkred", "darksalmon",
    "darkseagreen", "darkslateblue", "darkslategray", "darkslategrey", "darkturquoise",
    "darkviolet", "deeppink", "deepskyblue", "dimgray", "dimgrey", "dodgerblue", "firebrick",
    "floralwhite", "forestgreen", "fuchsia", "gainsboro", "ghostwhite", "gold", "goldenrod",
    "gray", "green", "greenyellow", "grey", "honeydew", "hotpink", "indianred", "indigo",
    "ivory", "khaki", "lavender", "lavenderblush", "lawngreen", "lemonchiffon", "lightblue",
    "lightcoral", "lightcyan", "lightgoldenrodyellow", "lightgray", "lightgreen", "lightgrey",
    "lightpink", "lightsalmon", "lightseagreen", "lightskyblue", "lightslategray",
    "lightslategrey", "lightsteelblue", "lightyellow", "lime", "limegreen", "linen", "magenta",
    "maroon", "mediumaquamarine", "mediumblue", "mediumorchid", "mediumpurple",
    "mediumseagreen", "mediumslateblue", "mediumspringgreen", "mediumturquoise",
    "mediumvioletred", "midnightblue", "mintcream", "mistyrose", "moccasin", "navajowhite",
    "navy", "oldlace", "olive", "olivedrab", "orange", "orangered", "orchid", "palegoldenrod",
    "palegreen", "paleturquoise", "palevioletred", "papayawhip", "peachpuff", "peru", "pink",
    "plum", "powderblue", "purple", "red", "rosybrown", "royalblue", "saddlebrown", "salmon",
    "sandybrown", "seagreen", "seashell", "sienna", "silver", "skyblue", "slateblue",
    "slategray", "slategrey", "snow", "springgreen", "steelblue", "tan", "teal", "thistle",
    "tomato", "transparent", "turquoise", "violet", "wheat", "white", "whitesmoke", "yellow",
    "yellowgreen"};
// clang-format on

bool isHex(QChar c)
{
    // Compares against ASCII only; QChar's own digit test would also accept the digits of other
    // scripts.
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
} // namespace

bool isColorText(const QString &text)
{
    // Spaces are ignored for names only: "#12 456" has the right length of 6 after the "#", but
    // fails on the space.
    if (text.startsWith(u'#')) {
        const qsizetype digits = text.size() - 1;
        if (digits != 3 && digits != 6 && digits != 8 && digits != 9 && digits != 12)
            return false;
        return std::all_of(text.cbegin() + 1, text.cend(), isHex);
    }
    // A function-local static is initialised once even when threads race to it, and only read
    // afterwards, so lookups need no lock.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name : kNames)
            set.insert(QLatin1String(name));
        return set;
    }();
    // The table's names are lower case without spaces, so the text is brought to that form: "Light
    // Blue" becomes "lightblue". Empty text matches no name and gives false.
    QString name = text.toLower();
    name.remove(u' ');
    return names.contains(name);
}
