// The slow death: the camera's warped chase read from a hand-made camera
// path, and the bursting man against the plain draw, pixel for pixel.
#include "scenes/SceneSlowDeath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/SceneClock.h"
#include "meshes/Mdk.h"
#include "meshes/MdkWriter.h"
#include "meshes/MeshFixtures.h"
#include "paths/CCamera.h"
#include "paths/PathWriters.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"

namespace {

using namespace meshfix;

// A camera whose eye is at (u, u / 2, 2 u) at clock time u, for u from 0 to
// `last`, held after.
CVector EyeAt(float u) { return CVector(u, 0.5f * u, 2.0f * u); }

void WriteLineCamera(const std::string& cam, float last) {
    CamPathData path;
    path.name = cam + ".cmp";
    path.groundFlag = 0;
    for (int k = -1; k <= static_cast<int>(last) + 1; ++k) {
        const float u = static_cast<float>(k);
        path.keys.push_back({EyeAt(u), EyeAt(u) + CVector(0, 0, -1), CVector(0, 1, 0), u});
    }
    CamAnimData anim;
    anim.paths.push_back(path);
    anim.segments.push_back({0.0f, 0});
    anim.endTime = last;
    ASSERT_TRUE(WriteCamAnimFiles(".", cam, anim));
}

double Degrees(const CVector& d) {
    const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    return std::acos(d.z / len) * 180.0 / 3.14;
}

void ExpectAt(const CVector& v, const CVector& e, const char* what, float t) {
    EXPECT_NEAR(v.x, e.x, 2e-3f) << what << " at " << t;
    EXPECT_NEAR(v.y, e.y, 2e-3f) << what << " at " << t;
    EXPECT_NEAR(v.z, e.z, 2e-3f) << what << " at " << t;
}

// The slow camera on a line camera that ends at `last`, with its clock and
// the actors it moves.
struct ChaseRig {
    ChaseRig(const char* name, float last) : dir(name) {
        WriteLineCamera("line.cam", last);
        loaded = camera.LoadCamAnim("line.cam");
        camera.clock = &clock;
    }
    WorkDir dir;
    CCamera camera;
    SceneClock clock;
    slowdeath::Actors actors;
    bool loaded = false;
};

TEST(SlowDeathChase, TheCameraRunsAheadOfTheHeadOnTheWarpedPath) {
    ChaseRig rig("slowchase", 100.0f);
    ASSERT_TRUE(rig.loaded);
    CCamera& camera = rig.camera;
    SceneClock& clock = rig.clock;
    slowdeath::Actors& actors = rig.actors;
    const CVector start = actors.place;

    // Before 21 s the path is read at the scene time and nobody moves.
    clock.elapsed = 20.0f;
    slowdeath::SlowCamera(camera, clock, actors);
    ExpectAt(camera.eye, EyeAt(20.0f), "eye", 20.0f);
    ExpectAt(actors.place, start, "actors", 20.0f);
    EXPECT_EQ(actors.ry, 0.0f);

    struct Case {
        float t, warped, offset;
    };
    const Case cases[] = {
        {21.0f, 21.0f, 7.0f},        // the chase starts 7 s of path ahead
        {22.5f, 36.75f, 5.25f},      // 7 x 1.5^2 + 21; 7 - 1.5 x 3.5 / 3
        {24.0f, 84.0f, 3.5f},        // the scene's last moment
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(slowdeath::WarpedTime(c.t), c.warped);
        EXPECT_FLOAT_EQ(slowdeath::CameraOffset(c.t), c.offset);
        clock.elapsed = c.t;
        slowdeath::SlowCamera(camera, clock, actors);
        // The head rides the path at the warped time; the camera flies the
        // offset further and looks back at it; the clock reads true after.
        ExpectAt(actors.place, EyeAt(c.warped), "head", c.t);
        ExpectAt(camera.eye, EyeAt(c.warped + c.offset), "eye", c.t);
        ExpectAt(camera.target, actors.place, "target", c.t);
        EXPECT_EQ(clock.elapsed, c.t);
        // The head faces the camera: the look-back direction's angles.
        const CVector back = actors.place - camera.eye;
        EXPECT_NEAR(actors.rz, Degrees(CVector(back.x, 0, back.z)) - 180.0, 2e-3) << c.t;
        EXPECT_NEAR(actors.ry, Degrees(CVector(0, back.y, back.z)) / 10.0, 2e-4) << c.t;
    }
}

TEST(SlowDeathChase, APathThatEndsBeforeTheWarpedTimesHoldsAndKeepsTheHeadTurned) {
    ChaseRig rig("slowshort", 30.0f);
    ASSERT_TRUE(rig.loaded);
    CCamera& camera = rig.camera;
    SceneClock& clock = rig.clock;
    slowdeath::Actors& actors = rig.actors;
    clock.elapsed = 21.5f;  // warped 22.75, camera at 28.58: both on the path
    slowdeath::SlowCamera(camera, clock, actors);
    const float rz = actors.rz, ry = actors.ry;
    ASSERT_TRUE(std::isfinite(rz) && std::isfinite(ry));
    // Later both readings fall past the last key: head and camera share the
    // held place, where there is no direction to turn to.
    clock.elapsed = 23.5f;
    slowdeath::SlowCamera(camera, clock, actors);
    ExpectAt(actors.place, camera.eye, "held", 23.5f);
    EXPECT_EQ(actors.rz, rz);
    EXPECT_EQ(actors.ry, ry);
}

// ---- the bursting man ------------------------------------------------------------

// A one-triangle character with a flat orange skin and two key frames.
std::string WriteMan(const WorkDir& dir) {
    const Bytes model = Main({Editor({SimpleObject("body", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, "skin.jpg")})});
    dir.Write("base/man/man.3ds", model);
    WriteFlatJpeg("base/man/skin.jpg", 8, 8, 220, 140, 60);
    const std::vector<CVector> frames = {{-0.7f, -0.6f, 0.0f}, {0.6f, -0.5f, 0.0f}, {-0.1f, 0.7f, 0.0f},
                                         {-0.6f, -0.7f, 0.0f}, {0.7f, -0.4f, 0.0f}, {0.0f, 0.6f, 0.0f}};
    EXPECT_TRUE(WriteFramesFile("base/man/man.frm", 2, 3, frames));
    ShdData shd;
    shd.framesPath = "base/man/man.frm";
    shd.folder = "man/";
    shd.modelPath = "base/man/man.3ds";
    shd.fps = 4.0f;
    EXPECT_TRUE(WriteShdFile("base/man/man.shd", shd));
    return "base/man/man.shd";
}

std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kTestWindowWidth) * kTestWindowHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

TEST(SlowDeathBurst, AtTheFirstMomentTheBurstingManLooksLikeThePlainDraw) {
    ASSERT_TRUE(EnsureGLTestContext());
    WorkDir dir("burst");
    MessageRecorder messages;
    Mdk man(WriteMan(dir).c_str());
    ASSERT_EQ(man.frameCount, 2);
    OrthoBox box(-1, 1, -1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    const CVector p(0.05f, -0.1f, 0.0f), r(0.0f, 0.0f, 10.0f);
    SceneClock clock;
    // The burst's s is measured from 15 s: at 15 exactly it must match.
    auto frameAt = [&](float t, bool burst) {
        glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
        ClearFrame();
        clock.elapsed = t;
        if (burst) {
            slowdeath::BurstingMan(man, p, r, clock);
        } else {
            glColor3f(1, 1, 1);
            man.Draw(p.x, p.y, p.z, r.x, r.y, r.z, &clock);
        }
        return Pixels();
    };
    const std::vector<uint8_t> plain = frameAt(slowdeath::kBurstFrom, false);
    const std::vector<uint8_t> burst = frameAt(slowdeath::kBurstFrom, true);
    const std::vector<uint8_t> later = frameAt(slowdeath::kBurstFrom + 0.4f, true);
    glClearColor(0, 0, 0, 1);
    size_t covered = 0, worst = 0, changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != 77) ++covered;
        worst = std::max<size_t>(worst, static_cast<size_t>(std::abs(plain[i] - burst[i])));
        if (std::abs(plain[i] - later[i]) > 20) ++changed;
    }
    EXPECT_GT(covered, 10000u);
    EXPECT_LE(worst, 1u);
    // Later the corners fly apart and fade: a different picture.
    EXPECT_GT(changed, 1000u);
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace

TEST(SlowDeathCast, TheBandsChangeAt15And18AndAfter21Point1) {
    using slowdeath::Cast;
    const struct {
        float t;
        Cast cast;
    } cases[] = {
        {0.0f, Cast::Lovers},          {14.99f, Cast::Lovers},        {15.0f, Cast::ManBursting},
        {17.99f, Cast::ManBursting},   {18.0f, Cast::DeadGirl},       {21.05f, Cast::DeadGirl},
        {21.1f, Cast::DeadGirl},       {21.11f, Cast::BurningHead},   {24.0f, Cast::BurningHead},
    };
    for (const auto& c : cases) EXPECT_EQ(slowdeath::CastAt(c.t), c.cast) << "t = " << c.t;
}
