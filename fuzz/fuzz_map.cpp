// The terrain world on any bytes: one input holds the .map token stream, its
// two raw grids, its shade cache, its placement file and one model, written
// as "w/w.map", "w/height.raw", "w/index.raw", "w/shade.raw",
// "w/objects.obj" and "w/m.3ds". A load the show would end the run on goes
// on to the next input; a world that loads is drawn once from above it.
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "paths/CCamera.h"
#include "platform/GL.h"
#include "world/CMap.h"

namespace {

// Worlds above this side are skipped: every cell of a world is shaded as it
// loads, so a 4096 side (the largest the reader takes) costs seconds an
// input through the same code a small one runs.
constexpr long kLargestSide = 128;

long AnnouncedSide(std::string_view map) {
    const size_t at = map.find("[map]");
    if (at == std::string_view::npos) return 0;
    const std::string rest(map.substr(at + 5, 32));
    return std::strtol(rest.c_str(), nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    fuzz::EnsureGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (AnnouncedSide(fuzz::SplitFiles(data, size, 2)[0]) > kLargestSide) return 0;
    fuzz::WriteFiles(data, size,
                     {"w/w.map", "w/height.raw", "w/index.raw", "w/shade.raw", "w/objects.obj", "w/m.3ds"});
    const unsigned mark = fuzz::TextureMark();
    try {
        CMap map("w/w.map");
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 4.0 / 3.0, 2, 1500);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        map.camera->groundMode = 0;
        map.camera->Set(10, 40, 10, 40, 0, 40, 0, 1, 0);
        map.Draw();
        glFinish();
    } catch (const fuzz::EndOfRun&) {
    }
    fuzz::DeleteTexturesSince(mark);
    return 0;
}
