#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>

class QAudioDecoder;
class QAudioSink;
class PcmLoopSource;

// One open alias of the command interpreter: the whole file decoded to PCM in memory, played
// through its own audio sink, so several devices on one file sound at the same time. Commands
// that arrive while the file is still being decoded take effect once it is ready.
class MciSoundDevice : public QObject
{
public:
    enum class Mode
    {
        Stopped,
        Playing,
        Paused
    };

    MciSoundDevice(const QString &path, QObject *parent);
    ~MciSoundDevice() override;

    // 0..1000; anything else mutes the device.
    void setVolume(qint64 value);
    // From the current position, wrapping at the end; a paused device resumes.
    void playRepeat();
    // Once from `ms` to the end, also when it is sounding already.
    void playFrom(qint64 ms);
    void pause();
    void stop();

    bool isReady() const { return m_ready; }
    bool failed() const { return m_failed; }
    Mode mode() const;
    bool isLooping() const { return m_loop; }
    float volume() const { return m_volume; }
    qint64 lengthMs() const;
    qint64 positionMs() const;

private:
    void decoded();
    void start(qint64 offsetBytes);
    qint64 bytesFromMs(qint64 ms) const;
    qint64 msFromBytes(qint64 bytes) const;

    QAudioFormat m_format;
    QByteArray m_pcm;
    QAudioDecoder *m_decoder = nullptr;
    QAudioSink *m_sink = nullptr;
    PcmLoopSource *m_source = nullptr;
    bool m_ready = false;
    bool m_failed = false;
    bool m_loop = false;
    float m_volume = 1.0f;
    // What was asked for before the file was decoded.
    Mode m_wanted = Mode::Stopped;
    qint64 m_wantedFromMs = -1;
    qint64 m_startOffset = 0; // bytes, where the sink's current run began
    qint64 m_pausedAt = 0;    // bytes, the position kept while not sounding
};
