/*
 * Turns lattice coordinates and a seed into hashes and blends them into repeatable noise. Each
 * noise function floors the point to find its cell and hashes wrapped cell indices; the fractal
 * sums stack gradient noise at doubling frequency. Rng alone keeps state, so the noise functions
 * give the same value in whatever order they are called.
 */
#include "content/Noise.h"

#include <cmath>

namespace content {

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

uint32_t Hash(int x, int y, uint32_t seed) {
    return Hash(static_cast<uint32_t>(x) * 0x8DA6B343u ^ Hash(static_cast<uint32_t>(y) * 0xD8163841u ^ seed));
}

uint32_t Hash(int x, int y, int z, uint32_t seed) {
    return Hash(x, y, Hash(static_cast<uint32_t>(z) * 0xCB1AB31Fu ^ seed));
}

// The shifts cannot turn a nonzero state into zero, and the constructor's low bit rules out the
// zero that would repeat forever. Hash mixes the output without changing the state.
uint32_t Rng::Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return Hash(state_);
}

namespace {

// The remainder of a negative index is negative or zero in C++, so -1 with period 4 gives -1 and
// then 3.
int Wrap(int i, int period) {
    if (period <= 0) return i;
    int m = i % period;
    return m < 0 ? m + period : m;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a crease.
float Quintic(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

float Gradient(int ix, int iy, uint32_t seed, int periodX, int periodY, float dx, float dy) {
    // Eight directions from the hash: no trigonometry, exact everywhere.
    static const float kDirs[8][2] = {{1, 0},          {-1, 0},          {0, 1},
                                      {0, -1},         {0.7071f, 0.7071f}, {-0.7071f, 0.7071f},
                                      {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}};
    uint32_t h = Hash(Wrap(ix, periodX), Wrap(iy, periodY), seed);
    const float* d = kDirs[h & 7u];
    return d[0] * dx + d[1] * dy;
}

}  // namespace

float ValueNoise(float x, float y, uint32_t seed, int period) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = Quintic(x - fx), ty = Quintic(y - fy);
    auto v = [&](int i, int j) { return HashUnit(Hash(Wrap(ix + i, period), Wrap(iy + j, period), seed)); };
    return Lerp(Lerp(v(0, 0), v(1, 0), tx), Lerp(v(0, 1), v(1, 1), tx), ty);
}

float GradientNoise(float x, float y, uint32_t seed, int period) {
    return GradientNoiseXY(x, y, seed, period, period);
}

float GradientNoiseXY(float x, float y, uint32_t seed, int periodX, int periodY) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    float tx = Quintic(dx), ty = Quintic(dy);
    float a = Gradient(ix, iy, seed, periodX, periodY, dx, dy);
    float b = Gradient(ix + 1, iy, seed, periodX, periodY, dx - 1, dy);
    float c = Gradient(ix, iy + 1, seed, periodX, periodY, dx, dy - 1);
    float d = Gradient(ix + 1, iy + 1, seed, periodX, periodY, dx - 1, dy - 1);
    // At a cell's centre a diagonal gradient gives at most 0.5 * 0.7071 * 2 = 0.7071, so the
    // factor brings the peak to about 1.
    return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty) * 1.4142f;
}

float Fbm(float x, float y, uint32_t seed, int octaves, int period, float gain) {
    return FbmXY(x, y, seed, octaves, period, period, gain);
}

float FbmXY(float x, float y, uint32_t seed, int octaves, int periodX, int periodY, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * GradientNoiseXY(x, y, seed + static_cast<uint32_t>(o) * 101u, periodX, periodY);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        // The period grows with the coordinates: 4 cells become 8 over the same distance, so the
        // next octave still tiles.
        if (periodX > 0) periodX *= 2;
        if (periodY > 0) periodY *= 2;
    }
    return sum / norm;
}

float RidgedFbm(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Zero crossings of the noise become peaks of 1; squaring narrows them, as 0.5 falls to
        // 0.25.
        float n = 1.0f - std::fabs(GradientNoise(x, y, seed + static_cast<uint32_t>(o) * 131u, period));
        sum += amp * n * n;
        norm += amp;
        amp *= 0.5f;
        x *= 2;
        y *= 2;
        if (period > 0) period *= 2;
    }
    return sum / norm;
}

CellSample Worley(float x, float y, uint32_t seed, int period) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    CellSample out;
    float best = 1e9f, second = 1e9f;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            uint32_t h = Hash(Wrap(ix + i, period), Wrap(iy + j, period), seed);
            // The hash uses the wrapped cell but the position uses the unwrapped one, so distances
            // stay right across the seam.
            float px = static_cast<float>(ix + i) + HashUnit(h);
            float py = static_cast<float>(iy + j) + HashUnit(Hash(h));
            float d = (px - x) * (px - x) + (py - y) * (py - y);
            if (d < best) {
                // The old nearest becomes the second: squared distances 9, 4, 6 end as 4 and 6.
                second = best;
                best = d;
                out.id = h;
            } else if (d < second) {
                second = d;
            }
        }
    }
    out.distance = std::sqrt(best);
    out.second = std::sqrt(second);
    return out;
}

}  // namespace content
