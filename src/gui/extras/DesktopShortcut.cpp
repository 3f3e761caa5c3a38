#include "DesktopShortcut.h"

#include "config/ConfigStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

void createDesktopShortcut(const QString &gameExePath)
{
    if (gameExePath.isEmpty() || !QFileInfo(gameExePath).isFile())
        return;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        return;
    const QString link =
        desktop + QLatin1Char('/') +
        ConfigStore::instance().constantString(QStringLiteral("FolderGame"), QString()) +
        QStringLiteral(".lnk");
    QFile::link(gameExePath, link);

    // Clears a read-only attribute on a shell shortcut. A symbolic link is left alone: its
    // permissions would be those of the game executable it points to.
    const QFileInfo info(link);
    if (info.exists() && !info.isSymbolicLink())
        QFile::setPermissions(link, QFile::permissions(link) | QFileDevice::ReadOwner |
                                        QFileDevice::WriteOwner | QFileDevice::ExeUser);
}
