#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "display/SceneClock.h"
#include "display/Screenshots.h"
#include "platform/GL.h"
#include "platform/Time.h"
#include "support/GLTestContext.h"

namespace {

// Reads one pixel of a picture file (PNG or JPEG) as RGB.
bool PngPixel(const std::string& path, int x, int y, Uint8 rgb[3], int& w, int& h) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return false;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    w = s->w;
    h = s->h;
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 3;
    rgb[0] = p[0];
    rgb[1] = p[1];
    rgb[2] = p[2];
    SDL_FreeSurface(s);
    return true;
}

TEST(Screenshots, FirstPresentedFrameAtOrAfterTheTimeOfItsScene) {
    ASSERT_TRUE(EnsureGLTestContext());
    platform::UseFixedFrameRate(10);
    auto dir = std::filesystem::temp_directory_path() / "mirelune-shot-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "shot.png").string();
    std::filesystem::remove(path);

    ClearScreenshots();
    ScheduleScreenshot({3, 0.25f, path});
    ScheduleScreenshot({4, 0.0f, (dir / "never.png").string()});

    SceneClock clock;
    clock.Start(1.0f);
    SetShowPosition(3, &clock);
    // Frames at 0.0, 0.1, 0.2 are red, from 0.3 on green: the shot must be
    // the frame at 0.3, with the bottom-left corner where the picture says.
    for (int frame = 0; frame < 6; ++frame) {
        clock.Update();
        bool green = clock.elapsed >= 0.25f;
        glClearColor(green ? 0.0f : 1.0f, green ? 1.0f : 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);  // a blue corner at the bottom left
        glScissor(0, 0, 8, 8);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        PresentFrame();
    }
    glClearColor(0, 0, 0, 0);

    EXPECT_EQ(PendingScreenshots(), 1) << "scene 4 never played";
    EXPECT_FALSE(ScreenshotsFailed());
    Uint8 rgb[3];
    int w = 0, h = 0;
    ASSERT_TRUE(PngPixel(path, 100, 100, rgb, w, h));
    EXPECT_EQ(w, kTestWindowWidth);
    EXPECT_EQ(h, kTestWindowHeight);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 255);
    ASSERT_TRUE(PngPixel(path, 2, h - 3, rgb, w, h));
    EXPECT_EQ(rgb[2], 255) << "rows are written top-down";

    ClearScreenshots();
    platform::UseFixedFrameRate(0);
    std::filesystem::remove_all(dir);
}

// A name ending in .jpg or .jpeg (any case) gets a JPEG of the same
// picture, any other name a PNG; the same frame gives the same JPEG bytes.
TEST(Screenshots, AJpgNameGetsAJpeg) {
    ASSERT_TRUE(EnsureGLTestContext());
    platform::UseFixedFrameRate(10);
    auto dir = std::filesystem::temp_directory_path() / "mirelune-jpeg-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const char* names[] = {"a.jpg", "b.JPEG", "c.png", "d.jpg.png", "e"};
    ClearScreenshots();
    for (const char* n : names) ScheduleScreenshot({3, 0.0f, (dir / n).string()});
    ScheduleScreenshot({3, 0.0f, (dir / "f.jpg").string()});
    SceneClock clock;
    clock.Start(1.0f);
    SetShowPosition(3, &clock);
    clock.Update();
    glClearColor(0.2f, 0.6f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    PresentFrame();
    EXPECT_EQ(PendingScreenshots(), 0);
    EXPECT_FALSE(ScreenshotsFailed());
    auto head = [&](const char* n) {
        std::string bytes(4, '\0');
        std::FILE* f = std::fopen((dir / n).string().c_str(), "rb");
        if (!f) return std::string();
        bytes.resize(std::fread(bytes.data(), 1, 4, f));
        std::fclose(f);
        return bytes;
    };
    const std::string jpeg("\xff\xd8\xff", 3), png("\x89PNG", 4);
    EXPECT_EQ(head("a.jpg").substr(0, 3), jpeg);
    EXPECT_EQ(head("b.JPEG").substr(0, 3), jpeg);
    EXPECT_EQ(head("c.png"), png);
    EXPECT_EQ(head("d.jpg.png"), png);
    EXPECT_EQ(head("e"), png);
    Uint8 rgb[3];
    int w = 0, h = 0;
    ASSERT_TRUE(PngPixel((dir / "a.jpg").string(), 100, 100, rgb, w, h));
    EXPECT_EQ(w, kTestWindowWidth);
    EXPECT_NEAR(rgb[0], 51, 3);
    EXPECT_NEAR(rgb[1], 153, 3);
    EXPECT_NEAR(rgb[2], 255, 3);
    EXPECT_EQ(std::filesystem::file_size(dir / "a.jpg"), std::filesystem::file_size(dir / "f.jpg"));
    ClearScreenshots();
    platform::UseFixedFrameRate(0);
    std::filesystem::remove_all(dir);
}

}  // namespace

// The position frames are matched with, as the page reads it for each frame:
// none before any is set, then the scene and its clock's time, then "no
// scene" on a clock of its own that counts from the change.
TEST(Screenshots, TheShowPositionFollowsTheSceneClock) {
    ClearScreenshots();
    int scene = 99;
    float time = -1.0f;
    EXPECT_FALSE(CurrentShowPosition(scene, time));
    EXPECT_EQ(scene, 99) << "left alone without a position";

    platform::UseFixedFrameRate(10);
    SceneClock clock;
    clock.Start(1.0f);
    SetShowPosition(6, &clock);
    for (int frame = 0; frame < 4; ++frame) {
        platform::AdvanceFrame();
        clock.Update();
    }
    ASSERT_TRUE(CurrentShowPosition(scene, time));
    EXPECT_EQ(scene, 6);
    EXPECT_FLOAT_EQ(time, clock.elapsed);
    EXPECT_NEAR(time, 0.4f, 1e-5f) << "four frames at 10 a second";

    SetShowPosition(kNoScene, nullptr);
    ASSERT_TRUE(CurrentShowPosition(scene, time));
    EXPECT_EQ(scene, kNoScene);
    EXPECT_FLOAT_EQ(time, 0.0f) << "the teardown's own clock starts at the change";

    ClearScreenshots();
    EXPECT_FALSE(CurrentShowPosition(scene, time));
    platform::UseFixedFrameRate(0);
}
