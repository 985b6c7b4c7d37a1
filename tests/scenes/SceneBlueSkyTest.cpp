// The blue-sky tunnel: the picture's rise and fall, the rings' corners and
// texture coordinates (GL feedback) against the ring shifts worked out here,
// the per-vertex fog that darkens the bottom of the tunnel, and the design
// switch, which decides whether the scene touches slot 1 at all.
#include "scenes/SceneBlueSky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mdk.h"
#include "meshes/MeshFixtures.h"
#include "platform/GL.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "scenes/ShowFixture.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "textures/TextureTable.h"

namespace {

using namespace meshfix;

constexpr double kPi = 3.14159265358979323846;

TEST(BlueSkyPicture, RisesByTwoSecondsAndSinksFromSix) {
    struct Case {
        float t, offset;
    };
    const Case cases[] = {
        {0.0f, 2.0f},                                        // below the view
        {1.0f, 2.0f - 2.0f * std::sin(3.14f / 4.0f)},
        {2.0f, 2.0f - 2.0f * std::sin(2.0f * 3.14f / 4.0f)}, // in place (sin of 1.57)
        {4.0f, 0.0f},
        {6.0f, 0.0f},
        {7.0f, 2.0f * std::sin(3.14f / 4.0f)},
        {8.0f, 2.0f * std::sin(2.0f * 3.14f / 4.0f)},        // below again
    };
    for (const Case& c : cases) EXPECT_NEAR(bluesky::PictureOffset(c.t), c.offset, 1e-5f) << c.t;
    EXPECT_LT(bluesky::PictureOffset(2.0f), 1e-5f);
    EXPECT_GT(bluesky::PictureOffset(8.0f), 1.99f);
}

// ---- the rings ---------------------------------------------------------------------

// A texture of one colour in a main-table slot.
void FillSlot(int slot, uint8_t r, uint8_t g, uint8_t b) {
    if (MainTextures[slot] == 0) glGenTextures(1, &MainTextures[slot]);
    const std::vector<uint8_t> rgb = {r, g, b, r, g, b, r, g, b, r, g, b};
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// One corner of the tunnel as the test expects it: place and texture.
struct Corner {
    double x, y, z, s, t;
};

// The tunnel's corners in drawing order (ring, quad, P0..P3), worked out
// in doubles from the ring shifts: each ring starts 1.3 further on and
// shifted by the last ring's (e, c).
std::vector<Corner> ExpectedCorners(double time) {
    std::vector<Corner> corners;
    const double b = time / 2;
    double d = 50 * time;
    double e = 0, c = 0;
    double ox = 0, oy = 0, oz = 0;
    for (int i = 0; i < 40; ++i) {
        ox += e;
        oy += c;
        oz -= 1.3;
        const double g = d * kPi / 180;
        e = 0.2 * std::sin(g) - 0.2 * std::cos(g);
        c = 0.2 * std::cos(g) - 0.2 * std::sin(g);
        for (int k = 0; k < 16; ++k) {
            const double u = 22.5 * k, v = u + 22.5;
            const double xu = 2 * std::sin(u * kPi / 180), yu = 2 * std::cos(u * kPi / 180);
            const double xv = 2 * std::sin(v * kPi / 180), yv = 2 * std::cos(v * kPi / 180);
            const double t0 = 2.0 * i / 24 - b, t1 = 2.0 * (i + 1) / 24 - b;
            corners.push_back({ox + xu, oy + yu, oz, 2 * u / 360 - b, t0});
            corners.push_back({ox + xu + e, oy + yu + c, oz - 1.3, 2 * u / 360 - b, t1});
            corners.push_back({ox + xv + e, oy + yv + c, oz - 1.3, 2 * v / 360 - b, t1});
            corners.push_back({ox + xv, oy + yv, oz, 2 * v / 360 - b, t0});
        }
        d += 10;
    }
    return corners;
}

class TunnelRingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        FillSlot(kSlot, 255, 255, 255);
    }
    void TearDown() override {
        glDisable(GL_FOG);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    static constexpr int kSlot = 9;
};

TEST_F(TunnelRingsTest, FortyRingsOfSixteenQuadsFollowTheAccumulatedShifts) {
    for (float time : {0.0f, 1.7f, 6.3f}) {
        OrthoBox box(-12, 12, -12, 12, 120);
        const auto polygons = CapturePolygons([&] { bluesky::TunnelRings(kSlot, time); });
        const std::vector<Corner> expected = ExpectedCorners(time);
        // Each quad comes back as two triangles, every corner of them one of
        // the quad's four (place and texture coordinates together), and all
        // four used.
        ASSERT_EQ(polygons.size(), 2u * 40u * 16u) << time;
        for (size_t q = 0; q < 40u * 16u; ++q) {
            bool used[4] = {};
            for (size_t half = 0; half < 2; ++half) {
                const FeedbackPolygon& triangle = polygons[2 * q + half];
                ASSERT_EQ(triangle.size(), 3u);
                for (const FeedbackVertex& v : triangle) {
                    int match = -1;
                    for (int k = 0; k < 4; ++k) {
                        const Corner& c = expected[q * 4 + static_cast<size_t>(k)];
                        if (std::abs(box.X(v) - c.x) < 2e-3 && std::abs(box.Y(v) - c.y) < 2e-3 &&
                            std::abs(box.Z(v) - c.z) < 2e-3 && std::abs(v.s - c.s) < 1e-4 &&
                            std::abs(v.t - c.t) < 1e-4)
                            match = k;
                    }
                    EXPECT_GE(match, 0) << time << " quad " << q << " at " << box.X(v) << ", "
                                        << box.Y(v) << ", " << box.Z(v) << " (" << v.s << ", " << v.t
                                        << ")";
                    if (match >= 0) used[match] = true;
                }
            }
            for (int k = 0; k < 4; ++k) EXPECT_TRUE(used[k]) << time << " quad " << q << " corner " << k;
        }
    }
}

std::vector<float> g_fogCoordinates;
PFNGLFOGCOORDFEXTPROC g_realFogCoord = nullptr;
void APIENTRY RecordFogCoord(GLfloat f) {
    g_fogCoordinates.push_back(f);
    g_realFogCoord(f);
}

TEST_F(TunnelRingsTest, EachCornerCarriesTheFogOfItsHeightInTheRing) {
    ASSERT_NE(ext::glFogCoordfEXT, nullptr);
    g_realFogCoord = ext::glFogCoordfEXT;
    ext::glFogCoordfEXT = RecordFogCoord;
    g_fogCoordinates.clear();
    bluesky::TunnelRings(kSlot, 2.9f);
    ext::glFogCoordfEXT = g_realFogCoord;

    ASSERT_EQ(g_fogCoordinates.size(), 40u * 16u * 4u);
    for (size_t n = 0; n < g_fogCoordinates.size(); ++n) {
        // P0 and P1 stand on angle u, P2 and P3 on u + 22.5.
        const size_t quad = (n / 4) % 16, corner = n % 4;
        const double angle = 22.5 * static_cast<double>(quad + (corner >= 2 ? 1 : 0));
        const double y = 2 * std::cos(angle * kPi / 180);
        const double h = 200 * (y + 2);
        const double fog = std::max(0.0, 100 - h);
        EXPECT_NEAR(g_fogCoordinates[n], fog, 1e-3) << "corner " << n;
        // None at all on the upper part of the wall.
        if (y / 2 > -0.75) {
            EXPECT_EQ(g_fogCoordinates[n], 0.0f) << "corner " << n;
        }
    }
    // The bottom corner of the wall is fully fogged, its neighbours partly.
    EXPECT_NEAR(g_fogCoordinates[8 * 4], 100.0f, 1e-3f);
    EXPECT_NEAR(g_fogCoordinates[7 * 4], 100.0f - 200.0f * (2.0f + 2.0f * std::cos(157.5f * 3.14159265f / 180.0f)),
                1e-3f);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

std::vector<uint8_t> Row(int y) {
    std::vector<uint8_t> rgb(static_cast<size_t>(kTestWindowWidth) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, y, kTestWindowWidth, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

TEST_F(TunnelRingsTest, TheBottomSinksIntoTheDarkFogAndTheTopStaysClear) {
    // Looking down the white tunnel through the show's 45 degree lens.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(kTestWindowWidth) / kTestWindowHeight, 0.5, 1400.0);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(0.5f, 0.0f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    bluesky::TunnelRings(kSlot, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    // The top row sees only the upper wall: white, untouched by the fog.
    const std::vector<uint8_t> top = Row(kTestWindowHeight - 1);
    for (size_t i = 0; i < top.size(); ++i) ASSERT_GE(top[i], 254) << "top pixel " << i / 3;
    // The bottom row crosses the floor's middle line, where the fog is
    // complete: the darkest pixel there is the fog colour (0.04, 0.04, 0.05).
    const std::vector<uint8_t> bottom = Row(0);
    size_t darkest = 0;
    for (size_t i = 0; i < bottom.size(); i += 3)
        if (bottom[i] + bottom[i + 1] + bottom[i + 2] < bottom[darkest] + bottom[darkest + 1] + bottom[darkest + 2])
            darkest = i;
    EXPECT_NEAR(bottom[darkest], 10, 3);
    EXPECT_NEAR(bottom[darkest + 1], 10, 3);
    EXPECT_NEAR(bottom[darkest + 2], 13, 3);
}

// ---- the scene and the design switch -------------------------------------------------

using showfix::ReadSlot;
using showfix::SlotPicture;

class BlueSkyScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.Ready());
        DestroyLoadingConsole();  // the scenes play after the console has gone
        showfix::FilmLookSlots();
        FillSlot(9, 90, 140, 230);   // the sky walls
        FillSlot(10, 200, 60, 20);   // their glow, unlike anything else here
        FillSlot(12, 255, 255, 255); // the picture
        // A flying man of one empty frame; his missing model is only reported.
        dir_.Write("base/stub.frm", Cat({U32(1), U32(0)}));
        dir_.WriteText("base/man/mfly.shd", "[MDK] base/stub.frm stub/ base/stub.3ds 0 10 1\n");
        man_ = std::make_unique<Mdk>("base/man/mfly.shd");
        DemoAssets.mfly = man_.get();
        // Slot 1 holds a mid-grey picture left by the scene before.
        showfix::GreySlot(1, 512, 0.5f);
        before_ = ReadSlot(1);
        ASSERT_EQ(before_.rgb[0], 128);
        g_frames = 0;
        SetSceneFrameObserver([](int, const SceneClock&) {
            if (++g_frames == 3) g_abortFlag = true;
        });
    }
    void TearDown() override {
        SetSceneFrameObserver(nullptr);
        g_abortFlag = false;
        DemoAssets.mfly = nullptr;
        DemoSettings.design = true;
    }

    static int g_frames;
    showfix::ShowSession session_{30};
    WorkDir dir_{"bluesky"};
    std::unique_ptr<Mdk> man_;
    SlotPicture before_;
};
int BlueSkyScene::g_frames = 0;

TEST_F(BlueSkyScene, DesignOffLeavesSlotOneAlone) {
    DemoSettings.design = false;
    SceneBlueSky();
    EXPECT_EQ(g_frames, 3);
    EXPECT_TRUE(ReadSlot(1) == before_);
    EXPECT_EQ(man_->scale, 4.0f);  // set once for the rest of the show
}

TEST_F(BlueSkyScene, DesignOnRendersTheGlowTunnelIntoSlotOne) {
    DemoSettings.design = true;
    SceneBlueSky();
    EXPECT_EQ(g_frames, 3);
    const SlotPicture after = ReadSlot(1);
    ASSERT_EQ(after.width, 256);
    ASSERT_EQ(after.height, 256);
    // The upper wall, clear of the fog, in the glow picture's colour.
    const size_t top = ((255 * 256) + 128) * 3;
    EXPECT_NEAR(after.rgb[top], 200, 4);
    EXPECT_NEAR(after.rgb[top + 1], 60, 4);
    EXPECT_NEAR(after.rgb[top + 2], 20, 4);
    EXPECT_EQ(man_->scale, 4.0f);
}

}  // namespace
