#include "PluginPreload.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QThread>

#include <string>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

PluginEnvironment PluginEnvironment::current(int argc, char **argv)
{
    PluginEnvironment environment;
    environment.pluginPath = qEnvironmentVariable("QT_PLUGIN_PATH");
    environment.platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0)
            environment.platform = QString::fromLocal8Bit(argv[i + 1]);
    }
    environment.display = qEnvironmentVariable("DISPLAY");
    environment.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    environment.inputMethod = qEnvironmentVariable("QT_IM_MODULE");
    return environment;
}

QStringList pluginsToPreload(const QString &qtPluginDir, const QString &executableDir,
                             const PluginEnvironment &environment)
{
    if (!environment.pluginPath.isEmpty() || qtPluginDir.isEmpty())
        return {};
    if (!executableDir.isEmpty() && QFileInfo::exists(executableDir + QStringLiteral("/qt.conf")))
        return {};
    // The name may carry options after a colon ("offscreen:size=...").
    const QString platform = environment.platform.section(QLatin1Char(':'), 0, 0);
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};

    QStringList files;
    auto addFile = [&files](const QString &path) {
        if (QFileInfo(path).isFile())
            files.append(path);
    };
    // Qt picks X11 when asked to, or by default on a display that is no Wayland session.
    const bool x11 = platform == QLatin1String("xcb")
                     || (platform.isEmpty() && !environment.display.isEmpty()
                         && environment.sessionType != QLatin1String("wayland"));
    if (x11) {
        addFile(qtPluginDir + QStringLiteral("/platforms/libqxcb.so"));
        if (environment.inputMethod.isEmpty() || environment.inputMethod == QLatin1String("compose"))
            addFile(qtPluginDir
                    + QStringLiteral("/platforminputcontexts/libcomposeplatforminputcontextplugin.so"));
    }
    // The image plugins the window reads by name: the window icon's and JPEG's. The others are
    // only asked when an image is read with format detection, which start-up lists on a worker
    // once it knows the skin needs them.
    addFile(qtPluginDir + QStringLiteral("/imageformats/libqico.so"));
    addFile(qtPluginDir + QStringLiteral("/imageformats/libqjpeg.so"));
    return files;
}

namespace {
std::thread &preloadThread()
{
    static std::thread thread;
    return thread;
}
} // namespace

void startPluginPreload(const QString &executableDir, const PluginEnvironment &environment)
{
#ifdef Q_OS_LINUX
    std::thread &thread = preloadThread();
    // With fewer processors the worker takes one from the application object's construction and
    // the bundle's unsealing instead of using the construction's waits (measured on two cores).
    if (thread.joinable() || QThread::idealThreadCount() < 4)
        return;
    const QStringList files =
        pluginsToPreload(QLibraryInfo::path(QLibraryInfo::PluginsPath), executableDir, environment);
    if (files.isEmpty())
        return;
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
    Q_UNUSED(environment);
#endif
}

void finishPluginPreload()
{
    std::thread &thread = preloadThread();
    if (thread.joinable())
        thread.join();
}
