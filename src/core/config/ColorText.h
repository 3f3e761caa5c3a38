#pragma once

#include <QString>

// Whether text names a colour the window can read, as Qt's colour parser does: "#" and 3, 6,
// 8, 9 or 12 hexadecimal digits, or one of the SVG colour names or "transparent" (any letter
// case, spaces ignored). For the engine and nyxpack, which do not link Qt's GUI module;
// tst_widgetskin holds it against QColor.
bool isColorText(const QString &text);
