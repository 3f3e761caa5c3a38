/*
 * Turns a WidgetSkin into text lines for tests to compare, and builds the lines expected when a
 * record holds nothing usable. Both lists come from skinFields, so their fields and order agree. A
 * field added to WidgetSkin needs a line in skinFields, or it goes uncompared, and a value in
 * defaultSkinFields, or the expected value is merely the struct's own default.
 */
#pragma once

#include "config/WidgetSkin.h"

#include <QStringList>

// Every field of a skin as "name=value" lines, so a whole record can be compared in one
// QCOMPARE and a mismatch names the field that differs.
inline QStringList skinFields(const WidgetSkin &s)
{
    auto b = [](bool v) {
        return v ? QStringLiteral("true") : QStringLiteral("false");
    };
    // A rectangle at (10, 20) of 300 by 40 reads "10,20 300x40"; a default QRect reads "0,0 0x0".
    auto r = [](const QRect &v) {
        return QStringLiteral("%1,%2 %3x%4").arg(v.x()).arg(v.y()).arg(v.width()).arg(v.height());
    };
    auto n = [](int v) {
        return QString::number(v);
    };
    // Lists are compared index by index, so the order here decides which field a mismatch points
    // to. Empty strings still produce a line, such as "image=", which keeps the length constant.
    return {
        QStringLiteral("hasGeometry=") + b(s.hasGeometry),
        QStringLiteral("geometry=") + r(s.geometry),
        QStringLiteral("image=") + s.image,
        QStringLiteral("imageHover=") + s.imageHover,
        QStringLiteral("usePatchConfig=") + b(s.usePatchConfig),
        QStringLiteral("imagePatch=") + s.imagePatch,
        QStringLiteral("imageHoverPatch=") + s.imageHoverPatch,
        QStringLiteral("textPatch=") + s.textPatch,
        QStringLiteral("imageTogglePatch=") + s.imageTogglePatch,
        QStringLiteral("imageHoverTogglePatch=") + s.imageHoverTogglePatch,
        QStringLiteral("imageToggle=") + s.imageToggle,
        QStringLiteral("imageHoverToggle=") + s.imageHoverToggle,
        QStringLiteral("text=") + s.text,
        QStringLiteral("hasFont=") + b(s.hasFont),
        QStringLiteral("fontFile=") + s.fontFile,
        QStringLiteral("fontSize=") + n(s.fontSize),
        QStringLiteral("hasTextColor=") + b(s.hasTextColor),
        QStringLiteral("textColor=") + s.textColor,
        QStringLiteral("hasOutlineColor=") + b(s.hasOutlineColor),
        QStringLiteral("outlineColor=") + s.outlineColor,
        QStringLiteral("outlineThickness=") + n(s.outlineThickness),
        QStringLiteral("isHidden=") + b(s.isHidden),
        QStringLiteral("tooltip=") + s.tooltip,
        QStringLiteral("stylesheet=") + s.stylesheet,
        QStringLiteral("type=") + s.type,
        QStringLiteral("parent=") + s.parent,
        QStringLiteral("alignH=") + s.alignH,
        QStringLiteral("alignV=") + s.alignV,
        QStringLiteral("wordWrap=") + b(s.wordWrap),
        QStringLiteral("paddingLeft=") + n(s.paddingLeft),
        QStringLiteral("paddingRight=") + n(s.paddingRight),
        QStringLiteral("paddingTop=") + n(s.paddingTop),
        QStringLiteral("paddingBottom=") + n(s.paddingBottom),
        QStringLiteral("showAtStartup=") + b(s.showAtStartup),
        QStringLiteral("progressInverted=") + b(s.progressInverted),
    };
}

// What an entry with no usable keys must give, written out rather than taken from the struct
// so that a wrong default in the struct itself is caught.
inline QStringList defaultSkinFields()
{
    WidgetSkin s;
    s.hasGeometry = false;
    s.geometry = QRect();
    // Pointers let the loop clear the struct's own strings; a list of plain QString values would
    // only hold copies.
    for (QString *text :
         {&s.image, &s.imageHover, &s.imagePatch, &s.imageHoverPatch, &s.textPatch,
          &s.imageTogglePatch, &s.imageHoverTogglePatch, &s.imageToggle, &s.imageHoverToggle,
          &s.text, &s.fontFile, &s.tooltip, &s.stylesheet, &s.type, &s.parent})
        text->clear();
    s.usePatchConfig = false;
    s.hasFont = false;
    // Compared even though hasFont is false, so a parser that leaves another size behind fails the
    // test.
    s.fontSize = 12;
    s.hasTextColor = false;
    s.textColor.clear();
    s.hasOutlineColor = false;
    s.outlineColor.clear();
    s.outlineThickness = -1;
    s.isHidden = false;
    // The alignments are words, not empty strings, so they are set apart from the loop above.
    s.alignH = QStringLiteral("center");
    s.alignV = QStringLiteral("middle");
    s.wordWrap = false;
    s.paddingLeft = s.paddingRight = s.paddingTop = s.paddingBottom = 0;
    s.showAtStartup = false;
    s.progressInverted = false;
    return skinFields(s);
}
