/*
 * Builds the hover effects of the window's image buttons and attaches or detaches them as event
 * filters. setUp has to run first: it turns skin records, or the form's default images, into
 * ButtonHovered objects, and the other methods work on the pointers it stores. Install is treated
 * apart, since its effect is made in setUp but attached later, as the game becomes ready or a job
 * ends.
 */
#include "ImageButtons.h"

#include "config/AssetPaths.h"
#include "config/ConfigStore.h"
#include "ui/ButtonHovered.h"
#include "ui/FormAssets.h"
#include "ui/SkinRules.h"
#include "ui/StyleSheet.h"

#include <QPushButton>

ImageButtons::ImageButtons(QObject *owner, const Buttons &buttons, bool fileSelectMode)
    : m_owner(owner)
    , m_buttons(buttons)
    , m_fileSelectMode(fileSelectMode)
{
}

void ImageButtons::setUp()
{
    const ConfigStore &config = ConfigStore::instance();
    struct ImageButton
    {
        QPushButton *button;
        // The address of the member that receives the new effect, so that one loop can fill five
        // different fields.
        ButtonHovered **effects;
        const char *normal;
        const char *hover;
    };
    const ImageButton buttons[] = {
        {m_buttons.selectDir, &selectDirEffects, FormAssets::SelectFolder,
         FormAssets::SelectFolderHover},
        {m_buttons.close, &closeEffects, FormAssets::Close, FormAssets::CloseHover},
        {m_buttons.web, &webEffects, FormAssets::Web, FormAssets::Web},
        {m_buttons.facebook, &facebookEffects, FormAssets::Facebook, FormAssets::Facebook},
        {m_buttons.youtube, &youtubeEffects, FormAssets::Youtube, FormAssets::Youtube},
    };
    for (const ImageButton &b : buttons) {
        const WidgetSkin *skin = config.widgetSkin(b.button->objectName());
        // A record's images are used even when empty: the defaults are then not wanted.
        const QString normal = stripResourcePrefix(skin ? skin->image : QLatin1String(b.normal));
        const QString hover = stripResourcePrefix(skin ? skin->imageHover : QLatin1String(b.hover));
        const QString base =
            skin ? rewriteStyleSheet(b.button->objectName(), skin->stylesheet) : QString();
        *b.effects = new ButtonHovered(m_owner, normal, hover, base);
        setButtonBaseImage(b.button, normal, base);
    }

    // Install differs from the table above: an empty image in its record falls back to the form's
    // image instead of being used as it is.
    const WidgetSkin *install = config.widgetSkin(QStringLiteral("InstallButton"));
    QString normal =
        install && !install->image.isEmpty() ? install->image : QLatin1String(FormAssets::Install);
    QString hover = install && !install->imageHover.isEmpty()
                        ? install->imageHover
                        : QLatin1String(FormAssets::InstallHover);
    // The patch images replace the ones chosen above independently of each other: with only
    // imagePatch set, the hover image stays as it was.
    if (m_fileSelectMode && install && install->usePatchConfig) {
        if (!install->imagePatch.isEmpty())
            normal = install->imagePatch;
        if (!install->imageHoverPatch.isEmpty())
            hover = install->imageHoverPatch;
    }
    const QString base =
        install ? rewriteStyleSheet(QStringLiteral("InstallButton"), install->stylesheet)
                : QString();
    installEffects =
        new ButtonHovered(m_owner, stripResourcePrefix(normal), stripResourcePrefix(hover), base);
    m_buttons.install->setStyleSheet(composeStyleSheet(
        QStringLiteral("InstallButton"),
        QStringLiteral("#InstallButton { border-image: %1; }").arg(styleSheetUrl(normal))));

    // Install's effect is not attached here, as the button starts disabled just below;
    // setInstallHover(true) or setBusy(false) does it.
    m_buttons.selectDir->installEventFilter(selectDirEffects);
    m_buttons.close->installEventFilter(closeEffects);
    m_buttons.web->installEventFilter(webEffects);
    m_buttons.facebook->installEventFilter(facebookEffects);
    m_buttons.youtube->installEventFilter(youtubeEffects);
    m_buttons.install->setEnabled(false);
    m_buttons.uninstall->setEnabled(false);
    // One effect without images serves both toggles; the shortcut's picture is changed by
    // ShortcutToggle instead.
    toggleEffects = new ButtonHovered(m_owner, QString(), QString(), QString());
    m_buttons.audio->installEventFilter(toggleEffects);
    m_buttons.shortcut->installEventFilter(toggleEffects);
}

// Repeated calls with the same value do not stack up: Qt ignores the removal of a filter that is
// not installed and moves one that already is to the front instead of adding it twice.
void ImageButtons::setBusy(bool busy)
{
    if (busy) {
        m_buttons.selectDir->removeEventFilter(selectDirEffects);
        m_buttons.close->removeEventFilter(closeEffects);
        m_buttons.install->removeEventFilter(installEffects);
    } else {
        m_buttons.selectDir->installEventFilter(selectDirEffects);
        m_buttons.close->installEventFilter(closeEffects);
        m_buttons.install->installEventFilter(installEffects);
    }
}

void ImageButtons::setInstallHover(bool on)
{
    if (on)
        m_buttons.install->installEventFilter(installEffects);
    else
        m_buttons.install->removeEventFilter(installEffects);
}

// toggleEffects is left out of the list. Before setUp has run, the entries are null pointers.
QList<ButtonHovered *> ImageButtons::soundingEffects() const
{
    return {installEffects, selectDirEffects, closeEffects,
            webEffects,     facebookEffects,  youtubeEffects};
}
