// Scene 1: a girl runs through the forest until she falls.
#include "display/SceneClock.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::Slide, 12.0f, 18.0f, 0.0f, "Somewhere in France..."},
    {CaptionStyle::TypeTop, 20.0f, 36.0f, 0.0f, "A girl runs as faster as she can"},
    {CaptionStyle::TypeBottom, 25.0f, 41.0f, 0.0f, "trying to escape from her destiny"},
    {CaptionStyle::TypeTop, 30.0f, 46.0f, 0.0f, "Something erupts in her heart"},
    {CaptionStyle::TypeBottom, 35.0f, 51.0f, 0.0f, "burning harder than the sun"},
};

}  // namespace

void SceneForestRun() {
    const SceneSpec& scene = StoryboardScene(1);
    SceneClock clock;
    BeginScene(scene, clock);

    // The forest, the running girl and the banner are not drawn yet.
    SceneSteps steps;
    steps.underCuts = [&] { DrawSceneFade(scene.opening, clock.elapsed); };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
