// The falling-glyph credit line: its random draws, the columns' landing,
// relaunch and fall, the letter hand-out, the window, and what it draws
// (GL feedback on the offscreen context with the real outline font).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "effects/CMatrix_Effect.h"
#include "math/Random.h"
#include "platform/GL.h"
#include "platform/Time.h"
#include "support/GLTestContext.h"
#include "support/TestFiles.h"
#include "text/Feedback.h"
#include "text/FontPictures.h"
#include "text/Fonts.h"

namespace {

// The shipped timing of the first credit: window 0..6 s, 2 s fades, so
// letters are handed out from t = 2 on and the line flies in from t = 4.
constexpr float kS = 0.0f, kE = 6.0f, kF = 2.0f;

// The r(n) draws one relaunch takes, in order, as a hand-run of the
// generator: head, column, slowness, then one per glyph.
struct RelaunchDraws {
    int head = 0, column = 0, slow = 0;
    std::vector<int> glyphs;
};
RelaunchDraws TakeRelaunch(int glyphCount) {
    RelaunchDraws d;
    d.head = Rand() % 500;
    d.column = Rand() % 30;
    d.slow = Rand() % 20;
    for (int j = 0; j < glyphCount; ++j) d.glyphs.push_back(1 + Rand() % 200);
    return d;
}

// The generator's next value after `draws` values from `seed`.
int ValueAfter(unsigned seed, int draws) {
    SeedRand(seed);
    for (int i = 0; i < draws; ++i) Rand();
    return Rand();
}

class MatrixEffect : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        BuildFonts();
        ASSERT_NE(OutlineFontBase, 0u);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
    }
    void TearDown() override {
        DeleteFonts();
        glListBase(0);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }

    void DrawAt(CMatrix_Effect& e, float t) {
        clock_.elapsed = t;
        e.clock = &clock_;
        e.Draw();
    }
    std::vector<FeedbackPolygon> CaptureAt(CMatrix_Effect& e, float t) {
        return CapturePolygons([&] { DrawAt(e, t); });
    }

    FontPictureDir pictures_;
    testsupport::MessageRecorder messages_;
    SceneClock clock_;
};

// A column that stays where it is when drawn at time t.
void Hold(CMatrix_Effect& e, int i, float head, float t) {
    e.headY[i] = head;
    e.launchY[i] = head;
    e.launchTime[i] = t;
    e.slowness[i] = 1.0f;
}

// A box that holds everything the effect can draw, seen straight on.
struct EffectView {
    OrthoBox box{-80, 80, -120, 120, 100};
};

// The space's list gets a visible triangle, so that a space drawn by
// mistake shows up in the feedback (the real space draws nothing).
void MarkSpace() {
    glNewList(OutlineFontBase + ' ', GL_COMPILE);
    glBegin(GL_TRIANGLES);
    glVertex3f(0, 0, 0);
    glVertex3f(0.3f, 0, 0);
    glVertex3f(0, 0.3f, 0);
    glEnd();
    glEndList();
}

size_t PolygonsOf(uint8_t code) {
    glLoadIdentity();
    return CapturePolygons([code] { glCallList(OutlineFontBase + code); }).size();
}

// ---- the constructor ----------------------------------------------------------

TEST_F(MatrixEffect, ConstructorPlacesEveryColumnWithOneDrawEach) {
    SeedRand(1);
    CMatrix_Effect e(kS, kE, kF, 4, 20, "Musics : Dol-K");
    // From seed 1 the generator gives 41, 18467, 6334, 26500, 19169: r(600)
    // is 41, 467, 334, 100, and the columns stand at 30 - r / 10.
    const float expectedX[] = {25.9f, -16.7f, -3.4f, 20.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(e.columnX[i], expectedX[i], 1e-5f) << i;
        EXPECT_EQ(e.headY[i], 60.0f) << i;
        EXPECT_EQ(e.carrying[i], 0) << i;
        ASSERT_NE(e.columns[i], nullptr);
    }
    EXPECT_EQ(Rand(), 19169);  // exactly one draw per column
    EXPECT_EQ(e.columns[4], nullptr);
    EXPECT_STREQ(e.text, "Musics : Dol-K");
    EXPECT_EQ(e.textLength, 14);
    EXPECT_EQ(e.columnCount, 4);
    EXPECT_EQ(e.glyphCount, 20);
    EXPECT_EQ(e.active, 1);
    EXPECT_EQ(e.nextLetter, 0);
    EXPECT_EQ(e.landedCount, 0);
    for (uint8_t r : e.revealed) ASSERT_EQ(r, 0);
    EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(MatrixEffect, ConstructorLogsItsTextWhileTheConsoleExists) {
    platform::UseFixedFrameRate(30);
    CreateLoadingConsole();
    ASSERT_NE(g_console, nullptr);
    { CMatrix_Effect e(6, 12, 2, 20, 20, "Engine : Tolven"); }
    std::string last;
    for (int i = 0; i < LoadingConsole::kLines; ++i)
        if (g_console->Line(i)[0] != '\0') last = g_console->Line(i);
    EXPECT_EQ(last, "*** Loading CMatrix_Effect Engine : Tolven");
    DestroyLoadingConsole();
    platform::UseFixedFrameRate(0);
}

TEST_F(MatrixEffect, CountsBeyondTheFixedArraysAreCutToThem) {
    // 55 columns become 40, each with its one draw; 300 characters become
    // 255 and the copy stays a C string.
    const std::string longText(300, 'x');
    const int afterForty = ValueAfter(1, 40);
    SeedRand(1);
    CMatrix_Effect e(kS, kE, kF, 55, 3, longText.c_str());
    EXPECT_EQ(Rand(), afterForty);
    EXPECT_EQ(e.columnCount, CMatrix_Effect::kMaxColumns);
    for (int i = 0; i < CMatrix_Effect::kMaxColumns; ++i) ASSERT_NE(e.columns[i], nullptr) << i;
    EXPECT_EQ(e.textLength, 255);
    EXPECT_EQ(e.text[254], 'x');
    EXPECT_EQ(e.text[255], '\0');
    // Every column relaunches and the first 40 letters go out (the pace
    // allows 255 * 1 / 2 + 5 of them at t = 3).
    DrawAt(e, 3.0f);
    EXPECT_EQ(e.nextLetter, 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(e.carriedLetter[i], i);

    // Negative counts and no text: an empty effect that draws nothing.
    CMatrix_Effect empty(kS, kE, kF, -3, -1, nullptr);
    EXPECT_EQ(empty.columnCount, 0);
    EXPECT_EQ(empty.glyphCount, 0);
    EXPECT_EQ(empty.textLength, 0);
    {
        EffectView view;
        EXPECT_TRUE(CaptureAt(empty, 3.0f).empty());
    }

    // Columns without glyphs still take their relaunch draws (three each)
    // and still hand out letters.
    CMatrix_Effect bare(kS, kE, kF, 2, 0, "AB");
    const int afterSix = ValueAfter(5, 6);
    SeedRand(5);
    DrawAt(bare, 3.0f);
    EXPECT_EQ(Rand(), afterSix);
    EXPECT_EQ(bare.nextLetter, 2);
    EXPECT_EQ(bare.carrying[0], 1);
    EXPECT_EQ(bare.carrying[1], 1);
}

// ---- columns: launch, fall, landing ----------------------------------------------

TEST_F(MatrixEffect, FirstDrawRelaunchesEveryColumnInColumnOrder) {
    CMatrix_Effect e(kS, kE, kF, 3, 5, "AB");
    SeedRand(99);
    DrawAt(e, 0.5f);  // before S + F: no letters yet
    SeedRand(99);
    for (int i = 0; i < 3; ++i) {
        const RelaunchDraws d = TakeRelaunch(5);
        const float head = -20.0f - static_cast<float>(d.head) / 10.0f;
        EXPECT_NEAR(e.headY[i], head, 1e-5f) << i;
        EXPECT_EQ(e.launchY[i], e.headY[i]) << i;
        EXPECT_EQ(e.launchTime[i], 0.5f) << i;
        EXPECT_EQ(e.columnX[i], 30.0f - 2.0f * static_cast<float>(d.column)) << i;
        EXPECT_NEAR(e.slowness[i], (d.slow / 10.0 + 1.0) / 3.0, 1e-6) << i;
        for (int j = 0; j < 5; ++j) EXPECT_EQ(e.columns[i][j], d.glyphs[j]) << i << "," << j;
        EXPECT_EQ(e.carrying[i], 0);
    }
    const int next = Rand();
    EXPECT_EQ(e.nextLetter, 0);

    // A quarter of a second later every column has fallen 15 / slowness
    // units, none far enough to relaunch: no draws taken.
    std::vector<float> launched(e.launchY, e.launchY + 3);
    SeedRand(99);
    for (int i = 0; i < 3 * 8; ++i) Rand();
    DrawAt(e, 0.75f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(e.headY[i], launched[i] + 15.0 / e.slowness[i], 1e-4) << i;
    EXPECT_EQ(Rand(), next);
}

TEST_F(MatrixEffect, ALetterColumnLandsThenRelaunchesWithTheNextLetter) {
    CMatrix_Effect e(kS, kE, kF, 1, 4, "AB");
    // The column carries letter 0 and falls at 60 units a second from -10
    // since t = 3.
    e.carrying[0] = 1;
    e.carriedLetter[0] = 0;
    e.columns[0][0] = 'A';
    e.nextLetter = 1;
    e.headY[0] = -10.0f;
    e.launchY[0] = -10.0f;
    e.launchTime[0] = 3.0f;
    e.slowness[0] = 1.0f;

    DrawAt(e, 3.1f);
    EXPECT_NEAR(e.headY[0], -4.0f, 1e-4f);
    DrawAt(e, 3.2f);  // past the line now; the landing is seen next frame
    EXPECT_NEAR(e.headY[0], 2.0f, 1e-4f);
    EXPECT_EQ(e.landedCount, 0);
    EXPECT_EQ(e.carrying[0], 1);

    SeedRand(21);
    DrawAt(e, 3.25f);
    SeedRand(21);
    EXPECT_EQ(e.columns[0][0], 1 + Rand() % 200);  // the head is a random glyph again
    EXPECT_EQ(e.landedCount, 1);
    EXPECT_EQ(e.carrying[0], 0);
    EXPECT_EQ(e.revealed[0], 1);
    EXPECT_EQ(e.revealed[1], 0);
    EXPECT_NEAR(e.headY[0], 5.0f, 1e-4f);

    DrawAt(e, 3.9f);
    EXPECT_NEAR(e.headY[0], 44.0f, 1e-4f);
    EXPECT_EQ(e.launchTime[0], 3.0f);  // below 40 when this frame began

    // Relaunch: letter 1 goes out, centred on its slot (-n / 2 + 1 = 0).
    SeedRand(22);
    DrawAt(e, 4.0f);
    SeedRand(22);
    const RelaunchDraws d = TakeRelaunch(4);
    EXPECT_NEAR(e.headY[0], -20.0f - d.head / 10.0f, 1e-5f);
    EXPECT_EQ(e.launchTime[0], 4.0f);
    EXPECT_NEAR(e.slowness[0], (d.slow / 10.0 + 1.0) / 3.0, 1e-6);
    EXPECT_EQ(e.columnX[0], 0.0f);
    EXPECT_EQ(e.carrying[0], 1);
    EXPECT_EQ(e.carriedLetter[0], 1);
    EXPECT_EQ(e.nextLetter, 2);
    EXPECT_EQ(e.columns[0][0], 'B');
    for (int j = 1; j < 4; ++j) EXPECT_EQ(e.columns[0][j], d.glyphs[j]) << j;

    // It lands one unit past the line...
    const float launchY = e.launchY[0];
    const float speed = 60.0f / e.slowness[0];
    const float past = 4.0f + (1.0f - launchY) / speed;
    DrawAt(e, past);
    EXPECT_NEAR(e.headY[0], 1.0f, 1e-3f);
    DrawAt(e, past + 0.01f);
    EXPECT_EQ(e.landedCount, 2);
    EXPECT_EQ(e.revealed[1], 1);
    // ...and, the line complete, is never launched again: it falls on out of
    // view without a draw.
    const float gone = 4.0f + (45.0f - launchY) / speed;
    DrawAt(e, gone);
    EXPECT_GE(e.headY[0], 40.0f);
    const int next = ValueAfter(23, 0);
    SeedRand(23);
    DrawAt(e, gone + 0.01f);
    EXPECT_EQ(Rand(), next);
    EXPECT_EQ(e.launchTime[0], 4.0f);
    EXPECT_NEAR(e.headY[0], (gone + 0.01f - 4.0f) * speed + launchY, 1e-3f);
}

TEST_F(MatrixEffect, LandingAndRelaunchThresholds) {
    struct Case {
        float head;
        bool carrying;
        bool lands;
        bool relaunches;
    };
    const Case cases[] = {
        {-0.01f, true, false, false}, {0.0f, true, true, false},   {0.0f, false, false, false},
        {39.99f, false, false, false}, {40.0f, false, false, true}, {40.0f, true, true, true},
    };
    for (const Case& c : cases) {
        CMatrix_Effect e(kS, kE, kF, 1, 3, "AB");
        e.nextLetter = 2;  // nothing left to hand out
        Hold(e, 0, c.head, 1.0f);
        e.carrying[0] = c.carrying ? 1 : 0;
        DrawAt(e, 3.0f);
        EXPECT_EQ(e.landedCount, c.lands ? 1 : 0) << c.head << " " << c.carrying;
        EXPECT_EQ(e.revealed[0], c.lands ? 1 : 0) << c.head << " " << c.carrying;
        EXPECT_EQ(e.launchTime[0], c.relaunches ? 3.0f : 1.0f) << c.head << " " << c.carrying;
    }
}

TEST_F(MatrixEffect, RelaunchedColumnsWithoutALetterStandOnEvenColumnsFromMinus28To30) {
    CMatrix_Effect e(kS, kE, kF, 40, 2, "AB");
    std::set<int> seen;
    for (int round = 0; round < 10; ++round) {
        const float t = 0.1f * static_cast<float>(round + 1);  // before S + F
        for (int i = 0; i < 40; ++i) Hold(e, i, 40.0f, 0.0f);
        DrawAt(e, t);
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(e.launchTime[i], t);
            const float x = e.columnX[i];
            ASSERT_EQ(x, std::round(x));
            const int column = static_cast<int>(x);
            EXPECT_EQ(column % 2, 0) << column;
            EXPECT_GE(column, -28);
            EXPECT_LE(column, 30);
            seen.insert(column);
            EXPECT_GE(e.headY[i], -69.9f - 1e-4f);
            EXPECT_LE(e.headY[i], -20.0f);
        }
    }
    EXPECT_EQ(seen.size(), 30u);  // 400 relaunches reach every one of them
    EXPECT_EQ(e.nextLetter, 0);
}

// Letters go out from S + F on at n / (E - S - 2F) a second, up to five
// ahead: for "Musics : Dol-K" (n = 14) letter m may go once m < 7 (t - 2) + 5.
TEST_F(MatrixEffect, LettersAreHandedOutAtASteadyPaceUpToFiveAhead) {
    struct Case {
        float t;
        int before;
        int after;
    };
    const Case cases[] = {
        {2.0f, 0, 0},     // not after S + F yet
        {2.1f, 0, 6},     // 5.7 due
        {2.5f, 9, 9},     // 8.5 due: ahead of the pace already
        {3.0f, 0, 12},    // 12 due: letter 12 just misses
        {3.0f, 6, 12},
        {3.5f, 12, 14},   // 15.5 due, but only 14 letters
        {5.9f, 14, 14},
    };
    const char* text = "Musics : Dol-K";
    for (const Case& c : cases) {
        CMatrix_Effect e(kS, kE, kF, 20, 3, text);
        e.nextLetter = c.before;
        for (int i = 0; i < 20; ++i) Hold(e, i, 40.0f, 0.0f);
        DrawAt(e, c.t);
        EXPECT_EQ(e.nextLetter, c.after) << "t = " << c.t << " from " << c.before;
        // The letters go to the first columns relaunched, in order.
        for (int i = 0; i < 20; ++i) {
            const int letter = c.before + i;
            if (letter < c.after) {
                EXPECT_EQ(e.carrying[i], 1) << i;
                EXPECT_EQ(e.carriedLetter[i], letter) << i;
                EXPECT_EQ(e.columnX[i], -7.0f + static_cast<float>(letter)) << i;
                EXPECT_EQ(e.columns[i][0], static_cast<uint8_t>(text[letter])) << i;
            } else {
                EXPECT_EQ(e.carrying[i], 0) << "t = " << c.t << " column " << i;
            }
        }
    }
}

// ---- the window ----------------------------------------------------------------

TEST_F(MatrixEffect, NothingBeforeTheWindowAndNothingEverAgainOnceItEnds) {
    EffectView view;
    CMatrix_Effect late(6.0f, 12.0f, 2.0f, 3, 4, "AB");
    EXPECT_TRUE(CaptureAt(late, 5.99f).empty());
    EXPECT_EQ(late.active, 1);
    EXPECT_EQ(late.headY[0], 60.0f);  // not even relaunched

    CMatrix_Effect e(kS, kE, kF, 3, 4, "AB");
    e.revealed[0] = 1;
    EXPECT_FALSE(CaptureAt(e, 5.99f).empty());
    EXPECT_EQ(e.active, 1);
    const std::vector<float> heads(e.headY, e.headY + 3);

    EXPECT_TRUE(CaptureAt(e, 6.0f).empty());
    EXPECT_EQ(e.active, 0);
    // The clock going back does not bring it back, and nothing moves.
    const int next = ValueAfter(8, 0);
    SeedRand(8);
    EXPECT_TRUE(CaptureAt(e, 3.0f).empty());
    EXPECT_EQ(e.active, 0);
    EXPECT_EQ(Rand(), next);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.headY[i], heads[i]) << i;
}

// ---- what is drawn ---------------------------------------------------------------

struct Placed {
    uint8_t code;
    float x, y, z;
    int passes;
};

// The glyphs drawn by their lists at the given places, one after another.
std::vector<FeedbackPolygon> Expected(const std::vector<Placed>& glyphs) {
    return CapturePolygons([&] {
        for (const Placed& p : glyphs) {
            for (int k = 0; k < p.passes; ++k) {
                glLoadIdentity();
                glTranslatef(p.x, p.y, p.z);
                glCallList(OutlineFontBase + p.code);
            }
        }
    });
}

void ExpectSameGeometry(const std::vector<FeedbackPolygon>& actual,
                        const std::vector<FeedbackPolygon>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << i;
        for (size_t k = 0; k < actual[i].size(); ++k) {
            EXPECT_NEAR(actual[i][k].x, expected[i][k].x, 1e-2) << i;
            EXPECT_NEAR(actual[i][k].y, expected[i][k].y, 1e-2) << i;
            EXPECT_NEAR(actual[i][k].z, expected[i][k].z, 1e-5) << i;
        }
    }
}

TEST_F(MatrixEffect, HeadGlyphFivePassesTrailOnceLandedLettersTwice) {
    EffectView view;
    MarkSpace();
    CMatrix_Effect e(kS, kE, kF, 1, 3, "A B");
    Hold(e, 0, 10.0f, 1.0f);
    e.columnX[0] = 6.0f;
    e.columns[0][0] = 'W';
    e.columns[0][1] = ' ';
    e.columns[0][2] = 'x';
    e.revealed[0] = 1;
    e.revealed[1] = 1;  // the landed space is not drawn
    const auto drawn = CaptureAt(e, 1.0f);

    // Columns first, head then trail, each glyph centred on its column by
    // half its advance, glyph j at height j - head; then the line at height
    // 0, slot q centred at -n / 2 + q.
    const float w = GlyphMetrics['W'].cellIncX, x = GlyphMetrics['x'].cellIncX,
                a = GlyphMetrics['A'].cellIncX;
    const auto expected = Expected({{'W', 6.0f - w / 2, -10.0f, -55.0f, 5},
                                    {'x', 6.0f - x / 2, 2.0f - 10.0f, -55.0f, 1},
                                    {'A', -1.5f - a / 2, 0.0f, -55.0f, 2}});
    ASSERT_EQ(expected.size(), 5 * PolygonsOf('W') + PolygonsOf('x') + 2 * PolygonsOf('A'));
    ExpectSameGeometry(drawn, expected);

    // Grey a / 2 at full level; the texture follows the glyph's own x and y.
    const FeedbackVertex& head = drawn.front()[0];
    EXPECT_NEAR(head.r, 0.5f, 1e-3f);
    EXPECT_NEAR(head.g, 0.5f, 1e-3f);
    EXPECT_NEAR(head.b, 0.5f, 1e-3f);
    EXPECT_NEAR(head.s, view.box.X(head) - (6.0f - w / 2), 2e-3);
    EXPECT_NEAR(head.t, view.box.Y(head) + 10.0f, 2e-3);

    // The state it leaves: depth test on, no blending, no generated
    // coordinates, the list base as it was.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    GLint base = -1;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 0);
}

TEST_F(MatrixEffect, SpacesAreHandedOutAndLandButAreNeverDrawn) {
    EffectView view;
    MarkSpace();
    const size_t letterA = PolygonsOf('A');
    CMatrix_Effect e(kS, kE, kF, 1, 3, "A B");
    e.revealed[0] = 1;
    e.landedCount = 1;
    e.nextLetter = 1;
    Hold(e, 0, 40.0f, 0.0f);
    // Relaunched with letter 1, the space, at its head: only the trail and
    // the landed A are drawn.
    auto drawn = CaptureAt(e, 3.0f);
    ASSERT_EQ(e.carriedLetter[0], 1);
    ASSERT_EQ(e.columns[0][0], ' ');
    EXPECT_EQ(e.nextLetter, 2);
    const size_t trail = PolygonsOf(e.columns[0][1]) + PolygonsOf(e.columns[0][2]);
    EXPECT_EQ(drawn.size(), trail + 2 * letterA);

    // Landing the space counts it; the new random head glows, the space on
    // the line stays invisible.
    Hold(e, 0, 0.0f, 3.1f);
    drawn = CaptureAt(e, 3.1f);
    EXPECT_EQ(e.landedCount, 2);
    EXPECT_EQ(e.revealed[1], 1);
    EXPECT_NE(e.columns[0][0], ' ');
    EXPECT_EQ(drawn.size(), 5 * PolygonsOf(e.columns[0][0]) + trail + 2 * letterA);
}

// During the last F seconds the line flies from -55 to -10; during the last
// F / 2 its level falls from 1 to 0 (colour a / 2).
TEST_F(MatrixEffect, LevelAndDepthOverTheLastFadeSeconds) {
    struct Case {
        float t, z, grey;
    };
    const Case cases[] = {
        {1.0f, -55.0f, 0.5f},   {4.0f, -55.0f, 0.5f},   {4.5f, -43.75f, 0.5f},
        {5.0f, -32.5f, 0.5f},   {5.5f, -21.25f, 0.25f}, {5.9f, -12.25f, 0.05f},
    };
    EffectView view;
    CMatrix_Effect e(kS, kE, kF, 0, 1, "A");
    e.revealed[0] = 1;
    const float left = -0.5f - GlyphMetrics['A'].cellIncX / 2;
    for (const Case& c : cases) {
        const auto drawn = CaptureAt(e, c.t);
        ASSERT_EQ(drawn.size(), 2 * PolygonsOf('A')) << c.t;
        double nearest = -1e9, farthest = 1e9, minX = 1e9;
        for (const FeedbackPolygon& p : drawn) {
            for (const FeedbackVertex& v : p) {
                nearest = std::max(nearest, view.box.Z(v));
                farthest = std::min(farthest, view.box.Z(v));
                minX = std::min(minX, view.box.X(v));
                ASSERT_NEAR(v.r, c.grey, 2e-3) << c.t;
            }
        }
        EXPECT_NEAR(nearest, c.z, 1e-3) << c.t;            // front face
        EXPECT_NEAR(farthest, c.z - 0.5, 1e-3) << c.t;     // back face
        EXPECT_NEAR(minX, left + GlyphMetrics['A'].originX, 1e-3) << c.t;
    }
}


// Under the scene's own 45-degree lens the glyphs beyond the view are left out,
// and only those: a box reaching 2 ems from the pen, through depth z + 1.
TEST(MatrixGlyphView, UnderTheScenesLensOnlyGlyphsWhollyOutsideAreLeftOut) {
    ASSERT_TRUE(EnsureGLTestContext());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(45.0, 4.0 / 3.0, 1.0, 1000.0);
    const float z = -55.0f;
    const float distance = 1.0f - z;
    const float halfHeight = distance * static_cast<float>(std::tan(22.5 * 3.14159265358979 / 180.0));
    const float halfWidth = halfHeight * 4.0f / 3.0f;
    const float reach = 2.0f;
    const struct {
        const char* where;
        float x, y;
        bool out;
    } cases[] = {
        {"the middle", 0.0f, 0.0f, false},
        {"just inside the right edge's reach", halfWidth + reach - 0.05f, 0.0f, false},
        {"just beyond it", halfWidth + reach + 0.05f, 0.0f, true},
        {"just inside the left edge's reach", -halfWidth - reach + 0.05f, 0.0f, false},
        {"just beyond it", -halfWidth - reach - 0.05f, 0.0f, true},
        {"just inside the top edge's reach", 0.0f, halfHeight + reach - 0.05f, false},
        {"just beyond it", 0.0f, halfHeight + reach + 0.05f, true},
        {"just inside the bottom edge's reach", 0.0f, -halfHeight - reach + 0.05f, false},
        {"just beyond it", 0.0f, -halfHeight - reach - 0.05f, true},
        {"far above, in the middle column", 0.0f, 300.0f, true},
    };
    for (const auto& c : cases) EXPECT_EQ(MatrixGlyphOutOfView(c.x, c.y, z), c.out) << c.where;
    // Nearer, the view is narrower: what is in view at -55 is out at -10.
    EXPECT_TRUE(MatrixGlyphOutOfView(halfWidth, 0.0f, -10.0f));
    // An orthographic box: nothing is judged, everything drawn.
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    EXPECT_FALSE(MatrixGlyphOutOfView(500.0f, 500.0f, z));
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
}  // namespace
