// Scenes 2 to 10 over a data set that lacks almost everything they draw: the
// room, the cave, the face, the ball, the cameras, the paths, the particle
// systems' pictures, the twisting mesh and the credit pictures are missing
// (reported at load time) or stand-ins; the paradise and the valley are
// small flat maps whose meeting places stand far off their grids. Each scene
// must play its frames and end without reading past what it has.
#include <gtest/gtest.h>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "effects/Metaballs.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "paths/Path.h"
#include "scenes/SceneLoop.h"
#include "scenes/SceneRemembrance.h"
#include "scenes/Scenes.h"
#include "scenes/ShowFixture.h"
#include "text/Feedback.h"

namespace {

int g_frames = 0;
float g_lastTime = 0.0f;

TEST(MissingAssetsScenes, ScenesTwoToTenPlayOverAStubDataSet) {
    showfix::StubShowData data("missingscenes");
    showfix::ShowSession session(5);
    ASSERT_TRUE(session.Ready());
    LoadDemo();
    ASSERT_EQ(DemoAssets.titlePath->pointCount, 0);
    ASSERT_EQ(DemoAssets.dmanPath->pointCount, 0);
    ASSERT_EQ(MetaballField.gridSize, 20);

    // Every scene in full at 5 frames a second, design on and off.
    SetSceneFrameObserver([](int, const SceneClock& clock) {
        ++g_frames;
        g_lastTime = clock.elapsed;
    });
    for (bool design : {true, false}) {
        DemoSettings.design = design;
        for (int scene : {2, 3, 4, 5, 6, 7, 8, 9, 10}) {
            g_frames = 0;
            RunStoryboard(scene);
            const SceneSpec& spec = StoryboardScene(scene);
            EXPECT_GE(g_frames, static_cast<int>(spec.ScreenTime() * 5.0f) - 1) << scene;
            EXPECT_GT(g_lastTime, spec.duration - 0.5f) << scene;
        }
    }
    SetSceneFrameObserver(nullptr);
    DemoSettings.design = true;
    EXPECT_FALSE(g_abortFlag);
    FreeDemo();
}

// The remembrance's end picture (the title opens with it) carries the
// film's scratches whatever the design switch: the same lines with the
// design off as on, and no other lines in it.
TEST(MissingAssetsScenes, TheRemembrancesEndPictureHasItsScratchesWithTheDesignOff) {
    showfix::StubShowData data("endpicture");
    showfix::ShowSession session(5);
    ASSERT_TRUE(session.Ready());
    LoadDemo();
    ASSERT_GT(ScratchTable.count, 0);
    SetSceneProjection(StoryboardScene(2).projection);
    SceneClock clock;
    clock.Start(33.0f);
    clock.elapsed = 33.0f;
    size_t lines[2] = {0, 0};
    for (const bool design : {true, false}) {
        DemoSettings.design = design;
        lines[design ? 0 : 1] = CaptureLines([&] { remembrance::EndPicture(clock); }).size();
    }
    DemoSettings.design = true;
    // Scratches lie across the whole width; the lens shows about half of them.
    EXPECT_GT(lines[1], static_cast<size_t>(ScratchTable.count) / 4);
    EXPECT_EQ(lines[1], lines[0]);
    FreeDemo();
}

}  // namespace
