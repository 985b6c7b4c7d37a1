// Scene 6: tears running down a face.
#include "display/SceneClock.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::Slide, 0.0f, 8.0f, 0.0f, "...Something ever happens"},
    {CaptionStyle::Flip, 1.0f, 8.0f, 1.0f, "...Something harder to understand"},
};

}  // namespace

void SceneTears() {
    const SceneSpec& scene = StoryboardScene(6);
    SceneClock clock;
    BeginScene(scene, clock);

    // The face and the tears are not drawn yet.
    SceneSteps steps;
    steps.underCuts = [&] { DrawSceneFade(scene.opening, clock.elapsed); };
    steps.overCuts = [&] { DrawSceneFade(scene.ending, clock.elapsed); };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    steps.filmOrder = FilmOrder::CaptionsFirst;
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
