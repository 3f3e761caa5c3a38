#include "SessionBusWarmup.h"

#ifdef NYXOR_HAVE_QTDBUS
#include <QDBusConnection>
#endif

SessionBusWarmup::SessionBusWarmup()
{
#ifdef NYXOR_HAVE_QTDBUS
    // The connection is the process's one session bus connection: whoever asks later (the
    // accessibility bridge) gets this one.
    m_worker = std::thread([] { QDBusConnection::sessionBus(); });
#endif
}

SessionBusWarmup::~SessionBusWarmup()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool accessibilityUsesSessionBus(const QString &platformName)
{
#ifdef NYXOR_HAVE_QTDBUS
    return platformName == QLatin1String("xcb") ||
           platformName.startsWith(QLatin1String("wayland"));
#else
    Q_UNUSED(platformName);
    return false;
#endif
}
