// Scene 3: the title traced by a spark over the fallen girl.
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::Slide, 202.0f, 212.0f, 0.0f, "Mirelune"},
    {CaptionStyle::TypeBottom, 202.0f, 212.0f, 0.0f, "The Song of Embers"},
};

}  // namespace

void SceneTitle() {
    const SceneSpec& scene = StoryboardScene(3);
    SceneClock clock;
    BeginScene(scene, clock);

    // The forest, the girl, the rain and the spark are not drawn yet.
    SceneSteps steps;
    steps.shots = [&] { DrawSceneFade(scene.opening, clock.elapsed); };
    // Titles and grain go under the fade to black, the vignette over it.
    steps.layers = [&] {
        if (DemoSettings.design) {
            DrawCaptions(kCaptions, clock);
            GrainOverlay();
            DrawScratches(clock);
        }
        DrawSceneFade(scene.ending, clock.elapsed);
        if (DemoSettings.design) VignetteOverlay();
    };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
