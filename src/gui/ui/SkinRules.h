#pragma once

#include <QString>
#include <Qt>

class QPushButton;
struct WidgetSkin;

// Style-sheet helpers shared by the skin pass, the image buttons and the install command.

// The property of a form widget that holds its built-in style sheet (see
// SkinPass::applyBuiltInStyleSheets).
inline constexpr char builtInStyleSheetProperty[] = "builtInStyleSheet";
// A record that is not hidden replaces its widget's style sheet (cleared first, see
// SkinPass::applyWidgetSkin); a hidden one, or none, leaves the widget's built-in sheet.
bool recordReplacesStyleSheet(const WidgetSkin *skin);
// The style sheet the whole window carries: the global font rule, filled by the skin pass.
extern QString windowStyleSheet;
// Object name of the label a cross-fade lays over a button.
extern const QString crossfadeOverlayName;

// The path without a leading ":/" (exact test); any other path unchanged.
QString stripResourcePrefix(const QString &path);
// Horizontal and vertical flags from the configured words ("left"/"right", "top"/"bottom").
Qt::Alignment alignmentFromWords(const QString &alignH, const QString &alignV);
// The word a push button's text-align rule uses for alignH.
QString alignWord(const QString &alignH);
// Base style plus the image rule; replaces the button's style sheet only when non-empty.
void setButtonBaseImage(QPushButton *button, const QString &imagePath, const QString &baseStyle);
// Base rules plus the record's rewritten stylesheet, when it has one.
QString composeStyleSheet(const QString &objectName, const QString &baseRules);
