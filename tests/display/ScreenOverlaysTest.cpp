#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "math/Random.h"
#include "support/GLTestContext.h"
#include "textures/TextureTable.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb ReadPixel(int x, int y) {
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// The red channel of a width x height rectangle at the origin, bottom row first.
std::vector<unsigned char> ReadRed(int width, int height) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<unsigned char> red(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[i * 4];
    return red;
}

// A nearest-filtered texture from RGB rows, first row first.
GLuint MakeTexture(int width, int height, const std::vector<unsigned char>& rgb) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return name;
}

void ClearTo(float r, float g, float b) {
    glClearColor(r, g, b, 1.0f);
    ClearFrame();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

// Drawing routines leave depth test on, blending off and texturing on.
void ExpectRestingState(const std::string& what) {
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << what;
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << what;
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << what;
}

std::vector<GLfloat> Projection() {
    std::vector<GLfloat> m(16);
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    return m;
}

class ScreenOverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
        SetFrameViewport(kTestWindowWidth, kTestWindowHeight);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        ClearTo(0, 0, 0);
    }
    void TearDown() override {
        DemoSettings.stretch = false;
        ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
    }
};

// ---- fade blending ------------------------------------------------------------

// A layer drawn the way the transitions draw one: picture plane, slot bound,
// SetFadeBlend, a quad in the colour it set.
void DrawFadedLayer(GLuint texture, float level) {
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.6f);
    glBindTexture(GL_TEXTURE_2D, texture);
    SetFadeBlend(level);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-2, -1.5f, -2);
    glTexCoord2f(0, 1);
    glVertex3f(-2, 1.5f, -2);
    glTexCoord2f(1, 1);
    glVertex3f(2, 1.5f, -2);
    glTexCoord2f(1, 0);
    glVertex3f(2, -1.5f, -2);
    glEnd();
    BlendOff();
    glEnable(GL_DEPTH_TEST);
}

TEST_F(ScreenOverlaysTest, FadeBlendLevels) {
    // A picture of grey 200 over a frame of grey 102 (0.4).
    const GLuint picture = MakeTexture(1, 1, {200, 200, 200});
    struct Case {
        float level;
        int expected;  // grey of the result
        GLint dst;     // destination blend factor
        float alpha;   // colour alpha SetFadeBlend sets
    };
    const Case cases[] = {
        {1.2f, 200, GL_SRC_ALPHA, 0.0f},   // as 1: opaque picture
        {1.0f, 200, GL_SRC_ALPHA, 0.0f},
        {0.75f, 150 + 51, GL_SRC_ALPHA, 0.5f},
        {0.5f, 100 + 102, GL_SRC_ALPHA, 1.0f},  // half the picture over the whole frame
        {0.25f, 50 + 102, GL_ONE, -1.0f},
        {0.0f, 102, GL_ONE, -1.0f},
        {-0.3f, 102, GL_ONE, -1.0f},  // as 0: nothing visible
    };
    for (const Case& c : cases) {
        ClearTo(0.4f, 0.4f, 0.4f);
        glColor4f(1, 1, 1, 0.25f);
        DrawFadedLayer(picture, c.level);
        const Rgb p = ReadPixel(320, 240);
        EXPECT_NEAR(p.r, c.expected, 2) << "level " << c.level;
        EXPECT_NEAR(p.g, c.expected, 2) << "level " << c.level;

        SetFadeBlend(c.level);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_ONE) << c.level;
        EXPECT_EQ(dst, c.dst) << c.level;
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        const float l = c.level < 0 ? 0.0f : (c.level > 1 ? 1.0f : c.level);
        EXPECT_FLOAT_EQ(colour[0], l);
        EXPECT_FLOAT_EQ(colour[3], c.alpha >= 0 ? c.alpha : 0.25f) << "level " << c.level;
        BlendOff();
    }
    glDeleteTextures(1, &picture);
}

// ---- picture quads ------------------------------------------------------------

TEST_F(ScreenOverlaysTest, ScreenQuadShowsPicturesUprightAndPlaced) {
    // 2 x 2, top row first: red, green / blue, white.
    TextureTable table(3);
    table[2] = MakeTexture(2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255},
        none{0, 0, 0};
    struct Case {
        const char* name;
        float x, z, ax, ay, az;
        Rgb topLeft, topRight, bottomLeft, centreEdge;
    };
    // centreEdge: a pixel near the top-left corner of the screen.
    const Case cases[] = {
        {"in place", 0, 0, 0, 0, 0, red, green, blue, red},
        {"turned about z", 0, 0, 0, 0, 180, white, blue, green, white},
        // Turns are about the plane's origin, 2 units in front of the quad:
        // moved back by 4 the turned quad is as far away as an unturned one.
        {"turned about y", 0, -4, 0, 180, 0, green, red, white, green},
        {"turned about x", 0, -4, 180, 0, 0, blue, white, red, blue},
        // y first, then z on the quad: a transposed picture 3 units wide.
        {"turned about y and z", 0, -4, 0, 180, 90, white, green, blue, none},
        {"pushed back", 0, -3.6f, 0, 0, 0, red, green, blue, none},
        {"moved off to the right", 4, 0, 0, 0, 0, none, none, none, none},
    };
    for (const Case& c : cases) {
        ClearTo(0, 0, 0);
        glClearDepth(0.0);  // a depth buffer that would reject everything
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        DrawScreenQuadPlaced(table, 2, 1.0f, c.x, 0, c.z, c.ax, c.ay, c.az);
        auto expectPixel = [&](int x, int y, Rgb want, const char* where) {
            const Rgb got = ReadPixel(x, y);
            EXPECT_NEAR(got.r, want.r, 1) << c.name << " " << where;
            EXPECT_NEAR(got.g, want.g, 1) << c.name << " " << where;
            EXPECT_NEAR(got.b, want.b, 1) << c.name << " " << where;
        };
        expectPixel(240, 300, c.topLeft, "top left");
        expectPixel(400, 300, c.topRight, "top right");
        expectPixel(240, 180, c.bottomLeft, "bottom left");
        expectPixel(4, 475, c.centreEdge, "screen corner");
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << c.name;
    }

    // DrawScreenQuad is the unplaced quad, at its brightness.
    for (float b : {1.0f, 0.5f}) {
        ClearTo(0, 0, 0);
        DrawScreenQuad(table, 2, b);
        EXPECT_NEAR(ReadPixel(4, 475).r, 255 * b, 1) << "top left, brightness " << b;
        EXPECT_NEAR(ReadPixel(635, 4).b, 255 * b, 1) << "bottom right, brightness " << b;
        EXPECT_NEAR(ReadPixel(635, 4).r, 255 * b, 1) << "bottom right, brightness " << b;
        EXPECT_NEAR(ReadPixel(4, 4).b, 255 * b, 1);
        EXPECT_EQ(ReadPixel(4, 4).r, 0);
    }
    ExpectRestingState("DrawScreenQuad");
    glDeleteTextures(1, &table[2]);
}

// A screen quad draws the very picture of the same quad drawn placed (which
// takes no short cut), whether the picture is magnified on screen, so that
// only its magnifying filter matters, or minified one way or both; and its
// texture keeps its own filters.
TEST_F(ScreenOverlaysTest, ScreenQuadDrawsThePictureOfThePlacedQuad) {
    struct Case {
        int size;
        GLint minFilter;
        bool mipmaps;
    };
    const Case cases[] = {
        {256, GL_NEAREST, false},                // magnified both ways
        {256, GL_LINEAR_MIPMAP_NEAREST, true},   // the loaded pictures' filter
        {512, GL_NEAREST, false},                // 480 rows show 512: minified up and down
        {1024, GL_LINEAR_MIPMAP_NEAREST, true},  // minified both ways
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> rgb(static_cast<size_t>(c.size) * c.size * 3);
        for (int y = 0; y < c.size; ++y) {
            for (int x = 0; x < c.size; ++x) {
                unsigned char* p = &rgb[(static_cast<size_t>(y) * c.size + x) * 3];
                const bool check = ((x / 2) + (y / 3)) % 2 == 0;
                // Read back in red: fine checks of two ramps.
                p[0] = static_cast<unsigned char>(check ? x * 7 : 255 - y * 5);
                p[1] = check ? 230 : 10;
                p[2] = static_cast<unsigned char>(y * 5);
            }
        }
        TextureTable table(1);
        table[0] = MakeTexture(c.size, c.size, rgb);
        if (c.mipmaps) gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, c.size, c.size, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, c.minFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        ClearTo(0, 0, 0);
        DrawScreenQuad(table, 0, 1.0f);
        const std::vector<unsigned char> quad = ReadRed(kTestWindowWidth, kTestWindowHeight);
        GLint minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, c.minFilter) << c.size;
        ClearTo(0, 0, 0);
        DrawScreenQuadPlaced(table, 0, 1.0f, 0, 0, 0, 0, 0, 0);
        const std::vector<unsigned char> placed = ReadRed(kTestWindowWidth, kTestWindowHeight);
        EXPECT_TRUE(quad == placed) << c.size << " " << c.minFilter;
        glDeleteTextures(1, &table[0]);
    }
}

TEST_F(ScreenOverlaysTest, CopiedFramesAreBottomUp) {
    TextureTable table(2);
    CreateEmptyTexture(table, 64, 64, 3, GL_RGB, 1);
    ClearTo(0, 1, 0);  // green above
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 16);  // red along the bottom
    ClearTo(1, 0, 0);
    glScissor(0, 0, 8, 64);  // blue along the left
    ClearTo(0, 0, 1);
    glDisable(GL_SCISSOR_TEST);

    CopyScreenToTexture(table, 1, 64, 64);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), table[1]);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 64);
    std::vector<unsigned char> texels(64 * 64 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    auto texel = [&](int s, int t) { return &texels[(t * 64 + s) * 3]; };
    EXPECT_EQ(texel(32, 0)[0], 255) << "t = 0 is the bottom row of the frame";
    EXPECT_EQ(texel(32, 63)[1], 255) << "the top row last";
    EXPECT_EQ(texel(0, 32)[2], 255) << "s = 0 is the left edge";
    EXPECT_EQ(texel(63, 32)[1], 255);
}

// ---- fades --------------------------------------------------------------------

TEST_F(ScreenOverlaysTest, DarkenAndBrightenFillTheViewUpToTwoToOne) {
    struct View {
        int width, height;
    };
    struct Fade {
        const char* name;
        void (*apply)(float);
        float amount;
        int expected;  // red of a frame of red 200 afterwards
    };
    const Fade fades[] = {
        {"darken 1", DarkenScreen, 1.0f, 0},
        {"darken 0.5", DarkenScreen, 0.5f, 100},
        {"darken 0", DarkenScreen, 0.0f, 200},
        {"brighten 1", BrightenScreen, 1.0f, 255},
        {"brighten 0.2", BrightenScreen, 0.2f, 251},
        {"brighten 0", BrightenScreen, 0.0f, 200},
    };
    // Views of other shapes than 4:3 exist only stretched (otherwise the
    // picture keeps 4:3 inside them).
    DemoSettings.stretch = true;
    for (const View v : {View{640, 480}, View{640, 320}, View{480, 480}, View{600, 480}}) {
        ResizeGLScene(v.width, v.height);
        const std::vector<GLfloat> projection = Projection();
        for (const Fade& f : fades) {
            ClearTo(200.0f / 255.0f, 0.5f, 0.1f);
            f.apply(f.amount);
            const std::vector<unsigned char> red = ReadRed(v.width, v.height);
            int wrong = 0;
            for (unsigned char r : red)
                if (std::abs(r - f.expected) > 1) ++wrong;
            EXPECT_EQ(wrong, 0) << f.name << " at " << v.width << "x" << v.height;
            ExpectRestingState(f.name);
            EXPECT_EQ(Projection(), projection) << f.name;
        }
    }
    DemoSettings.stretch = false;
}

// ---- scratches ----------------------------------------------------------------

TEST(ScratchTableFill, SpeedsFromTheGeneratorAndSixHundredDrawn) {
    SeedRand(1);
    FillScratchTable();
    EXPECT_EQ(ScratchTable.count, 600);
    SeedRand(1);
    for (int i = 0; i < ScratchTableRecord::kScratches; ++i) {
        const float expected = static_cast<float>(Rand() % 100) / 100.0f + 0.1f;
        ASSERT_FLOAT_EQ(ScratchTable.speed[i], expected) << i;
        ASSERT_GE(ScratchTable.speed[i], 0.1f);
        ASSERT_LE(ScratchTable.speed[i], 1.09f + 1e-6f);
    }
}

TEST_F(ScreenOverlaysTest, NoScratchesStillRestoreTheState) {
    ClearTo(1, 1, 1);
    ScratchTable.count = 0;
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    SceneClock clock;
    clock.elapsed = 3.0f;
    DrawScratches(clock);
    ExpectRestingState("no scratches");
    const std::vector<unsigned char> red = ReadRed(kTestWindowWidth, kTestWindowHeight);
    EXPECT_EQ(std::count(red.begin(), red.end(), 255), static_cast<long>(red.size()));
}

TEST_F(ScreenOverlaysTest, ScratchesDarkenOneColumnEachWhereTheySwing) {
    ScratchTable.count = 2;
    ScratchTable.speed[0] = 0.3f;
    ScratchTable.speed[1] = 0.9f;
    SceneClock clock;
    clock.elapsed = 2.0f;
    ClearTo(1, 1, 1);
    DrawScratches(clock);
    ExpectRestingState("scratches");

    // Half the visible width at the plane 3.6 units away, 45 degrees, 4:3.
    const double halfWidth = 3.6 * std::tan(22.5 * M_PI / 180.0) * 640.0 / 480.0;
    std::vector<int> expectedColumns;
    for (int i = 0; i < 2; ++i) {
        const float s = ScratchTable.speed[i];
        const float x = 2.0f * std::sin((s + 2.0f * s) / 1.5f);
        EXPECT_FLOAT_EQ(ScratchTable.x[i], x);
        expectedColumns.push_back(static_cast<int>(320.0 + x / halfWidth * 320.0));
    }
    for (int y : {10, 240, 470}) {
        const std::vector<unsigned char> red = ReadRed(kTestWindowWidth, y + 1);
        std::vector<int> dark;
        for (int x = 0; x < kTestWindowWidth; ++x) {
            const unsigned char r = red[static_cast<size_t>(y) * kTestWindowWidth + x];
            if (r != 255) {
                EXPECT_NEAR(r, 252, 1) << "a scratch takes 1 %";
                dark.push_back(x);
            }
        }
        ASSERT_EQ(dark.size(), 2u) << "row " << y;
        EXPECT_NEAR(dark[0], std::min(expectedColumns[0], expectedColumns[1]), 1);
        EXPECT_NEAR(dark[1], std::max(expectedColumns[0], expectedColumns[1]), 1);
    }
}

// ---- grain --------------------------------------------------------------------

TEST_F(ScreenOverlaysTest, GrainReturnsToTheFrameViewport) {
    CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, 18);
    struct View {
        int width, height;
    };
    // The screen, and a cut's capture frame (512 x 512).
    for (const View v : {View{640, 480}, View{512, 512}}) {
        SetFrameViewport(v.width, v.height);
        glViewport(0, 0, v.width, v.height);
        const std::vector<GLfloat> projection = Projection();
        ClearTo(0.5f, 0.5f, 0.5f);
        BuildGrainTexture(200);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], v.width);
        EXPECT_EQ(viewport[3], v.height);
        ExpectRestingState("grain");
        EXPECT_EQ(Projection(), projection);
        EXPECT_EQ(ReadPixel(5, 5).r, 0) << "the frame is cleared afterwards";
    }
}

TEST_F(ScreenOverlaysTest, GrainDotsFromTwoDrawsEach) {
    CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, 18);
    SeedRand(12345);
    const int r1 = Rand(), r2 = Rand(), after = Rand();
    SeedRand(12345);
    BuildGrainTexture(1);
    EXPECT_EQ(Rand(), after) << "two draws per point, nothing else";

    // Where the one point lands in the 512 x 512 corner (4:3 projection).
    const double x = (r1 % 20000) / 5000.0 - 2.0;
    const double y = (r2 % 15000) / 5000.0 - 1.5;
    const double halfHeight = 3.6 * std::tan(22.5 * M_PI / 180.0);
    const double halfWidth = halfHeight * 640.0 / 480.0;
    const int px = static_cast<int>(256.0 + x / halfWidth * 256.0);
    const int py = static_cast<int>(256.0 + y / halfHeight * 256.0);
    ASSERT_TRUE(px >= 1 && px < 511 && py >= 1 && py < 470) << px << "," << py;

    glBindTexture(GL_TEXTURE_2D, MainTextures[18]);
    std::vector<unsigned char> texels(512 * 512 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    // Only the rows the 480-line test window really has are compared.
    std::vector<std::pair<int, int>> dots;
    for (int t = 0; t < 480; ++t)
        for (int s = 0; s < 512; ++s) {
            const unsigned char v = texels[(t * 512 + s) * 3];
            if (v != 0) {
                EXPECT_EQ(v, 31) << "grey 0.12";
                dots.emplace_back(s, t);
            }
        }
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_NEAR(dots[0].first, px, 1);
    EXPECT_NEAR(dots[0].second, py, 1);

    // Many points: many dots, all of the same grey.
    BuildGrainTexture(10000);
    glBindTexture(GL_TEXTURE_2D, MainTextures[18]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    int lit = 0;
    for (int t = 0; t < 480; ++t)
        for (int s = 0; s < 512; ++s) lit += texels[(t * 512 + s) * 3] == 31;
    EXPECT_GT(lit, 5000);
    EXPECT_LE(lit, 10000);
}

// The grain picture is built without drawing; it must hold the pixels the
// renderer lights for the same one-pixel points, whatever lens the scene
// left set.
TEST_F(ScreenOverlaysTest, GrainDotsAreThePixelsOnePixelPointsLight) {
    CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, 18);
    struct Lens {
        double fovy, aspect, nearPlane, farPlane;
    };
    const Lens lenses[] = {
        {45, 640.0 / 480.0, 2, 1000}, {90, 640.0 / 480.0, 2, 1000}, {55, 640.0 / 480.0, 2, 2290},
        {45, 640.0 / 480.0, 1, 4096}, {45, 16.0 / 9.0, 2, 1500},
    };
    std::vector<unsigned char> texels(512 * 512 * 3), drawn(512 * 480 * 3);
    for (int seed : {4242, 8484, 17}) {
        for (const Lens& lens : lenses) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPerspective(lens.fovy, lens.aspect, lens.nearPlane, lens.farPlane);
            glMatrixMode(GL_MODELVIEW);
            SeedRand(seed);
            BuildGrainTexture(10000);
            glBindTexture(GL_TEXTURE_2D, MainTextures[18]);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());

            // The same points drawn into the window's corner.
            SeedRand(seed);
            glViewport(0, 0, 512, 512);
            ClearTo(0, 0, 0);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_TEXTURE_2D);
            glLoadIdentity();
            glColor3f(0.12f, 0.12f, 0.12f);
            glBegin(GL_POINTS);
            for (int i = 0; i < 10000; ++i) {
                const int r1 = Rand(), r2 = Rand();
                glVertex3f(static_cast<float>(r1 % 20000) / 5000.0f - 2.0f,
                           static_cast<float>(r2 % 15000) / 5000.0f - 1.5f, -3.6f);
            }
            glEnd();
            glReadPixels(0, 0, 512, 480, GL_RGB, GL_UNSIGNED_BYTE, drawn.data());
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_TEXTURE_2D);
            glColor3f(1, 1, 1);
            glViewport(0, 0, kTestWindowWidth, kTestWindowHeight);

            int lit = 0, differ = 0;
            for (size_t k = 0; k < drawn.size(); k += 3) {
                lit += drawn[k] != 0;
                differ += drawn[k] != texels[k] || drawn[k + 1] != texels[k + 1] || drawn[k + 2] != texels[k + 2];
            }
            EXPECT_GT(lit, 5000) << lens.fovy;
            // The renderer's own arithmetic can put a point that sits within a
            // rounding error of a pixel edge on the other side (about one point
            // in a hundred thousand): a dot a pixel away, at most.
            EXPECT_LE(differ, 4) << lens.fovy << " " << lens.nearPlane << " " << lens.aspect;
        }
    }
}

}  // namespace
