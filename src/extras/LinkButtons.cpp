// The three link buttons open the maker's pages in the desktop's browser. The defaults are
// placeholders under nyxor.example; every release sets its own addresses in the configuration.

#include "config/ConfigStore.h"
#include "ui/MainWindow.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
void openConfiguredLink(const char *key, const char *defaultUrl)
{
    const QString text = ConfigStore::instance().constantString(QLatin1String(key),
                                                                QLatin1String(defaultUrl));
    // Tolerant parsing repairs what a maker may type by hand (spaces and the like); an empty
    // or unusable address simply opens nothing.
    QDesktopServices::openUrl(QUrl(text, QUrl::TolerantMode));
}
} // namespace

void MainWindow::on_WebButton_clicked()
{
    openConfiguredLink("WebUrl", "https://nyxor.example/");
}

void MainWindow::on_FacebookButton_clicked()
{
    openConfiguredLink("FacebookUrl", "https://nyxor.example/facebook");
}

void MainWindow::on_YoutubeButton_clicked()
{
    openConfiguredLink("YoutubeUrl", "https://nyxor.example/youtube");
}
