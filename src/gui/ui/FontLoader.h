#pragma once

#include <QFont>
#include <QString>

// The family a font file provides (in the asset bundle or on disk), empty when the file is no
// font. Each file is registered with the font database once per process.
QString loadFontFamily(const QString &path);
// A font of that family ("Arial" when it cannot be loaded) at the given point size.
QFont makeFont(const QString &path, int pointSize);
