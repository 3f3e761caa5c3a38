#include "SteamRoots.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

#include <vector>

namespace {

// One string value, read only. Qt's settings object would create the key it looks in when it
// is missing, leaving an empty Valve key on a machine without Steam.
QString registryString(HKEY root, const wchar_t *path, REGSAM view, const wchar_t *name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return QString();
    QString value;
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD bytes = DWORD(buffer.size() * sizeof(wchar_t));
        // REG_SZ, or REG_EXPAND_SZ expanded; always ends in a NUL.
        const LSTATUS status =
            RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
        if (status == ERROR_MORE_DATA) {
            buffer.resize(bytes / sizeof(wchar_t) + 1);
            continue;
        }
        if (status == ERROR_SUCCESS)
            value = QString::fromWCharArray(buffer.data());
        break;
    }
    RegCloseKey(key);
    return value;
}

} // namespace

QStringList steamRoots()
{
    // The client keeps its folder per user, with forward slashes and often in lower case
    // ("c:/program files (x86)/steam"); the installer's machine-wide value, with backslashes,
    // covers a user who has not run Steam yet. Either is used as read: Windows takes both
    // separators and any letter case.
    QString path = registryString(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", 0, L"SteamPath");
    if (path.isEmpty()) {
        // Steam's installer is 32-bit: its key lives in the registry's 32-bit view, which
        // 64-bit Windows keeps under SOFTWARE\WOW6432Node.
        path = registryString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Valve\\Steam", KEY_WOW64_32KEY,
                              L"InstallPath");
    }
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
