/*
 * Decodes a whole sound file into memory and plays it from there through an audio sink. The
 * constructor starts the decoder, whose buffers are gathered in m_pcm; decoded() then creates the
 * sink and the PcmLoopSource it reads from, and sets m_ready. Until then the play, pause and stop
 * calls only note what is wanted, as there is no sink to act on. Positions are byte offsets into
 * m_pcm, converted from and to milliseconds.
 */
#include "MciSoundDevice.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <limits>

// Hands the decoded samples to the sink from a position, once or round and round.
class PcmLoopSource : public QIODevice
{
public:
    PcmLoopSource(const QByteArray &pcm, QObject *parent)
        : QIODevice(parent)
        , m_pcm(pcm)
    {
        // Unbuffered: a rewind must not be followed by samples read ahead from the old place.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    void rewindTo(qint64 offset, bool loop)
    {
        m_pos = std::clamp<qint64>(offset, 0, m_pcm.size());
        m_loop = loop;
    }
    void setLoop(bool loop) { m_loop = loop; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        const qint64 left =
            m_loop && !m_pcm.isEmpty() ? std::numeric_limits<int>::max() : m_pcm.size() - m_pos;
        return left + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return !m_loop && m_pos >= m_pcm.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        // One read may wrap several times: with 4 bytes of sound, position 3 and a request for 10,
        // it copies 1, 4, 4 and 1 bytes and leaves the position at 1. Without the check for empty
        // sound, a loop would spin here for ever.
        while (done < maxSize && !m_pcm.isEmpty()) {
            if (m_pos >= m_pcm.size()) {
                if (!m_loop)
                    break;
                m_pos = 0;
            }
            const qint64 n = std::min(maxSize - done, qint64(m_pcm.size()) - m_pos);
            std::memcpy(data + done, m_pcm.constData() + m_pos, size_t(n));
            m_pos += n;
            done += n;
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_pcm;
    qint64 m_pos = 0;
    bool m_loop = false;
};

MciSoundDevice::MciSoundDevice(const QString &path, QObject *parent)
    : QObject(parent)
{
    // The decoder converts to this one format: 44100 frames a second of two 2-byte samples, or
    // 176400 bytes a second.
    m_format.setSampleRate(44100);
    m_format.setChannelCount(2);
    m_format.setSampleFormat(QAudioFormat::Int16);

    m_decoder = new QAudioDecoder(this);
    m_decoder->setAudioFormat(m_format);
    m_decoder->setSource(QUrl::fromLocalFile(path));
    connect(m_decoder, &QAudioDecoder::bufferReady, this, [this] {
        const QAudioBuffer buffer = m_decoder->read();
        m_pcm.append(buffer.constData<char>(), buffer.byteCount());
    });
    connect(m_decoder, &QAudioDecoder::finished, this, &MciSoundDevice::decoded);
    // An unreadable or unsupported file leaves a device that stays silent.
    connect(m_decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), this, [this] {
        m_failed = true;
        m_decoder->stop();
    });
    m_decoder->start();
}

MciSoundDevice::~MciSoundDevice()
{
    // Stopped while the source it reads from still exists, as child objects are deleted after this
    // body. Null unless decoding succeeded.
    if (m_sink)
        m_sink->stop();
}

void MciSoundDevice::decoded()
{
    if (m_failed || m_pcm.isEmpty()) {
        m_failed = true;
        return;
    }
    // Deleted later because this runs inside the decoder's own signal.
    m_decoder->deleteLater();
    m_decoder = nullptr;
    m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), m_format, this);
    m_sink->setVolume(m_volume);
    m_source = new PcmLoopSource(m_pcm, this);
    m_ready = true;
    // A start of 0 or more stands for a play from that place; -1 with Playing stands for a
    // repeating play.
    if (m_wantedFromMs >= 0)
        playFrom(m_wantedFromMs);
    else if (m_wanted == Mode::Playing)
        playRepeat();
}

qint64 MciSoundDevice::bytesFromMs(qint64 ms) const
{
    return m_format.bytesForDuration(ms * 1000);
}

qint64 MciSoundDevice::msFromBytes(qint64 bytes) const
{
    // durationForBytes() takes 32 bits, so a larger count is capped instead of wrapping round.
    // 1764 bytes are 441 frames, 10000 microseconds, and so 10 ms.
    return m_format.durationForBytes(
               qint32(std::min<qint64>(bytes, std::numeric_limits<qint32>::max()))) /
           1000;
}

void MciSoundDevice::setVolume(qint64 value)
{
    m_volume = value >= 0 && value <= 1000 ? float(value) / 1000.0f : 0.0f;
    if (m_sink)
        m_sink->setVolume(m_volume);
}

void MciSoundDevice::start(qint64 offsetBytes)
{
    // The sink's processed time counts anew from each start, so positionMs() needs m_startOffset
    // set along with it. Callers set m_loop first, as the source takes it over here.
    m_sink->stop();
    m_startOffset = std::clamp<qint64>(offsetBytes, 0, m_pcm.size());
    m_source->rewindTo(m_startOffset, m_loop);
    m_sink->start(m_source);
}

void MciSoundDevice::playRepeat()
{
    m_loop = true;
    if (!m_ready) {
        m_wanted = Mode::Playing;
        m_wantedFromMs = -1;
        return;
    }
    // A paused or running play goes on without a restart; only the source's loop flag changes, so
    // a single play under way becomes a loop without a jump.
    switch (m_sink->state()) {
    case QAudio::SuspendedState:
        m_source->setLoop(true);
        m_sink->resume();
        break;
    case QAudio::ActiveState:
        m_source->setLoop(true);
        break;
    default: {
        // Stopped, or a single play that has ended: on from where it is, the end being the start.
        const qint64 at = bytesFromMs(positionMs());
        start(at >= m_pcm.size() ? 0 : at);
        break;
    }
    }
}

void MciSoundDevice::playFrom(qint64 ms)
{
    m_loop = false;
    if (!m_ready) {
        m_wanted = Mode::Playing;
        m_wantedFromMs = ms;
        return;
    }
    start(bytesFromMs(ms));
}

void MciSoundDevice::pause()
{
    if (!m_ready) {
        m_wanted = Mode::Paused;
        return;
    }
    if (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState) {
        m_pausedAt = bytesFromMs(positionMs());
        m_sink->suspend();
    }
}

void MciSoundDevice::stop()
{
    if (!m_ready) {
        m_wanted = Mode::Stopped;
        m_wantedFromMs = -1;
        return;
    }
    // Taken before the sink stops, because positionMs() answers from m_pausedAt once it has; a
    // later playRepeat() goes on from there.
    m_pausedAt = bytesFromMs(positionMs());
    m_sink->stop();
}

MciSoundDevice::Mode MciSoundDevice::mode() const
{
    if (!m_ready)
        return m_failed ? Mode::Stopped : m_wanted;
    switch (m_sink->state()) {
    case QAudio::ActiveState:
        return Mode::Playing;
    case QAudio::SuspendedState:
        return Mode::Paused;
    case QAudio::IdleState:
        // A single play that has run out of samples has ended; a loop never runs out.
        return m_loop ? Mode::Playing : Mode::Stopped;
    case QAudio::StoppedState:
        break;
    }
    return Mode::Stopped;
}

qint64 MciSoundDevice::lengthMs() const
{
    return m_ready ? msFromBytes(m_pcm.size()) : 0;
}

qint64 MciSoundDevice::positionMs() const
{
    if (!m_ready || m_pcm.isEmpty())
        return 0;
    if (m_sink->state() == QAudio::StoppedState)
        return msFromBytes(m_pausedAt);
    // For 10 s of sound (1764000 bytes) started at 2 s (352800) with 9 s processed (1587600), the
    // sum is 1940400. A loop wraps that to 176400, or 1000 ms; a single play is held at the end,
    // 10000 ms.
    const qint64 played = m_startOffset + m_format.bytesForDuration(m_sink->processedUSecs());
    const qint64 at = m_loop ? played % m_pcm.size() : std::min<qint64>(played, m_pcm.size());
    return msFromBytes(at);
}
