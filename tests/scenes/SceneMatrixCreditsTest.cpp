// The falling-glyph credits scene: its slides and floating frames on their
// times, and the design switch, which decides whether the scene touches
// slot 1 at all.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "effects/TwistDeform.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "platform/GL.h"
#include "scenes/SceneLoop.h"
#include "scenes/SceneMatrixCredits.h"
#include "scenes/Scenes.h"
#include "scenes/ShowFixture.h"
#include "support/GLTestContext.h"
#include "textures/TextureTable.h"

namespace {

using namespace meshfix;

TEST(MatrixCredits, PicturesSlideInOverFourSeconds) {
    using matrixcredits::SlideIn;
    struct Case {
        float t, from, r;
    };
    const Case cases[] = {
        {10.0f, 10.5f, 0.0f},
        {10.5f, 10.5f, 0.0f},
        {12.5f, 10.5f, 0.7068f},  // sin(3.14 / 4)
        {14.49f, 10.5f, 0.99998f},
        {14.5f, 10.5f, 1.0f},  // the girl in place from 14.5 s
        {9.5f, 5.5f, 1.0f},    // the frames from 9.5 s
    };
    for (const Case& c : cases) EXPECT_NEAR(SlideIn(c.t, c.from), c.r, 1e-4f) << c.t;
}

TEST(MatrixCredits, FloatingFramesClimbTwoSecondsApartAndWrap) {
    using matrixcredits::FrameHeight;
    EXPECT_NEAR(FrameHeight(0.0f, 0), -8.5f, 1e-5f);
    EXPECT_NEAR(FrameHeight(0.0f, 1), 200.0f / 60.0f - 8.5f, 1e-5f);
    EXPECT_NEAR(FrameHeight(0.6f, 0), 1.0f - 8.5f, 1e-5f);  // 100 / 60 a second
    // Frame 0 wraps from its top, 999 / 60 - 8.5 = 8.15, back to -8.5 in one step.
    EXPECT_NEAR(FrameHeight(9.995f, 0), 999.0f / 60.0f - 8.5f, 1e-4f);
    EXPECT_NEAR(FrameHeight(10.0f, 0), -8.5f, 1e-5f);
    // Frame 4 is 8 s ahead, so it wraps at 2 s.
    EXPECT_NEAR(FrameHeight(1.995f, 4), 999.0f / 60.0f - 8.5f, 1e-4f);
    EXPECT_NEAR(FrameHeight(2.0f, 4), -8.5f, 1e-5f);
}

// A slot's RGB bytes.
std::vector<uint8_t> SlotPixels(int slot) { return showfix::ReadSlot(slot).rgb; }

class MatrixCreditsScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.Ready());
        DestroyLoadingConsole();  // the scenes play after the console has gone
        showfix::FilmLookSlots();
        LoadTexture(MainTextures, "base/picts/screen.jpg", 3);
        // An empty mesh: the trail pass still clears and copies.
        mesh_ = std::make_unique<Mesh>();
        DemoAssets.deformMesh = mesh_.get();
        TwistDeform::Init(mesh_.get());
        // Slot 1 holds a mid-grey picture left by the scene before.
        showfix::GreySlot(1, 512, 0.5f);
        before_ = SlotPixels(1);
        ASSERT_EQ(before_[0], 128);
        g_frames = 0;
        SetSceneFrameObserver([](int, const SceneClock&) {
            if (++g_frames == 3) g_abortFlag = true;
        });
    }
    void TearDown() override {
        SetSceneFrameObserver(nullptr);
        g_abortFlag = false;
        TwistDeform::Free();
        DemoAssets.deformMesh = nullptr;
        DemoSettings.design = true;
    }

    static int g_frames;
    showfix::ShowSession session_{30};
    WorkDir dir_{"matrixcredits"};
    std::unique_ptr<Mesh> mesh_;
    std::vector<uint8_t> before_;
};
int MatrixCreditsScene::g_frames = 0;

TEST_F(MatrixCreditsScene, DesignOffLeavesSlotOneAlone) {
    DemoSettings.design = false;
    SceneMatrixCredits();
    EXPECT_EQ(g_frames, 3);
    EXPECT_EQ(SlotPixels(1), before_);
}

TEST_F(MatrixCreditsScene, DesignOnFadesTheTrailInSlotOne) {
    DemoSettings.design = true;
    SceneMatrixCredits();
    EXPECT_EQ(g_frames, 3);
    // Every frame adds 0.9 of the picture and 0.22 of it again, enlarged:
    // the grey grows, with no mesh to hide it.
    const std::vector<uint8_t> after = SlotPixels(1);
    const size_t middle = (256 * 512 + 256) * 3;
    EXPECT_GT(after[middle], before_[middle]);
}

}  // namespace
