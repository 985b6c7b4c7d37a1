// Scene 2: the man, the soul and the memory of the room.
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::Slide, 1.0f, 8.0f, 0.0f, "Remembering she had hopes about the futur"},
    {CaptionStyle::TypeTop, 5.0f, 25.0f, 0.0f, "They wished to be together..."},
    {CaptionStyle::TypeBottom, 10.0f, 20.0f, 0.0f, "... forever and ever and ever"},
    {CaptionStyle::Flip, 15.0f, 25.0f, 1.0f, "She wonder why life is a crap"},
    {CaptionStyle::TypeTop, 20.0f, 30.0f, 0.0f, "She couldn't know it would be exploded"},
    {CaptionStyle::Flip, 25.0f, 33.0f, 1.0f, "Exploded by the hazard of death"},
};

}  // namespace

void SceneRemembrance() {
    const SceneSpec& scene = StoryboardScene(2);
    SceneClock clock;
    BeginScene(scene, clock);

    // The room, the man, the soul and the memory inset are not drawn yet.
    SceneSteps steps;
    steps.grainBeforeCutCheck = true;
    steps.overCuts = [&] { DrawSceneFade(scene.opening, clock.elapsed); };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    // The end picture carries the scratches whatever the design switch.
    FinishScene(scene, [&] { DrawScratches(clock); });
}
