// The frame loop every scene runs, and the set-up and ending around it.
//
// A scene is its row of the storyboard table plus its steps: what it draws
// at each place of the common frame. One frame, in order:
//   one waiting window message is handled instead of drawing, or
//   the show-running flag (scene 1), the cut check, the grain texture
//   (design), the scene's off-screen passes, clear, the world lens, the
//   shots, the overlay lens, fades under the cuts, the cut transitions,
//   fades over the cuts, FinishCutFrame (a capture frame ends here), the film
//   look with the captions (design), present.
#pragma once

#include <functional>
#include <span>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "scenes/Storyboard.h"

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

// Where the captions go among the film-look layers.
enum class FilmOrder {
    CaptionsOverScratches,  // grain, scratches, captions, vignette
    CaptionsFirst,          // captions, grain, scratches, vignette
};

// A scene's parts of the common frame; empty steps are skipped.
struct SceneSteps {
    std::function<void()> offscreen;   // passes drawn before the frame is cleared
    std::function<void()> shots;       // camera, world, actors, effects
    std::function<void()> underCuts;   // fades drawn before the cut transitions
    std::function<void()> overCuts;    // fades and openings drawn after them
    std::function<void()> captions;    // design only
    // Scenes that arrange their own layers: replaces the film look, and is
    // drawn whatever the design flag (the scene checks it).
    std::function<void()> layers;
    FilmOrder filmOrder = FilmOrder::CaptionsOverScratches;
    bool grainBeforeCutCheck = false;  // refresh the grain before the cut check
};

// Starts the clock (moved into its timeline where the table says), names the
// scene for screenshots, fills the cut list and sets the scene's projection.
void BeginScene(const SceneSpec& scene, SceneClock& clock);
// The frame loop with the scene's steps.
void RunSceneFrames(const SceneSpec& scene, SceneClock& clock, const SceneSteps& steps);
// After the loop, also after an abort: the end capture of the last shot
// (drawn by `lastShot`) into the table's slot, and the projection to leave.
void FinishScene(const SceneSpec& scene, const std::function<void()>& lastShot);

// Clear, viewport 512 x 512, the shot, copy into `slot`, viewport back to the
// screen size, clear. The next scene's opening reads the slot.
void EndCapture(int slot, const std::function<void()>& shot);

// Projection identity, gluPerspective(fovy, width / height, near, far), then
// the modelview matrix current and reset.
void SetSceneProjection(const SceneProjection& projection);

// A rehearsal: while one is set, a scene draws its frames at these scene
// times (in its clock's timeline, increasing) instead of running on its
// clock, and none of them is shown: no window message is handled, nothing is
// presented, no observer hears of it and the scene is not named for
// screenshots. A cut is captured only where a time falls exactly on it; the
// cuts passed between the times count as done. The end capture is drawn as
// in the show. The warm-up (WarmUp.h) rehearses each scene so that the
// renderer meets every kind of drawing before the show does. An empty span
// ends the rehearsal.
void SetSceneRehearsal(std::span<const float> sceneTimes);
bool SceneRehearsing();

// Called after every presented scene frame (tools measure frame times with
// it); null by default.
using SceneFrameObserver = void (*)(int scene, const SceneClock& clock);
void SetSceneFrameObserver(SceneFrameObserver observer);
// Called when a scene begins, before its set-up; null by default.
using SceneStartObserver = void (*)(int scene);
void SetSceneStartObserver(SceneStartObserver observer);
