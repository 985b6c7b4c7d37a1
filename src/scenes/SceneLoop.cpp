/*
 * Takes a scene through its life in three calls that must come in order: BeginScene sets the
 * clock, cut list and lens, RunSceneFrames draws the frames, and FinishScene captures the last
 * shot and leaves the exit lens. The scene's table row decides which parts apply, and its steps
 * are called at fixed places in the frame. The same frame code serves the show and the rehearsal,
 * which differ in where the time comes from and in whether anything is presented.
 */
#include "scenes/SceneLoop.h"

#include "display/OffscreenPasses.h"
#include "display/PictureRect.h"
#include "display/CutTransitions.h"
#include "display/Screenshots.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "textures/TextureTable.h"

namespace {

constexpr int kGrainPoints = 10000;
constexpr int kCaptureSize = 512;

SceneFrameObserver g_frameObserver = nullptr;
SceneStartObserver g_startObserver = nullptr;
// The span does not own its times, so the caller's array must stay alive until another span
// replaces it.
std::span<const float> g_rehearsal;

// Before a rehearsed frame at time t: the cuts it has passed without a time
// on them are done, so only the cuts it stops at are captured. A capture
// taken in the last frame is left for CheckCuts to finish.
void PassCuts(float t) {
    if (CutList.captured) return;
    // The comparison is strict: with cuts at 5 and 10 s and a rehearsed time of 10, the first is
    // marked done and the second is still open for CheckCuts.
    for (int i = 0; i < CutList.count; ++i)
        if (!CutList.done[i] && CutList.times[i] < t) CutList.done[i] = true;
}

// Calling an empty std::function throws, so steps a scene leaves out are skipped here.
void Run(const std::function<void()>& step) {
    if (step) step();
}

}  // namespace

void SetSceneFrameObserver(SceneFrameObserver observer) { g_frameObserver = observer; }
void SetSceneStartObserver(SceneStartObserver observer) { g_startObserver = observer; }
void SetSceneRehearsal(std::span<const float> sceneTimes) { g_rehearsal = sceneTimes; }
bool SceneRehearsing() { return !g_rehearsal.empty(); }

void SetSceneProjection(const SceneProjection& projection) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(projection.fovy, ScreenPicture().Aspect(), projection.nearPlane, projection.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void BeginScene(const SceneSpec& scene, SceneClock& clock) {
    const bool rehearsal = SceneRehearsing();
    if (g_startObserver && !rehearsal) g_startObserver(scene.number);
    clock.Start(scene.duration);
    if (scene.clockStart != 0.0f) clock.ShiftStart(scene.clockStart);
    if (!rehearsal) SetShowPosition(scene.number, &clock);
    if (!scene.cuts.empty()) {
        ResetCuts(static_cast<int>(scene.cuts.size()), scene.transitionLength);
        for (int i = 0; i < CutList.count; ++i) {
            CutList.times[i] = scene.cuts[static_cast<size_t>(i)].time;
            CutList.kinds[i] = scene.cuts[static_cast<size_t>(i)].kind;
        }
    }
    if (scene.projection.IsSet()) SetSceneProjection(scene.projection);
}

void RunSceneFrames(const SceneSpec& scene, SceneClock& clock, const SceneSteps& steps) {
    // BeginScene leaves CutList untouched for a scene without cuts, so it may still hold an
    // earlier scene's. This flag keeps every use of the list in the loop away from it.
    const bool cuts = !scene.cuts.empty();
    const bool rehearsal = SceneRehearsing();
    auto frame = [&] {
        if (!rehearsal) g_showRunning = true;  // whichever scene the run starts with
        if (cuts && !steps.grainBeforeCutCheck) CheckCuts(clock);
        if (DemoSettings.design) BuildGrainTexture(kGrainPoints);
        Run(steps.offscreen);
        ClearFrame();
        // In this variant the check follows the off-screen passes and the clear too, not just the
        // grain.
        if (cuts && steps.grainBeforeCutCheck) CheckCuts(clock);

        // Nothing here puts the lens back at the end of a frame. A scene with an overlay lens
        // therefore also needs a world lens, or its next shots are drawn through the overlay's.
        if (scene.world.IsSet()) SetSceneProjection(scene.world);
        Run(steps.shots);
        if (scene.overlay.IsSet()) SetSceneProjection(scene.overlay);
        Run(steps.underCuts);
        if (cuts) DrawCutTransitions(clock);
        Run(steps.overCuts);
        if (cuts && !FinishCutFrame()) return;  // the capture frame is never shown

        // A scene with its own layers gets no call to its captions step.
        if (steps.layers) {
            steps.layers();
        } else {
            DrawFilmLook(steps.filmOrder, clock, steps.captions);
        }
        if (rehearsal) return;
        PresentFrame();
        if (g_frameObserver) g_frameObserver(scene.number, clock);
    };
    if (!rehearsal) {
        RunSceneLoop(clock, frame);
        return;
    }
    for (const float t : g_rehearsal) {
        if (g_abortFlag) break;
        // The time is written straight into the clock without Update, so the steps see exactly the
        // rehearsed moment.
        clock.elapsed = t;
        if (cuts) PassCuts(t);
        frame();
        // Nothing is presented, so nothing waits for the renderer: without
        // this it would queue every rehearsed frame's commands at once.
        glFinish();
    }
}

void EndCapture(int slot, const std::function<void()>& shot) {
    ClearFrame();
    BeginOffscreenPass(kCaptureSize, kCaptureSize);
    Run(shot);
    // The copy has to come after the shot and before the closing clear, which wipes the picture.
    CopyScreenToTexture(MainTextures, slot, kCaptureSize, kCaptureSize);
    EndOffscreenPass();
    SetPictureViewport();
    ClearFrame();
}

void FinishScene(const SceneSpec& scene, const std::function<void()>& lastShot) {
    if (scene.endCaptureSlot >= 0) EndCapture(scene.endCaptureSlot, lastShot);
    // Set after the capture, so the last shot is still drawn through the scene's own lens.
    if (scene.onExit.IsSet()) SetSceneProjection(scene.onExit);
}
