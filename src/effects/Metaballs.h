// The blobby surface: a few moving field sources sampled on a regular grid
// over the cube -1..1 and turned into triangles every frame by marching
// cubes. Scene 2 draws it as the glowing soul with light spikes (DrawSoul),
// scene 11 textured with a spiky glow. All its storage is one process-wide,
// fixed-size record: updating allocates nothing.
#pragma once

#include <span>

#include "math/CVector.h"

// One field source: strength and position.
struct MetaBall {
    float strength = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct MetaballSample {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    double value = 0.0;  // the field at the sample
};

struct MetaballTriangle {
    CVector v[3];
};

struct MetaballRecord {
    static constexpr int kMaxBalls = 4;
    static constexpr int kMaxGrid = 51;
    static constexpr int kTriangleSlots = 50000;
    static constexpr int kTriangleCap = 49999;  // triangles past this are dropped
    static constexpr double kIsoLevel = 1.0;

    int ballCount = 0;
    MetaBall balls[kMaxBalls];  // entries 1 to 4 of the ball table
    int triangleCount = 0;
    int gridSize = 0;           // samples per axis
    MetaballSample samples[kMaxGrid][kMaxGrid][kMaxGrid];
    // The eight corners of cell (i, j, k), in the order c0..c7.
    const MetaballSample* cells[kMaxGrid][kMaxGrid][kMaxGrid][8];
    MetaballTriangle triangles[kTriangleSlots];
};

// The show's one surface (about 14 MB of static storage).
extern MetaballRecord MetaballField;

namespace Metaballs {

// Fills the sample grid and the cell table for the current grid size.
void InitGrid();
// Grid size, InitGrid, then the ball table and the ball count, in that
// order (the load manifest's and scene 11's configuration step). Sizes
// outside 2..51 and counts outside 1..4 are clamped to the tables.
void Configure(int gridSize, std::span<const MetaBall> balls);
// Moves the balls for time T (the scenes pass 600 x seconds), samples the
// field and rebuilds the triangle list.
void Update(float T);
// Current colour and texture coordinates of surface point v.
void ShadeVertex(const CVector& v);
// Scene 11: the textured surface (slot 5), and its additive spikes.
void Draw();
void DrawGlow();

}  // namespace Metaballs

// Scene 2: the soul's body and spikes, additive, at its fixed place (the
// position argument is replaced by it), turned by rotation x, then z, then y
// degrees; textured with slot 6.
void DrawSoul(const CVector& position, const CVector& rotation);

// The marching-cubes step for one cell of the grid: appends its triangles
// (up to the cap) to MetaballField.
void PolygoniseCell(const MetaballSample* const corners[8], double isoLevel);
// The point where the field crosses isoLevel between P (value f) and Q
// (value g).
CVector InterpolateEdge(double isoLevel, const MetaballSample& p, const MetaballSample& q);

// The standard marching-cubes tables.
extern const int kMarchingEdgeTable[256];
extern const int kMarchingTriangleTable[256][16];
