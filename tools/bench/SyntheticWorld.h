// A synthetic terrain world for measuring: rolling hills with a lake, six
// noise textures, a sky dome and cloud sheet, trees with cut-out foliage,
// rocks and lamps carrying spot lights, water, ground fog and a camera
// flying over it all. Written with the world writers into the working folder.
#pragma once

#include <string>

struct SyntheticWorldOptions {
    int gridSize = 384;
    int objects = 400;
    int lamps = 12;           // of the objects, how many are lamps with lights
    int shadowMode = 2;
    float viewHalfAngle = 0.7f;
    float viewDistance = 50.0f;
    float viewBackOffset = 4.0f;
    bool water = true;
    bool fog = true;
    float flightSeconds = 40.0f;
};

struct SyntheticWorld {
    std::string mapPath;  // relative to the working folder
    std::string camPath;  // camera animation for the map's camera
    float flightSeconds = 0.0f;
};

// Writes the world under base/bench/ (and the shared sky meshes under
// base/meshes/); false when a file could not be written.
bool WriteSyntheticWorld(const SyntheticWorldOptions& options, SyntheticWorld& world);
