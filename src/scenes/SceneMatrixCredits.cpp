// Scene 4: the twisting mesh and the falling-glyph credits.
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

void SceneMatrixCredits() {
    const SceneSpec& scene = StoryboardScene(4);
    SceneClock clock;
    BeginScene(scene, clock);

    // The mesh, its trail, the girl picture, the floating frames and the
    // credits are not drawn yet.
    SceneSteps steps;
    steps.layers = [&] {
        if (DemoSettings.design) {
            VignetteOverlay();
            GrainOverlay();
            DrawScratches(clock);
        }
        DrawSceneFade(scene.opening, clock.elapsed);
        DrawSceneFade(scene.ending, clock.elapsed);
    };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
