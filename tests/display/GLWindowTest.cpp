/*
 * Exercises the window layer by calling its functions directly and reading the result from GL
 * state, the quit request and global flags. Pure helpers, for extension words and pixel formats,
 * are tested without a context. The other tests share one GL context and send hand-made events to
 * WindowProcedure, which answers through g_abortFlag, the platform's quit request or a resize.
 * Because those outlive a test, the fixture clears them on both sides and puts the test window's
 * viewport back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "display/GLWindow.h"
#include "launcher/DemoSettings.h"
#include "platform/Platform.h"
#include "support/GLTestContext.h"

namespace {

// One table row: a list of words separated by line feeds, the word to find in it, and the expected
// answer.
struct ExtensionCase {
    const char* list;
    const char* name;
    bool expected;
};

// A hit counts when it is bounded on both sides by a line feed or an end of the list. A plain
// substring search would wrongly find GL_ARB_multi inside GL_ARB_multitexture.
TEST(HasExtension, MatchesWholeWordsOnly) {
    const ExtensionCase cases[] = {
        {"GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_A\nGL_ARB_multitexture\nGL_B", "GL_ARB_multitexture", true},
        {"GL_A\nGL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture\n", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture_more\nGL_B", "GL_ARB_multitexture", false},   // longer name
        {"XGL_ARB_multitexture\nGL_B", "GL_ARB_multitexture", false},       // suffix only
        {"GL_ARB_multi\nGL_B", "GL_ARB_multitexture", false},               // prefix only
        {"GL_ARB_multitexture", "GL_ARB_multi", false},
        {"", "GL_ARB_multitexture", false},
        {"GL_A\n\nGL_B", "", true},  // an empty word between two line feeds
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(HasExtension(c.list, c.name), c.expected) << "list '" << c.list << "' name '"
                                                            << c.name << "'";
}

// At 16 bits the colours take 5 + 6 + 5 = 16, which leaves none for alpha. At 32 bits they take 3
// x 8 = 24, yet the depth buffer still asks for the full 32.
TEST(PixelFormat, ColourDepthReachesColourAndDepthBuffers) {
    platform::PixelFormat f16 = platform::PixelFormatForColorBits(16);
    EXPECT_EQ(f16.red, 5);
    EXPECT_EQ(f16.green, 6);
    EXPECT_EQ(f16.blue, 5);
    EXPECT_EQ(f16.alpha, 0);
    EXPECT_EQ(f16.depth, 16);
    platform::PixelFormat f32 = platform::PixelFormatForColorBits(32);
    EXPECT_EQ(f32.red, 8);
    EXPECT_EQ(f32.green, 8);
    EXPECT_EQ(f32.blue, 8);
    EXPECT_EQ(f32.alpha, 0);  // neither depth asks for an alpha plane
    EXPECT_EQ(f32.depth, 32);
    for (const auto& f : {f16, f32}) {
        EXPECT_EQ(f.stencil, 0);
        EXPECT_EQ(f.accum, 0);
        EXPECT_TRUE(f.doubleBuffer);
    }
}

class GLWindowTest : public ::testing::Test {
protected:
    // If the context cannot be made, the fatal assertion skips the test body, but TearDown still
    // runs. The stretch setting is not touched here, so a test that depends on it sets it itself.
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        g_abortFlag = false;
        g_showRunning = false;
        DemoSettings.fullscreen = false;
        platform::ClearQuitRequest();
    }
    // Stretch is cleared before the resize because ResizeGLScene chooses the picture rectangle by
    // it.
    void TearDown() override {
        g_abortFlag = false;
        g_showRunning = false;
        DemoSettings.fullscreen = false;
        DemoSettings.stretch = false;
        platform::ClearQuitRequest();
        ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
    }
    // Fields other than the kind keep Event's defaults. The Escape test relies on this: its first
    // message must count as Escape not held.
    static platform::Event Message(platform::EventKind kind) {
        platform::Event e;
        e.kind = kind;
        return e;
    }
    static platform::Event ResizeMessage(int width, int height) {
        platform::Event e = Message(platform::EventKind::Resize);
        e.width = width;
        e.height = height;
        return e;
    }
};

TEST_F(GLWindowTest, ContextHasTheRequiredExtensionsAndEntryPoints) {
    EXPECT_TRUE(InitExtensions());
    EXPECT_NE(ext::glActiveTextureARB, nullptr);
    EXPECT_NE(ext::glMultiTexCoord2fARB, nullptr);
    EXPECT_NE(ext::glFogCoordfEXT, nullptr);
    EXPECT_FALSE(platform::QuitRequested());
}

TEST_F(GLWindowTest, ClosestFormatWhenTheExactOneIsRefused) {
    // The test window asks for 32 colour and 32 depth bits; the software
    // renderer has no 32-bit depth buffer, so the closest format is taken.
    EXPECT_TRUE(platform::PixelFormatChosen(GLWindowHandle()));
    // The bounds are minimums, since the driver picks the format: a 24-bit depth buffer would pass
    // as well as a 16-bit one.
    platform::PixelFormat actual = platform::ActualPixelFormat();
    EXPECT_GE(actual.depth, 16);
    EXPECT_GE(actual.red, 8);
    EXPECT_EQ(actual.stencil, 0);
    // (Offscreen surfaces are single-buffered pbuffers: no double-buffer check.)
}

// InitGL is not called here. The test reads what the context holds now, so a test that changes
// this state has to restore it.
TEST_F(GLWindowTest, StartStateAfterInitGL) {
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint func = 0, shade = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_EQ(shade, GL_SMOOTH);
}

// The event kind is Other to show that the key state carried by a message matters, not its kind.
// The first call proves that the message alone does not abort.
TEST_F(GLWindowTest, EscapeHeldAbortsOnAnyMessage) {
    platform::Event e = Message(platform::EventKind::Other);
    WindowProcedure(e);
    EXPECT_FALSE(g_abortFlag);
    e.escapeDown = true;
    WindowProcedure(e);
    EXPECT_TRUE(g_abortFlag);
}

TEST_F(GLWindowTest, MouseAbortsOnlyInFullscreenOnceTheShowRuns) {
    struct Case {
        bool fullscreen, showRunning, expectAbort;
    } cases[] = {
        {false, false, false},
        {false, true, false},
        {true, false, false},
        {true, true, true},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that an abort from an earlier row cannot pass for this one's.
        g_abortFlag = false;
        DemoSettings.fullscreen = c.fullscreen;
        g_showRunning = c.showRunning;
        platform::Event e = Message(platform::EventKind::Other);
        e.mouseButtonDown = true;
        WindowProcedure(e);
        EXPECT_EQ(g_abortFlag, c.expectAbort)
            << "fullscreen " << c.fullscreen << " show running " << c.showRunning;
    }
}

TEST_F(GLWindowTest, CloseRequestsQuitAndAborts) {
    WindowProcedure(Message(platform::EventKind::Close));
    EXPECT_TRUE(g_abortFlag);
    EXPECT_TRUE(platform::QuitRequested());
    EXPECT_NE(GLWindowHandle(), nullptr) << "closing does not destroy the window";
}

// The projection gluPerspective(45, aspect, 0.5, 2000) makes.
void ExpectPerspective(double aspect) {
    // GL returns the matrix column by column: m[0] and m[5] scale x and y, m[10] and m[14] map
    // depth, and m[11] = -1 puts -z into w.
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // Half the 45 degree angle in radians, hence 360 and not 180. f is about 2.414, so an aspect
    // of 1.6 gives m[0] of about 1.509.
    const double f = 1.0 / std::tan(45.0 * M_PI / 360.0);
    const double n = 0.5, far = 2000.0;
    EXPECT_NEAR(m[0], f / aspect, 1e-5);
    EXPECT_NEAR(m[5], f, 1e-5);
    EXPECT_NEAR(m[10], (far + n) / (n - far), 1e-5);
    EXPECT_NEAR(m[14], 2 * far * n / (n - far), 1e-5);
    EXPECT_FLOAT_EQ(m[11], -1.0f);
}

TEST_F(GLWindowTest, ResizeInAWindowResetsViewportAndProjection) {
    // A foreign projection comes first, to prove that the resize replaces the matrix. If it
    // multiplied onto the old one, the second round would fail too.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);  // a scene's own projection
    glMatrixMode(GL_MODELVIEW);

    // Stretched, as the original: the whole window and its aspect. Otherwise
    // the 4:3 picture in it: 267 x 200 at x = 26.
    for (const bool stretch : {true, false}) {
        SCOPED_TRACE(stretch ? "stretched" : "4:3 picture");
        DemoSettings.stretch = stretch;
        WindowProcedure(ResizeMessage(320, 200));
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // 200 x 4 / 3 = 266.67 rounds to 267, and the margin (320 - 267) / 2 = 26.5 drops to 26.
        EXPECT_EQ(viewport[0], stretch ? 0 : 26);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], stretch ? 320 : 267);
        EXPECT_EQ(viewport[3], 200);
        // The aspect comes from the rounded pixel size, 267 / 200 = 1.335, not from an exact 4 /
        // 3.
        ExpectPerspective(stretch ? 320.0 / 200.0 : 267.0 / 200.0);
        // Modelview must be current again, or the next scene's transforms would land in the
        // projection.
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
    }
}

TEST_F(GLWindowTest, ResizeIsIgnoredInFullscreen) {
    DemoSettings.fullscreen = true;
    WindowProcedure(ResizeMessage(100, 100));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kTestWindowWidth);
    EXPECT_EQ(viewport[3], kTestWindowHeight);
}

TEST_F(GLWindowTest, ZeroHeightCountsAsOne) {
    DemoSettings.stretch = true;
    // Height 0 would make the aspect a division by zero; taken as 1 it gives 300 / 1.
    ResizeGLScene(300, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 1);
    ExpectPerspective(300.0);
    // The picture in a 300 x 1 window: one pixel, in the middle.
    DemoSettings.stretch = false;
    // 1 x 4 / 3 rounds to a width of 1, x is (300 - 1) / 2 = 149.5 cut to 149, and the aspect is 1
    // / 1.
    ResizeGLScene(300, 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 149);
    EXPECT_EQ(viewport[2], 1);
    EXPECT_EQ(viewport[3], 1);
    ExpectPerspective(1.0);
}

}  // namespace
