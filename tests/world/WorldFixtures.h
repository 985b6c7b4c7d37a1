// Small terrain worlds for the world tests: the pictures, sky meshes, grids,
// placement file and ".map" a map needs, written into the working folder
// with the world writers (or by hand where a test needs exact tokens).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshes/MeshFixtures.h"
#include "meshes/MeshWriter.h"
#include "world/WorldWriters.h"

namespace worldfix {

using meshfix::MessageRecorder;
using meshfix::WorkDir;

// Colours of the flat pictures WriteMapPictures writes.
constexpr uint8_t kTerrainGrey = 255;
extern const uint8_t kDomeColour[3];
extern const uint8_t kCloudColour[3];
extern const uint8_t kWaterColour[3];

// A map of N x N points under base/w/: heights "base/w/h.raw", indices
// "base/w/i.raw", shade "base/w/w.shd", placements "base/w/w.obj", one white
// terrain texture, no water, no fog, shadow mode 1, sun angle 1.0, no meshes.
MapFileData BasicMap(int gridSize);

// Writes every picture the map names (4 x 4, flat): terrain textures white,
// the dome, clouds and water in their colours, sprites white.
void WriteMapPictures(const MapFileData& map);

// "base/meshes/sky.3ds": a small triangle far off, then (last) a box of
// half-size 50 around the origin mapped 0..1 on every side;
// "base/meshes/cloud.3ds": a level square of half-size 60 at height 30.
void WriteSkyMeshes();

// Writes pictures, sky meshes, grids, placements and the ".map" at
// "base/w/w.map"; returns that path.
std::string WriteWorld(const MapFileData& map, const std::vector<uint8_t>& heights,
                       const std::vector<uint8_t>& indices,
                       const std::vector<PlacementEntry>& placements = {});

// A flat grid of one value.
std::vector<uint8_t> Flat(int gridSize, uint8_t value);

// A light object of a 3DS model; with `spot` its target lies `range` below it.
ThreeDsObject LightObject(const std::string& name, const CVector& position, float r, float g,
                          float b, float range);
// A square of half-size h in the plane x = 0 (facing +x) centred at (0, y, 0),
// mapped 0..1, with the given material.
ThreeDsObject Wall(const std::string& name, float h, float y, const std::string& material);

}  // namespace worldfix
