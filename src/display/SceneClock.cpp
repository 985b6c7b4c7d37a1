/*
 * Times a scene in seconds from the platform's millisecond ticks, and finishes each frame in a
 * fixed order: overlays and bars go in first, the resolve then fills the back buffer, captures
 * read it before the swap, and the next frame's target is bound last.
 */
#include "display/SceneClock.h"

#include <cmath>

#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/OffscreenPasses.h"
#include "display/PictureRect.h"
#include "display/Screenshots.h"
#include "display/ShowRecorder.h"
#include "platform/GL.h"
#include "platform/Time.h"

void SceneClock::Start(float seconds) {
    startTicks_ = platform::TickCount();
    start = static_cast<float>(startTicks_ * 0.001);
    elapsed = 0.0f;
    duration = seconds;
}

bool SceneClock::Update() {
    double ms = platform::TicksBetween(startTicks_, platform::TickCount());
    elapsed = static_cast<float>(ms * 0.001);
    return elapsed <= duration;
}

void SceneClock::ShiftStart(float seconds) {
    constexpr double kWrap = 4294967296.0;
    // Keeps the start within 0 to 2^32, where the tick count wraps: 500 shifted by 2 s is -1500,
    // which becomes 4294965796.
    startTicks_ = std::fmod(startTicks_ - seconds * 1000.0, kWrap);
    if (startTicks_ < 0) startTicks_ += kWrap;
    start -= seconds;
}

void ClearFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void PresentFrame() {
    DrawLoadingConsole();
    ClearPictureBars();
    ResolveSupersampledFrame();
    CaptureDueScreenshots();
    RecordPresentedFrame();
    SwapGLWindow();
    platform::AdvanceFrame();
    BeginSupersampledFrame();
}

void BlendAdditive() {
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
}

void BlendOff() { glDisable(GL_BLEND); }
