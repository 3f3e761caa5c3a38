/*
 * Turns configured words, image paths and style rules into the alignment flags and style sheets
 * that widgets get. Rules are joined as text with the overriding part last, because Qt lets the
 * later of two equally specific rules win: the image rule follows a button's base style, and a
 * record's sheet follows the base rules. URLs are resolved before the parts are joined.
 */
#include "SkinRules.h"

#include "StyleSheet.h"
#include "config/AssetPaths.h"
#include "config/ConfigStore.h"

#include <QPushButton>

QString windowStyleSheet;
const QString crossfadeOverlayName = QStringLiteral("__btnCrossfadeOverlay");

QString stripResourcePrefix(const QString &path)
{
    return path.startsWith(QLatin1String(":/")) ? path.mid(2) : path;
}

Qt::Alignment alignmentFromWords(const QString &alignH, const QString &alignV)
{
    // The match is case-sensitive, and an empty or unknown word keeps the centre: "left" with
    // "middle" gives AlignLeft | AlignVCenter.
    Qt::Alignment horizontal = Qt::AlignHCenter;
    if (alignH == QLatin1String("left"))
        horizontal = Qt::AlignLeft;
    else if (alignH == QLatin1String("right"))
        horizontal = Qt::AlignRight;
    Qt::Alignment vertical = Qt::AlignVCenter;
    if (alignV == QLatin1String("top"))
        vertical = Qt::AlignTop;
    else if (alignV == QLatin1String("bottom"))
        vertical = Qt::AlignBottom;
    return horizontal | vertical;
}

QString alignWord(const QString &alignH)
{
    if (alignH == QLatin1String("left") || alignH == QLatin1String("right"))
        return alignH;
    return QStringLiteral("center");
}

void setButtonBaseImage(QPushButton *button, const QString &imagePath, const QString &baseStyle)
{
    QString style = withResolvedUrls(baseStyle);
    if (!imagePath.isEmpty()) {
        const QString path = imagePath.startsWith(QLatin1String(":/"))
                                 ? imagePath
                                 : QStringLiteral(":/") + imagePath;
        // Both values go in through one arg call, so a percent sign in the name or path is not
        // taken for a placeholder.
        style += QStringLiteral("\n#%1 { border-image: %2; }")
                     .arg(button->objectName(), styleSheetUrl(path));
    }
    if (!style.isEmpty())
        button->setStyleSheet(style);
}

QString composeStyleSheet(const QString &objectName, const QString &baseRules)
{
    // The base rules may come with a bare url() of a configured image.
    const QString base = withResolvedUrls(baseRules);
    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(objectName);
    if (!skin || skin->stylesheet.isEmpty())
        return base;
    const QString rewritten = withResolvedUrls(rewriteStyleSheet(objectName, skin->stylesheet));
    return base.isEmpty() ? rewritten : base + QLatin1Char('\n') + rewritten;
}

bool recordReplacesStyleSheet(const WidgetSkin *skin)
{
    return skin && !skin->isHidden;
}
