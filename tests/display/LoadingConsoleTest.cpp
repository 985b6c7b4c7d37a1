/*
 * Checks the loading console and its outline text through stored lines, slide offsets, pixels read
 * back and polygons captured by GL feedback. A fixed rate of 30 frames a second makes time
 * repeatable: each present moves the clock by 1000 / 30 ms, so the clock also counts presents. The
 * fixture needs its pictures first, then the message observer, the fonts and the console, and
 * takes the last three down again. Text is measured as geometry, by the number and position of its
 * polygons, while blending and lighting are judged by pixel colour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "platform/GL.h"
#include "platform/Platform.h"
#include "platform/Time.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "text/FontPictures.h"
#include "text/Fonts.h"

namespace {

// Global because the observer is a plain function pointer and carries no context. It is cleared
// before each use, as it outlives a test.
std::vector<std::string> g_messages;
// Caption and text are joined with a bar, so one comparison checks both.
void Record(const char* caption, const char* text) {
    g_messages.push_back(std::string(caption) + "|" + text);
}

class LoadingConsoleTest : public ::testing::Test {
protected:
    // The pictures are made in the constructor, which runs before SetUp, so they exist when fonts
    // and console are built. The default argument lets the test classes be constructed without
    // one.
    explicit LoadingConsoleTest(const FontPictureColours& colours = {}) : pictures_(colours) {}
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        platform::UseFixedFrameRate(30);
        g_messages.clear();
        // Set before anything is loaded, so that messages from building the fonts and the console
        // are recorded too.
        platform::SetMessageObserver(Record);
        BuildFonts();
        CreateLoadingConsole();
        ASSERT_NE(g_console, nullptr);
    }
    // A test may already have destroyed the console, so DestroyLoadingConsole has to accept that
    // there is none.
    void TearDown() override {
        DestroyLoadingConsole();
        DeleteFonts();
        platform::SetMessageObserver(nullptr);
        platform::UseFixedFrameRate(0);
    }
    FontPictureDir pictures_;
};

TEST_F(LoadingConsoleTest, StartsEmptyInPlaceWithItsPicture) {
    EXPECT_TRUE(g_consoleExists);
    for (int i = 0; i < LoadingConsole::kLines; ++i) EXPECT_STREQ(g_console->Line(i), "");
    EXPECT_EQ(g_console->Offset(), 0.0f);
    EXPECT_FALSE(g_console->Hidden());
    EXPECT_FALSE(g_console->Sliding());
    EXPECT_EQ(g_console->progress, 0);
    EXPECT_TRUE(glIsTexture(g_console->Texture()));
    EXPECT_TRUE(g_messages.empty());
    DestroyLoadingConsole();
    EXPECT_FALSE(g_consoleExists);
    EXPECT_EQ(g_console, nullptr);
    // Nothing is logged or drawn without a console, and no frame is presented.
    const double before = platform::TickCount();
    ConsoleLog("lost %d", 1);
    DrawLoadingConsole();
    // A present would have moved the clock by 33.3 ms, so an unchanged tick count shows that
    // neither call made one.
    EXPECT_EQ(platform::TickCount(), before);
}

// Does not use the fixture: the picture has to vanish after FontPictureDir is made but before the
// console is created, and the fixture's SetUp does both without a gap.
TEST(LoadingConsole, AMissingPictureIsReportedAndTheConsoleStillWorks) {
    ASSERT_TRUE(EnsureGLTestContext());
    FontPictureDir pictures;
    std::filesystem::remove("base/picts/console.jpg");
    g_messages.clear();
    platform::SetMessageObserver(Record);
    CreateLoadingConsole();
    EXPECT_EQ(g_messages, std::vector<std::string>{"-=(Status)=-|base/picts/console.jpg"});
    ConsoleLog("still %s", "here");
    EXPECT_STREQ(g_console->Line(39), "still here");
    DestroyLoadingConsole();
    platform::SetMessageObserver(nullptr);
}

TEST_F(LoadingConsoleTest, EachLineScrollsTheOthersUpAndPresentsOneFrame) {
    // New text enters at index 39 and moves up one place with each later line. After 40 lines the
    // first has moved 39 times and stands at index 0.
    for (int n = 0; n < 40; ++n) {
        const double before = platform::TickCount();
        g_console->Log("line %d", n);
        EXPECT_NEAR(platform::TicksBetween(before, platform::TickCount()), 1000.0 / 30, 1e-6);
    }
    EXPECT_STREQ(g_console->Line(0), "line 0");
    EXPECT_STREQ(g_console->Line(39), "line 39");
    // The 41st pushes the first one out.
    ConsoleLog("line %d", 40);
    EXPECT_STREQ(g_console->Line(0), "line 1");
    EXPECT_STREQ(g_console->Line(38), "line 39");
    EXPECT_STREQ(g_console->Line(39), "line 40");
}

TEST_F(LoadingConsoleTest, LongLinesAreCutAt255Characters) {
    const std::string longText(300, 'x');
    g_console->Log("%s", longText.c_str());
    EXPECT_EQ(std::strlen(g_console->Line(39)), 255u);
    // The limit applies to the formatted result: the exclamation mark would be character 301 and
    // is lost.
    ConsoleLog("%s!", longText.c_str());
    EXPECT_EQ(std::string(g_console->Line(39)), std::string(255, 'x'));
    // Lines never wrap: the cut text stays on one line.
    EXPECT_EQ(std::string(g_console->Line(38)), std::string(255, 'x'));
    EXPECT_STREQ(g_console->Line(37), "");
}

// Offsets seen at each present after a slide starts.
std::vector<float> PresentUntilStill(int limit) {
    std::vector<float> offsets;
    // The limit ends the loop if a slide never finishes. The last offset recorded is the one at
    // which the slide stopped.
    for (int k = 0; k < limit && g_console->Sliding(); ++k) {
        PresentFrame();
        offsets.push_back(g_console->Offset());
    }
    return offsets;
}

TEST_F(LoadingConsoleTest, SlidesTakeOneAndAHalfSecondsOfPresentedFrames) {
    // Sliding in while shown does nothing.
    g_console->SlideIn();
    EXPECT_FALSE(g_console->Sliding());

    // AdvanceFrame moves the clock without presenting, which separates passing time from drawing.
    platform::AdvanceFrame();
    g_console->SlideOut();
    EXPECT_TRUE(g_console->Sliding());
    // Without presents the slide does not move.
    for (int k = 0; k < 10; ++k) platform::AdvanceFrame();
    EXPECT_EQ(g_console->Offset(), 0.0f);
    EXPECT_FALSE(g_console->Hidden());
    // The ten frames above must not count. Had the slide kept its first start, the first offset
    // would be 10 / 15, about 0.67, not 0.
    g_console->SlideOut();  // starts again from now

    // The distance of 3 units takes 45 frame steps. The first present still shows offset 0, so it
    // takes 46 presents to record steps 0 to 45.
    std::vector<float> out = PresentUntilStill(100);
    // 2 units a second at 30 frames a second; away after exactly 1.5 s.
    ASSERT_EQ(out.size(), 46u);
    // Stops short of the last entry, which is compared exactly below: the end of a slide must be
    // set to 3, not merely come close to it.
    for (size_t k = 0; k + 1 < out.size(); ++k) EXPECT_NEAR(out[k], k / 15.0f, 1e-4f) << k;
    EXPECT_EQ(out.back(), 3.0f);
    EXPECT_TRUE(g_console->Hidden());
    EXPECT_FALSE(g_console->Sliding());

    // Sliding out while hidden does nothing.
    g_console->SlideOut();
    EXPECT_FALSE(g_console->Sliding());

    g_console->SlideIn();
    std::vector<float> in = PresentUntilStill(100);
    ASSERT_EQ(in.size(), 46u);
    for (size_t k = 0; k + 1 < in.size(); ++k) EXPECT_NEAR(in[k], 3.0f - k / 15.0f, 1e-4f) << k;
    EXPECT_EQ(in.back(), 0.0f);
    EXPECT_FALSE(g_console->Hidden());
    EXPECT_FALSE(g_console->Sliding());
}

struct Rgb {
    int r, g, b;
};
// GL counts y from the bottom. The pixel is read after Draw and before any present, so it shows
// the frame just drawn.
Rgb PixelAt(int x, int y) {
    unsigned char p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

void ClearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    ClearFrame();
    // The clear colour is lasting GL state, so it is put back for the clears that follow.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(LoadingConsoleTest, BackgroundIsOpaqueInPlaceFadesWhileSlidingAndGoesAway) {
    // The console picture is (0, 0, 128); the frame beneath a grey 0.3.
    ClearTo(0.3f, 0.3f, 0.3f);
    g_console->Draw();
    Rgb in = PixelAt(5, 5);
    EXPECT_NEAR(in.r, 0, 2);
    EXPECT_NEAR(in.g, 0, 2);
    EXPECT_NEAR(in.b, 128, 3);

    // One third of the way out: level 2/3, (ONE, SRC_ALPHA) with alpha 2/3.
    g_console->SlideOut();
    for (int k = 0; k < 15; ++k) PresentFrame();
    ClearTo(0.3f, 0.3f, 0.3f);
    g_console->Draw();
    // Checked after Draw because drawing brings the offset up to date. The 15 presents drew steps
    // 0 to 14, and this Draw is the one that reaches 15 / 15 = 1.
    ASSERT_NEAR(g_console->Offset(), 1.0f, 1e-4f);
    Rgb third = PixelAt(5, 5);
    // The frame beneath is dimmed to 0.3 x 2/3 = 0.2, or 51. Blue adds 128 x 2/3 = 85.3 to that,
    // about 136.
    EXPECT_NEAR(third.r, 0.2 * 255, 3);
    EXPECT_NEAR(third.b, (128 / 255.0 * 2 / 3 + 0.2) * 255, 3);

    // 38 frames in: level 1 - (38 / 15) / 3 = 7 / 45, added at that strength.
    for (int k = 0; k < 23; ++k) PresentFrame();
    ClearTo(0.3f, 0.3f, 0.3f);
    g_console->Draw();
    ASSERT_NEAR(g_console->Offset(), 38 / 15.0f, 1e-4f);
    Rgb late = PixelAt(5, 5);
    // Red stays at the full 0.3, about 76.5, so by now the frame beneath is no longer dimmed. Blue
    // gains 128 x 7 / 45, about 20.
    EXPECT_NEAR(late.r, 0.3 * 255, 3);
    EXPECT_NEAR(late.b, (128 / 255.0 * 7 / 45 + 0.3) * 255, 3);

    // Away: the frame is left as it is.
    for (int k = 0; k < 10; ++k) PresentFrame();
    ASSERT_TRUE(g_console->Hidden());
    ClearTo(1.0f, 0.0f, 0.0f);
    g_console->Draw();
    Rgb away = PixelAt(320, 240);
    EXPECT_EQ(away.r, 255);
    EXPECT_EQ(away.b, 0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// Polygons of the text (the background plane at z = -3.6 left out) seen
// through a wide orthographic box, in eye coordinates; y of every vertex.
std::vector<std::vector<double>> TextPolygonHeights(const std::function<void()>& draw) {
    // The box has to stay in place during the capture, as it also turns the captured vertices back
    // into eye coordinates.
    OrthoBox box(-100, 100, -100, 100, 100);
    std::vector<std::vector<double>> out;
    for (const FeedbackPolygon& p : CapturePolygons(draw)) {
        std::vector<double> ys;
        bool text = true;
        for (const FeedbackVertex& v : p) {
            // DrawOutlineText sets letters some 52 units back, well behind this limit. A single
            // nearer vertex is enough to leave a polygon out.
            text &= box.Z(v) < -20;
            ys.push_back(box.Y(v));
        }
        if (text) out.push_back(ys);
    }
    return out;
}

// Number of text polygons whose vertices all lie on line i (height 20 - i).
int PolygonsOnLine(const std::vector<std::vector<double>>& polygons, int i) {
    int n = 0;
    for (const auto& ys : polygons) {
        bool on = true;
        for (double y : ys) on &= y > 20 - i - 0.25 && y < 20 - i + 0.75;
        n += on;
    }
    return n;
}

int PolygonsOf(const char* text) {
    // Starts from a known matrix, since DrawOutlineText builds on the current one. The text goes
    // in through %s, so the percent sign in "water : 42%" is not read as a format.
    glLoadIdentity();
    return static_cast<int>(
        TextPolygonHeights([&] { DrawOutlineText(27, 0, 0, 1, "%s", text); }).size());
}

TEST_F(LoadingConsoleTest, ProgressShowsOnlyOnTheLastLineWhileAboveZero) {
    g_console->Log("shading");
    g_console->Log("water");
    // Expected counts are measured rather than written down, because they depend on how the font's
    // outlines are split into polygons.
    const int water = PolygonsOf("water");
    const int shading = PolygonsOf("shading");
    const int withProgress = PolygonsOf("water : 42%");
    ASSERT_GT(water, 0);
    // Without this the cases below could not tell a line with progress from one without.
    ASSERT_GT(withProgress, water);

    struct Case {
        int progress;
        int line38, line39;
    };
    // The negative value comes after 42, so it also shows that the progress text goes away again.
    for (const Case& c : {Case{0, shading, water}, Case{42, shading, withProgress},
                          Case{-5, shading, water}}) {
        g_console->progress = c.progress;
        auto polygons = TextPolygonHeights([] { g_console->Draw(); });
        EXPECT_EQ(PolygonsOnLine(polygons, 38), c.line38) << c.progress;
        EXPECT_EQ(PolygonsOnLine(polygons, 39), c.line39) << c.progress;
        EXPECT_EQ(PolygonsOnLine(polygons, 37), 0);
    }
}

TEST_F(LoadingConsoleTest, OutlineTextIsPlacedGlyphByGlyphInTheTurnedFrame) {
    for (int k = 0; k < 7; ++k) platform::AdvanceFrame();
    // The clock stands still until the next advance or present, so DrawOutlineText reads this same
    // time for the light.
    const double t = platform::TickCount();
    const float x = 27, y = 5, z = -1.5f;
    OrthoBox box(-100, 100, -100, 100, 100);
    glLoadIdentity();
    auto polygons = CapturePolygons([&] { DrawOutlineText(x, y, z, 1, "A %s", "B"); });
    ASSERT_FALSE(polygons.empty());
    // Undo the 15 degree turn about y; then the glyphs sit at pen - 12.
    const double c = std::cos(15 * M_PI / 180), s = std::sin(15 * M_PI / 180);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, minZ = 1e9, maxZ = -1e9;
    for (const FeedbackPolygon& p : polygons) {
        for (const FeedbackVertex& v : p) {
            double ex = box.X(v), ez = box.Z(v);
            // The inverse turn: a point at (fx, fz) was seen at ex = c fx + s fz and ez = -s fx +
            // c fz.
            double fx = c * ex - s * ez, fz = s * ex + c * ez;
            minX = std::min(minX, fx), maxX = std::max(maxX, fx);
            minY = std::min(minY, box.Y(v)), maxY = std::max(maxY, box.Y(v));
            minZ = std::min(minZ, fz), maxZ = std::max(maxZ, fz);
        }
    }
    const GlyphMetricsFloat& a = GlyphMetrics['A'];
    const GlyphMetricsFloat& b = GlyphMetrics['B'];
    // The text is "A B", so the pen has moved past the A and the space when B is drawn.
    const double penB = a.cellIncX + GlyphMetrics[' '].cellIncX;
    EXPECT_NEAR(minX, 15 - x + a.originX, 1e-3);
    EXPECT_NEAR(maxX, 15 - x + penB + b.originX + b.blackBoxX, 1e-3);
    // Both heights come from the A, so the B may reach neither higher nor lower. With y = 5 the
    // baseline lies at -7.
    EXPECT_NEAR(maxY, -2 - y + a.originY, 1e-3);
    EXPECT_NEAR(minY, -2 - y + a.originY - a.blackBoxY, 1e-3);
    // The front faces lie at -1.5 - 52 = -53.5 and the glyphs extend 0.5 backwards, to -54.
    EXPECT_NEAR(maxZ, z - 52, 1e-3);
    EXPECT_NEAR(minZ, z - 52 - 0.5, 1e-3);

    // Light 0 was moved under the matrix current at the call (identity).
    const GLfloat expected[4] = {static_cast<GLfloat>(std::sin(0.005 * t)),
                                 static_cast<GLfloat>(std::cos(0.005 * t)),
                                 static_cast<GLfloat>(std::sin(0.01 * t)), 1.0f};
    GLfloat position[4];
    // GL stores a light's position in eye coordinates, after the modelview matrix. It equals the
    // values passed in because that matrix was the identity.
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(Light0Position[k], expected[k], 1e-6);
        EXPECT_NEAR(position[k], expected[k], 1e-5);
    }
    // What the call must leave behind for the next drawing: lighting, culling and texture
    // generation off, light 0 and the depth test on.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    // A null format, an empty text and spaces draw nothing.
    glLoadIdentity();
    EXPECT_TRUE(CapturePolygons([] { DrawOutlineText(27, 0, 0, 1, nullptr); }).empty());
    EXPECT_TRUE(CapturePolygons([] { DrawOutlineText(27, 0, 0, 1, "%s", ""); }).empty());
    EXPECT_TRUE(CapturePolygons([] { DrawOutlineText(27, 0, 0, 1, "   "); }).empty());
}

TEST_F(LoadingConsoleTest, OutlineTextIsCutAt255Characters) {
    const int one = PolygonsOf("I");
    ASSERT_GT(one, 0);
    const std::string text(300, 'I');
    // Equal letters have equal polygon counts, so the total shows how many were drawn: 255 of the
    // 300.
    EXPECT_EQ(PolygonsOf(text.c_str()), 255 * one);
}

// Counts pixels of the frame that are lit letters of the given kind.
int CountPixels(bool (*kind)(const unsigned char*)) {
    // Four bytes a pixel keep the rows free of padding, so the loop can step straight through all
    // 640 x 480 pixels.
    std::vector<unsigned char> pixels(kTestWindowWidth * kTestWindowHeight * 4);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) n += kind(&pixels[i]);
    return n;
}

TEST_F(LoadingConsoleTest, LettersAreLitByLightZeroOverThePicture) {
    // Fills all 40 lines, so that the letters cover enough of the frame to count.
    for (int k = 0; k < 40; ++k) g_console->Log("HHHHHHHHHHHHHHHHHHHH");
    ClearFrame();
    g_console->Draw();
    // White letter surface: the letters take light 0's warm colours (red
    // over green over blue), where the picture is plain dark blue.
    int warm = CountPixels([](const unsigned char* p) { return p[0] > 80 && p[0] > p[1] && p[1] > p[2]; });
    // A loose bound, about 1.6 % of the 307200 pixels, since the exact number depends on the font
    // and on where the light stands.
    EXPECT_GT(warm, 5000);
    int picture = CountPixels([](const unsigned char* p) { return p[0] < 8 && p[1] < 8 && p[2] > 100; });
    EXPECT_GT(picture, 50000);
}

// The colours go through the base constructor because the pictures must already be green when
// SetUp builds the fonts. Green() is static, as it runs before the object exists.
class GreenLettersTest : public LoadingConsoleTest {
protected:
    static FontPictureColours Green() {
        FontPictureColours c;
        c.font = {0, 255, 0};
        return c;
    }
    GreenLettersTest() : LoadingConsoleTest(Green()) {}
};

TEST_F(GreenLettersTest, TheFontPictureColoursTheLetters) {
    for (int k = 0; k < 40; ++k) g_console->Log("HHHHHHHHHHHHHHHHHHHH");
    ClearFrame();
    g_console->Draw();
    // Light is multiplied by the letter colour, so a font picture without red leaves none, however
    // red the light. The background has no red either, and 8 allows for rounding.
    EXPECT_EQ(CountPixels([](const unsigned char* p) { return p[0] > 8; }), 0);
    // The limit on blue keeps out the background picture, whose blue is 128.
    EXPECT_GT(CountPixels([](const unsigned char* p) { return p[1] > 60 && p[2] < 100; }), 5000);
}

}  // namespace
