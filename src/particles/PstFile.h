// The particle-system definition file (.pst): reading and writing.
//
// Text of whitespace-separated tokens. A header word opens the file; after
// it every value (or group of values) is preceded by one free key word that
// is read and ignored. In order:
//   pool size (int), emission rate, life, size (floats),
//   size-change flag (int)     [+ end size when non-zero],
//   emitter-spread flag (int)  [+ radius only when exactly 1],
//   motion flag (int)          [+ four lines of three floats when non-zero:
//                                velocity spread, velocity,
//                                acceleration spread, acceleration],
//   texture (a JPEG path, one token),
//   colour (3 floats), colour spread (3 floats),
//   colour-fade flag (int)     [+ fade colour, 3 floats, when non-zero],
//   start alpha, end alpha (floats), depth flag (int).
// A clear flag has no follow-up line.
#pragma once

#include <filesystem>
#include <string>

#include "math/CVector.h"

struct PstDefinition {
    // The largest pool a file may ask for; a larger pool size is cut to this
    // (every update and draw walks the whole pool).
    static constexpr int kMaxCapacity = 65536;

    int capacity = 0;
    float emissionRate = 0.0f;
    float lifetime = 0.0f;
    float startSize = 0.0f;
    bool sizeChanges = false;
    float endSize = 0.0f;
    bool emitterSpread = false;
    float spreadRadius = 0.0f;
    bool moves = false;
    CVector velocitySpread;
    CVector velocity;
    CVector accelerationSpread;
    CVector acceleration;
    std::string texture;
    CVector colour;
    CVector colourSpread;
    bool colourFades = false;
    CVector fadeColour;
    float startAlpha = 0.0f;
    float endAlpha = 0.0f;
    bool depthTested = false;
};

struct PstReadResult {
    enum Status { kRead, kUnfound, kBroken };
    Status status = kUnfound;
    // For kBroken, what is wrong ("<file> : ..."); for kRead, a note on a
    // value that was adjusted (a pool size above kMaxCapacity), else empty.
    std::string problem;
};

// Reads a definition. Nothing is read past the file's data; on kBroken the
// definition holds the values read before the problem.
PstReadResult ReadPstFile(const char* path, PstDefinition& definition);

// Writes a definition in the layout ReadPstFile reads, with descriptive key
// words; flags are written as 0 or 1 and numbers in their shortest form that
// reads back to the same float. Refuses (false, nothing written) a pool size
// outside 0..kMaxCapacity, a non-finite number, or a texture path that is
// empty or holds whitespace; false too when the file cannot be written.
bool WritePstFile(const std::filesystem::path& file, const PstDefinition& definition);
