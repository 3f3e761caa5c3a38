// The session bus warm-up: the connection is made on a worker while the caller goes on, and the
// later callers get that connection without a wait of their own.

#include "platform/SessionBusWarmup.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A bus that takes one connection, never answers it and closes it after holdMs: the bus
// library's handshake waits that long.
class SilentBus
{
public:
    // Binds and listens before it returns, so a client may connect as soon as the constructor is
    // done. Every early return leaves m_listening false and m_thread not started, which is why a
    // test must check isListening() first.
    SilentBus(const QString &path, int holdMs)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The name must be strictly shorter than the array, so that the zeroed address still ends
        // it with a zero byte. With the 108 bytes Linux has, a name of 107 bytes fits and one of
        // 108 is refused.
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0)
            return;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
            ::listen(listener, 4) != 0) {
            ::close(listener);
            return;
        }
        m_listening = true;
        m_thread = std::thread([this, listener, holdMs] {
            pollfd waiting{listener, POLLIN, 0};
            // The wait ends after 10 seconds if nobody connects; m_accepted then stays false and
            // the joins below still return.
            if (::poll(&waiting, 1, 10000) == 1) {
                const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                m_accepted = peer >= 0;
                // The peer is held open without a byte read or written, so the client's handshake
                // can neither succeed nor fail until the close below.
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                if (peer >= 0)
                    ::close(peer);
            }
            ::close(listener);
        });
    }
    ~SilentBus()
    {
        // The thread uses this object's members, and destroying a std::thread that is still
        // joinable ends the program.
        if (m_thread.joinable())
            m_thread.join();
    }
    bool isListening() const { return m_listening; }
    // Whether someone connected; call once the bus is done.
    bool accepted()
    {
        // Joining first makes the answer final. A second call finds nothing left to join and
        // returns the same value.
        if (m_thread.joinable())
            m_thread.join();
        return m_accepted;
    }

private:
    bool m_listening = false;
    std::atomic<bool> m_accepted{false};
    std::thread m_thread;
};
} // namespace

class SessionBusWarmupTest : public QObject
{
    Q_OBJECT

private slots:
    void platforms_data();
    void platforms();
    void connectsOnAWorkerWhileTheCallerGoesOn();
};

void SessionBusWarmupTest::platforms_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("wanted");
    QTest::newRow("X11") << "xcb" << true;
    QTest::newRow("Wayland") << "wayland" << true;
    // A Wayland name with a suffix has to count as well as the plain one.
    QTest::newRow("Wayland with EGL") << "wayland-egl" << true;
    QTest::newRow("offscreen") << "offscreen" << false;
    QTest::newRow("minimal") << "minimal" << false;
    QTest::newRow("Windows") << "windows" << false;
    QTest::newRow("none") << "" << false;
}

void SessionBusWarmupTest::platforms()
{
    QFETCH(QString, platform);
    QFETCH(bool, wanted);
    QCOMPARE(accessibilityUsesSessionBus(platform), wanted);
}

void SessionBusWarmupTest::connectsOnAWorkerWhileTheCallerGoesOn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString socketPath = dir.filePath(QStringLiteral("bus"));
    // The limit used below is a third of this, 500 ms: a caller that waited for the bus would need
    // about 1500 ms, while one that goes on stays far under it.
    constexpr int holdMs = 1500;
    SilentBus bus(socketPath, holdMs);
    QVERIFY(bus.isListening());
    // Set before anything asks for the session bus, because the address is looked up when that
    // connection is first made.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(socketPath));

    QElapsedTimer clock;
    clock.start();
    // Held in an optional so that reset() can end the warm-up in the middle of the test.
    std::optional<SessionBusWarmup> warmup;
    warmup.emplace();
    QVERIFY2(clock.elapsed() < holdMs / 3, "the constructor waited for the bus");
    warmup.reset();
    QVERIFY2(bus.accepted(), "nobody connected to the bus");

    // Everyone after finds the connection's outcome already there.
    clock.restart();
    const QDBusConnection connection = QDBusConnection::sessionBus();
    QVERIFY2(clock.elapsed() < holdMs / 3, "the connection was made again");
    // The bus closed without an answer, so the outcome to be found is a failed connection with its
    // error kept.
    QVERIFY(!connection.isConnected());
    QVERIFY(connection.lastError().isValid());
}

QTEST_GUILESS_MAIN(SessionBusWarmupTest)
#include "tst_sessionbuswarmup.moc"
