#include "LinkButtons.h"

#include "config/ConfigStore.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
void openConfiguredLink(const char *key, const char *defaultUrl)
{
    const QString text =
        ConfigStore::instance().constantString(QLatin1String(key), QLatin1String(defaultUrl));
    // Tolerant parsing repairs what a maker may type by hand (spaces and the like); an empty
    // or unusable address simply opens nothing.
    QDesktopServices::openUrl(QUrl(text, QUrl::TolerantMode));
}
} // namespace

void LinkButtons::openWebPage()
{
    openConfiguredLink("WebUrl", "https://nyxor.example/");
}

void LinkButtons::openFacebookPage()
{
    openConfiguredLink("FacebookUrl", "https://nyxor.example/facebook");
}

void LinkButtons::openYoutubePage()
{
    openConfiguredLink("YoutubeUrl", "https://nyxor.example/youtube");
}
