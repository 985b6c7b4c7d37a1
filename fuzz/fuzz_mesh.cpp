// The 3DS reader on any bytes, with the finishing pass, then the model
// animated and drawn on the offscreen GL context, and scene 6's tear drops
// run over it: the model is the face they probe and the ball they are made
// of.
#include "FuzzSupport.h"
#include "effects/TearDrops.h"
#include "meshes/Mesh.h"
#include "platform/GL.h"

namespace {

void DrawTearDrops(Mesh& mesh) {
    // Spread over the face, the way they fall in the scene.
    for (float t : {0.0f, 1.3f, 4.9f}) {
        TearDrops::Move(t);
        mesh.FirstObject();
        TearDrops::Draw(mesh, mesh);
    }
    glFinish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    fuzz::EnsureGL();
    Init_Ball();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("m.3ds", {reinterpret_cast<const char*>(data), size});
    const unsigned mark = fuzz::TextureMark();
    {
        Mesh mesh;
        if (mesh.Load("m.3ds")) {
            fuzz::AnimateAndDraw(mesh);
            DrawTearDrops(mesh);
        }
    }
    fuzz::DeleteTexturesSince(mark);
    return 0;
}
