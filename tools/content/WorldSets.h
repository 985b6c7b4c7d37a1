// What the three terrain worlds share: their sky and sprite pictures, and
// the files of a finished map (".map", grids, placements, shade cache).
#pragma once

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
    Rgb cloudLit, cloudShade;
    float cloudCover = 0.5f, cloudSoftness = 0.3f;
    Rgb sunCore, sunHalo;
    Rgb flareTint;
    Rgb glowTint;
    float glowStrength = 0.5f;
    uint32_t seed = 1;
};
// Pictures under `folder` ("base/foret/"): sky.jpg, clouds.jpg, sun.jpg,
// flare1..4.jpg, glow.jpg.
std::vector<PackFile> SkyFiles(const std::string& folder, const SkySet& sky);
// Names those pictures in a map.
void NameSky(MapFileData& map, const std::string& folder);

// The ".map" (at `mapPath`), height and index grids, placements and shade
// cache of a world, at the paths the map names.
std::vector<PackFile> MapFiles(const std::string& mapPath, const MapFileData& map, const Terrain& terrain,
                               const std::vector<uint8_t>& indices, const std::vector<Placement>& placed,
                               const std::vector<uint8_t>& shade);

// Every placement stands on the ground: at the lowest corner of its cell,
// `sink` lower.
void StandOnGround(const Terrain& terrain, std::vector<Placement>& placed, float sink);

}  // namespace content::worlds
