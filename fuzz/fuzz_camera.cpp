// The camera animation (.cam) and CamPath readers on any bytes: one input
// holds the .cam file and the three CamPath files it may name ("a.cmp",
// "b.cmp", "c.cmp"); the camera is then played through its segments.
#include <cmath>

#include "FuzzSupport.h"
#include "display/SceneClock.h"
#include "paths/CCamera.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFiles(data, size, {"s.cam", "a.cmp", "b.cmp", "c.cmp"});

    CamPath alone;
    CCamera::LoadCamPath("a.cmp", alone);

    CCamera camera;
    camera.LoadCamAnim("s.cam");
    SceneClock clock;
    camera.clock = &clock;
    const float end = camera.segmentCount > 0 ? camera.segmentStart.back() : 0.0f;
    for (float t : {0.0f, 0.5f, 3.0f, end * 0.5f, end, end + 2.0f, -1.0f, NAN}) {
        clock.elapsed = t;
        camera.Animate();
    }
    return 0;
}
