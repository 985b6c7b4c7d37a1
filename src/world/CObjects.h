// The 3DS objects placed on a terrain world: a short list of distinct meshes
// and a longer list of placements, each showing one of the meshes unrotated
// at a world position. The lights the meshes carry, moved to every
// placement, form one world-space light list for the terrain's lighting.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/CVector.h"
#include "meshes/Mesh.h"

struct WorldFile;

// One light of one placement.
struct ObjectLight {
    CVector position;  // the mesh light's position plus the placement's
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float range = 0.0f;  // the spot light's reach; 0 for other lights
};

class CObjects {
public:
    // Sane limits of an object set: more meshes than a placement's byte can
    // name, or more placements than this, make the files broken.
    static constexpr int kMaxMeshes = 256;
    static constexpr int kMaxPlacements = 1 << 20;

    // Opens the placement file (a missing one ends the run after its
    // message), reads the mesh list (a label, M, M ".3ds" paths) from the
    // map file and the placements (a label, n, then n times mesh index and
    // x y z) from its own file, then builds the light list. A placement
    // naming a mesh at or above M is left out and reported; a placement
    // file that ends early or holds something that is not a number is
    // reported and the placements read whole before it are kept.
    CObjects(const char* placementPath, WorldFile& mapFile);
    ~CObjects();
    CObjects(const CObjects&) = delete;
    CObjects& operator=(const CObjects&) = delete;

    // Rebuilds worldLights from the placements: for each placement in order,
    // the lights of its mesh in the mesh's order.
    void BuildLightList();

    int meshCount = 0;
    std::vector<std::unique_ptr<Mesh>> meshes;
    int objectCount = 0;
    std::vector<CVector> positions;
    std::vector<uint8_t> meshIndex;
    int worldLightCount = 0;
    std::vector<ObjectLight> worldLights;
};
