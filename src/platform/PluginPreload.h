#pragma once

#include <QString>
#include <QStringList>

// Building the application object loads Qt's platform plugin and its input method plugin, and the
// window then reads its icon and its JPEG images through their image format plugins.
// On Linux a worker started before the application object exists loads those plugin files with
// the system's loader, beside the application object's own construction (which on a display
// server mostly waits for the server); Qt's own loading of the same files then finds them
// loaded. Nothing of Qt's plugin machinery runs on the worker (it must not race the
// application's construction), only the system loader.

// What start-up knows about the environment before the application object exists.
struct PluginEnvironment
{
    QString pluginPath;  // QT_PLUGIN_PATH
    QString platform;    // the "-platform" argument or QT_QPA_PLATFORM
    QString display;     // DISPLAY
    QString sessionType; // XDG_SESSION_TYPE
    QString inputMethod; // QT_IM_MODULE

    static PluginEnvironment current(int argc, char **argv);
};

// The plugin files to load early: the X11 platform plugin and its default input method when Qt
// is going to use them, then the icon's and JPEG's image format plugins. None when Qt could
// load plugins from elsewhere than its own plugin folder (a plugin path in the environment, or a qt.conf next to the
// executable, which only the application object reads), and none on a platform without a
// display server ("offscreen", "minimal"): there the application object is built in a couple of
// milliseconds, and loading beside it only holds up its own loading of the platform plugin.
QStringList pluginsToPreload(const QString &qtPluginDir, const QString &executableDir,
                             const PluginEnvironment &environment);

// In main, before the application object; once. Does nothing where unsupported, and with fewer
// than four processors to run on.
void startPluginPreload(const QString &executableDir, const PluginEnvironment &environment);
// Waits for the worker; harmless when it never started.
void finishPluginPreload();
