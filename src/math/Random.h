// The show's pseudo-random generator: the linear congruential generator of
// the C runtime the show was made with, so that every random sequence (grain,
// scratches, particles, effects) comes out the same on every platform.
// Seeded with 1 and never reseeded; a random integer below n is Rand() % n.
#pragma once

constexpr int kRandMax = 0x7FFF;

// Next value in 0..kRandMax.
int Rand();
// Restarts the sequence (the run starts from seed 1; tests use this to begin
// from a known state).
void SeedRand(unsigned int seed);
// Where the sequence stands: SeedRand(RandState()) later goes on from here,
// so work that must not move the show's sequence puts it back.
unsigned int RandState();
