// Scene 10: the spirit, the run and the lovers reunited.
#include "display/SceneClock.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 2.0f, 13.0f, 0.0f, "Over there, lovers have another chance"},
    {CaptionStyle::Flip, 6.0f, 15.0f, 1.0f, "The chance to be together"},
    {CaptionStyle::TypeTop, 14.0f, 25.0f, 0.0f, "Then they will be happy forever"},
    {CaptionStyle::Slide, 20.0f, 30.0f, 0.0f, "For ever and ever and ever !"},
};

}  // namespace

void SceneReunion() {
    const SceneSpec& scene = StoryboardScene(10);
    SceneClock clock;
    BeginScene(scene, clock);

    // The world, the spirit, the lovers and their sparks are not drawn yet.
    SceneSteps steps;
    steps.offscreen = [&] { PrepareSceneFade(scene.ending, clock.elapsed); };
    steps.overCuts = [&] {
        DrawSceneFade(scene.ending, clock.elapsed);
        DrawSceneFade(scene.opening, clock.elapsed);
    };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
