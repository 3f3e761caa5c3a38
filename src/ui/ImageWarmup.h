#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <future>
#include <utility>
#include <vector>

// Decodes the images the window shows at start on worker threads while the GUI thread gets on
// with other set-up, then hands them to the pixmap cache under the key QPixmap's own file
// loading uses, so the style sheets find them decoded. Purely an optimisation: an image whose
// key does not match is simply decoded again where it is used.
class ImageWarmup
{
public:
    void start(const QStringList &paths);
    // Waits for the decodes and fills the cache; GUI thread only.
    void finish();

private:
    std::vector<std::pair<QString, std::future<QImage>>> m_jobs;
};

// The bundle images the window's form and the configuration's records name.
QStringList startupImagePaths();
