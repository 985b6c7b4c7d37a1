#include "display/CutTransitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "textures/TextureTable.h"

namespace {

constexpr int kFreeze = CutListRecord::kFreezeSlot;

struct Rgb {
    int r, g, b;
};

Rgb ReadPixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

void ClearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    ClearFrame();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// Fills a 512 x 512 slot with one colour.
void FillSlot(int slot, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> rgb(512 * 512 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The colour of a slot's texel (x, y), bottom row first.
Rgb SlotTexel(int slot, int x, int y) {
    std::vector<unsigned char> rgb(512 * 512 * 3);
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    const size_t i = (static_cast<size_t>(y) * 512 + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

std::vector<GLint> Viewport() {
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

void ExpectRestingState(const std::string& what) {
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << what;
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << what;
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << what;
}

// The quads of a feedback capture: a quad the driver split into two
// triangles comes back as the six vertices of both.
std::vector<FeedbackPolygon> Quads(const std::vector<FeedbackPolygon>& polygons) {
    std::vector<FeedbackPolygon> quads;
    for (size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i].size() == 3 && i + 1 < polygons.size() && polygons[i + 1].size() == 3) {
            FeedbackPolygon both = polygons[i];
            both.insert(both.end(), polygons[i + 1].begin(), polygons[i + 1].end());
            quads.push_back(both);
            ++i;
        } else {
            quads.push_back(polygons[i]);
        }
    }
    return quads;
}

// The mean of a quad's vertices: its centre, whether it came whole or as
// two triangles sharing a diagonal.
FeedbackVertex Centre(const FeedbackPolygon& quad) {
    FeedbackVertex c;
    for (const FeedbackVertex& v : quad) {
        c.x += v.x / static_cast<float>(quad.size());
        c.y += v.y / static_cast<float>(quad.size());
        c.z += v.z / static_cast<float>(quad.size());
    }
    return c;
}

// A clock standing at a given time.
SceneClock At(float elapsed) {
    SceneClock clock;
    clock.duration = 100.0f;
    clock.elapsed = elapsed;
    return clock;
}

class CutTransitionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        DemoSettings.width = kTestWindowWidth;
        DemoSettings.height = kTestWindowHeight;
        ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
        if (MainTextures[kFreeze] == 0) CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, kFreeze);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        CutList = CutListRecord{};
        ClearTo(0, 0, 0);
    }

    // One scene frame in the cut order, the shot cleared to `shot`; returns
    // the elapsed time the shot was drawn at and whether it would be shown.
    struct Frame {
        float drawnAt;
        bool presented;
    };
    Frame RunFrame(SceneClock& clock, float shotGrey) {
        CheckCuts(clock);
        const float drawnAt = clock.elapsed;
        ClearTo(shotGrey, shotGrey, shotGrey);
        DrawCutTransitions(clock);
        return {drawnAt, FinishCutFrame()};
    }
};

// ---- the cut list -----------------------------------------------------------

TEST_F(CutTransitionsTest, ResetStartsAFreshListAtTheScreenViewport) {
    CutList.done[0] = CutList.done[3] = true;
    CutList.kinds[2] = CutShatter;
    CutList.capturing = CutList.captured = true;
    CutList.times[1] = 7.0f;
    SetFrameViewport(512, 512);
    ResetCuts(4, 1.5f);
    EXPECT_EQ(CutList.count, 4);
    EXPECT_FLOAT_EQ(CutList.transitionLength, 1.5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(CutList.done[i]);
        EXPECT_EQ(CutList.kinds[i], CutFlashFade);
    }
    EXPECT_FLOAT_EQ(CutList.times[1], 7.0f);  // the scene writes the times
    EXPECT_FALSE(CutList.capturing);
    EXPECT_FALSE(CutList.captured);
    EXPECT_EQ(FrameViewportWidth(), kTestWindowWidth);
    EXPECT_EQ(FrameViewportHeight(), kTestWindowHeight);

    ResetCuts(55, 1.0f);  // more than the list holds: the first 40 are kept
    EXPECT_EQ(CutList.count, CutListRecord::kMaxCuts);
    ResetCuts(-3, 1.0f);
    EXPECT_EQ(CutList.count, 0);
}

TEST_F(CutTransitionsTest, CaptureFrameRedrawsThePreviousTimeIntoSlot15WithoutPresenting) {
    ResetCuts(1, 1.5f);
    CutList.times[0] = 2.0f;
    CutList.kinds[0] = CutFlashFade;
    FillSlot(kFreeze, 0, 0, 0);

    SceneClock clock = At(1.9f);
    Frame before = RunFrame(clock, 0.2f);
    EXPECT_FLOAT_EQ(before.drawnAt, 1.9f);
    EXPECT_TRUE(before.presented);

    // The frame that reaches the cut draws at the previous time, into the
    // 512 x 512 corner, and is not shown.
    clock.elapsed = 2.05f;
    CheckCuts(clock);
    EXPECT_FLOAT_EQ(clock.elapsed, 1.9f);
    EXPECT_TRUE(CutList.capturing);
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 512, 512}));
    EXPECT_EQ(FrameViewportWidth(), 512);
    ClearTo(0.2f, 0.4f, 0.6f);
    DrawCutTransitions(clock);  // nothing is done yet: nothing drawn over the shot
    EXPECT_FALSE(FinishCutFrame());
    const Rgb copied = SlotTexel(kFreeze, 300, 400);
    EXPECT_NEAR(copied.r, 51, 1);
    EXPECT_NEAR(copied.g, 102, 1);
    EXPECT_NEAR(copied.b, 153, 1);
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, kTestWindowWidth, kTestWindowHeight}));
    EXPECT_EQ(FrameViewportWidth(), kTestWindowWidth);
    EXPECT_TRUE(CutList.captured);
    EXPECT_FALSE(CutList.done[0]);

    // The next frame marks the cut done and keeps its own time.
    clock.elapsed = 2.1f;
    Frame after = RunFrame(clock, 0.0f);
    EXPECT_FLOAT_EQ(after.drawnAt, 2.1f);
    EXPECT_TRUE(after.presented);
    EXPECT_TRUE(CutList.done[0]);
    EXPECT_FALSE(CutList.captured);
    // The freeze-frame is drawn over the new shot.
    EXPECT_GT(ReadPixel(320, 240).b, 100);

    // The cut is done: later frames, even at its time again, capture nothing.
    for (float t : {3.6f, 2.0f, 5.0f}) {
        clock.elapsed = t;
        Frame later = RunFrame(clock, 0.0f);
        EXPECT_FLOAT_EQ(later.drawnAt, t);
        EXPECT_TRUE(later.presented);
    }
    EXPECT_EQ(ReadPixel(320, 240).b, 0);
}

// The test window is 640 x 480: the capture's top 32 rows lie above it (the
// program's own runs at 320 x 240 are in small_pictures.sh). The freeze-frame
// is whole all the same.
TEST_F(CutTransitionsTest, TheFreezeFrameIsWholeInAWindowLowerThanTheCapture) {
    ResetCuts(1, 1.0f);
    CutList.times[0] = 1.0f;
    FillSlot(kFreeze, 0, 0, 0);
    SceneClock clock = At(0.5f);
    RunFrame(clock, 0.0f);
    clock.elapsed = 1.0f;
    EXPECT_FALSE(RunFrame(clock, 0.8f).presented);
    for (const auto& texel : {std::pair{0, 0}, {511, 0}, {0, 511}, {511, 511}, {300, 500}}) {
        const Rgb c = SlotTexel(kFreeze, texel.first, texel.second);
        EXPECT_NEAR(c.g, 204, 1) << "texel " << texel.first << ", " << texel.second;
    }
    // Back on the window, at its picture.
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, kTestWindowWidth, kTestWindowHeight}));
    ClearTo(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(ReadPixel(kTestWindowWidth - 1, kTestWindowHeight - 1).b, 255);
}

TEST_F(CutTransitionsTest, TwoCutsInOneFrameAreCapturedInTwoConsecutiveFrames) {
    ResetCuts(2, 1.0f);
    CutList.times[0] = 1.0f;
    CutList.times[1] = 1.02f;
    SceneClock clock = At(0.95f);
    RunFrame(clock, 0.1f);

    // Both cuts lie behind the next frame's time.
    clock.elapsed = 1.1f;
    Frame first = RunFrame(clock, 0.1f);
    EXPECT_FLOAT_EQ(first.drawnAt, 0.95f);
    EXPECT_FALSE(first.presented);

    clock.elapsed = 1.15f;
    Frame second = RunFrame(clock, 0.1f);
    EXPECT_TRUE(CutList.done[0]);
    EXPECT_FLOAT_EQ(second.drawnAt, 0.95f);  // the then previous time
    EXPECT_FALSE(second.presented);
    EXPECT_FALSE(CutList.done[1]);

    clock.elapsed = 1.2f;
    Frame third = RunFrame(clock, 0.1f);
    EXPECT_TRUE(CutList.done[1]);
    EXPECT_FLOAT_EQ(third.drawnAt, 1.2f);
    EXPECT_TRUE(third.presented);
}

TEST_F(CutTransitionsTest, ALateCutIsCapturedButShowsNoTransition) {
    ResetCuts(1, 0.5f);
    CutList.times[0] = 1.0f;
    CutList.kinds[0] = CutFlashFade;
    SceneClock clock = At(0.9f);
    RunFrame(clock, 0.0f);

    clock.elapsed = 2.0f;  // a long frame: the cut is reached late
    Frame capture = RunFrame(clock, 0.8f);
    EXPECT_FALSE(capture.presented);
    EXPECT_FLOAT_EQ(capture.drawnAt, 0.9f);

    clock.elapsed = 2.1f;  // past the end of the transition (1.5)
    Frame next = RunFrame(clock, 0.0f);
    EXPECT_TRUE(next.presented);
    EXPECT_TRUE(CutList.done[0]);
    EXPECT_EQ(ReadPixel(320, 240).r, 0);
}

TEST_F(CutTransitionsTest, TransitionFactorFallsFromOneToZeroOverTheLength) {
    ResetCuts(1, 1.5f);
    CutList.times[0] = 2.0f;
    CutList.kinds[0] = CutFlashFade;
    CutList.done[0] = true;
    OrthoBox box(-4, 4, -3, 3, 10);
    // The flash fade's quad carries SetFadeBlend's colour, the factor itself.
    const std::pair<float, float> cases[] = {{2.0f, 1.0f}, {2.75f, 0.5f}, {3.2f, 0.2f}, {3.5f, 0.0f}};
    for (auto [elapsed, factor] : cases) {
        SceneClock clock = At(elapsed);
        auto polygons = Quads(CapturePolygons([&] { DrawCutTransitions(clock); }));
        ASSERT_EQ(polygons.size(), 1u) << elapsed;
        EXPECT_NEAR(polygons[0][0].r, factor, 1e-4) << elapsed;
        EXPECT_FLOAT_EQ(CutList.previousElapsed, elapsed);
    }
    for (float outside : {1.99f, 3.51f}) {
        SceneClock clock = At(outside);
        EXPECT_TRUE(CapturePolygons([&] { DrawCutTransitions(clock); }).empty()) << outside;
    }
    // Kinds outside 0..5 draw nothing.
    CutList.kinds[0] = 6;
    SceneClock clock = At(2.5f);
    EXPECT_TRUE(CapturePolygons([&] { DrawCutTransitions(clock); }).empty());
    ExpectRestingState("DrawCutTransitions");
}

TEST_F(CutTransitionsTest, GrainBuiltDuringACaptureReturnsToTheCaptureViewport) {
    if (MainTextures[18] == 0) CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, 18);
    ResetCuts(1, 1.0f);
    CutList.times[0] = 1.0f;
    SceneClock clock = At(1.5f);
    CheckCuts(clock);
    BuildGrainTexture(100);
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 512, 512}));
    EXPECT_FALSE(FinishCutFrame());
    BuildGrainTexture(100);
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, kTestWindowWidth, kTestWindowHeight}));
}

// ---- the soft wipes ---------------------------------------------------------

TEST(WipeRamp, TwoStripsWideEdge) {
    const struct {
        float edge, front, value;
    } cases[] = {
        {3, 5, 0.0f},  {3.99f, 5, 0.0f}, {4, 5, 0.0f}, {4.5f, 5, 0.25f}, {5, 5, 0.5f},
        {6, 5, 1.0f},  {6.01f, 5, 1.0f}, {0, 0, 0.5f}, {21, 20, 1.0f},   {19, 20, 0.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(WipeRamp(c.edge, c.front), c.value) << c.edge;
}

// The levels of every strip edge, as the strips' vertex colours show them:
// below `pivot` the level is `below`, at it 0.5, above it `above`.
struct WipeCase {
    int kind;
    float f;
    int n;  // strips in the picture
    bool horizontal;
    int pivot;
    float below;
    float above;
};

TEST_F(CutTransitionsTest, WipeLevelsAtTheStartAndTheEnd) {
    const WipeCase cases[] = {
        // At f = 1 the whole picture shows but the outer edge on the starting side.
        {CutWipeDown, 1.0f, 20, true, 20, 1.0f, 0.0f},
        {CutWipeUp, 1.0f, 20, true, 0, 0.0f, 1.0f},
        {CutWipeRight, 1.0f, 30, false, 0, 0.0f, 1.0f},
        {CutWipeLeft, 1.0f, 30, false, 30, 1.0f, 0.0f},
        // At f = 0 only the outer edge on the opposite side keeps 0.5.
        {CutWipeDown, 0.0f, 20, true, 0, 0.0f, 0.0f},
        {CutWipeUp, 0.0f, 20, true, 20, 0.0f, 1.0f},
        {CutWipeRight, 0.0f, 30, false, 30, 0.0f, 1.0f},
        {CutWipeLeft, 0.0f, 30, false, 0, 0.0f, 0.0f},
        // Half way the front stands in the middle of the picture.
        {CutWipeDown, 0.5f, 20, true, 10, 1.0f, 0.0f},
        {CutWipeRight, 0.5f, 30, false, 15, 0.0f, 1.0f},
    };
    OrthoBox box(-4, 4, -3, 3, 10);
    for (const WipeCase& c : cases) {
        const std::string what = "kind " + std::to_string(c.kind) + " f " + std::to_string(c.f);
        auto polygons =
            Quads(CapturePolygons([&] { DrawCutTransition(c.kind, MainTextures, kFreeze, c.f); }));
        ASSERT_EQ(polygons.size(), static_cast<size_t>(c.n + 1)) << what;
        const double size = c.horizontal ? 3.0 / c.n : 4.0 / c.n;
        std::vector<int> seen(static_cast<size_t>(c.n + 2), 0);
        for (const FeedbackPolygon& p : polygons) {
            for (const FeedbackVertex& v : p) {
                const double along = c.horizontal ? box.Y(v) + 1.5 : box.X(v) + 2.0;
                const double across = c.horizontal ? box.X(v) : box.Y(v);
                const int edge = static_cast<int>(std::lround(along / size));
                ASSERT_NEAR(along, edge * size, 1e-3) << what;
                EXPECT_NEAR(std::fabs(across), c.horizontal ? 2.0 : 1.5, 1e-3) << what;
                EXPECT_NEAR(box.Z(v), -3.6, 1e-3) << what;
                const float level = edge < c.pivot ? c.below : edge == c.pivot ? 0.5f : c.above;
                EXPECT_NEAR(v.r, level, 1e-4) << what << " edge " << edge;
                EXPECT_NEAR(v.g, level, 1e-4) << what << " edge " << edge;
                const float alpha = std::min(1.0f, 1.0f - (level - 0.5f) * 2.0f);
                EXPECT_NEAR(v.a, alpha, 1e-4) << what << " edge " << edge;
                // Texture coordinates follow the edges; t = 0 at the bottom.
                EXPECT_NEAR(c.horizontal ? v.t : v.s, static_cast<float>(edge) / c.n, 1e-4) << what;
                EXPECT_NEAR(c.horizontal ? v.s : v.t, across > 0 ? 1.0 : 0.0, 1e-4) << what;
                ++seen[static_cast<size_t>(edge)];
            }
        }
        // Every edge from 0 to N + 1 is used: the last strip lies outside the picture.
        for (int e = 0; e <= c.n + 1; ++e) EXPECT_GT(seen[static_cast<size_t>(e)], 0) << what << " " << e;
        ExpectRestingState(what);
    }
}

// ---- flash fade and shatter -------------------------------------------------

TEST_F(CutTransitionsTest, FlashFadeIsOneCapturedPictureQuad) {
    OrthoBox box(-4, 4, -3, 3, 10);
    auto polygons = Quads(CapturePolygons([] { TransitionFlashFade(MainTextures, kFreeze, 1.0f); }));
    ASSERT_EQ(polygons.size(), 1u);
    for (const FeedbackVertex& v : polygons[0]) {
        EXPECT_NEAR(std::fabs(box.X(v)), 2.0, 1e-3);
        EXPECT_NEAR(std::fabs(box.Y(v)), 1.5, 1e-3);
        EXPECT_NEAR(box.Z(v), -3.6, 1e-3);
        EXPECT_NEAR(v.s, box.X(v) > 0 ? 1.0 : 0.0, 1e-4);
        EXPECT_NEAR(v.t, box.Y(v) > 0 ? 1.0 : 0.0, 1e-4);  // bottom-up picture
        EXPECT_NEAR(v.r, 1.0, 1e-4);
        EXPECT_NEAR(v.a, 0.0, 1e-4);
    }
    ExpectRestingState("flash fade");
}

TEST_F(CutTransitionsTest, ShatterTilesFormThePictureAtOneAndFlyApartAtZero) {
    {
        OrthoBox box(-4, 4, -3, 3, 10);
        auto polygons = Quads(CapturePolygons([] { TransitionShatter(MainTextures, kFreeze, 1.0f); }));
        ASSERT_EQ(polygons.size(), 121u);
        for (int r = 0; r <= 10; ++r) {
            for (int c = 0; c <= 10; ++c) {
                const FeedbackPolygon& p = polygons[static_cast<size_t>(r * 11 + c)];
                for (const FeedbackVertex& v : p) {
                    const double x = box.X(v) + 2.0;
                    const double y = box.Y(v) + 1.5;
                    const int col = static_cast<int>(std::lround(x / 0.4));
                    const int row = static_cast<int>(std::lround(y / 0.3));
                    EXPECT_NEAR(x, col * 0.4, 1e-3);
                    EXPECT_NEAR(y, row * 0.3, 1e-3);
                    EXPECT_TRUE(col == c || col == c + 1);
                    EXPECT_TRUE(row == r || row == r + 1);
                    EXPECT_NEAR(v.s, col / 10.0, 1e-4);
                    EXPECT_NEAR(v.t, row / 10.0, 1e-4);
                    EXPECT_NEAR(box.Z(v), -3.6, 1e-3);
                    EXPECT_NEAR(v.r, 1.0, 1e-4);
                }
            }
        }
    }
    {
        // At 0 the tiles have spread five times as far, moved 4 back, turned
        // about their centres, and are drawn in black under (ONE, ONE).
        OrthoBox box(-16, 16, -12, 12, 20);
        auto polygons = Quads(CapturePolygons([] { TransitionShatter(MainTextures, kFreeze, 0.0f); }));
        ASSERT_EQ(polygons.size(), 121u);
        for (int r = 0; r <= 10; ++r) {
            for (int c = 0; c <= 10; ++c) {
                const FeedbackPolygon& p = polygons[static_cast<size_t>(r * 11 + c)];
                for (const FeedbackVertex& v : p) EXPECT_NEAR(v.r, 0.0, 1e-4);
                const FeedbackVertex centre = Centre(p);
                EXPECT_NEAR(box.X(centre), (c * 0.4 - 1.8) * 5, 2e-3) << r << " " << c;
                EXPECT_NEAR(box.Y(centre), (r * 0.3 - 1.35) * 5, 2e-3) << r << " " << c;
                EXPECT_NEAR(box.Z(centre), -7.6, 2e-3) << r << " " << c;
            }
        }
    }
    ExpectRestingState("shatter");
}

// ---- pixels -----------------------------------------------------------------

TEST_F(CutTransitionsTest, EveryKindShowsThePictureAtOneAndNothingAtZero) {
    FillSlot(kFreeze, 200, 120, 40);
    for (int kind = 0; kind <= 5; ++kind) {
        ClearTo(0.2f, 0.2f, 0.2f);
        DrawCutTransition(kind, MainTextures, kFreeze, 1.0f);
        Rgb shown = ReadPixel(320, 240);
        EXPECT_NEAR(shown.r, 200, 2) << kind;
        EXPECT_NEAR(shown.g, 120, 2) << kind;
        EXPECT_NEAR(shown.b, 40, 2) << kind;

        ClearTo(0.2f, 0.2f, 0.2f);
        DrawCutTransition(kind, MainTextures, kFreeze, 0.0f);
        Rgb gone = ReadPixel(320, 240);
        EXPECT_NEAR(gone.r, 51, 1) << kind;
        EXPECT_NEAR(gone.b, 51, 1) << kind;
        ExpectRestingState("kind " + std::to_string(kind));
    }
    // Half way down the picture a downward wipe has taken the top half only.
    ClearTo(0.2f, 0.2f, 0.2f);
    TransitionWipeDown(MainTextures, kFreeze, 0.5f);
    EXPECT_NEAR(ReadPixel(320, 60).r, 200, 2);
    EXPECT_NEAR(ReadPixel(320, 420).r, 51, 1);
    // A level-0.5 edge adds half the picture over the frame.
    ClearTo(0.2f, 0.2f, 0.2f);
    TransitionWipeDown(MainTextures, kFreeze, 0.0f);
    const Rgb bottom = ReadPixel(320, 0);
    EXPECT_GT(bottom.r, 51 + 60);
    EXPECT_LT(bottom.r, 51 + 110);
}

}  // namespace
