// Small rules the scenes share when they place characters: the terrain's
// shade under an actor and the heading of an actor walking a path.
#pragma once

#include <cstdint>

#include "math/CVector.h"

class CMap;

// The grey level (shade byte / 255) of the terrain cell under (x, z):
// cell (trunc(x / cellSize), trunc(z / cellSize)) of plane 0 of a terrain's
// shade, gridSize cells a side. Positions off the grid take the nearest edge
// cell; without a shade plane or a grid the level is 1.
float TerrainShadeLevel(const uint8_t* shadePlane, int gridSize, int cellSize, float x, float z);

// Sets the current colour to the terrain's shade under (x, z) before an
// actor is drawn.
void SetTerrainShadeColour(const uint8_t* shadePlane, int gridSize, int cellSize, float x,
                           float z);
// The same for a terrain world (white while it has no shade).
void SetTerrainShadeColour(const CMap& map, float x, float z);

// The angle in degrees (with 3.14 for half a turn) between the horizontal
// part of d and the z axis: VectorAngle((d.x, 0, d.z), (0, 0, 1)) x 180 / 3.14.
// Always 0..180 (0 when d has no horizontal part); each scene adds its own
// sign and offset.
float HeadingDegrees(const CVector& d);
