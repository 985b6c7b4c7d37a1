// The reunion: which camera set-up holds at and just after each window's
// edge, what each set-up does to the world camera (the held one between 6 and
// 7 s, the camera file from just after 26 s), the spirit's timing, and its
// glow, which is no part of the film look and stays with the design off.
#include "scenes/SceneReunion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "meshes/MeshFixtures.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "paths/PathWriters.h"
#include "platform/GL.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "scenes/ShowFixture.h"
#include "textures/TextureTable.h"

namespace {

using reunion::CameraWindow;
using namespace meshfix;

TEST(ReunionCamera, EachWindowHoldsUpToAndIncludingItsEnd) {
    struct Case {
        float t;
        CameraWindow window;
    };
    const Case cases[] = {
        {0.0f, CameraWindow::Descent},      {3.0f, CameraWindow::Descent},
        {3.001f, CameraWindow::Closing},    {6.0f, CameraWindow::Closing},
        {6.001f, CameraWindow::Held},       {7.0f, CameraWindow::Held},
        {7.001f, CameraWindow::Overview},   {9.0f, CameraWindow::Overview},
        {9.001f, CameraWindow::GirlWatch},  {14.0f, CameraWindow::GirlWatch},
        {14.001f, CameraWindow::Circle},    {16.5f, CameraWindow::Circle},
        {16.501f, CameraWindow::HighOrbit}, {26.0f, CameraWindow::HighOrbit},
        {26.001f, CameraWindow::Animated},  {40.0f, CameraWindow::Animated},
    };
    for (const Case& c : cases) EXPECT_EQ(reunion::CameraWindowAt(c.t), c.window) << c.t;
}

void ExpectAt(const CVector& v, const CVector& e, float t) {
    EXPECT_NEAR(v.x, e.x, 2e-3f) << "at " << t;
    EXPECT_NEAR(v.y, e.y, 2e-3f) << "at " << t;
    EXPECT_NEAR(v.z, e.z, 2e-3f) << "at " << t;
}

TEST(ReunionCamera, SetUpsFollowTheWindowsAndTheFileTakesOverAfter26) {
    WorkDir dir("reunioncam");
    // The camera file: the eye at (100 u, 7, 0) at u seconds into the walk.
    CamPathData path;
    path.name = "walk.cmp";
    path.groundFlag = 0;
    for (int k = -1; k <= 16; ++k) {
        const float u = static_cast<float>(k);
        path.keys.push_back({CVector(100 * u, 7, 0), CVector(100 * u, 7, -10), CVector(0, 1, 0), u});
    }
    CamAnimData anim;
    anim.paths.push_back(path);
    anim.segments.push_back({0.0f, 0});
    anim.endTime = 14.0f;
    ASSERT_TRUE(WriteCamAnimFiles(".", "walk.cam", anim));
    // The girl's path: straight along x.
    std::vector<PathPoint> points;
    for (int k = 0; k < 20; ++k) points.push_back({CVector(7000.0f + 10.0f * k, 60.0f, 4000.0f), static_cast<float>(k)});
    ASSERT_TRUE(WritePathFile("girl.pat", points));
    Path girl;
    ASSERT_TRUE(girl.Load("girl.pat"));

    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim("walk.cam"));
    SceneClock clock;
    camera.clock = &clock;
    const CVector Q = reunion::kMeeting;
    float qy = Q.y;
    auto at = [&](float t) {
        clock.elapsed = t;
        reunion::ReunionCamera(camera, clock, qy, girl);
        EXPECT_EQ(clock.elapsed, t);
    };

    // The descent: Q rides with the spirit, 240 high at 0 s.
    at(0.0f);
    EXPECT_NEAR(qy, 240.01f, 1e-3f);
    ExpectAt(camera.target, CVector(Q.x, qy, Q.z), 0.0f);
    ExpectAt(camera.eye, CVector(Q.x + 180, qy + 170, Q.z - 190), 0.0f);
    // At 6 s the closing set-up, on the ground; then it holds until 7 s.
    at(6.0f);
    EXPECT_NEAR(qy, 40.01f, 1e-3f);
    const CVector eye6 = camera.eye, target6 = camera.target;
    ExpectAt(eye6, CVector(Q.x + 40, 40.01f + 30, Q.z + 15), 6.0f);
    at(6.5f);
    at(7.0f);
    ExpectAt(camera.eye, eye6, 7.0f);
    ExpectAt(camera.target, target6, 7.0f);
    // Watching the girl from beside Q.
    at(10.0f);
    ExpectAt(camera.target, girl.PointAt(6.0f), 10.0f);
    ExpectAt(camera.eye, CVector(Q.x + 40, qy, Q.z), 10.0f);
    // At 26 s exactly still the high orbit; just after, the file at t - 26.
    at(26.0f);
    ExpectAt(camera.eye, CVector(Q.x + 200 * std::sin(13.0f), qy + 200, Q.z + 200 * std::cos(13.0f)), 26.0f);
    at(26.5f);
    ExpectAt(camera.eye, CVector(50, 7, 0), 26.5f);
}

TEST(ReunionSpirit, SinksForSixSecondsThenMorphsForOneAndAHalf) {
    EXPECT_NEAR(reunion::SpiritHeight(0.0f), 240.01f, 1e-3f);
    EXPECT_NEAR(reunion::SpiritHeight(3.0f), 140.01f, 1e-3f);
    EXPECT_NEAR(reunion::SpiritHeight(6.0f), 40.01f, 1e-3f);
    const float times[][2] = {{0.0f, 0.0f}, {5.99f, 0.0f}, {6.0f, 0.0f}, {6.75f, 0.75f}, {7.5f, 1.5f}, {13.0f, 1.5f}};
    for (const auto& [t, a] : times) EXPECT_NEAR(reunion::SpiritAnimationTime(t), a, 1e-5f) << t;
}

// The spirit's glow is drawn whatever the design switch says: each frame of
// its first seconds renders the spirit into slot 16 at 256 x 256 for the
// glow layers. Slot 16 starts as a grey 512 x 512 picture left by another
// scene; after three frames it holds the glow pass's picture.
int g_reunionFrames = 0;

TEST(ReunionScene, SpiritGlowPassRunsWithTheDesignOnAndOff) {
    showfix::StubShowData data("reunionglow");
    showfix::ShowSession session(10);
    ASSERT_TRUE(session.Ready());
    LoadDemo();
    SetSceneFrameObserver([](int, const SceneClock&) {
        if (++g_reunionFrames == 3) g_abortFlag = true;
    });
    for (bool design : {false, true}) {
        showfix::GreySlot(16, 512, 0.5f);
        DemoSettings.design = design;
        g_reunionFrames = 0;
        g_abortFlag = false;
        SceneReunion();
        EXPECT_EQ(g_reunionFrames, 3) << design;
        const showfix::SlotPicture glow = showfix::ReadSlot(16);
        EXPECT_EQ(glow.width, 256) << design;
        EXPECT_EQ(glow.height, 256) << design;
    }
    SetSceneFrameObserver(nullptr);
    g_abortFlag = false;
    DemoSettings.design = true;
    FreeDemo();
}

}  // namespace

namespace {

// A path running straight from `from` along `d`, one step a time unit.
Path StraightLine(const CVector& from, const CVector& d) {
    Path path;
    for (int i = 0; i < 8; ++i) {
        path.points[static_cast<size_t>(i)] = from + d * static_cast<float>(i);
        path.pointTimes[static_cast<size_t>(i)] = static_cast<float>(i);
    }
    path.pointCount = 8;
    return path;
}

// The show's heading of a direction: its angle to +z in degrees of 3.14.
float Degrees(float cosine) { return std::acos(cosine) * 180.0f / 3.14f; }

}  // namespace

// The heading is read from the point ahead back to the point behind, so a
// girl running along +z has turned 180 + 180: the sign of each term shows
// in one of the four directions.
TEST(ReunionWalkers, TheGirlAndTheCoupleTurnWithThePath) {
    const struct {
        const char* along;
        CVector d;
        float run, walk;
    } cases[] = {
        {"+x", {10, 0, 0}, 180.0f + Degrees(0.0f), 180.0f + Degrees(0.0f)},
        {"-x", {-10, 0, 0}, 180.0f + Degrees(0.0f), 180.0f - Degrees(0.0f)},
        {"+z", {0, 0, 10}, 180.0f + Degrees(-1.0f), 180.0f - Degrees(-1.0f)},
        {"-z", {0, 0, -10}, 180.0f, 180.0f},
        {"+x+z", {10, 0, 10}, 180.0f + Degrees(-0.70710678f), 180.0f + Degrees(-0.70710678f)},
        {"-x+z", {-10, 0, 10}, 180.0f + Degrees(-0.70710678f), 180.0f - Degrees(-0.70710678f)},
    };
    for (const auto& c : cases) {
        const Path path = StraightLine(CVector(7000, 40, 4000), c.d);
        EXPECT_NEAR(reunion::RunTurn(path, 3.5f), c.run, 1e-3f) << c.along;
        EXPECT_NEAR(reunion::WalkTurn(path, 3.5f), c.walk, 1e-3f) << c.along;
    }
}

TEST(ReunionWalkers, TheSparksCircleAboveTheCouple) {
    const CVector p(7000, 40, 4000);
    const struct {
        float s;
        CVector offset;
    } cases[] = {
        {0.0f, {140, 160, 60}},
        {0.39269908f, {60, 100 + 60 * 0.70710678f, 140}},  // a quarter turn of the circle
        {0.78539816f, {-20, 100, 60}},                      // half a turn; the height at its middle
    };
    for (const auto& c : cases) {
        const CVector e = reunion::WalkSparkEmitter(p, c.s);
        EXPECT_NEAR(e.x - p.x, c.offset.x, 1e-3f) << c.s;
        EXPECT_NEAR(e.y - p.y, c.offset.y, 1e-3f) << c.s;
        EXPECT_NEAR(e.z - p.z, c.offset.z, 1e-3f) << c.s;
    }
}

TEST(ReunionWalkers, TheSpiritsAndTheLastSparksLeaveFromTheirPlaces) {
    // A corner of the skin: x stays x, the model's z is up (y falls by it)
    // and its y goes along z.
    const struct {
        CVector corner;
        float y;
        CVector place;
    } cases[] = {
        {{0, 0, 0}, 100, {reunion::kMeeting.x, 100, reunion::kMeeting.z}},
        {{3, 0, 0}, 100, {reunion::kMeeting.x + 3, 100, reunion::kMeeting.z}},
        {{0, 5, 0}, 100, {reunion::kMeeting.x, 100, reunion::kMeeting.z + 5}},
        {{0, 0, 7}, 100, {reunion::kMeeting.x, 93, reunion::kMeeting.z}},
    };
    for (const auto& c : cases) {
        const CVector p = reunion::SpiritSparkPlace(c.corner, c.y);
        EXPECT_NEAR(p.x, c.place.x, 1e-2f);
        EXPECT_NEAR(p.y, c.place.y, 1e-3f);
        EXPECT_NEAR(p.z, c.place.z, 1e-2f);
    }
    const Path path = StraightLine(CVector(7000, 40, 4000), CVector(10, 0, 20));
    const CVector fixed = reunion::FixedSparkPlace(path);
    EXPECT_NEAR(fixed.x, 7000 + 60 - 40, 1e-2f);
    EXPECT_NEAR(fixed.y, 40, 1e-3f);
    EXPECT_NEAR(fixed.z, 4000 + 120 - 40, 1e-2f);
}
