#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/CutTransitions.h"
#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"
#include "scenes/Actors.h"
#include "scenes/EchoPass.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/ShowFixture.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "textures/JpegWriter.h"
#include "textures/TextureTable.h"
#include "meshes/MeshFixtures.h"
#include "world/CMap.h"
#include "world/WorldFixtures.h"

namespace {

using showfix::ShowSession;

int Millis(float seconds) { return static_cast<int>(std::lround(seconds * 1000.0f)); }

// The events of a scene's frames, as "step@ms".
std::vector<std::string> g_events;
void RecordPresent(int scene, const SceneClock& clock) {
    g_events.push_back("present" + std::to_string(scene) + "@" + std::to_string(Millis(clock.elapsed)));
}

void MakeRenderTargets() {
    for (int slot : {1, 15, 16, 18}) {
        if (MainTextures[slot] == 0) CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, slot);
    }
}

struct Rgb {
    int r, g, b;
};

Rgb ReadPixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

Rgb SlotTexel(int slot, int x, int y) {
    std::vector<unsigned char> rgb(512 * 512 * 3);
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    const size_t i = (static_cast<size_t>(y) * 512 + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

void FillSlot(int slot, unsigned char grey) {
    std::vector<unsigned char> rgb(512 * 512 * 3, grey);
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void ClearTo(float grey) {
    glClearColor(grey, grey, grey, 1.0f);
    ClearFrame();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// A scene of the test's own: half a second, one flash cut at 0.25 s.
constexpr SceneCut kOneCut[] = {{0.25f, CutFlashFade}};
SceneSpec TestScene(int number, std::span<const SceneCut> cuts = kOneCut) {
    return SceneSpec{number, "TestScene", 0.5f, 0.0f, cuts, 0.1f, {}, {}, {}, {}, {}, {}, -1};
}

class SceneFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.Ready());
        MakeRenderTargets();
        g_events.clear();
        SetSceneFrameObserver(RecordPresent);
    }
    void TearDown() override {
        SetSceneFrameObserver(nullptr);
        DemoSettings.design = true;
    }

    // Steps that record what runs and at which time.
    SceneSteps RecordingSteps(SceneClock& clock) {
        SceneSteps steps;
        auto at = [&clock](const char* what) {
            return [&clock, what] { g_events.push_back(std::string(what) + "@" + std::to_string(Millis(clock.elapsed))); };
        };
        steps.offscreen = at("offscreen");
        steps.shots = at("shots");
        steps.underCuts = at("under");
        steps.overCuts = at("over");
        steps.captions = at("captions");
        return steps;
    }

    ShowSession session_{20};
};

TEST_F(SceneFrameworkTest, FramesRunTheStepsInOrderAndTheCaptureFrameIsNeverShown) {
    const SceneSpec scene = TestScene(4);
    SceneClock clock;
    BeginScene(scene, clock);
    EXPECT_EQ(CutList.count, 1);
    EXPECT_FLOAT_EQ(CutList.times[0], 0.25f);
    RunSceneFrames(scene, clock, RecordingSteps(clock));

    std::vector<std::string> expected;
    auto frame = [&](int drawn, bool shown) {
        const std::string t = "@" + std::to_string(drawn);
        for (const char* step : {"offscreen", "shots", "under", "over"}) expected.push_back(step + t);
        if (shown) {
            expected.push_back("captions" + t);
            expected.push_back("present4" + t);
        }
    };
    for (int ms = 0; ms <= 500; ms += 50) {
        // The frame reaching the cut draws the previous time once more, unseen.
        if (ms == 250) frame(200, false);
        frame(ms, true);
    }
    EXPECT_EQ(g_events, expected);
    EXPECT_TRUE(CutList.done[0]);
    EXPECT_TRUE(g_showRunning);  // any scene sets it: a run may start anywhere
}

TEST_F(SceneFrameworkTest, DesignOffDrawsNoCaptions) {
    DemoSettings.design = false;
    const SceneSpec scene = TestScene(1, {});
    SceneClock clock;
    BeginScene(scene, clock);
    RunSceneFrames(scene, clock, RecordingSteps(clock));
    EXPECT_TRUE(g_showRunning);
    int captions = 0, presents = 0;
    for (const std::string& e : g_events) {
        captions += e.rfind("captions", 0) == 0;
        presents += e.rfind("present1", 0) == 0;
    }
    EXPECT_EQ(captions, 0);
    EXPECT_EQ(presents, 11);
}

TEST_F(SceneFrameworkTest, ScenesArrangingTheirOwnLayersDrawThemWhateverTheDesign) {
    for (bool design : {true, false}) {
        DemoSettings.design = design;
        const SceneSpec scene = TestScene(3, {});
        SceneClock clock;
        BeginScene(scene, clock);
        SceneSteps steps = RecordingSteps(clock);
        int layers = 0;
        steps.layers = [&] { ++layers; };
        RunSceneFrames(scene, clock, steps);
        EXPECT_EQ(layers, 11) << design;
        for (const std::string& e : g_events) EXPECT_NE(e.rfind("captions", 0), 0u) << e;
        g_events.clear();
    }
}

TEST_F(SceneFrameworkTest, WorldAndOverlayLensesAroundTheShots) {
    SceneSpec scene = TestScene(7, {});
    scene.projection = {45.0f, 2.0f, 1000.0f};
    scene.world = {90.0f, 2.0f, 1000.0f};
    scene.overlay = {45.0f, 2.0f, 1400.0f};
    auto yScale = [] {
        GLfloat m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        return m[5];
    };
    SceneClock clock;
    BeginScene(scene, clock);
    EXPECT_NEAR(yScale(), 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-4);
    std::vector<float> inShots, underCuts;
    SceneSteps steps;
    steps.shots = [&] { inShots.push_back(yScale()); };
    steps.underCuts = [&] { underCuts.push_back(yScale()); };
    RunSceneFrames(scene, clock, steps);
    ASSERT_FALSE(inShots.empty());
    for (float s : inShots) EXPECT_NEAR(s, 1.0, 1e-4);
    for (float s : underCuts) EXPECT_NEAR(s, 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-4);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(SceneFrameworkTest, AbortEndsTheLoopAtTheNextCheckAndTheEndCaptureIsStillDrawn) {
    SceneSpec scene = TestScene(2, {});
    scene.endCaptureSlot = 1;
    FillSlot(1, 0);
    SceneClock clock;
    BeginScene(scene, clock);
    SceneSteps steps;
    steps.shots = [&] {
        if (clock.elapsed >= 0.2f) g_abortFlag = true;
    };
    RunSceneFrames(scene, clock, steps);
    // The frame that saw the abort is finished and shown; no frame follows.
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back(), "present2@200");
    EXPECT_EQ(g_events.size(), 5u);

    bool drawn = false;
    FinishScene(scene, [&] {
        drawn = true;
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 512);
        ClearTo(0.6f);
    });
    EXPECT_TRUE(drawn);
    EXPECT_NEAR(SlotTexel(1, 100, 100).r, 153, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kTestWindowWidth);
    EXPECT_EQ(viewport[3], kTestWindowHeight);
    // The next scene returns at once.
    g_events.clear();
    const SceneSpec next = TestScene(3, {});
    SceneClock nextClock;
    BeginScene(next, nextClock);
    RunSceneFrames(next, nextClock, RecordingSteps(nextClock));
    EXPECT_TRUE(g_events.empty());
    g_abortFlag = false;
}

// ---- openings and endings -----------------------------------------------------

TEST_F(SceneFrameworkTest, FadesOverAQuarterGreyFrame) {
    using K = SceneFadeKind;
    const struct {
        SceneFade fade;
        float t;
        int grey;  // the frame after the fade, from 64
    } cases[] = {
        {{K::FromBlack, 0.0f, 1.0f}, 0.0f, 0},
        {{K::FromBlack, 0.0f, 1.0f}, 0.5f, 32},
        {{K::FromBlack, 0.0f, 1.0f}, 1.0f, 64},
        {{K::FromBlack, 0.0f, 5.0f}, 4.0f, 51},
        {{K::FromWhite, 0.2f, 1.2f}, 0.2f, 255},
        {{K::FromWhite, 0.2f, 1.2f}, 0.7f, 192},
        {{K::FromWhite, 0.2f, 1.2f}, 1.2f, 64},
        {{K::ToBlack, 212.0f, 214.0f}, 211.9f, 64},
        {{K::ToBlack, 212.0f, 214.0f}, 213.0f, 32},
        {{K::ToBlack, 212.0f, 214.0f}, 214.0f, 0},
        {{K::ToWhite, 7.0f, 8.0f}, 7.0f, 64},
        {{K::ToWhite, 7.0f, 8.0f}, 7.5f, 192},
        {{K::ToWhite, 7.5f, 8.0f}, 8.0f, 255},
        {{K::FlashPulse, 23.5f, 24.5f}, 23.4f, 64},
        {{K::FlashPulse, 23.5f, 24.5f}, 23.75f, 192},
        {{K::FlashPulse, 23.5f, 24.5f}, 24.0f, 255},
        {{K::FlashPulse, 23.5f, 24.5f}, 24.25f, 192},
        {{K::FlashPulse, 23.5f, 24.5f}, 24.6f, 64},
        {{K::CutIntoNext}, 3.0f, 64},
        {{K::None}, 3.0f, 64},
    };
    for (const auto& c : cases) {
        ClearTo(64.0f / 255.0f);
        DrawSceneFade(c.fade, c.t);
        EXPECT_NEAR(ReadPixel(320, 240).r, c.grey, 2)
            << static_cast<int>(c.fade.kind) << " at " << c.t;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(SceneFrameworkTest, OpeningTransitionsFromASlot) {
    FillSlot(15, 200);
    const SceneFade wipe{SceneFadeKind::TransitionFrom, 0.0f, 1.5f, 15, CutWipeRight};
    ClearTo(0.0f);
    DrawSceneFade(wipe, 0.0f);  // factor 1: the whole picture
    EXPECT_NEAR(ReadPixel(320, 240).r, 200, 2);
    ClearTo(0.0f);
    DrawSceneFade(wipe, 0.75f);  // half way: the left half is gone
    EXPECT_EQ(ReadPixel(100, 240).r, 0);
    EXPECT_NEAR(ReadPixel(540, 240).r, 200, 2);
    ClearTo(0.0f);
    DrawSceneFade(wipe, 1.5f);  // over
    EXPECT_EQ(ReadPixel(600, 240).r, 0);
}

TEST_F(SceneFrameworkTest, ClosingPictureLevels) {
    const SceneFade fade{SceneFadeKind::ClosingPicture, 91.0f, 102.0f, 19, 0, 3.0f};
    const std::pair<float, float> cases[] = {{91.0f, 0.0f}, {92.5f, 0.5f}, {94.0f, 1.0f},
                                             {98.9f, 1.0f}, {100.5f, 0.5f}, {102.0f, 0.0f}};
    for (auto [t, level] : cases) EXPECT_NEAR(ClosingPictureLevel(fade, t), level, 1e-5) << t;
}

TEST_F(SceneFrameworkTest, RecedingPictureMultipliesTheFrameAndEndsBlack) {
    // A 512 x 512 target of its own: an earlier load may have left a small picture in the slot.
    CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, 11);
    FillSlot(11, 128);
    const SceneFade fade{SceneFadeKind::RecedingPicture, 35.0f, 40.0f, 11, 0, 0.5f};
    const struct {
        float t;
        int grey;  // the frame, from 200
    } cases[] = {{34.9f, 200}, {35.0f, 100}, {39.75f, 50}, {40.0f, 0}};
    for (const auto& c : cases) {
        PrepareSceneFade(fade, c.t);
        ClearTo(200.0f / 255.0f);
        DrawSceneFade(fade, c.t);
        EXPECT_NEAR(ReadPixel(320, 240).r, c.grey, 3) << c.t;
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kTestWindowWidth);
}

// ---- layers -------------------------------------------------------------------

TEST_F(SceneFrameworkTest, EchoLayersMoveTowardTheViewerAndDarken) {
    OrthoBox box(-4, 4, -3, 3, 10);
    auto polygons = CapturePolygons([] { EchoLayers(MainTextures, 16, 10, 1.0f / 12.0f, 0.4f, 1.0f / 25.5f); });
    // Ten quads, each possibly split into two triangles.
    ASSERT_TRUE(polygons.size() == 10u || polygons.size() == 20u);
    const size_t per = polygons.size() / 10;
    for (size_t i = 0; i < 10; ++i) {
        for (size_t k = 0; k < per; ++k) {
            for (const FeedbackVertex& v : polygons[i * per + k]) {
                EXPECT_NEAR(box.Z(v), -3.6 + i / 12.0, 1e-3) << i;
                EXPECT_NEAR(v.r, 0.4 - i / 25.5, 1e-4) << i;
                EXPECT_NEAR(std::fabs(box.X(v)), 2.0, 1e-3);
                EXPECT_NEAR(v.t, box.Y(v) > 0 ? 1.0 : 0.0, 1e-4);  // captured picture
            }
        }
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// A 256 x 256 picture, black but for a lit rectangle of pixels (lower-left
// corner at x, y), drawn into the frame's corner with a colour ramp and
// copied into slot 16; returns the lit box read back before the copy.
LitBox LitPicture(int x, int y, int w, int h) {
    glViewport(0, 0, 256, 256);
    ClearFrame();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 256, 0, 256, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glColor3f(1.0f, 0.2f, 0.1f);
    glVertex2i(x, y);
    glColor3f(0.3f, 1.0f, 0.5f);
    glVertex2i(x + w, y);
    glColor3f(0.1f, 0.4f, 1.0f);
    glVertex2i(x + w, y + h);
    glColor3f(0.9f, 0.9f, 0.2f);
    glVertex2i(x, y + h);
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const LitBox lit = FindLitBox(256, 256);
    CopyScreenToTexture(MainTextures, 16, 256, 256);
    glViewport(0, 0, kTestWindowWidth, kTestWindowHeight);
    return lit;
}

// A frame of fine stripes for the layers to add to.
void StripedFrame() {
    ClearTo(0.0f);
    glEnable(GL_SCISSOR_TEST);
    for (int x = 0; x < kTestWindowWidth; x += 7) {
        const float grey = static_cast<float>(x % 97) / 200.0f;
        glScissor(x, 0, 3, kTestWindowHeight);
        glClearColor(grey, 0.5f - grey / 2.0f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

std::vector<unsigned char> ReadFrame() {
    std::vector<unsigned char> rgb(static_cast<size_t>(kTestWindowWidth * kTestWindowHeight * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

TEST_F(SceneFrameworkTest, LitBoxIsTheSmallestBoxOfPixelsThatAreNotBlack) {
    LitBox lit = LitPicture(40, 100, 30, 12);
    EXPECT_EQ(lit.width, 256);
    EXPECT_EQ(lit.x0, 40);
    EXPECT_EQ(lit.x1, 69);
    EXPECT_EQ(lit.y0, 100);
    EXPECT_EQ(lit.y1, 111);
    lit = LitPicture(0, 0, 0, 0);
    EXPECT_TRUE(lit.Empty());
}

// The echo layers limited to the lit box give the very picture of the
// layers drawn whole: a lit patch in the middle, one on an edge (the
// picture repeats, so it also reaches the opposite edge) and none at all.
TEST_F(SceneFrameworkTest, EchoLayersWithinTheLitBoxGiveTheSamePicture) {
    struct Case {
        int x, y, w, h;
    };
    const Case cases[] = {{100, 90, 40, 25}, {0, 120, 20, 30}, {200, 230, 56, 26}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        const LitBox lit = LitPicture(c.x, c.y, c.w, c.h);
        StripedFrame();
        const std::vector<unsigned char> before = ReadFrame();
        EchoLayers(MainTextures, 16, 10, 1.0f / 12.0f, 0.4f, 1.0f / 25.5f);
        const std::vector<unsigned char> whole = ReadFrame();
        StripedFrame();
        EchoLayers(MainTextures, 16, 10, 1.0f / 12.0f, 0.4f, 1.0f / 25.5f, lit);
        const std::vector<unsigned char> within = ReadFrame();
        EXPECT_TRUE(within == whole) << c.x << "," << c.y;
        EXPECT_EQ(within != before, c.w > 0) << c.x << "," << c.y;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    }
}

// A 256 x 256 picture with detail everywhere (ramps crossed by fine checks)
// in slot 16, filtered as the capture targets are.
void DetailedPicture() {
    std::vector<unsigned char> rgb(256 * 256 * 3);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            unsigned char* p = &rgb[static_cast<size_t>(y * 256 + x) * 3];
            const bool check = ((x / 3) + (y / 5)) % 2 == 0;
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(check ? 40 + y / 2 : 0);
            p[2] = static_cast<unsigned char>(check ? 0 : 255 - y);
        }
    }
    CreateEmptyTexture(MainTextures, 256, 256, 3, GL_RGB, 16);
    glBindTexture(GL_TEXTURE_2D, MainTextures[16]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void SetLens(double fovy, double nearPlane) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, static_cast<double>(kTestWindowWidth) / kTestWindowHeight, nearPlane, 100.0);
    glMatrixMode(GL_MODELVIEW);
}

// The one-pass echo draws the picture of the layers: each copy's share is
// rounded to a level as the frame would round it, so only the filtering of
// the picture, finer in a program than in a plain textured layer, moves a
// pixel now and then by a few levels (more copies at full strength, more
// chances), never on average. Copies the near plane clips away stay out of
// the sum; a lens under which the farthest copy leaves part of the view
// uncovered gets the layers. Either way the state after is the layers' own.
TEST_F(SceneFrameworkTest, EchoPassDrawsThePictureOfTheLayers) {
    struct Case {
        const char* what;
        double fovy, nearPlane;
        int count;
        float step, level, fall;
        bool litPatch;   // a lit patch and its lit box, or detail everywhere
        bool passDraws;  // false: the pass declines and the layers are drawn
        int maxLevels;
    };
    const Case cases[] = {
        {"twenty full copies", 45.0, 0.5, 20, 0.1f, 1.0f, 0.05f, false, true, 6},
        {"the near plane clips three copies", 45.0, 1.95, 20, 0.1f, 1.0f, 0.05f, false, true, 6},
        // The show's own near plane: copy 16 lies exactly on it (its shift
        // 16 x 0.1 - 1.6 is 0) and the clipper keeps it; 17 to 19 go.
        {"copy 16 on the show's near plane of 2", 45.0, 2.0, 20, 0.1f, 1.0f, 0.05f, false, true, 6},
        {"ten faint copies of a lit patch", 45.0, 0.5, 10, 1.0f / 12.0f, 0.4f, 1.0f / 25.5f, true,
         true, 1},
        {"a wide lens", 90.0, 0.5, 10, 1.0f / 12.0f, 0.4f, 1.0f / 25.5f, false, false, 0},
    };
    for (const Case& c : cases) {
        const EchoPass pass(c.count, c.step, c.level, c.fall);
        if (!pass.Ready()) GTEST_SKIP() << "no fragment programs here";
        LitBox lit;
        if (c.litPatch) {
            lit = LitPicture(100, 90, 40, 25);
        } else {
            DetailedPicture();
        }
        SetLens(c.fovy, c.nearPlane);
        auto draw = [&](const EchoPass* with) {
            if (c.litPatch && with) {
                EchoLayers(MainTextures, 16, *with, lit);
            } else if (c.litPatch) {
                EchoLayers(MainTextures, 16, c.count, c.step, c.level, c.fall, lit);
            } else if (with) {
                EchoLayers(MainTextures, 16, *with);
            } else {
                EchoLayers(MainTextures, 16, c.count, c.step, c.level, c.fall);
            }
        };
        struct After {
            std::vector<unsigned char> frame;
            GLfloat modelview[16], colour[4];
            GLint minFilter;
        };
        auto run = [&](const EchoPass* with) {
            After after;
            StripedFrame();
            draw(with);
            after.frame = ReadFrame();
            glGetFloatv(GL_MODELVIEW_MATRIX, after.modelview);
            glGetFloatv(GL_CURRENT_COLOR, after.colour);
            glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &after.minFilter);
            EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << c.what;
            EXPECT_FALSE(glIsEnabled(GL_BLEND)) << c.what;
            EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << c.what;
            EXPECT_FALSE(glIsEnabled(GL_FRAGMENT_PROGRAM_ARB)) << c.what;
            return after;
        };
        const After layers = run(nullptr);
        const After one = run(&pass);
        int worst = 0;
        double total = 0.0;
        for (size_t i = 0; i < layers.frame.size(); ++i) {
            const int d = std::abs(static_cast<int>(layers.frame[i]) - one.frame[i]);
            worst = std::max(worst, d);
            total += d;
        }
        EXPECT_LE(worst, c.maxLevels) << c.what;
        EXPECT_LT(total / static_cast<double>(layers.frame.size()), 0.05) << c.what;
        for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(one.modelview[k], layers.modelview[k]) << c.what;
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(one.colour[k], layers.colour[k]) << c.what;
        EXPECT_EQ(one.minFilter, GL_NEAREST) << c.what;

        StripedFrame();
        EXPECT_EQ(pass.Draw(MainTextures, 16), c.passDraws) << c.what;
    }
    SetLens(45.0, 0.5);
}

TEST(FilmLookVignette, WhiteMiddleGrowsFromTheCentreOverPureWhiteOnly) {
    // 9 x 7, white but for a grey frame one pixel wide, a 254 on row 1 and a
    // dark pixel in the bottom-right part of the white.
    const int w = 9, h = 7;
    std::vector<uint8_t> rgb(w * h * 3, 255);
    auto set = [&](int x, int y, uint8_t v) { rgb[(y * w + x) * 3 + 1] = v; };
    for (int x = 0; x < w; ++x) set(x, 0, 90), set(x, h - 1, 90);
    for (int y = 0; y < h; ++y) set(0, y, 90), set(w - 1, y, 90);
    set(3, 1, 254);
    set(7, 5, 10);
    const WhiteMiddle m = FindWhiteMiddle(rgb.data(), w, h);
    // From (4, 3): the row above reaches the 254 at x 3 once x0 is 3, the
    // dark pixel stops the bottom-right corner.
    for (int y = m.y0; y <= m.y1; ++y)
        for (int x = m.x0; x <= m.x1; ++x) EXPECT_EQ(rgb[(y * w + x) * 3 + 1], 255) << x << "," << y;
    EXPECT_LE(m.x0, 4);
    EXPECT_GE(m.x1, 4);
    EXPECT_FALSE(m.Empty());
    set(4, 3, 200);
    EXPECT_TRUE(FindWhiteMiddle(rgb.data(), w, h).Empty());
}

// A vignette drawn around its white middle gives the very picture of the
// whole layer, at the show's sizes, on a frame of fine stripes.
TEST_F(SceneFrameworkTest, VignetteAroundItsWhiteMiddleGivesTheSamePicture) {
    meshfix::WorkDir dir("vignette");
    const int size = 256;
    std::vector<uint8_t> picture(size * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x - 127.5) / 128.0, dy = (y - 127.5) / 128.0;
            const double d = std::max(0.0, std::sqrt(dx * dx * 0.8 + dy * dy) - 0.55);
            const double v = std::max(0.0, 255.0 - d * 900.0);
            for (int c = 0; c < 3; ++c) picture[(y * size + x) * 3 + c] = static_cast<uint8_t>(v);
        }
    ASSERT_TRUE(WriteJpeg("vignette.jpg", size, size, 3, picture.data(), 95));
    LoadTexture(MainTextures, "vignette.jpg", 2);
    ASSERT_FALSE(VignetteWhiteKnown());

    StripedFrame();
    VignetteOverlay();
    const std::vector<unsigned char> whole = ReadFrame();
    NoteVignettePicture();
    ASSERT_TRUE(VignetteWhiteKnown());
    StripedFrame();
    VignetteOverlay();
    const std::vector<unsigned char> around = ReadFrame();
    EXPECT_TRUE(around == whole);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // A new picture in the slot is drawn whole until it is noted.
    for (uint8_t& v : picture) v = static_cast<uint8_t>(255 - v);
    ASSERT_TRUE(WriteJpeg("vignette2.jpg", size, size, 3, picture.data(), 95));
    LoadTexture(MainTextures, "vignette2.jpg", 2);
    EXPECT_FALSE(VignetteWhiteKnown());
}

TEST_F(SceneFrameworkTest, FilmLookDrawsNothingWithDesignOff) {
    int captions = 0;
    SceneClock clock;
    clock.elapsed = 3.0f;
    DemoSettings.design = false;
    ClearTo(0.5f);
    DrawFilmLook(FilmOrder::CaptionsOverScratches, clock, [&] { ++captions; });
    EXPECT_EQ(captions, 0);
    EXPECT_EQ(ReadPixel(320, 240).r, 128);
    DemoSettings.design = true;
    DrawFilmLook(FilmOrder::CaptionsFirst, clock, [&] { ++captions; });
    EXPECT_EQ(captions, 1);
}

TEST_F(SceneFrameworkTest, EndCaptureCopiesTheShotAndRestoresTheScreen) {
    FillSlot(15, 0);
    EndCapture(15, [] { ClearTo(0.8f); });
    EXPECT_NEAR(SlotTexel(15, 500, 300).r, 204, 1);
    EXPECT_EQ(ReadPixel(10, 10).r, 0);  // cleared again
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kTestWindowWidth);
}

// ---- actors -------------------------------------------------------------------

TEST(ActorRules, TerrainShadeUnderAnActor) {
    // A 4 x 4 grid of 32-unit cells; byte = 16 x row + column.
    std::vector<uint8_t> shade(16);
    for (int i = 0; i < 16; ++i) shade[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 4) * 16 + i % 4);
    const struct {
        float x, z;
        int cell;  // the byte read
    } cases[] = {
        {0, 0, 0},       {31.9f, 0, 0},      {32, 0, 1},         {0, 32, 16},
        {100, 70, 35},   {127.9f, 127.9f, 51},
        {-5, 40, 16},    {200, 40, 19},      {40, 1000, 49},     {-1, -1, 0},  // off the grid
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(TerrainShadeLevel(shade.data(), 4, 32, c.x, c.z), c.cell / 255.0f)
            << c.x << "," << c.z;
    }
    EXPECT_FLOAT_EQ(TerrainShadeLevel(nullptr, 4, 32, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(TerrainShadeLevel(shade.data(), 0, 32, 1, 1), 1.0f);
}

TEST(ActorRules, TerrainShadeColourOfAWorld) {
    ASSERT_TRUE(EnsureGLTestContext());
    worldfix::WorkDir dir("actorshade");
    meshfix::MessageRecorder messages;
    MapFileData data = worldfix::BasicMap(4);
    const std::string path = worldfix::WriteWorld(data, worldfix::Flat(4, 0), worldfix::Flat(4, 0));
    CMap map(path.c_str());
    ASSERT_EQ(map.gridSize, 4);
    for (size_t i = 0; i < 16; ++i) map.shade[i] = static_cast<uint8_t>(10 * i);
    auto colour = [&](float x, float z) {
        SetTerrainShadeColour(map, x, z);
        GLfloat c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        return c[0];
    };
    EXPECT_FLOAT_EQ(colour(40.0f, 70.0f), 90 / 255.0f);  // cell (1, 2)
    map.shade.clear();                                   // no shade: white
    EXPECT_FLOAT_EQ(colour(40.0f, 70.0f), 1.0f);
}

TEST(ActorRules, HeadingUsesTheHorizontalPartAnd314) {
    const double perDegree = 180.0 / 3.14;
    const struct {
        CVector d;
        double degrees;
    } cases[] = {
        {{0, 0, 1}, 0.0},
        {{1, 0, 0}, M_PI / 2 * perDegree},
        {{-1, 0, 0}, M_PI / 2 * perDegree},  // no sign: the scenes add it
        {{0, 0, -3}, M_PI * perDegree},
        {{1, 50, 1}, M_PI / 4 * perDegree},   // the height is ignored
        {{0, 7, 0}, 0.0},                     // no horizontal part
    };
    for (const auto& c : cases) EXPECT_NEAR(HeadingDegrees(c.d), c.degrees, 1e-3);
}

}  // namespace
