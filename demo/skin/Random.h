// Small deterministic helpers: the same numbers on every compiler, so every build paints the
// same skin.
#pragma once

#include <cmath>
#include <cstdint>

namespace skin {

// Supplies repeatable random numbers and noise that wraps along x, both made by mixing 64-bit
// integers. Random is a sequential stream, so each result depends on the draws before it.
// TilingNoise keeps only its seed and period and hashes lattice positions, so points can be
// sampled in any order; fractal and ridged set the scale of each octave, and value blends the four
// surrounding lattice corners.
constexpr double Tau = 6.283185307179586;

class Random
{
public:
    explicit Random(uint64_t seed)
        : m_state(seed)
    {
    }
    // splitmix64
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, which a double holds exactly, so the result is at least 0 and stays
    // below 1.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Gives 0 to n - 1; n must be positive.
    int below(int n) { return int(next() % uint64_t(n)); }

private:
    uint64_t m_state;
};

inline double smoothstep(double e0, double e1, double x)
{
    const double t = std::fmin(1.0, std::fmax(0.0, (x - e0) / (e1 - e0)));
    return t * t * (3.0 - 2.0 * t);
}

// Value noise that repeats every `period` units along x, so textures made from it tile.
class TilingNoise
{
public:
    TilingNoise(uint64_t seed, int period)
        : m_seed(seed)
        , m_period(period)
    {
    }

    // Fractal sum of `octaves` layers; the base cell is period / cells units wide.
    double fractal(double x, double y, int cells, int octaves) const
    {
        double sum = 0, amplitude = 0.5, norm = 0;
        for (int o = 0; o < octaves; ++o) {
            // Doubling keeps the cell count whole, so each octave still wraps after one period: 4
            // cells become 8, then 16.
            const int n = cells << o;
            const double scale = double(n) / m_period;
            sum += amplitude * value(x * scale, y * scale, n, o);
            norm += amplitude;
            amplitude *= 0.5;
        }
        return sum / norm;
    }

    // Like fractal, but every layer folded into sharp crests: mountain ridges.
    double ridged(double x, double y, int cells, int octaves) const
    {
        double sum = 0, amplitude = 0.5, norm = 0;
        for (int o = 0; o < octaves; ++o) {
            const int n = cells << o;
            const double scale = double(n) / m_period;
            // Folds the value so that 0.5 becomes a crest of 1 and both extremes become 0;
            // squaring then narrows the crest.
            const double v = 1.0 - std::fabs(2.0 * value(x * scale, y * scale, n, o) - 1.0);
            sum += amplitude * v * v;
            norm += amplitude;
            amplitude *= 0.5;
        }
        return sum / norm;
    }

private:
    double lattice(int64_t ix, int64_t iy, int wrap, int octave) const
    {
        // The second modulo brings negative columns into range: with wrap 4, column -1 becomes 3
        // and column 4 becomes 0.
        ix = ((ix % wrap) + wrap) % wrap;
        uint64_t h = m_seed ^ (uint64_t(ix) * 0x9e3779b97f4a7c15ULL) ^
                     (uint64_t(iy) * 0xc2b2ae3d27d4eb4fULL) ^ (uint64_t(octave) << 56);
        h = (h ^ (h >> 31)) * 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 29;
        return double(h >> 11) / double(1ULL << 53);
    }
    double value(double x, double y, int wrap, int octave) const
    {
        const double fx = std::floor(x), fy = std::floor(y);
        const auto ix = int64_t(fx), iy = int64_t(fy);
        double tx = x - fx, ty = y - fy;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        const double a = lattice(ix, iy, wrap, octave), b = lattice(ix + 1, iy, wrap, octave);
        const double c = lattice(ix, iy + 1, wrap, octave);
        const double d = lattice(ix + 1, iy + 1, wrap, octave);
        return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
    }

    uint64_t m_seed;
    int m_period;
};

} // namespace skin
