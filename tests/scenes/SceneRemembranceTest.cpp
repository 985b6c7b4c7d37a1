// The remembrance: the walk and the fall on their scene times, and the
// memory inset's off-screen passes, which must hand the frame back with the
// viewport the cut module is drawing at (512 x 512 on a cut's capture frame)
// and the scene clock as they found it.
#include <gtest/gtest.h>

#include <vector>

#include "display/CutTransitions.h"
#include "display/SceneClock.h"
#include "effects/Metaballs.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "meshes/MeshFixtures.h"
#include "paths/CCamera.h"
#include "paths/PathWriters.h"
#include "platform/GL.h"
#include "scenes/SceneLoop.h"
#include "scenes/SceneRemembrance.h"
#include "support/GLTestContext.h"
#include "textures/TextureTable.h"

namespace {

using namespace meshfix;

TEST(Remembrance, WalkAndFallFollowTheSceneClock) {
    using namespace remembrance;
    struct Case {
        float t;
        float walk, fall, animation;
    };
    const Case cases[] = {
        {13.0f, 0.0f, -49.5f, -49.5f},
        {14.7f, 1.0f, -44.4f, -44.4f},
        {29.5f, 9.7059f, 0.0f, 0.0f},
        {30.5f, 10.2941f, 3.0f, 3.0f},
        {29.5f + 7.0f / 3.0f, 11.0784f, 7.0f, 7.0f},  // the path's end ...
        {29.5f + 8.0f / 3.0f, 11.2745f, 7.0f, 8.0f},  // ... and the collapse's
        {33.0f, 11.7647f, 7.0f, 8.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(WalkParameter(c.t), c.walk, 1e-3f) << c.t;
        EXPECT_NEAR(FallParameter(c.t), c.fall, 1e-3f) << c.t;
        EXPECT_NEAR(FallAnimationTime(c.t), c.animation, 1e-3f) << c.t;
    }
}

class RemembranceInset : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        DemoSettings.width = kTestWindowWidth;
        DemoSettings.height = kTestWindowHeight;
        glViewport(0, 0, kTestWindowWidth, kTestWindowHeight);
        SetSceneProjection({45.0f, 2.0f, 1000.0f});  // the scene's own lens
        // The death camera glides along x at 10 units a second.
        CamAnimData anim;
        CamPathData glide;
        glide.name = "base/death/glide.cmp";
        glide.groundFlag = 0;
        for (float t = -1.0f; t <= 40.0f; t += 1.0f)  // anchored at its second key, t = 0
            glide.keys.push_back({{10.0f * t, 240.0f, 400.0f}, {-230.0f, 250.0f, 92.0f}, {0, 1, 0}, t});
        anim.paths.push_back(glide);
        anim.segments.push_back({0.0f, 0});
        anim.endTime = 40.0f;
        ASSERT_TRUE(WriteCamAnimFiles(".", "base/death/death.cam", anim));
        ASSERT_TRUE(camera_.LoadCamAnim("base/death/death.cam"));
        camera_.clock = &clock_;
        DemoAssets.deathCamera = &camera_;

        WriteFlatJpeg("base/texs/room.jpg", 16, 16, 0, 0, 200);
        LoadTexture(MainTextures, "base/texs/room.jpg", 17);
        CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, 1);
        CreateEmptyTexture(MainTextures, 256, 256, 3, GL_RGB, 16);
        const MetaBall balls[] = {{0.3f, 0.5f, 0, 0}, {0.22f, 0, 0, 0}, {0.25f, 0, 0, 0}, {0.22f, 0, 0, 0}};
        Metaballs::Configure(20, balls);
        clock_.Start(33.0f);
        ResetCuts(1, 1.5f);
        CutList.times[0] = 5.0f;
        CutList.kinds[0] = CutWipeLeft;
    }
    void TearDown() override {
        DemoAssets.deathCamera = nullptr;
        ResetCuts(0, 0.0f);
        glViewport(0, 0, kTestWindowWidth, kTestWindowHeight);
    }

    static std::vector<int> Viewport() {
        std::vector<int> v(4);
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }
    static int SlotWidth(int slot) {
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        return width;
    }

    WorkDir dir_{"remembrance"};
    MessageRecorder messages_;
    SceneClock clock_;
    CCamera camera_;
};

TEST_F(RemembranceInset, OnAnOrdinaryFrameTheScreenViewportComesBack) {
    clock_.elapsed = 2.0f;
    ClearFrame();  // as the frame loop does before the shots
    MemoryInsetPass(clock_);
    EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, kTestWindowWidth, kTestWindowHeight}));
    EXPECT_EQ(clock_.elapsed, 2.0f);
    // The pass looked from the camera's 4.5 s place.
    EXPECT_NEAR(camera_.eye.x, 45.0f, 0.01f);
    // Slots 16 and 1 now hold 256 x 256 pictures; the inset shows the room
    // picture (blue) with the soul glowing over it.
    EXPECT_EQ(SlotWidth(16), 256);
    EXPECT_EQ(SlotWidth(1), 256);
    std::vector<uint8_t> inset(256 * 256 * 3);
    glBindTexture(GL_TEXTURE_2D, MainTextures[1]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, inset.data());
    int blue = 0;
    for (size_t i = 0; i < inset.size(); i += 3) blue += inset[i + 2] >= 190 && inset[i] < 100;
    EXPECT_GT(blue, 256 * 256 / 2);

    SoulGlowPass();
    EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, kTestWindowWidth, kTestWindowHeight}));
}

TEST_F(RemembranceInset, OnACutsCaptureFrameTheCaptureViewportStays) {
    // The frame reaching the cut at 5 s: the clock goes back to the previous
    // frame's time and the frame is drawn at 512 x 512.
    CutList.previousElapsed = 4.9f;
    clock_.elapsed = 5.0f;
    CheckCuts(clock_);
    ClearFrame();
    ASSERT_TRUE(CutList.capturing);
    ASSERT_EQ(Viewport(), (std::vector<int>{0, 0, 512, 512}));

    MemoryInsetPass(clock_);
    EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 512, 512}));
    EXPECT_EQ(clock_.elapsed, 4.9f);
    SoulGlowPass();
    EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 512, 512}));
    EXPECT_EQ(SlotWidth(1), 256);

    // The capture itself still goes to slot 15 at full size.
    EXPECT_FALSE(FinishCutFrame());
    EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, kTestWindowWidth, kTestWindowHeight}));
}

}  // namespace

TEST(Remembrance, TheActorsChangeJustAfter13AndJustAfter29Point5) {
    using remembrance::Actor;
    const struct {
        float t;
        Actor actor;
    } cases[] = {
        {0.0f, Actor::ManWithSoul},   {13.0f, Actor::ManWithSoul},  {13.01f, Actor::WalkingMan},
        {29.5f, Actor::WalkingMan},   {29.51f, Actor::FallingMan},  {33.0f, Actor::FallingMan},
    };
    for (const auto& c : cases) EXPECT_EQ(remembrance::ActorAt(c.t), c.actor) << "t = " << c.t;
}
