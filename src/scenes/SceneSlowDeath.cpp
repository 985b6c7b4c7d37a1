// Scene 7: the lovers in slow motion and the reaper's head.
#include "display/SceneClock.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 1.0f, 12.0f, 0.0f, "Sweet lifes are always broken"},
    {CaptionStyle::TypeBottom, 7.0f, 18.0f, 0.0f, "Death sweeps it off away"},
    {CaptionStyle::Slide, 19.0f, 24.0f, 0.0f, "The Grim Reaper will kick your ass"},
};

}  // namespace

void SceneSlowDeath() {
    const SceneSpec& scene = StoryboardScene(7);
    SceneClock clock;
    BeginScene(scene, clock);

    // The room, the lovers and the head are not drawn yet.
    SceneSteps steps;
    steps.overCuts = [&] {
        DrawSceneFade(scene.opening, clock.elapsed);
        DrawSceneFade(scene.ending, clock.elapsed);
    };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
