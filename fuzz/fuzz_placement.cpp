// The object placement file on any bytes: one input holds the mesh list as
// the map file gives it (a label, M, M model paths), the placement file and
// one model ("o/m.3ds"). A load the show would end the run on goes on to
// the next input.
#include <cstdlib>

#include "FuzzSupport.h"
#include "world/CObjects.h"
#include "world/WorldTokens.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    fuzz::EnsureGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto files = fuzz::SplitFiles(data, size, 3);
    fuzz::WriteFile("o/list.map", files[0]);
    fuzz::WriteFile("o/objects.obj", files[1]);
    fuzz::WriteFile("o/m.3ds", files[2]);
    try {
        WorldFile list("o/list.map");
        CObjects objects("o/objects.obj", list);
        if (objects.objectCount < 0 || objects.objectCount > CObjects::kMaxPlacements ||
            objects.positions.size() < static_cast<size_t>(objects.objectCount)) {
            std::abort();
        }
        for (int k = 0; k < objects.objectCount; ++k) {
            if (objects.meshIndex[k] >= objects.meshCount) std::abort();
        }
        objects.BuildLightList();
        for (auto& mesh : objects.meshes) fuzz::DeleteMeshTextures(*mesh);
    } catch (const fuzz::EndOfRun&) {
    }
    return 0;
}
