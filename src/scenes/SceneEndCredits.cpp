// Scene 11: the end credits beside the waving picture panel.
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

void SceneEndCredits() {
    const SceneSpec& scene = StoryboardScene(11);
    SceneClock clock;
    BeginScene(scene, clock);

    // The picture panel, the metaballs and the rising text are not drawn yet.
    // This scene has no vignette.
    SceneSteps steps;
    steps.layers = [&] {
        DrawSceneFade(scene.opening, clock.elapsed);
        DrawSceneFade(scene.ending, clock.elapsed);
        if (DemoSettings.design) {
            GrainOverlay();
            DrawScratches(clock);
        }
    };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
