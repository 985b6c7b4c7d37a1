// The sky box on the offscreen GL context: the dome covering what lies
// behind it, the two additive cloud layers, the sun's place, and the
// camera-facing sprites.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/Time.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "world/CMap.h"
#include "world/WorldFixtures.h"

namespace {

using namespace worldfix;

// Gives a test its own small flat world, loaded as `map_`, whose `skyBox` the tests drive
// directly. With the modelview at identity, a test starts out looking along -z from the origin.
class WorldSky : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        dir_ = std::make_unique<WorkDir>("sky");
        const std::string path = WriteWorld(BasicMap(4), Flat(4, 0), Flat(4, 0));
        map_ = std::make_unique<CMap>(path.c_str());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, static_cast<double>(kTestWindowWidth) / kTestWindowHeight, 1.0, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        map_.reset();
        dir_.reset();
        // The tick offset is global state and the scrolling test sets it far ahead; left standing,
        // it would carry over into the next test.
        platform::SetTickOffset(0);
    }

    static std::array<int, 3> CentrePixel() {
        uint8_t rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(kTestWindowWidth / 2, kTestWindowHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    static void ClearRed() {
        // Red marks what the sky leaves uncovered. The clear colour goes back to black afterwards,
        // since glClear uses whatever colour was set last.
        glClearColor(1, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }

    MessageRecorder messages_;
    std::unique_ptr<WorkDir> dir_;
    std::unique_ptr<CMap> map_;
};

void ExpectRgb(const std::array<int, 3>& actual, int r, int g, int b) {
    EXPECT_NEAR(actual[0], r, 2);
    EXPECT_NEAR(actual[1], g, 2);
    EXPECT_NEAR(actual[2], b, 2);
}

TEST_F(WorldSky, DomeCoversTheFrameAndCloudsAddOverIt) {
    CSkyBox& sky = *map_->skyBox;
    // This tint must neither dim the dome, which is expected at its full colour below, nor outlast
    // the call: Draw has to leave it at 1.
    sky.worldTint[0] = sky.worldTint[1] = sky.worldTint[2] = 0.3f;
    // Looking along -z at the horizon: the dome only (the clouds lie higher).
    ClearRed();
    sky.Draw();
    ExpectRgb(CentrePixel(), kDomeColour[0], kDomeColour[1], kDomeColour[2]);
    EXPECT_FLOAT_EQ(sky.worldTint[0], 1.0f);
    EXPECT_FLOAT_EQ(sky.worldTint[1], 1.0f);
    EXPECT_FLOAT_EQ(sky.worldTint[2], 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Looking 45 degrees up: both cloud layers add 0.8 and 0.7 of their picture.
    ClearRed();
    glLoadIdentity();
    glRotatef(-45.0f, 1.0f, 0.0f, 0.0f);
    sky.Draw();
    // 0.8 + 0.7 gives 1.5 times the cloud colour, and the added 0.5 makes the cast round. Red and
    // green expect the cloud alone, which relies on a dome colour that is blue only; the blue sum
    // saturates at 255.
    const int cloud = static_cast<int>(kCloudColour[0] * 1.5f + 0.5f);
    ExpectRgb(CentrePixel(), cloud, cloud, std::min(255, kDomeColour[2] + cloud));
    // A dimmed dome lets 1 - b of the frame through.
    ClearRed();
    glLoadIdentity();
    // At b = 0.5 the red frame keeps 255 * 0.5 = 127.5, hence 128, while the dome adds half its
    // blue.
    sky.DrawDome(sky.domeTexture[0], 0.5f);
    ExpectRgb(CentrePixel(), 128, 0, kDomeColour[2] / 2);
}

TEST_F(WorldSky, SunStandsAtItsAngleAboveTheXAxis) {
    CSkyBox& sky = *map_->skyBox;
    // The expected places are 100 * (cos a, sin a, 0). For 1 radian that is 100 * 0.5403 = 54.03
    // and 100 * 0.8415 = 84.15.
    const struct {
        float angle;
        CVector position;
    } cases[] = {{static_cast<float>(M_PI / 2), CVector(0, 100, 0)},
                 {0.0f, CVector(100, 0, 0)},
                 {static_cast<float>(M_PI), CVector(-100, 0, 0)},
                 {1.0f, CVector(54.030231f, 84.147098f, 0)}};
    for (const auto& c : cases) {
        sky.sunAngle = c.angle;
        sky.DrawSun(CSkyBox::Cover::Everywhere);
        meshfix::ExpectNear(sky.sunPosition, c.position, 1e-4f);
    }
}

TEST_F(WorldSky, CloudsScrollAtHalfScaleWithinOneTexturePeriod) {
    CSkyBox& sky = *map_->skyBox;
    // Some 46 days of system uptime, held still.
    platform::UseFixedFrameRate(30);
    platform::SetTickOffset(4000012345u);
    // Held as a double because a float this large moves in steps of 256, or 0.01 of the slow
    // offset, far coarser than the 1e-4 used below.
    const double ticks = 4000012345.0;
    // The picture repeats, so the fraction is what counts: 4000012345 * 0.00004 = 160000.4938
    // leaves 0.4938, and the same ticks * 0.00007 = 280000.86415 leave 0.86415.
    const float slow = static_cast<float>(ticks * 0.00004 - std::floor(ticks * 0.00004));
    const float fast = static_cast<float>(ticks * 0.00007 - std::floor(ticks * 0.00007));
    ASSERT_NEAR(slow, 0.4938, 1e-3);
    ASSERT_NEAR(fast, 0.86415, 1e-3);
    // Everything in view, nothing clipped: every corner keeps its own coordinate.
    OrthoBox box(-200, 200, -150, 150, 200);
    glLoadIdentity();
    const auto polygons = CapturePolygons([&] { sky.Draw(); });
    // TearDown resets just the tick offset, so the fixed rate is lifted here, once the capture is
    // done.
    platform::UseFixedFrameRate(0);
    int slowCorners = 0, fastCorners = 0;
    for (const auto& p : polygons)
        for (const auto& v : p) {
            // Dome and sun corners at 0 or 1; clouds at offset + u / 2 for u 0 or 1.
            const bool plain = (v.s == 0.0f || v.s == 1.0f) && (v.t == 0.0f || v.t == 1.0f);
            // Slow corners fall at 0.4938 or 0.9938, fast ones at 0.86415 or 1.36415; a sum above
            // 1 is expected as it stands, not wrapped.
            const bool slowCloud = (std::fabs(v.s - slow) < 1e-4 || std::fabs(v.s - slow - 0.5f) < 1e-4) &&
                                   (std::fabs(v.t - slow) < 1e-4 || std::fabs(v.t - slow - 0.5f) < 1e-4);
            const bool fastCloud = (std::fabs(v.s - fast) < 1e-4 || std::fabs(v.s - fast - 0.5f) < 1e-4) &&
                                   (std::fabs(v.t - fast) < 1e-4 || std::fabs(v.t - fast - 0.5f) < 1e-4);
            EXPECT_TRUE(plain || slowCloud || fastCloud) << v.s << " " << v.t;
            slowCorners += slowCloud;
            fastCorners += fastCloud;
        }
    // Six corners are two triangles, so a layer drawn twice or with the other layer's offset
    // changes the counts.
    EXPECT_EQ(slowCorners, 6);
    EXPECT_EQ(fastCorners, 6);
}

TEST_F(WorldSky, SpritesFaceTheCamera) {
    OrthoBox box(-20, 20, -15, 15, 100);
    glLoadIdentity();
    glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(20.0f, 1.0f, 0.0f, 0.0f);
    glColor3f(0.25f, 0.5f, 0.75f);
    const CVector p(3, -2, 1);
    const auto polygons =
        CapturePolygons([&] { DrawSprite(map_->skyBox->spriteTextures, kSpriteSun, p.x, p.y, p.z, 2.0f); });
    ASSERT_FALSE(polygons.empty());
    // The centre in eye space.
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // OpenGL stores matrices by column, so m[0], m[4], m[8] and m[12] form the row that gives x.
    const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    for (const auto& polygon : polygons)
        for (const auto& v : polygon) {
            // Corners sit exactly 2 off the centre along the screen's axes, with
            // texture t = 1 at the bottom and s = 1 on the right.
            const double dx = box.X(v) - cx;
            const double dy = box.Y(v) - cy;
            EXPECT_NEAR(std::fabs(dx), 2.0, 1e-3);
            EXPECT_NEAR(std::fabs(dy), 2.0, 1e-3);
            EXPECT_FLOAT_EQ(v.s, dx > 0 ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(v.t, dy < 0 ? 1.0f : 0.0f);
            EXPECT_NEAR(v.r, 0.25f, 1e-3);
            EXPECT_NEAR(v.b, 0.75f, 1e-3);
        }
    // The sprite blends and ignores depth while it is drawn, as the second half shows, so both
    // states must be back in place when it returns.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // Added to the frame, whatever the depth buffer holds; nothing at size 0.
    glClearColor(0, 0, 0, 0);
    // Depth 0 is the nearest value, so under the usual depth test nothing could pass; the sprite
    // shows only if it draws without that test. The clear value then returns to its default of 1
    // for later clears.
    glClearDepth(0.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    DrawSprite(map_->skyBox->spriteTextures, kSpriteSun, 0, 0, 0, 0.0f);
    std::vector<uint8_t> pixels(kTestWindowWidth * kTestWindowHeight * 4);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t k = 0; k < pixels.size(); k += 4) ASSERT_EQ(pixels[k], 0) << k;
    DrawSprite(map_->skyBox->spriteTextures, kSpriteSun, 0, 0, 0, 5.0f);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[(kTestWindowHeight / 2 * kTestWindowWidth + kTestWindowWidth / 2) * 4], 255);
    glColor3f(1, 1, 1);
}

TEST_F(WorldSky, MissingSkyMeshesDrawNoDome) {
    std::filesystem::remove("base/meshes/sky.3ds");
    std::filesystem::remove("base/meshes/cloud.3ds");
    // `map_` was loaded in SetUp, before the files went, so a second map has to be loaded to meet
    // their absence.
    CMap map("base/w/w.map");
    EXPECT_EQ(map.skyBox->skyMesh.objectCount, 0);
    glLoadIdentity();
    ClearRed();
    map.skyBox->Draw();
    ExpectRgb(CentrePixel(), 255, 0, 0);
}

}  // namespace
