#pragma once

#include <QString>

// Turns a loosely written, per-widget style sheet from the configuration into Qt rules scoped
// to that widget's id selector ("#" + objectName):
//  - bare declarations become "#name { ... }", always the first rule;
//  - blocks keep their selector, with every Qt class name (QPushButton, QScrollBar, ...)
//    replaced by "#name", and an empty selector meaning "#name";
//  - the plain words hover, pressed, disabled, checked, unchecked, focus and selected in front
//    of a block, in any letter case, become pseudo-states "#name:word", always the last rules.
// Comments are dropped first. Nested braces are not understood. Returns an empty string for
// a blank text. Reentrant and safe to call from any thread.
QString rewriteStyleSheet(const QString &objectName, const QString &styleSheet);
