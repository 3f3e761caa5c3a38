#pragma once

// A PulseAudio server of the test's own, whose only output is a null sink: what the players
// send really goes through the audio system, and the sink's monitor can be recorded. Nothing
// reaches a loudspeaker, and a machine without a sound card runs it the same way.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

struct Loudness
{
    int peak = 0;   // of 32767
    double rms = 0; // of 32767
    qint64 frames = 0;
};

class PrivateSoundServer
{
public:
    static constexpr const char *SinkName = "nyxor_null";

    ~PrivateSoundServer()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000))
                m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    // Starts the server and points this process at it (PULSE_SERVER), which must happen before
    // the first media object exists. On failure `why` says what is missing.
    bool start(QString *why)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        m_pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
        m_parec = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (daemon.isEmpty() || m_pactl.isEmpty() || m_parec.isEmpty()) {
            *why = QStringLiteral("no audio output: pulseaudio, pactl or parec is not installed "
                                  "(scripts/deps.sh installs them)");
            return false;
        }
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder for the sound server");
            return false;
        }
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        m_server = QStringLiteral("unix:") + socket;
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                                         QFileDevice::WriteOwner |
                                                                         QFileDevice::ExeOwner);

        // Its own home and runtime folders: nothing of a user's sound set-up is read or changed.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        m_daemon.setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")));
        m_daemon.start(
            daemon,
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
             QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
             QStringLiteral("-L"),
             QStringLiteral("module-null-sink rate=44100 channels=2 sink_name=") +
                 QLatin1String(SinkName)});
        if (!m_daemon.waitForStarted(5000)) {
            *why = QStringLiteral("no audio output: pulseaudio does not start");
            return false;
        }
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (pactl({QStringLiteral("info")}).contains(QLatin1String(SinkName))) {
                qputenv("PULSE_SERVER", m_server.toLocal8Bit());
                // A null sink buffers two seconds unless its streams ask for less; a sound card
                // would not, so the players here ask for what one would give them.
                qputenv("PULSE_LATENCY_MSEC", "150");
                return true;
            }
            if (m_daemon.state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        *why = QStringLiteral("no audio output: pulseaudio did not come up: ") +
               QString::fromLocal8Bit(log.readAll().right(600));
        return false;
    }

    QString server() const { return m_server; }

    // A recording of the null sink's monitor, 16-bit stereo at 44.1 kHz, while the event loop
    // runs (the players go on meanwhile).
    class Recording
    {
    public:
        Recording(const QString &parec, const QString &server, const QString &file)
            : m_file(file)
        {
            // Straight into a file: a pipe that is read late makes the server drop samples.
            m_process.setStandardOutputFile(file);
            m_process.start(parec, {QStringLiteral("--server=") + server,
                                    QStringLiteral("--device=") + QLatin1String(SinkName) +
                                        QStringLiteral(".monitor"),
                                    QStringLiteral("--format=s16le"),
                                    QStringLiteral("--rate=44100"), QStringLiteral("--channels=2"),
                                    QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
            // Live once the first samples arrive; only then does what follows count.
            m_live = m_process.waitForStarted(3000) &&
                     QTest::qWaitFor([this] { return framesSoFar() > 0; }, 3000);
        }
        ~Recording() { stop(); }
        bool live() const { return m_live; }
        qint64 framesSoFar() const { return QFileInfo(m_file).size() / 4; }
        void runFor(int ms) { QTest::qWait(ms); }
        QByteArray stop()
        {
            if (m_process.state() != QProcess::NotRunning) {
                m_process.terminate();
                m_process.waitForFinished(3000);
            }
            QFile file(m_file);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }

    private:
        QString m_file;
        QProcess m_process;
        bool m_live = false;
    };

    std::unique_ptr<Recording> startRecording()
    {
        return std::make_unique<Recording>(
            m_parec, m_server,
            m_dir.filePath(QStringLiteral("monitor-%1.raw").arg(++m_recordings)));
    }

    Loudness record(int ms)
    {
        auto recording = startRecording();
        if (!recording->live())
            return {};
        const qint64 from = recording->framesSoFar();
        recording->runFor(ms);
        return measure(recording->stop().mid(from * 4));
    }

    // The first frame from `from` on whose sample reaches `level`, or -1.
    static qint64 firstLoudFrame(const QByteArray &pcm, qint64 from, int level)
    {
        for (qint64 i = from * 2; i < pcm.size() / 2; ++i) {
            int16_t v;
            std::memcpy(&v, pcm.constData() + 2 * i, 2);
            if (std::abs(int(v)) >= level)
                return i / 2;
        }
        return -1;
    }

    // One entry per playing stream of this server: true when it is corked (paused).
    QList<bool> streamsCorked()
    {
        QList<bool> corked;
        const QString text = pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
        static const QRegularExpression line(QStringLiteral("Corked: (yes|no)"));
        for (auto it = line.globalMatch(text); it.hasNext();)
            corked << (it.next().captured(1) == QLatin1String("yes"));
        return corked;
    }

    static Loudness measure(const QByteArray &pcm)
    {
        Loudness out;
        const qsizetype samples = pcm.size() / 2;
        if (samples == 0)
            return out;
        double sum = 0;
        for (qsizetype i = 0; i < samples; ++i) {
            int16_t v;
            std::memcpy(&v, pcm.constData() + 2 * i, 2);
            out.peak = std::max(out.peak, std::abs(int(v)));
            sum += double(v) * double(v);
        }
        out.rms = std::sqrt(sum / double(samples));
        out.frames = samples / 2;
        return out;
    }

private:
    QString pactl(const QStringList &args)
    {
        QProcess p;
        p.start(m_pactl, QStringList{QStringLiteral("--server=") + m_server} + args);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    QTemporaryDir m_dir{QStringLiteral("/tmp/nyxor-sound-XXXXXX")};
    QProcess m_daemon;
    QString m_server, m_pactl, m_parec;
    int m_recordings = 0;
};
