/*
 * Gives the grey level of the terrain under a position and the heading of a direction, for placing
 * characters. The CMap overload of SetTerrainShadeColour passes the shade data on only when it
 * fills a whole grid; otherwise it passes null, for which the level is 1.
 */
#include "scenes/Actors.h"

#include <algorithm>
#include <cmath>

#include "platform/GL.h"
#include "world/CMap.h"

float TerrainShadeLevel(const uint8_t* shadePlane, int gridSize, int cellSize, float x, float z) {
    if (!shadePlane || gridSize <= 0 || cellSize <= 0) return 1.0f;
    auto cell = [&](float v) {
        const float c = std::trunc(v / static_cast<float>(cellSize));
        if (!(c >= 0.0f)) return 0;  // below the grid, or not a number
        // Clamped while still a float, because converting an out-of-range float to int is
        // undefined: with 64 cells of size 10, 700 gives 70, then 63.
        return static_cast<int>(std::min(c, static_cast<float>(gridSize - 1)));
    };
    const size_t index = static_cast<size_t>(cell(z)) * static_cast<size_t>(gridSize) +
                         static_cast<size_t>(cell(x));
    return static_cast<float>(shadePlane[index]) / 255.0f;
}

void SetTerrainShadeColour(const uint8_t* shadePlane, int gridSize, int cellSize, float x,
                           float z) {
    const float g = TerrainShadeLevel(shadePlane, gridSize, cellSize, x, z);
    glColor3f(g, g, g);
}

void SetTerrainShadeColour(const CMap& map, float x, float z) {
    // A negative gridSize would become a huge size_t; taken as 0, it means no shade.
    const size_t plane = static_cast<size_t>(std::max(map.gridSize, 0)) * static_cast<size_t>(std::max(map.gridSize, 0));
    const bool hasShade = plane > 0 && map.shade.size() >= plane;
    SetTerrainShadeColour(hasShade ? map.shade.data() : nullptr, map.gridSize, map.cellSize, x, z);
}

float HeadingDegrees(const CVector& d) {
    // Two equal path points (a path read past its end) have no direction;
    // facing down the z axis beats a rotation by not-a-number.
    if (d.x == 0.0f && d.z == 0.0f) return 0.0f;
    const float flat[3] = {d.x, 0.0f, d.z};
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    return VectorAngle(flat, axis) * 180.0f / 3.14f;
}
