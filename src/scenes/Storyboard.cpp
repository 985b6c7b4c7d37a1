#include "scenes/Storyboard.h"

#include "display/Screenshots.h"
#include "scenes/SceneLoop.h"

namespace {

// Until the scenes exist the show is one scene of black frames with the
// length of the first scene.
constexpr float kFirstSceneDuration = 49.0f;

void SceneOpening() {
    SceneClock clock;
    clock.Start(kFirstSceneDuration);
    SetShowPosition(1, &clock);
    RunSceneLoop(clock, [] {
        g_showRunning = true;
        ClearFrame();
        PresentFrame();
    });
}

}  // namespace

void RunStoryboard(int onlyScene) {
    if (onlyScene == 0 || onlyScene == 1) SceneOpening();
}
