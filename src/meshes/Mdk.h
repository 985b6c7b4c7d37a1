// A morphing character: one textured mesh whose vertices are replaced every
// frame by a blend of two stored key frames, chosen from a clock and the
// character's playback rate. A .shd file ties together the frames file, the
// texture folder, the .3ds model, an optional vertex-colour file, the rate
// and the scale.
#pragma once

#include <cstdint>
#include <vector>

#include "math/CVector.h"
#include "meshes/Mesh.h"

struct SceneClock;

class Mdk {
public:
    // Loads the .shd file and everything it names. A character that cannot
    // be loaded whole (missing or short .shd, missing or damaged frames file,
    // frames that do not fit the model, missing vertex-colour file) is
    // reported and ends the run.
    explicit Mdk(const char* path);
    ~Mdk();
    Mdk(const Mdk&) = delete;
    Mdk& operator=(const Mdk&) = delete;

    // Writes (A + (B - A) t) * scale into the mesh's vertices, A and B the
    // key frames a and b. Frames outside 0..frameCount-1 do nothing.
    void Morph(int a, int b, float t);
    // Morphs for the clock's elapsed time (0 without a clock), the blend
    // fraction in steps of 1 / resolution.
    void MorphAt(const SceneClock* clock, int resolution);
    // Morphs in tenths and draws with Mesh::Draw in the current colour.
    void Draw(float x, float y, float z, float rx, float ry, float rz, const SceneClock* clock);
    // White, morphs in hundredths and draws with Mesh::DrawLit.
    void DrawLit(float x, float y, float z, float rx, float ry, float rz,
                 const SceneClock* clock);

    float scale = 1.0f;
    float fps = 0.0f;
    int32_t frameCount = 0;
    int32_t vertexCount = 0;
    std::vector<CVector> frames;  // frame f's vertex k at f * vertexCount + k
    Mesh mesh;
};

// The key frames and blend fraction for elapsed time e at `fps` key frames a
// second over `frameCount` frames, the fraction in steps of 1 / resolution.
struct MdkFrameChoice {
    int a = 0;
    int b = 0;
    float t = 0.0f;
};
MdkFrameChoice ChooseMdkFrames(float elapsed, float fps, int frameCount, int resolution);

// Ends the process with exit code 0 once a load failure that the show cannot
// go on without has been reported.
[[noreturn]] void EndRunAfterMessage();
