#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "display/SceneClock.h"
#include "launcher/DemoSettings.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"
#include "text/Captions.h"
#include "text/Feedback.h"
#include "text/FontPictures.h"
#include "text/Fonts.h"

namespace {

TEST(CaptionFade, RisesHoldsAndFallsWithTheFallWinning) {
    struct Case {
        float e, start, end, fade, q;
    };
    const Case cases[] = {
        {10, 10, 20, 2, 0.0f},   {11, 10, 20, 2, 0.5f},    {12, 10, 20, 2, 1.0f},
        {15, 10, 20, 2, 1.0f},   {19, 10, 20, 2, 0.5f},    {20, 10, 20, 2, 0.0f},
        // Fades longer than half the span: the fall overrides the rise.
        {11, 10, 20, 8, 0.125f}, {13, 10, 20, 8, 0.875f},  {16, 10, 20, 8, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CaptionFadeLevel(c.e, c.start, c.end, c.fade), c.q) << c.e << " " << c.fade;
}

TEST(CaptionFade, EasingUsesThreePointOneFour) {
    EXPECT_EQ(EaseCaptionLevel(0.0f), 0.0f);
    EXPECT_EQ(EaseCaptionLevel(1.0f), std::sin(1.57f));
    EXPECT_LT(EaseCaptionLevel(1.0f), 1.0f);  // 3.14 falls just short of a full quarter turn
    EXPECT_FLOAT_EQ(EaseCaptionLevel(0.5f), std::sin(0.785f));
}

// One bitmap letter pass as seen in feedback: its box on the picture plane
// (eye coordinates) and its grey.
struct LetterDraw {
    double minX, maxX, minY, maxY, z;
    float grey;
};

class CaptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        DemoSettings.design = true;
        BuildFonts();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        DeleteFonts();
        DemoSettings.design = true;
    }

    SceneClock At(float e) {
        SceneClock clock;
        clock.elapsed = e;
        return clock;
    }

    // The polygons a caption call makes, seen through a wide orthographic
    // box (eye coordinates).
    std::vector<FeedbackPolygon> Capture(const std::function<void()>& caption) {
        return CapturePolygons(caption);
    }

    // Bitmap letter passes, in drawing order.
    std::vector<LetterDraw> Letters(const std::function<void()>& caption) {
        OrthoBox box(-40, 40, -30, 30, 60);
        glLoadIdentity();
        const size_t perQuad = CapturePolygons([] { glCallList(BitmapFontBase + 33); }).size();
        std::vector<FeedbackPolygon> polygons = CapturePolygons(caption);
        std::vector<LetterDraw> out;
        if (perQuad == 0 || polygons.size() % perQuad != 0) {
            ADD_FAILURE() << "polygons do not make whole quads";
            return out;
        }
        for (size_t i = 0; i < polygons.size(); i += perQuad) {
            LetterDraw d{1e9, -1e9, 1e9, -1e9, 0, polygons[i][0].r};
            for (size_t k = i; k < i + perQuad; ++k) {
                for (const FeedbackVertex& v : polygons[k]) {
                    d.minX = std::min(d.minX, box.X(v)), d.maxX = std::max(d.maxX, box.X(v));
                    d.minY = std::min(d.minY, box.Y(v)), d.maxY = std::max(d.maxY, box.Y(v));
                    d.z = box.Z(v);
                }
            }
            out.push_back(d);
        }
        return out;
    }

    FontPictureDir pictures_;
};

// An upright letter pass at (x, y, z) in the given grey.
void ExpectLetter(const LetterDraw& d, double x, double y, double z, float grey, const char* what) {
    EXPECT_NEAR(d.minX, x, 2e-3) << what;
    EXPECT_NEAR(d.maxX, x + 0.5, 2e-3) << what;
    EXPECT_NEAR(d.minY, y, 2e-3) << what;
    EXPECT_NEAR(d.maxY, y + 0.5, 2e-3) << what;
    EXPECT_NEAR(d.z, z, 2e-3) << what;
    EXPECT_NEAR(d.grey, grey, 2e-3) << what;
}

using Caption = std::function<void(const SceneClock&, const char*)>;
struct Style {
    const char* name;
    float start, end;  // the window its calls draw in
    Caption call;
};

// Every style between 10 and 20 s (flip fades 1 s, the rising text 1 x 5 s).
std::vector<Style> Styles() {
    return {
        {"flip", 10, 20, [](const SceneClock& c, const char* f) { CaptionFlip(10, 20, 1, c, f, "go"); }},
        {"slide", 10, 20, [](const SceneClock& c, const char* f) { CaptionSlide(10, 20, c, f, "go"); }},
        {"top", 10, 20, [](const SceneClock& c, const char* f) { CaptionTypeTop(10, 20, c, f, "go"); }},
        {"bottom", 10, 20,
         [](const SceneClock& c, const char* f) { CaptionTypeBottom(10, 20, c, f, "go"); }},
        {"rising", 10, 26,
         [](const SceneClock& c, const char* f) { CaptionRising3D(10, 20, 1, c, f, "go"); }},
    };
}

TEST_F(CaptionsTest, DrawOnlyInsideTheirWindowBoundsIncluded) {
    for (const Style& s : Styles()) {
        OrthoBox box(-40, 40, -30, 30, 60);
        for (float e : {s.start - 0.01f, s.end + 0.01f, 0.0f, 100.0f}) {
            SceneClock clock = At(e);
            EXPECT_TRUE(Capture([&] { s.call(clock, "%s"); }).empty()) << s.name << " at " << e;
        }
        for (float e : {s.start + 0.5f, s.end}) {
            SceneClock clock = At(e);
            // The flip has faded away to an edge-on line at its end.
            if (e == s.end && std::string(s.name) == "flip") continue;
            EXPECT_FALSE(Capture([&] { s.call(clock, "%s"); }).empty()) << s.name << " at " << e;
        }
        // A null format or an empty text draws nothing.
        SceneClock clock = At(s.start + 0.5f);
        EXPECT_TRUE(Capture([&] { s.call(clock, nullptr); }).empty()) << s.name;
        EXPECT_TRUE(Capture([&] { s.call(clock, ""); }).empty()) << s.name;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << s.name;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << s.name;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << s.name;
    }
}

TEST_F(CaptionsTest, DesignOffSilencesAllButTheRisingText) {
    DemoSettings.design = false;
    OrthoBox box(-40, 40, -30, 30, 60);
    for (const Style& s : Styles()) {
        SceneClock clock = At(s.start + 2);
        bool drawn = !Capture([&] { s.call(clock, "%s"); }).empty();
        EXPECT_EQ(drawn, std::string(s.name) == "rising") << s.name;
    }
}

struct Grey {
    int r, g, b;
};
Grey PixelAt(int x, int y) {
    unsigned char p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}
int CountNotGrey() {
    std::vector<unsigned char> pixels(kTestWindowWidth * kTestWindowHeight * 4);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) n += std::abs(pixels[i] - 128) > 3;
    return n;
}
void ClearGrey() {
    glClearColor(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
}

// Where a point of the picture plane at depth -20 lands on the 640 x 480
// test window (45 degree view).
void ToWindow(double x, double y, int& wx, int& wy) {
    const double f = 1.0 / std::tan(22.5 * M_PI / 180) / 20;  // units to half heights
    wx = static_cast<int>(std::lround(320 + x * f * 240));
    wy = static_cast<int>(std::lround(240 + y * f * 240));
}

TEST_F(CaptionsTest, AtItsStartAFlipLiesFlatAndTypingCutsItsFirstLetterDark) {
    SceneClock clock = At(10);
    // q = 0: the half turn about (0, 1, 1) lays each letter flat, one unit
    // low, its face seen only edge-on from straight ahead.
    auto letters = Letters([&] { CaptionFlip(10, 20, 1, clock, "%s", "AB"); });
    ASSERT_EQ(letters.size(), 4u);
    for (const LetterDraw& d : letters) {
        EXPECT_NEAR(d.minY, -7.5, 2e-3);
        EXPECT_NEAR(d.maxY, -7.5, 2e-3);
        EXPECT_NEAR(d.maxX - d.minX, 0.5, 2e-3);
    }
    EXPECT_NEAR(letters[1].grey, 0.0f, 1e-6);

    // The first letter at (10, -5): its mask (black sheet) darkens the frame
    // and its light pass adds nothing.
    ClearGrey();
    CaptionTypeTop(10, 20, clock, "%s", "Typed");
    int x, y;
    ToWindow(10.25, -4.75, x, y);
    EXPECT_LT(PixelAt(x, y).r, 8);
    ToWindow(9.5, -4.75, x, y);
    EXPECT_NEAR(PixelAt(x, y).r, 128, 3);
    ToWindow(10.25, -3.9, x, y);
    EXPECT_NEAR(PixelAt(x, y).r, 128, 3);
    EXPECT_LT(CountNotGrey(), 300);  // one letter of about 14 x 14 pixels, nothing else
}

TEST_F(CaptionsTest, FlipCentresItsLettersAndTurnsThemIntoPlace) {
    // Mid caption: in place, lit at the eased full level.
    SceneClock middle = At(15);
    auto letters = Letters([&] { CaptionFlip(10, 20, 1, middle, "%s", "AB"); });
    ASSERT_EQ(letters.size(), 4u);
    const float q = EaseCaptionLevel(1.0f);
    const double h = 2 * 0.27 / 2, y = -6.5 - (1 - q);
    ExpectLetter(letters[0], -h, y, -20, 1.0f, "A mask");
    ExpectLetter(letters[1], -h, y, -20, q, "A light");
    ExpectLetter(letters[2], 0.27 - h, y, -20, 1.0f, "B mask");
    ExpectLetter(letters[3], 0.27 - h, y, -20, q, "B light");

    // Half way into the fade the letters are turned and dimmed.
    SceneClock fading = At(10.5f);
    const float half = EaseCaptionLevel(0.5f);
    letters = Letters([&] { CaptionFlip(10, 20, 1, fading, "%s", "AB"); });
    ASSERT_EQ(letters.size(), 4u);
    EXPECT_NEAR(letters[1].grey, half, 2e-3);
    EXPECT_GT(std::fabs(letters[1].maxX - letters[1].minX - 0.5), 0.05);  // turned

    // Text is cut at 255 characters: the centring uses 255 letters.
    const std::string longText(300, 'x');
    letters = Letters([&] { CaptionFlip(10, 20, 1, middle, "%s", longText.c_str()); });
    ASSERT_EQ(letters.size(), 2u * 255);
    EXPECT_NEAR(letters.front().minX, -255 * 0.27 / 2, 2e-3);

    // Control codes have no cell in the sheets: they take their place in
    // the line but draw nothing.
    letters = Letters([&] { CaptionFlip(10, 20, 1, middle, "\x01%s", "A"); });
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_NEAR(letters[0].minX, 0.27 - 0.27, 2e-3);
}

TEST_F(CaptionsTest, SlideDriftsLeftWithAFainterEchoBehind) {
    const double h = 3 * 0.27 / 2;
    struct Case {
        float e;
        double drift;
        float q;
    };
    const float full = EaseCaptionLevel(1.0f) / 2;
    for (const Case& c : {Case{10, 0, 0}, Case{15, h, full}, Case{19.5f, 1.9 * h, EaseCaptionLevel(0.5f) / 2},
                          Case{20, 2 * h, 0}}) {
        SceneClock clock = At(c.e);
        auto letters = Letters([&] { CaptionSlide(10, 20, clock, "%s", "abc"); });
        ASSERT_EQ(letters.size(), 6u) << c.e;
        for (int k = 0; k < 3; ++k) {
            const double x = k * 0.27 - h - c.drift;
            ExpectLetter(letters[2 * k], x + 1.5 * h, 0, -6, c.q, "front");
            ExpectLetter(letters[2 * k + 1], x + 0.75 * h, 1, -12, c.q / 1.5f, "echo");
        }
    }
}

TEST_F(CaptionsTest, TypingFillsOneSlotPerLetter) {
    // Times exact in binary, so that slot ends are met exactly.
    const float start = 16, end = 41, p = 0.25f;
    const double t0 = start + p;
    struct Expected {
        double x, y;
        float grey;
    };
    struct Case {
        const char* what;
        float e;
        std::vector<Expected> top;  // light passes of the upper line, in order
    };
    const Case cases[] = {
        {"start", start, {{10, -5, 0}}},
        {"end of the first slot", start + p, {{10, 5, 1}}},
        {"middle of the second slot",
         start + 1.5f * p,
         {{10 - (start + 1.5 * p - t0) * 40 / (end - t0), 5, 1}, {10, 0, 0.5f}}},
        {"end", end, {{-30, 5, 1}, {-30, 5, 1}, {-30, 5, 1}}},
    };
    for (const Case& c : cases) {
        SceneClock clock = At(c.e);
        auto top = Letters([&] { CaptionTypeTop(start, end, clock, "%s", "abc"); });
        auto bottom = Letters([&] { CaptionTypeBottom(start, end, clock, "%s", "abc"); });
        ASSERT_EQ(top.size(), 2 * c.top.size()) << c.what;
        ASSERT_EQ(bottom.size(), 2 * c.top.size()) << c.what;
        for (size_t k = 0; k < c.top.size(); ++k) {
            const Expected& x = c.top[k];
            ExpectLetter(top[2 * k], x.x, x.y, -20, 1.0f, c.what);
            ExpectLetter(top[2 * k + 1], x.x, x.y, -20, x.grey, c.what);
            // The lower line mirrors the heights; the greys stay.
            ExpectLetter(bottom[2 * k + 1], x.x, -x.y, -20, x.grey, c.what);
        }
    }
}

TEST_F(CaptionsTest, ALongTypedTextOnlyEverShowsNinetyNineLettersAndARisingOne) {
    const std::string text(150, 'w');
    SceneClock clock = At(20);
    auto letters = Letters([&] { CaptionTypeTop(10, 20, clock, "%s", text.c_str()); });
    ASSERT_EQ(letters.size(), 2u * 100);
    for (int k = 0; k < 99; ++k) ExpectLetter(letters[2 * k + 1], -30, 5, -20, 1, "typed");
    ExpectLetter(letters[199], 10, 5, -20, 1, "rising");
}

TEST_F(CaptionsTest, RisingTextClimbsLitWhiteAndGivesTheLightBack) {
    const float start = 10, end = 20, e = 18;
    SceneClock clock = At(e);
    OrthoBox box(-40, 40, -30, 30, 60);
    glLoadIdentity();
    auto polygons = Capture([&] { CaptionRising3D(start, end, 1, clock, "%s", "Hi you"); });
    ASSERT_FALSE(polygons.empty());
    // Mid caption q is exactly 1: no turn. The text is centred 10 units
    // right of the axis, at depth 45, risen by (e - start) x 40 / 16.
    double width = 0;
    for (char c : std::string("Hi you")) width += GlyphMetrics[static_cast<unsigned char>(c)].cellIncX;
    const double rise = (e - start) * 40.0 / (end + 6 - start);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, minZ = 1e9, maxZ = -1e9;
    for (const FeedbackPolygon& p : polygons) {
        for (const FeedbackVertex& v : p) {
            minX = std::min(minX, box.X(v)), maxX = std::max(maxX, box.X(v));
            minY = std::min(minY, box.Y(v)), maxY = std::max(maxY, box.Y(v));
            minZ = std::min(minZ, box.Z(v)), maxZ = std::max(maxZ, box.Z(v));
        }
    }
    const GlyphMetricsFloat& h = GlyphMetrics['H'];
    const GlyphMetricsFloat& u = GlyphMetrics['u'];
    EXPECT_NEAR(minX, -width / 2 + 10 + h.originX, 2e-3);
    EXPECT_NEAR(maxX, width - u.cellIncX - width / 2 + 10 + u.originX + u.blackBoxX, 2e-3);
    EXPECT_NEAR(minY, -20 + rise + GlyphMetrics['y'].originY - GlyphMetrics['y'].blackBoxY, 2e-3);
    double top = 0;
    for (char c : std::string("Hi you")) top = std::max<double>(top, GlyphMetrics[static_cast<unsigned char>(c)].originY);
    EXPECT_NEAR(maxY, -20 + rise + top, 2e-3);
    EXPECT_NEAR(maxZ, -45, 2e-3);
    EXPECT_NEAR(minZ, -45.5, 2e-3);

    // The light kept its circling position; its colours are the defaults
    // again; lighting is off and texturing on.
    const GLfloat position[4] = {5 * std::sin(4 * e), 5 * std::cos(4 * e), 5 * std::sin(4 * e), 1};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(Light0Position[k], position[k]);
    GLfloat v[4];
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{0.6f, 0.2f, 0.15f, 1.0f}));
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1.0f, 0.7f, 0.2f, 1.0f}));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(CaptionsTest, RisingTextIsLitWhite) {
    SceneClock clock = At(15);
    OrthoBox box(-40, 40, -30, 30, 60);
    glLoadIdentity();
    // Ambient and diffuse white on GL's default material (ambient 0.2,
    // diffuse 0.8): every vertex grey, at least the light's ambient 0.2 plus
    // the scene's 0.2 x 0.2, and the faces turned to the light brighter.
    float brightest = 0;
    for (const FeedbackPolygon& p : Capture([&] { CaptionRising3D(10, 20, 1, clock, "%s", "O"); })) {
        for (const FeedbackVertex& v : p) {
            EXPECT_GE(v.r, 0.24f - 1e-3f);
            EXPECT_FLOAT_EQ(v.r, v.g);
            EXPECT_FLOAT_EQ(v.g, v.b);
            brightest = std::max(brightest, v.r);
        }
    }
    EXPECT_GT(brightest, 0.6f);
}

}  // namespace
