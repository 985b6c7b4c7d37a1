// The 3DS reader on any bytes, with the finishing pass, then the model
// animated and drawn on the offscreen GL context.
#include "FuzzSupport.h"
#include "meshes/Mesh.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    fuzz::EnsureGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("m.3ds", {reinterpret_cast<const char*>(data), size});
    const unsigned mark = fuzz::TextureMark();
    {
        Mesh mesh;
        if (mesh.Load("m.3ds")) fuzz::AnimateAndDraw(mesh);
    }
    fuzz::DeleteTexturesSince(mark);
    return 0;
}
