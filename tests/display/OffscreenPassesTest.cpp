#include "display/OffscreenPasses.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "display/GLWindow.h"
#include "display/PictureRect.h"
#include "display/ScreenOverlays.h"
#include "scenes/ShowFixture.h"
#include "support/GLTestContext.h"
#include "textures/TextureTable.h"

namespace {

constexpr int kSlot = 3;

// Rows (from the top) of a size x size slot whose every texel is black.
int BlackRowsAtTheTop(const std::vector<unsigned char>& rgb, int size) {
    int rows = 0;
    for (int y = size - 1; y >= 0; --y, ++rows) {
        for (int x = 0; x < size * 3; ++x)
            if (rgb[static_cast<size_t>(y) * size * 3 + x] != 0) return rows;
    }
    return rows;
}

// A pass of `size` cleared to `grey` and copied into kSlot.
void GreyPass(int size, float grey) {
    BeginOffscreenPass(size, size);
    glClearColor(grey, grey, grey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    CopyScreenToTexture(MainTextures, kSlot, size, size);
    EndOffscreenPass();
}

std::vector<GLint> Viewport() {
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

class OffscreenPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        ASSERT_TRUE(ext::HasFramebuffers());
        if (MainTextures[kSlot] == 0) CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, kSlot);
        ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
    }
    void TearDown() override {
        UsePassFramebuffers(PassFramebuffers::WhereTooSmall);
        SetSupersampleFactor(1);
        ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
    }
};

}  // namespace

TEST(BoxFilterDown, EachPixelIsTheRoundedMeanOfItsBlock) {
    const struct {
        int factor;
        std::vector<unsigned char> block;  // one channel's samples; the others follow it
        unsigned char mean;
    } cases[] = {
        {2, {0, 0, 0, 255}, 64},      // 63.75
        {2, {0, 255, 255, 255}, 191}, // 191.25
        {2, {1, 2, 0, 0}, 1},         // 0.75
        {2, {1, 0, 0, 0}, 0},         // 0.25
        {2, {7, 7, 7, 7}, 7},         // a flat field keeps its level
        {3, {255, 0, 0, 0, 0, 0, 0, 0, 0}, 28},  // 28.33
        {4, std::vector<unsigned char>(16, 200), 200},
    };
    for (const auto& c : cases) {
        // Two output pixels side by side: the block, then its negative.
        const int f = c.factor;
        std::vector<unsigned char> big(static_cast<size_t>(2 * f) * f * 4);
        for (int y = 0; y < f; ++y) {
            for (int x = 0; x < f; ++x) {
                const unsigned char v = c.block[static_cast<size_t>(y * f + x)];
                unsigned char* left = &big[(static_cast<size_t>(y) * 2 * f + x) * 4];
                unsigned char* right = &big[(static_cast<size_t>(y) * 2 * f + f + x) * 4];
                for (int k = 0; k < 4; ++k) {
                    left[k] = k == 3 ? 255 : v;
                    right[k] = k == 3 ? 255 : static_cast<unsigned char>(255 - v);
                }
            }
        }
        unsigned char out[8] = {};
        BoxFilterDown(big.data(), 2, 1, f, out);
        EXPECT_EQ(out[0], c.mean) << "factor " << f;
        EXPECT_EQ(out[2], c.mean);
        EXPECT_EQ(out[3], 255);
        EXPECT_EQ(out[4] + c.mean, 255) << "factor " << f;
    }
}

// The test window is 640 x 480: a 512 x 512 pass does not fit in it.
TEST_F(OffscreenPassesTest, APassTallerThanTheWindowIsWholeInAFramebuffer) {
    EXPECT_TRUE(PassDrawsIntoFramebuffer(512, 512));
    EXPECT_FALSE(PassDrawsIntoFramebuffer(256, 256));  // the corner, as always
    EXPECT_FALSE(PassDrawsIntoFramebuffer(640, 480));
    GreyPass(512, 0.5f);
    const std::vector<unsigned char> whole = showfix::ReadSlot(kSlot).rgb;
    EXPECT_EQ(BlackRowsAtTheTop(whole, 512), 0);
    EXPECT_NEAR(whole[(511 * 512 + 511) * 3], 128, 1);

    // The back buffer's corner: the rows above the window are not copied (the
    // GL leaves them undefined; here they keep what the texture held).
    UsePassFramebuffers(PassFramebuffers::Never);
    EXPECT_FALSE(PassDrawsIntoFramebuffer(512, 512));
    const std::vector<unsigned char> zeros(512 * 512 * 3, 0);
    glBindTexture(GL_TEXTURE_2D, MainTextures[kSlot]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 512, 512, 0, GL_RGB, GL_UNSIGNED_BYTE, zeros.data());
    GreyPass(512, 0.5f);
    EXPECT_EQ(BlackRowsAtTheTop(showfix::ReadSlot(kSlot).rgb, 512), 512 - kTestWindowHeight);
}

TEST_F(OffscreenPassesTest, APassEndsOnTheTargetDrawnIntoBeforeIt) {
    UsePassFramebuffers(PassFramebuffers::Always);
    // The outer pass holds its picture while an inner one draws and copies.
    BeginOffscreenPass(512, 512);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GreyPass(256, 0.25f);
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 256, 256}));  // the caller sets it back
    glViewport(0, 0, 512, 512);
    unsigned char p[4] = {};
    glReadPixels(500, 500, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(DrawPixelScale(), 1);
    EndOffscreenPass();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(showfix::ReadSlot(kSlot).rgb[0], 64, 1);

    // Back on the window: what is cleared there is read back there.
    SetPictureViewport();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glReadPixels(kTestWindowWidth - 1, kTestWindowHeight - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[0], 0);
}

namespace {

// A white triangle on black with a long slanted edge, over the picture.
void SlantedEdge() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    SetPictureViewport();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    glVertex2f(-0.9f, -0.9f);
    glVertex2f(0.9f, -0.7f);
    glVertex2f(-0.6f, 0.9f);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// The distinct red levels of the window's back buffer.
std::set<int> WindowLevels() {
    std::vector<unsigned char> rgba(static_cast<size_t>(kTestWindowWidth) * kTestWindowHeight * 4);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::set<int> levels;
    for (size_t i = 0; i < rgba.size(); i += 4) levels.insert(rgba[i]);
    return levels;
}

}  // namespace

TEST_F(OffscreenPassesTest, ASupersampledEdgeHoldsIntermediateLevels) {
    SlantedEdge();
    EXPECT_EQ(WindowLevels(), (std::set<int>{0, 255}));

    SetSupersampleFactor(2);
    BeginSupersampledFrame();
    ASSERT_EQ(ActiveSupersampleFactor(), 2);
    const PictureRect big = ScreenPicture();
    EXPECT_EQ(big.width, 2 * kTestWindowWidth);
    EXPECT_EQ(big.height, 2 * kTestWindowHeight);
    EXPECT_EQ(DrawPixelScale(), 2);
    // A pass inside the frame keeps its own size, and its pixels are its own.
    BeginOffscreenPass(512, 512);
    EXPECT_EQ(DrawPixelScale(), 1);
    EndOffscreenPass();
    SlantedEdge();
    ResolveSupersampledFrame();
    EXPECT_EQ(ActiveSupersampleFactor(), 1);
    EXPECT_EQ(ScreenPicture().width, kTestWindowWidth);
    const std::set<int> levels = WindowLevels();
    EXPECT_TRUE(levels.count(0) && levels.count(255));
    // Edge pixels a quarter, half and three quarters covered.
    EXPECT_TRUE(levels.count(64) && levels.count(128) && levels.count(191));
    EXPECT_GT(levels.size(), 2u);
    for (const int level : levels) EXPECT_TRUE(level % 64 == 0 || level == 191 || level == 255) << level;
}
