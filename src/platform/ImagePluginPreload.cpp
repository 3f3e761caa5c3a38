/*
 * Opens Qt's image format plugin files with the system loader on a worker thread while the caller
 * goes on with its start. startImagePluginPreload() has imagePluginsToPreload() pick the files on
 * the calling thread, then hands the worker a plain list of paths. Start and finish share one
 * static thread object, which start fills and finish joins.
 */
#include "ImagePluginPreload.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <string>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

QStringList imagePluginsToPreload(const QString &qtPluginDir, const QString &executableDir,
                                  const QString &envPluginPath, const QString &platform)
{
    if (!envPluginPath.isEmpty() || qtPluginDir.isEmpty())
        return {};
    // The name may carry options after a colon ("offscreen:size=...").
    const QString name = platform.section(QLatin1Char(':'), 0, 0);
    if (name == QLatin1String("offscreen") || name == QLatin1String("minimal"))
        return {};
    if (!executableDir.isEmpty() && QFileInfo::exists(executableDir + QStringLiteral("/qt.conf")))
        return {};
    const QDir dir(qtPluginDir + QStringLiteral("/imageformats"));
    QStringList files;
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    for (const QFileInfo &entry : entries)
        files.append(entry.absoluteFilePath());
    return files;
}

QString requestedPlatform(int argc, char **argv)
{
    // Stops one short of the end, so a trailing "-platform" without a value is passed over and the
    // environment decides.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

namespace {
std::thread &preloadThread()
{
    static std::thread thread;
    return thread;
}
} // namespace

void startImagePluginPreload(const QString &executableDir, const QString &platform)
{
#ifdef Q_OS_LINUX
    std::thread &thread = preloadThread();
    // Stays joinable until finishImagePluginPreload() joins it, even once the worker has run out;
    // assigning over a joinable std::thread would end the process.
    if (thread.joinable())
        return;
    const QStringList files =
        imagePluginsToPreload(QLibraryInfo::path(QLibraryInfo::PluginsPath), executableDir,
                              qEnvironmentVariable("QT_PLUGIN_PATH"), platform);
    if (files.isEmpty())
        return;
    // Encoded before the thread starts and captured by value, so the worker has its own plain
    // strings and needs nothing from Qt.
    std::vector<std::string> paths;
    for (const QString &file : files)
        paths.push_back(QFile::encodeName(file).toStdString());
    thread = std::thread([paths] {
        // The flags Qt loads plugins with; the handles stay open, as Qt keeps its plugins.
        for (const std::string &path : paths)
            dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    });
#else
    Q_UNUSED(executableDir);
    Q_UNUSED(platform);
#endif
}

void finishImagePluginPreload()
{
    std::thread &thread = preloadThread();
    if (thread.joinable())
        thread.join();
}
