// What the three terrain worlds share: their sky and sprite pictures, the
// frame of their map (folder, grid, sun, view, shade) and the files of a
// finished world (".map", grids, placements, shade cache).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "content/Models.h"
#include "content/WorldArt.h"
#include "content/WorldKit.h"

namespace content::worlds {

std::vector<ModelJob> ForestJobs();
std::vector<ModelJob> ParadiseJobs();
std::vector<ModelJob> ValleyJobs();

// The sky of a world: dome, clouds, sun, flare rings and glow.
struct SkySet {
    SkyLook dome;
    Rgb cloudLit{}, cloudShade{};
    float cloudCover = 0.5f, cloudSoftness = 0.3f;
    Rgb sunCore{}, sunHalo{};
    Rgb flareTint{};
    Rgb glowTint{};
    float glowStrength = 0.5f;
    uint32_t seed = 1;
};
// Pictures under `folder` ("base/foret/"): sky.jpg, clouds.jpg, sun.jpg,
// flare1..4.jpg, glow.jpg.
std::vector<PackFile> SkyFiles(const std::string& folder, const SkySet& sky);

// Where a world's files lie, its grid and sun, how the show looks over it
// and how its ground is shaded.
struct WorldFrame {
    std::string folder;   // "base/foret/"
    std::string mapName;  // the ".map" in the folder
    int gridSize = 0;
    float heightScale = 1;
    float sunAngle = 0.5f;  // radians above the +x horizon, for the map and the shade
    float viewHalfAngle = 0.6f, viewDistance = 40, viewBackOffset = 4;
    ShadeLook shade;             // its sun angle is the frame's
    bool colouredShade = false;  // three planes (tinted light, lamp pools)
};

// A picture of the world's folder: "<folder><name>.jpg".
std::string FolderPicture(const WorldFrame& frame, const std::string& name);

// The map of a world: its sky pictures, grids, shade cache (read, not
// computed), placement file, the ground textures named in index order
// (plain: no wobble, no ground fog) and the meshes of its object kinds in
// mesh-index order. No water, no fog.
MapFileData FrameMap(const WorldFrame& frame, std::span<const char* const> grounds, const std::vector<ObjectKind>& kinds);

// The finished world: the ".map", height and index grids, placements and
// the shade cache baked from the terrain, the kinds' casters where they
// stand and the lamps' pools, at the paths the map names.
std::vector<PackFile> WorldFiles(const WorldFrame& frame, const MapFileData& map, const Terrain& terrain,
                                 const std::vector<uint8_t>& indices, const std::vector<ObjectKind>& kinds,
                                 const std::vector<Placement>& placed, const std::vector<Pool>& pools = {});

// A foliage atlas at `path` with its cut-out mask beside it.
std::vector<PackFile> FoliageFiles(const std::string& path, const LeafLook quarters[4], Rgb background);

// Every placement stands on the ground: at the lowest corner of its cell,
// `sink` lower.
void StandOnGround(const Terrain& terrain, std::vector<Placement>& placed, float sink);

}  // namespace content::worlds
