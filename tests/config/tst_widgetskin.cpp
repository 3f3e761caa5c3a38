/*
 * Feeds small JSON objects to readWidgetSkin and checks the WidgetSkin that comes out, either
 * field by field or as a whole dump set against an expected one. The fixtures go through skinFrom,
 * and colours are compared as text made by colourText. The rows pin down what happens to keys that
 * are absent, of the wrong JSON kind, fractional or out of range, and which of two related keys
 * wins. One test stands apart: it holds isColorText to the verdict of colorFromText. The tests
 * share no state, since each builds its own skin.
 */
#include "SkinDump.h"

#include "config/ColorText.h"
#include "config/WidgetSkin.h"
#include "ui/SkinColors.h"

#include <QColor>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

#include <limits>

namespace {

// Aborts on a fixture that does not parse or whose top level is not an object; an array, for one,
// parses without error. Reading on could yield a skin of defaults, and a row that expects defaults
// would then pass for the wrong reason.
WidgetSkin skinFrom(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture JSON: %s", json.constData());
    return readWidgetSkin(QJsonValue(doc.object()));
}

// An invalid QColor still has a name, that of opaque black, so it gets a word of its own here.
// HexArgb keeps the alpha: red with alpha 0x80 reads #80ff0000 and opaque blue #ff0000ff.
QString colourText(const QColor &colour)
{
    return colour.isValid() ? colour.name(QColor::HexArgb) : QStringLiteral("invalid");
}

} // namespace

// Tests and their rows are paired by name alone: renaming a slot without its _data partner leaves
// the test with no rows to fetch from.
class TestWidgetSkin : public QObject
{
    Q_OBJECT

private slots:
    void colorTextAgreesWithQColor_data();
    void colorTextAgreesWithQColor();
    void emptyEntryHasEveryDefault();
    void unknownKeysAreIgnored();
    void stringFieldsReadTheirOwnKeys();
    void geometry_data();
    void geometry();
    void patchConfig_data();
    void patchConfig();
    void toggleImages_data();
    void toggleImages();
    void colours_data();
    void colours();
    void font_data();
    void font();
    void outlineThickness_data();
    void outlineThickness();
    void alignment_data();
    void alignment();
    void paddings_data();
    void paddings();
    void flags_data();
    void flags();
};

void TestWidgetSkin::emptyEntryHasEveryDefault()
{
    // Comparing dumps instead of single fields catches a wrong value in whichever field skinFields
    // lists; a field it leaves out is not covered here.
    QCOMPARE(skinFields(skinFrom("{}")), defaultSkinFields());
}

// Keys are matched exactly: "Text" and "X" are not "text" and "x".
void TestWidgetSkin::unknownKeysAreIgnored()
{
    // The "text" inside "nested" shows that keys are taken from the entry's own level and not from
    // objects within it.
    const WidgetSkin skin = skinFrom(R"({"Text": "caps", "colour": "red", "nested": {"text": "no"},
        "X": 1, "Y": 2, "W": 3, "H": 4, "FontFile": "f.ttf", "TextColor": "#112233"})");
    QCOMPARE(skinFields(skin), defaultSkinFields());
}

void TestWidgetSkin::stringFieldsReadTheirOwnKeys()
{
    // Each key has a value of its own, so two keys read into each other's fields would show.
    // Neither pinMode nor usePatchConfig is present, so textPatch comes straight from its own key.
    const WidgetSkin skin = skinFrom(R"({
        "image": "i.png", "imageHover": "ih.png", "imagePatch": "ip.png",
        "imageHoverPatch": "ihp.png", "textPatch": "tp", "imageTogglePatch": "itp.png",
        "imageHoverTogglePatch": "ihtp.png", "text": "Install", "tooltip": "tip",
        "stylesheet": "color: red;", "type": "button", "parent": "Panel"})");
    QCOMPARE(skin.image, QStringLiteral("i.png"));
    QCOMPARE(skin.imageHover, QStringLiteral("ih.png"));
    QCOMPARE(skin.imagePatch, QStringLiteral("ip.png"));
    QCOMPARE(skin.imageHoverPatch, QStringLiteral("ihp.png"));
    QCOMPARE(skin.textPatch, QStringLiteral("tp"));
    QCOMPARE(skin.imageTogglePatch, QStringLiteral("itp.png"));
    QCOMPARE(skin.imageHoverTogglePatch, QStringLiteral("ihtp.png"));
    QCOMPARE(skin.text, QStringLiteral("Install"));
    QCOMPARE(skin.tooltip, QStringLiteral("tip"));
    QCOMPARE(skin.stylesheet, QStringLiteral("color: red;"));
    QCOMPARE(skin.type, QStringLiteral("button"));
    QCOMPARE(skin.parent, QStringLiteral("Panel"));

    // Values that are not strings read as empty, never as their number or JSON text.
    const WidgetSkin numbers = skinFrom(R"({
        "image": 1, "imageHover": 2, "imagePatch": true, "imageHoverPatch": null,
        "textPatch": 5, "imageTogglePatch": [], "imageHoverTogglePatch": {}, "text": 7,
        "tooltip": false, "stylesheet": 0, "type": 3, "parent": 4})");
    // The whole dump is compared, so this also shows that no other dumped field moved.
    QCOMPARE(skinFields(numbers), defaultSkinFields());
}

void TestWidgetSkin::geometry_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasGeometry");
    QTest::addColumn<QRect>("geometry");

    // The rectangle and the flag follow different rules. The rectangle is filled once both w and h
    // are there, starting at 0, 0 if x and y are missing, while hasGeometry needs all four keys. A
    // size alone therefore gives a 300 by 40 rectangle with the flag still false.
    QTest::newRow("position only") << QByteArray(R"({"x": 10, "y": 20})") << false << QRect();
    QTest::newRow("width only") << QByteArray(R"({"w": 300})") << false << QRect();
    QTest::newRow("size only") << QByteArray(R"({"w": 300, "h": 40})") << false
                               << QRect(0, 0, 300, 40);
    QTest::newRow("all four") << QByteArray(R"({"x": 10, "y": 20, "w": 300, "h": 40})") << true
                              << QRect(10, 20, 300, 40);
    // The flag asks whether the keys are present, not whether their values are good. 10.5 is not a
    // whole number and "40" in the next row is not a number, so each reads as 0, neither cut to 10
    // nor converted to 40, and hasGeometry stays true.
    QTest::newRow("fractional x") << QByteArray(R"({"x": 10.5, "y": 20, "w": 300, "h": 40})")
                                  << true << QRect(0, 20, 300, 40);
    QTest::newRow("string height") << QByteArray(R"({"x": 10, "y": 20, "w": 300, "h": "40"})")
                                   << true << QRect(10, 20, 300, 0);
    // Extents that would carry the far edge past the int range end at its limit.
    constexpr int maxInt = std::numeric_limits<int>::max();
    constexpr int minInt = std::numeric_limits<int>::min();
    // QRect stores its corners, with right = x + w - 1. Here 10 + 2147483647 - 1 = 2147483656 is
    // past the int limit, so the edge is held at 2147483647; the bottom is 20 + 40 - 1 = 59. The
    // expected value is built from two points because the constructor that takes a size would do
    // the overflowing sum itself.
    QTest::newRow("right edge beyond range")
        << QByteArray(R"({"x": 10, "y": 20, "w": 2147483647, "h": 40})") << true
        << QRect(QPoint(10, 20), QPoint(maxInt, 59));
    // The bottom edge would be 0 - 2147483648 - 1, one below the smallest int, and is held at that
    // limit. The right edge is 0 + 300 - 1 = 299.
    QTest::newRow("bottom edge below range") << QByteArray(R"({"w": 300, "h": -2147483648})")
                                             << false << QRect(QPoint(0, 0), QPoint(299, minInt));
    // The largest width is not cut for its own sake, only when the edge leaves the range: -5 +
    // 2147483647 - 1 = 2147483641, which is maxInt - 6 and fits.
    QTest::newRow("extremes that fit")
        << QByteArray(R"({"x": -5, "y": 0, "w": 2147483647, "h": 1})") << true
        << QRect(QPoint(-5, 0), QPoint(maxInt - 6, 0));
}

void TestWidgetSkin::geometry()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasGeometry);
    QFETCH(QRect, geometry);

    const WidgetSkin skin = skinFrom(json);
    QCOMPARE(skin.hasGeometry, hasGeometry);
    QCOMPARE(skin.geometry, geometry);
    QCOMPARE(skin.geometry.isNull(), geometry.isNull());
}

// Older skins say "pinMode" and "textAlt"; "usePatchConfig", when present, overrides them.
void TestWidgetSkin::patchConfig_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("usePatchConfig");
    QTest::addColumn<QString>("textPatch");

    // Once usePatchConfig is present, even as false, the patch text comes from textPatch and "A"
    // is ignored.
    QTest::newRow("usePatchConfig false beats pinMode")
        << QByteArray(R"({"usePatchConfig": false, "pinMode": true, "textAlt": "A",
                          "textPatch": "B"})")
        << false << QStringLiteral("B");
    QTest::newRow("usePatchConfig true")
        << QByteArray(R"({"usePatchConfig": true, "textAlt": "A", "textPatch": "B"})") << true
        << QStringLiteral("B");
    // Without usePatchConfig, pinMode does two things: it turns the patch on and moves the source
    // of its text from textPatch to textAlt.
    QTest::newRow("pinMode alone takes textAlt")
        << QByteArray(R"({"pinMode": true, "textAlt": "A", "textPatch": "B"})") << true
        << QStringLiteral("A");
    // The source moves even when textAlt is missing: the result is empty, and "B" does not serve
    // as a fallback. QString treats null and empty as equal, so either would pass.
    QTest::newRow("pinMode without textAlt")
        << QByteArray(R"({"pinMode": true, "textPatch": "B"})") << true << QString();
    QTest::newRow("textAlt without pinMode")
        << QByteArray(R"({"textAlt": "A", "textPatch": "B"})") << false << QStringLiteral("B");
}

void TestWidgetSkin::patchConfig()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, usePatchConfig);
    QFETCH(QString, textPatch);

    const WidgetSkin skin = skinFrom(json);
    QCOMPARE(skin.usePatchConfig, usePatchConfig);
    QCOMPARE(skin.textPatch, textPatch);
}

// The newer key wins whenever it holds a string, even an empty one; otherwise the older
// key is used. Each row mixes the two pairs so that a crossed wire shows.
void TestWidgetSkin::toggleImages_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("imageToggle");
    QTest::addColumn<QString>("imageHoverToggle");

    // The empty imageToggle is a string, so it wins and x.png stays unused, while the absent hover
    // key lets y.png through. The next row turns the two around.
    QTest::newRow("empty toggle, absent hover toggle")
        << QByteArray(R"({"imageToggle": "", "imageAlt": "x.png", "imageAltHover": "y.png"})")
        << QString() << QStringLiteral("y.png");
    QTest::newRow("absent toggle, empty hover toggle")
        << QByteArray(R"({"imageAlt": "x.png", "imageHoverToggle": "", "imageAltHover": "y.png"})")
        << QStringLiteral("x.png") << QString();
    // Here a value of the wrong kind counts as no value: 1, or null in the next row, gives way to
    // the older key. A test for mere presence would yield empty text instead.
    QTest::newRow("numbers fall back")
        << QByteArray(R"({"imageToggle": 1, "imageAlt": "x.png", "imageHoverToggle": 2,
                          "imageAltHover": "y.png"})")
        << QStringLiteral("x.png") << QStringLiteral("y.png");
    QTest::newRow("null falls back")
        << QByteArray(R"({"imageToggle": null, "imageAlt": "x.png", "imageHoverToggle": null,
                          "imageAltHover": "y.png"})")
        << QStringLiteral("x.png") << QStringLiteral("y.png");
    QTest::newRow("strings win") << QByteArray(R"({"imageToggle": "t.png", "imageAlt": "x.png",
                          "imageHoverToggle": "h.png", "imageAltHover": "y.png"})")
                                 << QStringLiteral("t.png") << QStringLiteral("h.png");
    QTest::newRow("neither key") << QByteArray("{}") << QString() << QString();
}

void TestWidgetSkin::toggleImages()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, imageToggle);
    QFETCH(QString, imageHoverToggle);

    const WidgetSkin skin = skinFrom(json);
    QCOMPARE(skin.imageToggle, imageToggle);
    QCOMPARE(skin.imageHoverToggle, imageHoverToggle);
}

// The key's presence turns the colour on even when its text does not parse.
void TestWidgetSkin::colours_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasTextColor");
    QTest::addColumn<QColor>("textColor");
    QTest::addColumn<bool>("hasOutlineColor");
    QTest::addColumn<QColor>("outlineColor");

    // A true flag does not promise a usable colour: "nocolour" and the number 5 both leave it set
    // beside an invalid colour. Code that uses the colour has to check its validity as well as the
    // flag.
    QTest::newRow("text colour unparsable")
        << QByteArray(R"({"textColor": "nocolour"})") << true << QColor() << false << QColor();
    QTest::newRow("text colour hex") << QByteArray(R"({"textColor": "#112233"})") << true
                                     << QColor(0x11, 0x22, 0x33) << false << QColor();
    QTest::newRow("text colour a number")
        << QByteArray(R"({"textColor": 5})") << true << QColor() << false << QColor();
    QTest::newRow("outline colour unparsable")
        << QByteArray(R"({"outlineColor": "nocolour"})") << false << QColor() << true << QColor();
    QTest::newRow("outline colour hex") << QByteArray(R"({"outlineColor": "#112233"})") << false
                                        << QColor() << true << QColor(0x11, 0x22, 0x33);
    // With eight digits the alpha comes first, so #80ff0000 is red with alpha 0x80 and not a
    // colour that starts with 0x80 red.
    QTest::newRow("both, with alpha")
        << QByteArray(R"({"textColor": "#80ff0000", "outlineColor": "blue"})") << true
        << QColor(255, 0, 0, 0x80) << true << QColor(0, 0, 255);
}

void TestWidgetSkin::colours()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasTextColor);
    QFETCH(QColor, textColor);
    QFETCH(bool, hasOutlineColor);
    QFETCH(QColor, outlineColor);

    const WidgetSkin skin = skinFrom(json);
    QCOMPARE(skin.hasTextColor, hasTextColor);
    // Both sides go through colourText, so they match when their ARGB values are equal or when
    // both are invalid.
    QCOMPARE(colourText(colorFromText(skin.textColor)), colourText(textColor));
    QCOMPARE(skin.hasOutlineColor, hasOutlineColor);
    QCOMPARE(colourText(colorFromText(skin.outlineColor)), colourText(outlineColor));
}

void TestWidgetSkin::font_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasFont");
    QTest::addColumn<QString>("fontFile");
    QTest::addColumn<int>("fontSize");

    // fontSize counts only beside a fontFile: here 20 is dropped and the size stays at 12.
    QTest::newRow("size without file")
        << QByteArray(R"({"fontSize": 20})") << false << QString() << 12;
    QTest::newRow("file without size")
        << QByteArray(R"({"fontFile": "f.ttf"})") << true << QStringLiteral("f.ttf") << 12;
    QTest::newRow("whole size") << QByteArray(R"({"fontFile": "f.ttf", "fontSize": 14})") << true
                                << QStringLiteral("f.ttf") << 14;
    QTest::newRow("size as text") << QByteArray(R"({"fontFile": "f.ttf", "fontSize": "big"})")
                                  << true << QStringLiteral("f.ttf") << 12;
    // A size that is not a whole number falls back to 12 and is not rounded. Geometry and paddings
    // differ: there such a value becomes 0.
    QTest::newRow("fractional size") << QByteArray(R"({"fontFile": "f.ttf", "fontSize": 14.5})")
                                     << true << QStringLiteral("f.ttf") << 12;
    QTest::newRow("largest int size")
        << QByteArray(R"({"fontFile": "f.ttf", "fontSize": 2147483647})") << true
        << QStringLiteral("f.ttf") << 2147483647;
    // 2147483648 is one above the largest int and -2147483649 in the next row one below the
    // smallest. Neither may wrap round, so both give 12.
    QTest::newRow("size 2^31") << QByteArray(R"({"fontFile": "f.ttf", "fontSize": 2147483648})")
                               << true << QStringLiteral("f.ttf") << 12;
    QTest::newRow("size below int range")
        << QByteArray(R"({"fontFile": "f.ttf", "fontSize": -2147483649})") << true
        << QStringLiteral("f.ttf") << 12;
    // hasFont follows the presence of fontFile whatever its kind, so a number leaves it true with
    // an empty name. The size is still read by itself.
    QTest::newRow("file not a string")
        << QByteArray(R"({"fontFile": 3, "fontSize": 14})") << true << QString() << 14;
}

void TestWidgetSkin::font()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasFont);
    QFETCH(QString, fontFile);
    QFETCH(int, fontSize);

    const WidgetSkin skin = skinFrom(json);
    QCOMPARE(skin.hasFont, hasFont);
    QCOMPARE(skin.fontFile, fontFile);
    QCOMPARE(skin.fontSize, fontSize);
}

void TestWidgetSkin::outlineThickness_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("thickness");

    // There are two fallbacks. An absent key gives -1, which stays distinct from a given 0; a key
    // that is present without a whole number gives 0, and even null counts as present.
    QTest::newRow("absent") << QByteArray("{}") << -1;
    QTest::newRow("whole") << QByteArray(R"({"outlineThickness": 3})") << 3;
    QTest::newRow("text") << QByteArray(R"({"outlineThickness": "3"})") << 0;
    QTest::newRow("fraction") << QByteArray(R"({"outlineThickness": 2.5})") << 0;
    QTest::newRow("null") << QByteArray(R"({"outlineThickness": null})") << 0;
}

void TestWidgetSkin::outlineThickness()
{
    QFETCH(QByteArray, json);
    QFETCH(int, thickness);

    QCOMPARE(skinFrom(json).outlineThickness, thickness);
}

void TestWidgetSkin::alignment_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("alignH");
    QTest::addColumn<QString>("alignV");

    // Only a string replaces a default, but an empty one is still a string and is kept. Code that
    // uses these fields has to cope with text that names no alignment.
    QTest::newRow("absent") << QByteArray("{}") << QStringLiteral("center")
                            << QStringLiteral("middle");
    QTest::newRow("strings kept") << QByteArray(R"({"alignH": "left", "alignV": "bottom"})")
                                  << QStringLiteral("left") << QStringLiteral("bottom");
    QTest::newRow("not strings") << QByteArray(R"({"alignH": 1, "alignV": true})")
                                 << QStringLiteral("center") << QStringLiteral("middle");
    QTest::newRow("empty strings kept")
        << QByteArray(R"({"alignH": "", "alignV": ""})") << QString() << QString();
}

void TestWidgetSkin::alignment()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, alignH);
    QFETCH(QString, alignV);

    const WidgetSkin skin = skinFrom(json);
    QCOMPARE(skin.alignH, alignH);
    QCOMPARE(skin.alignV, alignV);
}

void TestWidgetSkin::paddings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");

    QTest::newRow("whole numbers")
        << QByteArray(R"({"paddingLeft": 1, "paddingRight": 2, "paddingTop": 3,
                          "paddingBottom": 4})")
        << 1 << 2 << 3 << 4;
    // Fractions are neither rounded nor truncated: 4.9 reads as 0, not as 4 or 5.
    QTest::newRow("fractions") << QByteArray(R"({"paddingLeft": 1.5, "paddingRight": 2.5,
                                                 "paddingTop": 0.1, "paddingBottom": 4.9})")
                               << 0 << 0 << 0 << 0;
    QTest::newRow("strings") << QByteArray(
                                    R"({"paddingLeft": "1", "paddingRight": "2", "paddingTop": "3",
                          "paddingBottom": "4"})")
                             << 0 << 0 << 0 << 0;
    // The sides are read independently, so the unusable right and top values leave left at 8 and
    // bottom at 6.
    QTest::newRow("mixed") << QByteArray(
                                  R"({"paddingLeft": 8, "paddingRight": "2", "paddingTop": 3.5,
                          "paddingBottom": 6})")
                           << 8 << 0 << 0 << 6;
}

void TestWidgetSkin::paddings()
{
    QFETCH(QByteArray, json);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, top);
    QFETCH(int, bottom);

    const WidgetSkin skin = skinFrom(json);
    QCOMPARE(skin.paddingLeft, left);
    QCOMPARE(skin.paddingRight, right);
    QCOMPARE(skin.paddingTop, top);
    QCOMPARE(skin.paddingBottom, bottom);
}

// Only JSON true sets a flag, and it sets that flag alone.
void TestWidgetSkin::flags_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");

    // Each key gets four rows, 16 in all, and the value travels as raw JSON text so that a row can
    // choose its kind.
    const char *keys[] = {"isHidden", "wordWrap", "showAtStartup", "progressInverted"};
    for (const char *key : keys) {
        QTest::addRow("%s: true", key) << QString::fromLatin1(key) << QByteArray("true") << true;
        QTest::addRow("%s: false", key) << QString::fromLatin1(key) << QByteArray("false") << false;
        // The string "true" and the number 1 are near misses that a loose conversion to bool would
        // let through.
        QTest::addRow("%s: \"true\"", key)
            << QString::fromLatin1(key) << QByteArray("\"true\"") << false;
        QTest::addRow("%s: 1", key) << QString::fromLatin1(key) << QByteArray("1") << false;
    }
}

void TestWidgetSkin::flags()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);

    // Splices the raw value in behind the quoted key, giving for instance {"isHidden": true}.
    const WidgetSkin skin = skinFrom("{\"" + key.toLatin1() + "\": " + value + "}");

    WidgetSkin want;
    // The last arm takes whatever key the others did not name. A key added to the list in
    // flags_data needs an arm here too, or its rows would be checked against progressInverted.
    bool *flag = key == QLatin1String("isHidden")        ? &want.isHidden
                 : key == QLatin1String("wordWrap")      ? &want.wordWrap
                 : key == QLatin1String("showAtStartup") ? &want.showAtStartup
                                                         : &want.progressInverted;
    *flag = expected;
    // want is a default skin with one flag assigned, so comparing whole dumps also catches a key
    // that changes a second field.
    QCOMPARE(skinFields(skin), skinFields(want));
}

void TestWidgetSkin::colorTextAgreesWithQColor_data()
{
    // nyxpack check, which has no GUI module, tells colours apart as the window will.
    QTest::addColumn<QString>("text");
    // The list comes from the Qt in use, so names it gains are covered without a change here.
    for (const QString &name : QColor::colorNames())
        QTest::addRow("%s", qPrintable(name)) << name;
    // QColor takes hex texts of 3, 6, 8, 9 or 12 digits; the other lengths, the stray g and the
    // lone # probe what it turns down. The names vary in case and spaces. Quotes in the row name
    // tell "red " from " red" and keep these rows apart from the plain colour names above.
    for (const char *text :
         {"#123",  "#112233", "#80112233", "#111222333",  "#111122223333", "#12",
          "#1234", "#12345",  "#1234567",  "#1234567890", "#11223g",       "#",
          "",      "Red",     "ALICEBLUE", "alice blue",  "rebeccapurple", "nocolour",
          "red ",  " red",    "#ABCDEF",   "transparent", "Transparent",   "rgb(1,2,3)",
          "12",    "grey50"})
        QTest::addRow("text '%s'", text) << QString::fromLatin1(text);
}

void TestWidgetSkin::colorTextAgreesWithQColor()
{
    QFETCH(QString, text);
    // The rows list no expected verdict. The two functions only have to agree on each text, so a
    // colour that both accept or both refuse passes.
    QCOMPARE(isColorText(text), colorFromText(text).isValid());
}

// A QCoreApplication is enough, since QColor parses and names colours without a QGuiApplication.
QTEST_GUILESS_MAIN(TestWidgetSkin)
#include "tst_widgetskin.moc"
