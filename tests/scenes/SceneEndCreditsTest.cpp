// The end credits: when each line starts rising, which lines are drawn at a
// given time and the switch to the closing picture after 91 s (GL feedback),
// the waving sheet's cells against the float steps and waves worked out
// here, the credits with the design switch off, and the whole scene over a
// stub data set.
#include "scenes/SceneEndCredits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "effects/Metaballs.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/ShowFixture.h"
#include "scenes/Storyboard.h"
#include "support/GLTestContext.h"
#include "text/Captions.h"
#include "text/Feedback.h"
#include "text/Fonts.h"

namespace {

using endcredits::Lines;
using endcredits::TextLine;

SceneClock At(float e) {
    SceneClock clock;
    clock.elapsed = e;
    return clock;
}

// ---- the text table ----------------------------------------------------------------

TEST(EndCreditsLines, CreditsThenGreetingsOneASecondFromSevenToFortyTwo) {
    const std::span<const TextLine> lines = Lines();
    ASSERT_EQ(lines.size(), 5u + 36u + 26u);
    const std::pair<float, std::string> credits[] = {
        {1.0f, "Starring"},
        {2.5f, "engine, design ...... TOLVEN"},
        {3.5f, "gfx, storyboard ....... BELUN"},
        {4.5f, "soundtracks ............ DOL-K"},
        {5.9f, "Greetings"},
    };
    for (size_t i = 0; i < std::size(credits); ++i) {
        EXPECT_EQ(lines[i].start, credits[i].first) << i;
        EXPECT_EQ(lines[i].text, credits[i].second) << i;
    }
    for (int k = 0; k < endcredits::kGreetingCount; ++k) {
        const TextLine& g = lines[static_cast<size_t>(endcredits::kFirstGreeting + k)];
        EXPECT_EQ(g.start, static_cast<float>(7 + k)) << k;
    }
    EXPECT_EQ(lines[endcredits::kFirstGreeting + endcredits::kGreetingCount - 1].start, 42.0f);
    // Every line is something to read and fits the caption's 255 characters.
    for (const TextLine& line : lines) {
        ASSERT_NE(line.text, nullptr);
        EXPECT_GT(std::strlen(line.text), 0u);
        EXPECT_LT(std::strlen(line.text), 256u);
    }
}

TEST(EndCreditsLines, MessageParagraphsStepOneSecondAndOneAndAHalfBetween) {
    const std::span<const TextLine> lines = Lines();
    // Paragraphs of 3, 4, 4, 2, 11 and 2 lines.
    const float starts[] = {44,   45,   46,                      //
                            47.5, 48.5, 49.5, 50.5,              //
                            52,   53,   54,   55,                //
                            56.5, 57.5,                          //
                            59,   60,   61,   62,   63, 64, 65, 66, 67, 68, 69,  //
                            70.5, 71.5};
    ASSERT_EQ(std::size(starts), static_cast<size_t>(endcredits::kMessageLineCount));
    for (size_t i = 0; i < std::size(starts); ++i)
        EXPECT_EQ(lines[endcredits::kFirstMessageLine + i].start, starts[i]) << i;
    // Nothing starts before the line above it.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i].start, lines[i - 1].start) << i;
}

TEST(EndCreditsSurface, SlidesInFromTheRightOverTwentySeconds) {
    const std::pair<float, float> cases[] = {
        {0.0f, 2.6f}, {8.0f, 1.6f}, {19.0f, 2.6f - 19.0f / 8.0f}, {20.0f, 0.1f}, {75.0f, 0.1f}};
    for (auto [t, x] : cases) EXPECT_NEAR(endcredits::SurfaceSlide(t), x, 1e-6f) << t;
}

// ---- what is drawn when ----------------------------------------------------------

class EndCreditsDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        DemoSettings.design = false;
        BuildFonts();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override {
        DeleteFonts();
        DemoSettings.design = true;
    }

    // Polygons of a draw, through a box wide and deep enough for the rising
    // text at depth 45 (nothing is clipped away).
    static size_t Count(const std::function<void()>& draw) {
        OrthoBox box(-70, 70, -50, 50, 100);
        glLoadIdentity();
        return CapturePolygons(draw).size();
    }
};

TEST_F(EndCreditsDrawTest, EveryLineRisesForTwentySixSecondsUntilTheCutAtNinetyOne) {
    const SceneSpec& scene = StoryboardScene(11);
    // The lines whose window start .. start + 20 + 6 holds t, each drawn
    // alone, then the fade quad from 86 s on.
    auto expected = [&](float t) {
        SceneClock clock = At(t);
        size_t n = 0;
        for (const TextLine& line : Lines()) {
            if (t < line.start || t > line.start + 26.0f) continue;
            n += Count([&] {
                CaptionRising3D(line.start, line.start + 20.0f, 1.0f, clock, "%s", line.text);
            });
        }
        EXPECT_GT(n, 0u) << t;
        if (t >= 86.0f) n += Count([] { DarkenScreen(0.5f); });
        return n;
    };
    for (float t : {3.0f, 30.0f, 60.0f, 86.0f, 91.0f}) {
        SceneClock clock = At(t);
        EXPECT_EQ(Count([&] { CreditsText(clock); }), expected(t)) << t;
        // The panel is one square until 91 s.
        const size_t panel = Count([&] { CreditsPanel(t); });
        EXPECT_TRUE(panel == 1u || panel == 2u) << t;
    }
    // At 91 the last line (71.5 .. 91.5) is still on its way; a moment later
    // nothing of it, of the text or of the panel is left: only the closing
    // picture.
    SceneClock last = At(91.0f);
    const TextLine& farewell = Lines().back();
    EXPECT_EQ(farewell.start, 71.5f);
    EXPECT_GT(Count([&] {
                  CaptionRising3D(farewell.start, farewell.start + 20.0f, 1.0f, last, "%s",
                                  farewell.text);
              }),
              0u);
    for (float t : {91.01f, 95.0f, 101.0f}) {
        SceneClock clock = At(t);
        EXPECT_EQ(Count([&] { CreditsText(clock); }), 0u) << t;
        EXPECT_EQ(Count([&] { CreditsPanel(t); }), 0u) << t;
        const size_t picture = Count([&] { DrawSceneFade(scene.ending, t); });
        EXPECT_GT(picture, 0u);
        EXPECT_EQ(Count([&] { EndCreditsLayers(scene, clock); }), picture) << t;
    }
    // At 91 itself the layers are the text under its fade, no picture yet.
    EXPECT_EQ(Count([&] { EndCreditsLayers(scene, last); }), expected(91.0f));
}

TEST_F(EndCreditsDrawTest, CreditsPlayWithTheDesignSwitchOffAndTheGrainComesOnTop) {
    const SceneSpec& scene = StoryboardScene(11);
    for (float t : {10.0f, 30.0f, 60.0f}) {
        SceneClock clock = At(t);
        const size_t text = Count([&] { CreditsText(clock); });
        ASSERT_GT(text, 0u) << t;
        DemoSettings.design = false;
        EXPECT_EQ(Count([&] { EndCreditsLayers(scene, clock); }), text) << t;
        DemoSettings.design = true;
        const size_t grain = Count([] { GrainOverlay(); });
        EXPECT_EQ(Count([&] { EndCreditsLayers(scene, clock); }), text + grain) << t;
    }
}

// ---- the waving sheet --------------------------------------------------------------

struct SheetPoint {
    double x, y, z, grey, s, t;
};

double Shade(double v) { return v > 0.2 ? 1.0 : 1.0 - 1.4 * (0.2 - v); }

SheetPoint SheetAt(float x, float y, double s) {
    const double h1 = std::sin(6 * s + 2.0 * x) / 3;
    const double h2 = 0.6 * std::cos(3 * s + 2.0 * y);
    const double grey = std::min(1.0, (Shade(h2) + Shade(h1)) / 1.7);
    return {x, y, -3 + (h1 + h2) / 2.5, grey, (x + 2.0) / 4, -(y + 1.5) / 3};
}

TEST(EndCreditsSheet, ThirtyRowsOfFortyCellsWavingInDepthAndShade) {
    ASSERT_TRUE(EnsureGLTestContext());
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_CULL_FACE);
    OrthoBox box(-2.5, 2.5, -2, 2, 5);
    const float s = 7.3f;
    const SceneClock clock = At(s);
    const auto polygons = CapturePolygons([&] { WavingSheet(clock); });

    // The cells' corners from the step 0.1 added up in single precision:
    // the sums stop just past 1.5 and 2.
    std::vector<std::array<SheetPoint, 4>> cells;
    for (float y = -1.5f; y < 1.5f; y += 0.1f) {
        for (float x = -2.0f; x < 2.0f; x += 0.1f) {
            const float x1 = x + 0.1f, y1 = y + 0.1f;
            cells.push_back(
                {SheetAt(x, y1, s), SheetAt(x, y, s), SheetAt(x1, y, s), SheetAt(x1, y1, s)});
        }
    }
    ASSERT_EQ(cells.size(), 1200u);
    // Each cell a quad, or two triangles of its corners.
    const size_t perCell = polygons.size() / cells.size();
    ASSERT_TRUE(polygons.size() == cells.size() * perCell && (perCell == 1 || perCell == 2))
        << polygons.size();
    for (size_t c = 0; c < cells.size(); ++c) {
        for (size_t k = 0; k < perCell; ++k) {
            for (const FeedbackVertex& v : polygons[c * perCell + k]) {
                // The corner of this cell the vertex is.
                auto away = [&](const SheetPoint& a) {
                    return std::hypot(a.x - box.X(v), a.y - box.Y(v));
                };
                const auto corner = std::min_element(
                    cells[c].begin(), cells[c].end(),
                    [&](const SheetPoint& a, const SheetPoint& b) { return away(a) < away(b); });
                ASSERT_NEAR(box.X(v), corner->x, 1e-4) << c;
                ASSERT_NEAR(box.Y(v), corner->y, 1e-4) << c;
                ASSERT_NEAR(box.Z(v), corner->z, 1e-4) << c;
                ASSERT_NEAR(v.r, corner->grey, 2e-3) << c;
                ASSERT_EQ(v.r, v.g);
                ASSERT_EQ(v.g, v.b);
                ASSERT_NEAR(v.s, corner->s, 1e-5) << c;
                ASSERT_NEAR(v.t, corner->t, 1e-5) << c;
            }
        }
        if (perCell == 1) {
            // Drawn from the upper-left corner round anticlockwise.
            const FeedbackPolygon& p = polygons[c];
            ASSERT_EQ(p.size(), 4u);
            for (size_t k = 0; k < 4; ++k) {
                ASSERT_NEAR(box.X(p[k]), cells[c][k].x, 1e-4) << c << " " << k;
                ASSERT_NEAR(box.Y(p[k]), cells[c][k].y, 1e-4) << c << " " << k;
            }
        }
    }
    // The sheet spans x -2..2 and y -1.5..1.5 (plus the sums' last bits).
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (const FeedbackPolygon& p : polygons) {
        for (const FeedbackVertex& v : p) {
            left = std::min(left, box.X(v)), right = std::max(right, box.X(v));
            bottom = std::min(bottom, box.Y(v)), top = std::max(top, box.Y(v));
        }
    }
    EXPECT_NEAR(left, -2, 1e-4);
    EXPECT_NEAR(right, 2, 1e-4);
    EXPECT_NEAR(bottom, -1.5, 1e-4);
    EXPECT_NEAR(top, 1.5, 1e-4);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// ---- the whole scene -----------------------------------------------------------------

int g_frames = 0;
float g_lastTime = 0.0f;

TEST(EndCreditsScene, PlaysToTheEndOverAStubDataSetWithItsOwnSurface) {
    showfix::StubShowData data("endcredits");
    showfix::ShowSession session(2);
    ASSERT_TRUE(session.Ready());
    LoadDemo();
    ASSERT_EQ(MetaballField.gridSize, 20);

    SetSceneFrameObserver([](int, const SceneClock& clock) {
        ++g_frames;
        g_lastTime = clock.elapsed;
    });
    RunStoryboard(11);
    SetSceneFrameObserver(nullptr);
    EXPECT_GE(g_frames, 102 * 2 - 1);
    EXPECT_GT(g_lastTime, 101.0f);
    EXPECT_FALSE(g_abortFlag);

    // The scene's surface stays behind: three balls of its strengths on a
    // grid of 25.
    EXPECT_EQ(MetaballField.gridSize, 25);
    ASSERT_EQ(MetaballField.ballCount, 3);
    const float strengths[] = {0.35f, 0.4f, 0.3f};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MetaballField.balls[i].strength, strengths[i]) << i;
    // The show's state for what comes after: blending off, depth test on,
    // the screen's viewport.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], DemoSettings.width);
    EXPECT_EQ(viewport[3], DemoSettings.height);
    FreeDemo();
}

}  // namespace
