// The 4:3 picture in windows of any shape: the rectangle for window sizes,
// the frame viewport that off-screen passes return to, and the black bars.
#include "display/PictureRect.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "display/CutTransitions.h"
#include "display/GLWindow.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "support/GLTestContext.h"

namespace {

struct FitCase {
    int width, height;
    bool stretch;
    PictureRect want;
};

TEST(PictureRect, FitsTheLargestCentred4By3Rectangle) {
    const FitCase cases[] = {
        {800, 600, false, {0, 0, 800, 600}},       // 4:3 already: the whole window
        {640, 480, false, {0, 0, 640, 480}},
        {1280, 720, false, {160, 0, 960, 720}},    // wide: pillarbox
        {1920, 1080, false, {240, 0, 1440, 1080}},
        {1024, 1024, false, {0, 128, 1024, 768}},  // tall: letterbox
        {1001, 700, false, {34, 0, 933, 700}},     // 933.33 wide, rounded
        {801, 600, false, {0, 0, 800, 600}},       // a column over: no room for a bar
        {640, 481, false, {0, 0, 640, 480}},
        {1, 1, false, {0, 0, 1, 1}},               // never below a pixel
        {1000, 1, false, {499, 0, 1, 1}},
        {1, 1000, false, {0, 499, 1, 1}},
        {0, 0, false, {0, 0, 1, 1}},               // no size counts as one pixel
        {-5, 10, false, {0, 4, 1, 1}},
        {1280, 720, true, {0, 0, 1280, 720}},      // stretched: the window
        {1, 1000, true, {0, 0, 1, 1000}},
    };
    for (const FitCase& c : cases) {
        const PictureRect r = FitPicture(c.width, c.height, c.stretch);
        EXPECT_EQ(r, c.want) << c.width << " x " << c.height << (c.stretch ? " stretched" : "")
                             << ": got " << r.x << ", " << r.y << ", " << r.width << " x " << r.height;
    }
}

TEST(PictureRect, EveryWindowHoldsItsPictureCentredAt4By3) {
    for (int w = 1; w <= 400; w += 3) {
        for (int h = 1; h <= 400; h += 7) {
            const PictureRect r = FitPicture(w, h, false);
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.width, w);
            ASSERT_LE(r.y + r.height, h);
            // One side spans the window; the bars either side differ by at most a pixel.
            ASSERT_TRUE(r.width == w || r.height == h);
            ASSERT_LE(std::abs((w - r.x - r.width) - r.x), 1);
            ASSERT_LE(std::abs((h - r.y - r.height) - r.y), 1);
            // The other side is the nearest whole size to 4:3.
            if (r.height == h && r.width < w) {
                ASSERT_LE(std::abs(r.width * 3 - h * 4), 1);
            }
            if (r.width == w && r.height < h) {
                ASSERT_LE(std::abs(r.height * 4 - w * 3), 2);
            }
        }
    }
}

// The test window made 640 x 360: the picture is 480 x 360 at x = 80. The
// drawing surface stays 640 x 480; the window's lower 360 rows stand for it.
class WideWindow : public testing::Test {
protected:
    static constexpr PictureRect kPicture{80, 0, 480, 360};

    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        platform::SetClientSize(GLWindowHandle(), 640, 360);
        int w = 0, h = 0;
        GetGLClientSize(w, h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 360);
        UseScreenFrameViewport();
    }
    void TearDown() override {
        platform::SetClientSize(GLWindowHandle(), kTestWindowWidth, kTestWindowHeight);
        DemoSettings.stretch = false;
        ResetCuts(0, 1.0f);
        RestoreFrameViewport();
    }

    static PictureRect Viewport() {
        GLint v[4] = {};
        glGetIntegerv(GL_VIEWPORT, v);
        return {v[0], v[1], v[2], v[3]};
    }
    static void ExpectViewport(const PictureRect& want) {
        const PictureRect v = Viewport();
        EXPECT_EQ(v, want) << "viewport " << v.x << ", " << v.y << ", " << v.width << " x " << v.height;
    }
};

TEST_F(WideWindow, OffScreenPassesReturnToThePicture) {
    EXPECT_EQ(ScreenPicture(), kPicture);
    ResetCuts(1, 1.0f);
    RestoreFrameViewport();
    ExpectViewport(kPicture);
    EXPECT_EQ(FrameViewportWidth(), 480);
    EXPECT_EQ(FrameViewportHeight(), 360);

    // A cut's capture frame draws into the 512 x 512 corner and comes back.
    BeginCutCapture();
    ExpectViewport({0, 0, 512, 512});
    EXPECT_EQ(FrameViewport(), (PictureRect{0, 0, 512, 512}));
    EXPECT_FALSE(FinishCutFrame());
    ExpectViewport(kPicture);

    // A scene's own 256 x 256 pass.
    glViewport(0, 0, 256, 256);
    RestoreFrameViewport();
    ExpectViewport(kPicture);

    // The window procedure's resize: the picture's viewport and aspect.
    ResizeGLScene(640, 360);
    ExpectViewport(kPicture);
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    EXPECT_NEAR(p[5] / p[0], 480.0 / 360.0, 1e-5);

    // Stretched, the picture is the window again.
    DemoSettings.stretch = true;
    RestoreFrameViewport();
    ExpectViewport({0, 0, 640, 360});
}

TEST_F(WideWindow, BarsTurnBlackAndThePictureStays) {
    glViewport(0, 0, kTestWindowWidth, kTestWindowHeight);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(5, 6, 7, 8);  // a box of the caller's, kept
    ClearPictureBars();
    auto pixel = [](int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0] * 65536 + p[1] * 256 + p[2];
    };
    for (int y : {0, 180, 359}) {
        EXPECT_EQ(pixel(0, y), 0);
        EXPECT_EQ(pixel(79, y), 0);
        EXPECT_EQ(pixel(80, y), 0xff0000);
        EXPECT_EQ(pixel(559, y), 0xff0000);
        EXPECT_EQ(pixel(560, y), 0);
        EXPECT_EQ(pixel(639, y), 0);
    }
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 5);
    EXPECT_EQ(box[3], 8);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace
