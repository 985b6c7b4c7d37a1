// Writers of the terrain world files in the layouts CMap, CSkyBox and
// CObjects read: the ".map" token file, the placement file, the raw height
// and texture-index grids and the shade cache. Numbers are written in their
// shortest form that reads back to the same float. Every writer refuses
// (returns false, writes nothing) what its reader could not take: empty
// names or names with blanks or longer than 255 characters, numbers that are
// not finite, sizes outside the reader's limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "math/CVector.h"

struct MapTextureEntry {
    std::string picture;
    bool wobble = false;     // texture coordinates wander with time (needs fog)
    bool groundFog = false;  // vertices and objects on it get the ground fog
};

struct MapFileData {
    // Sky box.
    std::string cloudPicture;
    std::string domePicture;
    std::string spritePictures[6];  // sun, four flare rings, glow
    // Terrain.
    int gridSize = 0;
    std::string heightFile;
    std::string indexFile;
    float heightScale = 1.0f;
    int shadowMode = 0;  // 0 read the cache, 1 per frame, 2 computed at load
    std::string shadeFile;
    float sunAngle = 0.0f;
    float viewHalfAngle = 0.6f;
    float viewDistance = 40.0f;
    float viewBackOffset = 4.0f;
    float viewFourth = 0.0f;  // read and ignored
    bool water = false;
    std::string waterPicture;  // written only with water
    bool fog = false;
    float fogColour[3] = {0.0f, 0.0f, 0.0f};  // written only with fog
    float fogHeight = 0.0f;
    std::vector<MapTextureEntry> textures;  // at most 40
    std::string placementFile;
    // Object set.
    std::vector<std::string> meshFiles;  // at most 256
};

struct PlacementEntry {
    int mesh = 0;  // index into MapFileData::meshFiles
    CVector position;
};

// The ".map" text, or an empty string when the data cannot be written.
std::string MapFileText(const MapFileData& map);
bool WriteMapFile(const std::filesystem::path& file, const MapFileData& map);

// "[objects]", the count, then mesh index and x y z of every placement. With
// meshCount >= 0 every index must lie below it.
std::string PlacementFileText(const std::vector<PlacementEntry>& placements, int meshCount = -1);
bool WritePlacementFile(const std::filesystem::path& file,
                        const std::vector<PlacementEntry>& placements, int meshCount = -1);

// An N x N grid of bytes, point (i, j) at j * N + i, no header.
bool WriteRawGrid(const std::filesystem::path& file, int gridSize, const std::vector<uint8_t>& grid);

// A shade cache: plane 0 (N x N), and planes 1 and 2 when `coloured`.
// `planes` holds at least as many bytes; the rest is not written.
bool WriteShadeCache(const std::filesystem::path& file, int gridSize, bool coloured,
                     const std::vector<uint8_t>& planes);
