#include "SteamRoots.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSettings>

QStringList steamRoots()
{
    const QSettings steam(QStringLiteral("HKEY_CURRENT_USER\\Software\\Valve\\Steam"),
                          QSettings::NativeFormat);
    const QString path = steam.value(QStringLiteral("SteamPath")).toString();
    if (path.isEmpty())
        return {};
    return {path};
}

bool steamLibraryWindowsForm()
{
    return true;
}
#else
#include <QDir>
#include <QFileInfo>
#include <QSet>

QStringList steamRoots()
{
    // Steam keeps no registry value here; these are where the native, Debian, Flatpak and Snap
    // packages put it, several of them usually symbolic links to one folder.
    static const char *const candidates[] = {
        "/.steam/root",
        "/.steam/steam",
        "/.local/share/Steam",
        "/.steam/debian-installation",
        "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
        "/.var/app/com.valvesoftware.Steam/data/Steam",
        "/snap/steam/common/.local/share/Steam",
    };
    const QString home = QDir::homePath();
    QStringList roots;
    QSet<QString> seen;
    for (const char *candidate : candidates) {
        const QString path = home + QLatin1String(candidate);
        const QFileInfo info(path);
        if (!info.isDir())
            continue;
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || seen.contains(real))
            continue;
        seen.insert(real);
        roots.append(path);
    }
    return roots;
}

bool steamLibraryWindowsForm()
{
    return false;
}
#endif
