/*
 * Loads the meshes named in the map file and the placements from a second file, then derives the
 * world-space light list from both. The constructor reads the meshes first, because each
 * placement's index is checked against their count. Accepted placements go into two parallel
 * arrays, position and mesh index, which share one numbering used by the light list and the
 * terrain's shadow tests. Structural errors in the mesh list go to FailLoading, while placement
 * errors are collected and reported after reading.
 */
#include "world/CObjects.h"

#include <string>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "world/WorldTokens.h"

namespace {

constexpr const char* kWhere = "CObjects::constructor";

}  // namespace

CObjects::CObjects(const char* placementPath, WorldFile& mapFile) {
    WorldFile in(placementPath);
    if (!in.Opened()) world::FailLoading(kWhere, "file unfound !");
    ConsoleLog("- Loading CObjects %s", in.path.c_str());

    // mapFile is the caller's open reader, so label, count and paths must be taken in exactly this
    // order.
    world::ReadLabel(mapFile, kWhere, "the mesh list label");
    const int m = world::ReadInt(mapFile, kWhere, "the number of meshes");
    if (m < 0 || m > kMaxMeshes) {
        world::FailLoading(kWhere, mapFile.path + " : the number of meshes is " + std::to_string(m) +
                                       ", it must lie between 0 and " + std::to_string(kMaxMeshes));
    }
    for (int k = 0; k < m; ++k) {
        const std::string path = world::ReadPath(mapFile, kWhere, "a mesh file");
        ConsoleLog("... loading 3DS %s", path.c_str());
        meshes.push_back(std::make_unique<Mesh>());
        // Without the copies CutOutOpaqueAt finds too few pixels and treats cut-out faces as
        // solid.
        meshes.back()->keepPixelCopies = true;  // the world's shadow tests read them
        meshes.back()->Load(path.c_str());
    }
    meshCount = m;

    // The placements. What goes wrong here is reported once; the placements
    // read whole before it stay.
    std::string problem;
    int n = 0;
    if (!in.tokens.Word("the placement label") || !in.tokens.Count("the number of placements", n)) {
        problem = in.tokens.Problem();
    } else if (n > kMaxPlacements) {
        problem = in.path + " : " + std::to_string(n) + " placements, at most " +
                  std::to_string(kMaxPlacements) + " are read";
        n = kMaxPlacements;
    }
    int rejected = 0;
    int firstRejected = -1;
    int firstRejectedIndex = 0;
    for (int j = 0; j < n && problem.empty(); ++j) {
        int index = 0;
        CVector p;
        // All four values are read before anything is stored, so a placement cut off halfway
        // leaves no entry in just one of the two arrays.
        if (!in.tokens.Int("a mesh index", index) || !in.tokens.Float("a placement's x", p.x) ||
            !in.tokens.Float("a placement's y", p.y) || !in.tokens.Float("a placement's z", p.z)) {
            problem = in.tokens.Problem();
            break;
        }
        if (index < 0 || index >= meshCount) {
            // Only the first bad placement is remembered, to give one message instead of one for
            // each. Later placements move up: if number 1 is rejected, number 2 is stored at index
            // 1.
            if (rejected++ == 0) {
                firstRejected = j;
                firstRejectedIndex = index;
            }
            continue;
        }
        positions.push_back(p);
        // The cast loses nothing: index is below meshCount, which is at most 256.
        meshIndex.push_back(static_cast<uint8_t>(index));
    }
    objectCount = static_cast<int>(positions.size());
    if (rejected > 0) {
        const std::string text = in.path + " : " + std::to_string(rejected) +
                                 " placement(s) left out; placement " + std::to_string(firstRejected) +
                                 " names mesh " + std::to_string(firstRejectedIndex) + " of " +
                                 std::to_string(meshCount) + " meshes";
        ReportError(kWhere, text.c_str());
    }
    if (!problem.empty()) ReportError(kWhere, problem.c_str());

    // Comes last because it walks objectCount, positions and the loaded meshes.
    BuildLightList();
}

// Clearing meshes destroys them, so pointers that the shadow tables hold into them must not be
// used afterwards.
CObjects::~CObjects() {
    ConsoleLog("- Freeing CObjects");
    meshes.clear();
    positions.clear();
    meshIndex.clear();
    worldLights.clear();
    worldLightCount = 0;
    objectCount = 0;
    meshCount = 0;
}

void CObjects::BuildLightList() {
    worldLights.clear();
    for (int j = 0; j < objectCount; ++j) {
        const Mesh& mesh = *meshes[meshIndex[static_cast<size_t>(j)]];
        // Bounded by both the stored count and the real list size, so a count that is too high
        // cannot read past the list.
        for (int k = 0; k < mesh.lightCount && k < static_cast<int>(mesh.lights.size()); ++k) {
            const MeshObject& light = *mesh.lights[static_cast<size_t>(k)];
            ObjectLight record;
            record.position = light.lightPosition + positions[static_cast<size_t>(j)];
            record.colour[0] = light.lightColour[0];
            record.colour[1] = light.lightColour[1];
            record.colour[2] = light.lightColour[2];
            // Lights with range 0 stay in the list and are counted, but PrecalculateLighting
            // passes over them.
            record.range = light.spotRange;
            worldLights.push_back(record);
        }
    }
    worldLightCount = static_cast<int>(worldLights.size());
}
