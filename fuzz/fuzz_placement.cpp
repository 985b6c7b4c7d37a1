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
    fuzz::WriteFiles(data, size, {"o/list.map", "o/objects.obj", "o/m.3ds"});
    const unsigned mark = fuzz::TextureMark();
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
    } catch (const fuzz::EndOfRun&) {
    }
    fuzz::DeleteTexturesSince(mark);
    return 0;
}
