// The frame loop every scene runs.
#pragma once

#include "display/GLWindow.h"
#include "display/SceneClock.h"

// Runs while the abort flag is clear and the clock has not passed its
// duration. Each turn either handles one waiting window message or draws one
// frame with `frame` (which presents it).
template <class Frame>
void RunSceneLoop(SceneClock& clock, Frame&& frame) {
    while (!g_abortFlag && clock.Update()) {
        if (DispatchOneMessage()) continue;
        frame();
    }
}
