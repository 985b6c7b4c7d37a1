// The vertex-colour and light-map readers on any bytes: one input holds a
// model, its vertex-colour file and its light-map file; the model is lit
// with each in turn and drawn.
#include "FuzzSupport.h"
#include "meshes/Mesh.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    fuzz::EnsureGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFiles(data, size, {"m.3ds", "m.col", "m.lmp"});
    const unsigned mark = fuzz::TextureMark();
    {
        Mesh mesh;
        if (mesh.Load("m.3ds")) {
            mesh.LoadColors("m.col");
            fuzz::AnimateAndDraw(mesh);
            mesh.LoadLightMaps("m.lmp");
            fuzz::AnimateAndDraw(mesh);
        }
    }
    fuzz::DeleteTexturesSince(mark);
    return 0;
}
