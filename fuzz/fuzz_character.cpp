// The character files on any bytes: one input holds the .shd file, its
// frames file, its model and its vertex-colour file ("c.shd", "c.frm",
// "c.3ds", "c.col"). A load the show would end the run on goes on to the
// next input; a character that loads is morphed and drawn.
#include "FuzzSupport.h"
#include "display/SceneClock.h"
#include "meshes/Mdk.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    fuzz::EnsureGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFiles(data, size, {"c.shd", "c.frm", "c.3ds", "c.col"});
    const unsigned mark = fuzz::TextureMark();
    try {
        Mdk character("c.shd");
        SceneClock clock;
        for (float t : {0.0f, 0.37f, 5.0f, 1.0e9f}) {
            clock.elapsed = t;
            character.Draw(0.0f, 0.0f, -50.0f, 0.0f, 30.0f, 0.0f, &clock);
            character.DrawLit(0.0f, 0.0f, -50.0f, 0.0f, 30.0f, 0.0f, &clock);
        }
    } catch (const fuzz::EndOfRun&) {
    }
    fuzz::DeleteTexturesSince(mark);
    return 0;
}
