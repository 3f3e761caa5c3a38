// The music loop and the two button sounds, synthesised sample by sample.
#include "Random.h"
#include "Skin.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace skin {

namespace {

// Builds the music and button sounds from sine tables, noise and envelopes, and returns
// interleaved stereo samples. musicLoop mixes pad, bass and bell notes into a Ring, which must be
// complete before each channel runs through its own Room; toPcm then sets the level. hoverBlip and
// clickTock fill one mono buffer, fade its tail and pass it to toPcm as both channels. The wave
// tables are built on first use and shared by later notes.
constexpr double Rate = SampleRate;

// Note 69 is 440 Hz and twelve steps double the frequency, so 81 gives 880 and 57 gives 220.
double midiHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// One cycle of a waveform, read with linear interpolation at any phase (in cycles).
class Table
{
public:
    template <typename F> explicit Table(F shape)
    {
        // Runs one entry past the cycle to repeat its start, so at can read i + 1 without
        // wrapping.
        for (int i = 0; i <= Size; ++i)
            m_values[i] = float(shape(Tau * i / Size));
    }
    float at(double cycles) const
    {
        // Subtracting the floor leaves the part within one cycle, for negative phases too: -0.25
        // becomes 0.75, or entry 3072.
        const double x = (cycles - std::floor(cycles)) * Size;
        const int i = int(x);
        return m_values[i] + float(x - i) * (m_values[i + 1] - m_values[i]);
    }

private:
    static constexpr int Size = 4096;
    std::array<float, Size + 1> m_values{};
};

const Table &sine()
{
    static const Table table([](double x) { return std::sin(x); });
    return table;
}

// A warm pad: a few harmonics falling off quickly.
const Table &padWave()
{
    static const Table table([](double x) {
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(h * x) / std::pow(h, 1.7);
        return v / 1.5;
    });
    return table;
}

// The loop is rendered into a ring: a note that rings past the end continues at the start.
struct Ring
{
    explicit Ring(size_t frames)
        : left(frames)
        , right(frames)
    {
    }
    // Adds sample `i` of a note that starts at `start` seconds.
    void add(double start, long long i, double l, double r)
    {
        const auto n = static_cast<long long>(left.size());
        // The double modulo also wraps notes that begin before zero: a start of -0.3 s is frame
        // -13230, which lands at 692370 in a ring of 705600.
        const auto at = size_t(((std::llround(start * Rate) + i) % n + n) % n);
        left[at] += l;
        right[at] += r;
    }
    std::vector<double> left, right;
};

void pad(Ring &ring, int note, double start, double length, double gain)
{
    const double attack = 1.6, release = 1.8;
    const double hz = midiHz(note);
    const auto count = std::llround((length + release) * Rate);
    for (long long i = 0; i < count; ++i) {
        const double t = i / Rate;
        // Squared sine and cosine curves make the rise and fall smooth. musicLoop starts the next
        // chord just as this one begins its release, so the chords cross-fade.
        double env = t < attack ? std::pow(std::sin(Tau / 4 * t / attack), 2) : 1.0;
        if (t > length)
            env *= std::pow(std::cos(Tau / 4 * (t - length) / release), 2);
        // Two copies, 0.25% sharp and flat, beat slowly against each other, about once a second at
        // 220 Hz. Mixing them in opposite proportions left and right widens the sound.
        const double a = padWave().at(hz * 1.0025 * t);
        const double b = padWave().at(hz * 0.9975 * t + 0.31);
        ring.add(start, i, gain * env * (0.7 * a + 0.3 * b), gain * env * (0.3 * a + 0.7 * b));
    }
}

void bass(Ring &ring, int note, double start, double length, double gain)
{
    const double hz = midiHz(note);
    const auto count = std::llround((length + 0.9) * Rate);
    for (long long i = 0; i < count; ++i) {
        const double t = i / Rate;
        double env = std::min(1.0, t / 0.25);
        // The release falls to zero over the 0.9 s added to count, so the note ends in silence.
        if (t > length)
            env *= std::max(0.0, 1 - (t - length) / 0.9);
        const double v = gain * env * (sine().at(hz * t) + 0.25 * sine().at(2 * hz * t));
        ring.add(start, i, v, v);
    }
}

// A glassy bell: a few slightly stretched partials with their own decays.
void bell(Ring &ring, int note, double start, double gain, double pan)
{
    const double hz = midiHz(note);
    const struct
    {
        double ratio, amp, decay;
    } partials[] = {{1.0, 1.0, 1.4}, {2.01, 0.35, 0.7}, {3.03, 0.12, 0.4}, {4.2, 0.06, 0.25}};
    const auto count = std::llround(3.0 * Rate);
    for (long long i = 0; i < count; ++i) {
        const double t = i / Rate;
        // A 4 ms rise keeps the strike from starting with a click.
        const double strike = std::min(1.0, t / 0.004);
        double v = 0;
        for (const auto &p : partials)
            v += p.amp * std::exp(-t / p.decay) * sine().at(hz * p.ratio * t);
        v *= gain * strike;
        ring.add(start, i, v * (1 - pan), v * pan);
    }
}

// A small stereo room after Schroeder: parallel damped combs, then two all-passes.
class Room
{
public:
    // spread lengthens every delay line, so two rooms with different spreads echo differently and
    // the left and right tails don't match.
    explicit Room(int spread)
    {
        for (const int d : {1557, 1617, 1491, 1422})
            m_combs.push_back({std::vector<double>(size_t(d + spread)), 0, 0});
        for (const int d : {556, 441})
            m_passes.push_back({std::vector<double>(size_t(d + spread)), 0, 0});
    }
    double process(double in)
    {
        double out = 0;
        for (Line &c : m_combs) {
            // Reads the oldest sample before overwriting it, so the buffer length is the delay:
            // 1557 samples are about 35 ms.
            const double y = c.buffer[c.pos];
            // Averaging with the previous value dulls the high tones on each trip round the loop.
            // The feedback of 0.82 must stay below 1 for the tail to die away.
            c.filter = y * 0.7 + c.filter * 0.3;
            c.buffer[c.pos] = in + c.filter * 0.82;
            c.pos = (c.pos + 1) % c.buffer.size();
            out += y;
        }
        out *= 0.25;
        for (Line &a : m_passes) {
            const double y = a.buffer[a.pos];
            // Both 0.5 factors must match for the all-pass to spread echoes in time without
            // favouring some frequencies.
            a.buffer[a.pos] = out + y * 0.5;
            a.pos = (a.pos + 1) % a.buffer.size();
            out = y - out * 0.5;
        }
        return out;
    }

private:
    struct Line
    {
        std::vector<double> buffer;
        size_t pos;
        double filter;
    };
    std::vector<Line> m_combs, m_passes;
};

std::vector<int16_t> toPcm(const std::vector<double> &left, const std::vector<double> &right,
                           double peak)
{
    // The tiny starting value avoids a division by zero when both channels are silent.
    double most = 1e-9;
    for (size_t i = 0; i < left.size(); ++i)
        most = std::max({most, std::abs(left[i]), std::abs(right[i])});
    // Brings the loudest sample of either channel to peak, so 0.6 tops out near 19660. A peak
    // above 1 would overflow 16 bits.
    const double scale = peak / most * 32767;
    std::vector<int16_t> out(left.size() * 2);
    for (size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = int16_t(std::lround(left[i] * scale));
        out[2 * i + 1] = int16_t(std::lround(right[i] * scale));
    }
    return out;
}

// The last few milliseconds fall to silence, so a short sound ends without a click.
void fadeOut(std::vector<double> &v)
{
    // 5 ms is 220 frames; a shorter sound is faded over its whole length. The last sample is
    // multiplied by 0.
    const size_t tail = std::min(v.size(), size_t(0.005 * Rate));
    for (size_t i = 0; i < tail; ++i)
        v[v.size() - 1 - i] *= double(i) / tail;
}

} // namespace

std::vector<int16_t> musicLoop()
{
    constexpr double Bar = 4.0; // seconds; four bars make the 16 s loop
    const size_t frames = size_t(4 * Bar * Rate);
    Ring ring(frames);

    // A minor: i - VI - III - v, as Am9, Fmaj7, Cmaj7, Em7.
    const struct
    {
        int root;
        std::array<int, 5> tones;
        std::array<int, 8> tune;
    } bars[] = {
        {45, {57, 60, 64, 67, 71}, {76, 0, 81, 83, 84, 0, 83, 79}},
        {41, {53, 57, 60, 64, 0}, {72, 0, 76, 79, 81, 0, 79, 76}},
        {48, {55, 60, 64, 71, 0}, {79, 0, 84, 83, 79, 0, 76, 74}},
        {40, {55, 59, 62, 64, 0}, {71, 0, 74, 76, 79, 0, 74, 71}},
    };
    // Zeros in tones and tune are empty places and play nothing. The eight tune steps of half a
    // second fill the bar, with bells alternating between left and right.
    for (int b = 0; b < 4; ++b) {
        const double start = b * Bar;
        for (const int tone : bars[b].tones)
            if (tone)
                pad(ring, tone, start - 0.3, Bar, 0.055);
        bass(ring, bars[b].root, start, Bar - 0.4, 0.16);
        for (int i = 0; i < 8; ++i)
            if (bars[b].tune[i])
                bell(ring, bars[b].tune[i], start + i * 0.5, 0.07, i % 2 ? 0.65 : 0.35);
    }

    // Two passes through the room: the second starts with the tail of the first, so the wet
    // signal also joins up at the loop point.
    Room roomLeft(0), roomRight(23);
    std::vector<double> left(frames), right(frames);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < frames; ++i) {
            const double wl = roomLeft.process(ring.left[i]);
            const double wr = roomRight.process(ring.right[i]);
            left[i] = ring.left[i] + 0.45 * wl;
            right[i] = ring.right[i] + 0.45 * wr;
        }
    return toPcm(left, right, 0.6);
}

std::vector<int16_t> hoverBlip()
{
    const size_t frames = size_t(0.08 * Rate);
    std::vector<double> v(frames);
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / Rate;
        const double hz = 1500 + 600 * (1 - std::exp(-t / 0.02));
        // Adds up the phase step by step because the pitch glides from 1500 towards 2100 Hz;
        // multiplying the current pitch by t would bend the glide.
        phase += hz / Rate;
        const double env = (1 - std::exp(-t / 0.002)) * std::exp(-t / 0.016);
        v[i] = env * (sine().at(phase) + 0.15 * sine().at(2 * phase));
    }
    fadeOut(v);
    return toPcm(v, v, 0.4);
}

std::vector<int16_t> clickTock()
{
    const size_t frames = size_t(0.12 * Rate);
    std::vector<double> v(frames);
    Random random(3);
    double phase = 0, noise = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / Rate;
        const double hz = 420 + 280 * std::exp(-t / 0.02);
        phase += hz / Rate;
        // Blending each draw with the previous value softens the noise, so the tick sounds less
        // harsh.
        noise = 0.75 * noise + 0.25 * random.range(-1, 1);
        const double body = std::exp(-t / 0.03) * (sine().at(phase) + 0.3 * sine().at(1.5 * phase));
        // The tick decays in 4 ms against 30 ms for the body, so it colours only the start of the
        // click.
        const double tick = std::exp(-t / 0.004) * (0.6 * noise + 0.2 * sine().at(3200 * t));
        v[i] = (1 - std::exp(-t / 0.0008)) * (body + tick);
    }
    fadeOut(v);
    return toPcm(v, v, 0.5);
}

} // namespace skin
