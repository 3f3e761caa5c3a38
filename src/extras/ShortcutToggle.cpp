// The desktop-shortcut toggle: its state is the wish, its image shows it. The shortcut itself
// is made after a successful install.

#include "config/ConfigStore.h"
#include "config/WidgetSkin.h"
#include "ui/ButtonHovered.h"
#include "ui/MainWindow.h"
#include "ui/StyleSheet.h"
#include "ui_MainWindow.h"

void MainWindow::on_ShortCutButton_toggled(bool checked)
{
    shortcutWanted = checked;

    const WidgetSkin *skin = ConfigStore::instance().widgetSkin(QStringLiteral("ShortCutButton"));
    // Built-in images are the fallback for each state separately: a skin that sets only
    // imageToggle still shows the built-in off image.
    QString onImage = QStringLiteral(":/Assets/Image/buttonshortcuton.png");
    QString offImage = QStringLiteral(":/Assets/Image/buttonshortcutoff.png");
    QString style;
    if (skin) {
        if (!skin->imageToggle.isEmpty())
            onImage = skin->imageToggle;
        if (!skin->image.isEmpty())
            offImage = skin->image;
        // Must come after the general images, since the later assignment wins. With image and
        // imageTogglePatch set but imagePatch empty, on shows the patch image and off keeps the
        // general one.
        if (fileSelectMode && skin->usePatchConfig) {
            if (!skin->imageTogglePatch.isEmpty())
                onImage = skin->imageTogglePatch;
            if (!skin->imagePatch.isEmpty())
                offImage = skin->imagePatch;
        }
        style = rewriteStyleSheet(QStringLiteral("ShortCutButton"), skin->stylesheet);
    }
    // Without a skin, style is still empty here and only the image choice depends on checked.
    crossFadeToImage(ui->ShortCutButton, checked ? onImage : offImage, style, 140);
}
