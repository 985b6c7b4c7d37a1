// Scene 9: the man floating in the blue sky tunnel.
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 0.0f, 8.0f, 0.0f, "Then a new world is created..."},
    {CaptionStyle::Slide, 2.0f, 8.0f, 0.0f, "... A world with a blue blue sky :)"},
};

}  // namespace

void SceneBlueSky() {
    const SceneSpec& scene = StoryboardScene(9);
    SceneClock clock;
    BeginScene(scene, clock);

    // The tunnel, its glow, the man and the picture are not drawn yet.
    SceneSteps steps;
    steps.layers = [&] {
        if (DemoSettings.design) {
            GrainOverlay();
            DrawScratches(clock);
        }
        DrawSceneFade(scene.opening, clock.elapsed);
        DrawSceneFade(scene.ending, clock.elapsed);
        if (DemoSettings.design) {
            DrawCaptions(kCaptions, clock);
            VignetteOverlay();
        }
    };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
