// Hash-based pseudo-random numbers and noise for the content generator.
// Everything here is plain integer hashing and float arithmetic, so the same
// seed gives the same numbers on every run and with every standard library.
#pragma once

#include <cstdint>

namespace content {

// A 32-bit integer mix with good avalanche behaviour.
uint32_t Hash(uint32_t x);
uint32_t Hash(int x, int y, uint32_t seed);
uint32_t Hash(int x, int y, int z, uint32_t seed);
// Uniform float in [0, 1) from a hash.
inline float HashUnit(uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }

// A small sequential generator (xorshift-multiply) for scattering things.
class Rng {
public:
    explicit Rng(uint32_t seed) : state_(Hash(seed ^ 0x9E3779B9u) | 1u) {}
    uint32_t Next();
    float Unit() { return HashUnit(Next()); }                       // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

private:
    uint32_t state_;
};

// Value noise in [0, 1] on an integer lattice, quintic interpolation. With a
// period > 0 the lattice wraps every `period` cells in both directions.
float ValueNoise(float x, float y, uint32_t seed, int period = 0);
// Gradient noise in about [-1, 1], same lattice and wrapping rules.
float GradientNoise(float x, float y, uint32_t seed, int period = 0);
float GradientNoiseXY(float x, float y, uint32_t seed, int periodX, int periodY);

// Fractal sums of gradient noise, result in about [-1, 1]. The period (in
// cells of the first octave) doubles with each octave, so a periodic sum
// tiles over the same distance.
float Fbm(float x, float y, uint32_t seed, int octaves, int period = 0, float gain = 0.5f);
// The same with separate periods across (x) and down (y), for textures
// stretched along one direction that must still tile.
float FbmXY(float x, float y, uint32_t seed, int octaves, int periodX, int periodY, float gain = 0.5f);
// Ridged variant in [0, 1]: sharp bright creases.
float RidgedFbm(float x, float y, uint32_t seed, int octaves, int period = 0);

// Cell noise: distance to the nearest of one jittered point per cell, and
// the hash of that cell (for colouring).
struct CellSample {
    float distance = 0;
    float second = 0;
    uint32_t id = 0;
};
CellSample Worley(float x, float y, uint32_t seed, int period = 0);

}  // namespace content
