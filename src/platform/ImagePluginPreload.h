#pragma once

#include <QString>
#include <QStringList>

// The window's form reads one of its images with format detection, and a detecting reader loads
// every image format plugin Qt has (a dozen libraries with theirs: SVG, TIFF, WebP, ...) to ask
// each one, 4-6 ms on the GUI thread or holding it up. On Linux a worker started before the
// application object exists loads those plugin files with the system's loader meanwhile, while
// the application object is built; Qt's own loading of the same files later finds them loaded.
// Nothing of Qt's plugin machinery runs on the worker (it must not race the application's
// construction), only the system loader.

// The plugin files to load early, or none when Qt could load image plugins from elsewhere than
// its own plugin folder: a plugin path in the environment (envPluginPath, the value of
// QT_PLUGIN_PATH) or a qt.conf next to the executable (which only the application object reads)
// would make the early files the wrong ones. None either on a platform without a display server
// ("offscreen", "minimal"): there the application object is built in a couple of milliseconds,
// and loading beside it only holds up its own loading of the platform plugin.
QStringList imagePluginsToPreload(const QString &qtPluginDir, const QString &executableDir,
                                  const QString &envPluginPath, const QString &platform);

// The platform the application object will use, from a "-platform" argument or QT_QPA_PLATFORM;
// empty for the default.
QString requestedPlatform(int argc, char **argv);

// In main, before the application object; once. Does nothing where unsupported.
void startImagePluginPreload(const QString &executableDir, const QString &platform);
// Waits for the worker; harmless when it never started.
void finishImagePluginPreload();
