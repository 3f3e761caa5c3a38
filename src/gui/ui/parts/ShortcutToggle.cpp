/*
 * Stores whether a desktop shortcut is wanted and fades the button to the matching image. No
 * shortcut is created here; InstallProgress reads the switch once a run has completed.
 */
#include "ShortcutToggle.h"

#include "WindowSwitches.h"
#include "config/ConfigStore.h"
#include "config/WidgetSkin.h"
#include "ui/ButtonHovered.h"
#include "ui/FormAssets.h"
#include "ui/StyleSheet.h"

#include <QPushButton>

ShortcutToggle::ShortcutToggle(QPushButton *button, WindowSwitches &switches)
    : m_button(button)
    , m_switches(switches)
{
}

void ShortcutToggle::setWanted(bool checked)
{
    // Stored first and regardless of any skin record, which affects only the picture.
    m_switches.shortcutWanted = checked;

    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(QStringLiteral("ShortCutButton"));
    QString onImage = QLatin1String(FormAssets::ShortcutOn);
    QString offImage = QLatin1String(FormAssets::ShortcutOff);
    QString style;
    if (skin) {
        if (!skin->imageToggle.isEmpty())
            onImage = skin->imageToggle;
        if (!skin->image.isEmpty())
            offImage = skin->image;
        // Later choices win: form default, then record, then patch image. An empty field keeps the
        // earlier choice, so a record with only imagePatch set changes just the off image.
        if (m_switches.fileSelectMode && skin->usePatchConfig) {
            if (!skin->imageTogglePatch.isEmpty())
                onImage = skin->imageTogglePatch;
            if (!skin->imagePatch.isEmpty())
                offImage = skin->imagePatch;
        }
        style = rewriteStyleSheet(QStringLiteral("ShortCutButton"), skin->stylesheet);
    }
    crossFadeToImage(m_button, checked ? onImage : offImage, style, 140);
}
