// Scene 8: the flight over paradise and the light above the man.
#include "display/SceneClock.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 1.0f, 12.0f, 0.0f, "In the paradise lovers have to choose"},
    {CaptionStyle::TypeBottom, 6.0f, 17.0f, 0.0f, "between resuming and passing by"},
    {CaptionStyle::Flip, 18.0f, 24.0f, 1.0f, "< God, please take me back ! >"},
};

}  // namespace

void SceneParadise() {
    const SceneSpec& scene = StoryboardScene(8);
    SceneClock clock;
    BeginScene(scene, clock);

    // The paradise, the man, the light and the angel are not drawn yet.
    SceneSteps steps;
    steps.overCuts = [&] {
        DrawSceneFade(scene.opening, clock.elapsed);
        DrawSceneFade(scene.ending, clock.elapsed);
    };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
