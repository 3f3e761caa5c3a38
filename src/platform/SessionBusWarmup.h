#pragma once

#include <QString>

#include <thread>

// On Linux desktops Qt's accessibility support watches the session bus, and connects to it the
// first time a widget reports a change: for the window that is in the middle of building its
// form, and the GUI thread waits there while Qt's bus thread makes the connection. Where no
// session bus address is known, the bus library first tries to start a bus (a fork and an exec
// that fails): on a busy machine that wait was the longest of the whole start-up (10 ms).
// SessionBusWarmup makes the same connection on a worker as soon as the application object
// exists; the form then finds it made, and what the connection does afterwards is unchanged.
//
// Built with Qt's bus module on Linux and other Unix desktops only; elsewhere it does nothing.
class SessionBusWarmup
{
public:
    // Starts connecting on a worker; returns at once. After the application object exists.
    SessionBusWarmup();
    // Waits for the worker: it connects through Qt's bus thread, which must not be taken down
    // (with the application object) under it.
    ~SessionBusWarmup();
    SessionBusWarmup(const SessionBusWarmup &) = delete;
    SessionBusWarmup &operator=(const SessionBusWarmup &) = delete;

private:
    std::thread m_worker;
};

// True when Qt's accessibility on this platform plugin (QGuiApplication::platformName()) goes
// through the session bus, so the warm-up is worth a thread; false on headless platforms.
bool accessibilityUsesSessionBus(const QString &platformName);
