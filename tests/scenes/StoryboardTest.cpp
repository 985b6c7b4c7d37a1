#include "scenes/Storyboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "display/CutTransitions.h"
#include "display/GLWindow.h"
#include "display/Screenshots.h"
#include "display/SceneClock.h"
#include "launcher/LoadManifest.h"
#include "platform/GL.h"
#include "scenes/SceneLoop.h"
#include "scenes/ShowFixture.h"
#include "textures/TextureTable.h"

namespace {

using showfix::ShowSession;

TEST(Storyboard, ElevenScenesLastFiveMinutesFortySixSeconds) {
    const char* names[] = {"SceneForestRun", "SceneRemembrance", "SceneTitle",
                           "SceneMatrixCredits", "SceneGrotto", "SceneTears",
                           "SceneSlowDeath", "SceneParadise", "SceneBlueSky",
                           "SceneReunion", "SceneEndCredits"};
    const float screen[] = {49, 33, 14, 21, 21, 8, 24, 26, 8, 40, 102};
    const size_t cuts[] = {5, 6, 0, 0, 3, 2, 5, 4, 0, 7, 0};
    const int captures[] = {15, 1, -1, -1, 1, -1, -1, -1, -1, -1, -1};
    double total = 0;
    for (int n = 1; n <= kSceneCount; ++n) {
        const SceneSpec& s = StoryboardScene(n);
        const size_t i = static_cast<size_t>(n - 1);
        EXPECT_EQ(s.number, n);
        EXPECT_STREQ(s.name, names[i]);
        EXPECT_NEAR(s.ScreenTime(), screen[i], 1e-4) << n;
        EXPECT_EQ(s.cuts.size(), cuts[i]) << n;
        EXPECT_EQ(s.endCaptureSlot, captures[i]) << n;
        for (size_t k = 0; k < s.cuts.size(); ++k) {
            EXPECT_GT(s.cuts[k].time, k ? s.cuts[k - 1].time : 0.0f) << n;
            EXPECT_LT(s.cuts[k].time, s.duration) << n;
            EXPECT_GE(s.cuts[k].kind, 0);
            EXPECT_LE(s.cuts[k].kind, 5);
        }
        total += s.ScreenTime();
    }
    EXPECT_NEAR(total, 5 * 60 + 46, 1e-3);
    // The title scene reads its timelines from 200 to 214 s.
    EXPECT_FLOAT_EQ(StoryboardScene(3).clockStart, 200.0f);
    EXPECT_FLOAT_EQ(StoryboardScene(3).duration, 214.0f);
    EXPECT_FLOAT_EQ(StoryboardScene(8).clockStart, 0.2f);
    // The reunion's cut kinds.
    std::vector<int> kinds;
    for (const SceneCut& c : StoryboardScene(10).cuts) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<int>{1, 3, 2, 0, 1, 4, 2}));
}

// The projection's near and far planes, from its matrix.
std::pair<double, double> NearFar() {
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    const double a = m[10], b = m[14];
    return {b / (a - 1.0), b / (a + 1.0)};
}

struct SceneFrames {
    std::vector<int> scenes;       // scene of each presented frame
    std::vector<float> times;      // its clock time
};
SceneFrames g_frames;
int g_abortScene = 0;
float g_abortAt = 0.0f;

void Record(int scene, const SceneClock& clock) {
    g_frames.scenes.push_back(scene);
    g_frames.times.push_back(clock.elapsed);
    if (scene == g_abortScene && clock.elapsed >= g_abortAt) g_abortFlag = true;
}

// The scenes borrow the manifest's assets: the stub data set is loaded
// first, as the show loads its own.
class StoryboardRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.Ready());
        LoadDemo();
        loaded_ = true;
        g_frames = {};
        g_abortScene = 0;
        SetSceneFrameObserver(Record);
    }
    void TearDown() override {
        SetSceneFrameObserver(nullptr);
        glClearColor(0, 0, 0, 0);
        g_abortFlag = false;
        if (loaded_) FreeDemo();
    }
    // Slots 1 and 15 filled with magenta, which no end capture draws.
    static void MarkSlots() {
        std::vector<unsigned char> rgb(512 * 512 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = 255;
            rgb[i + 2] = 255;
        }
        for (int slot : {1, 15}) {
            glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        }
    }
    // The colour of a slot's centre texel.
    static std::vector<int> SlotCentre(int slot) {
        std::vector<unsigned char> rgb(512 * 512 * 3);
        glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        const size_t i = (256 * 512 + 256) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    static bool Marked(int slot) { return SlotCentre(slot) == std::vector<int>{255, 0, 255}; }
    showfix::StubShowData data_{"storyboard"};
    ShowSession session_{10};
    bool loaded_ = false;
};

TEST_F(StoryboardRun, AbortedBeforeTheShowEveryScenesReturnsAtOnceButTheEndCapturesAreTaken) {
    MarkSlots();
    g_abortFlag = true;
    RunStoryboard(0);
    EXPECT_TRUE(g_frames.scenes.empty());
    // Scenes 1, 2 and 5 captured their last shot all the same.
    EXPECT_FALSE(Marked(15));
    EXPECT_FALSE(Marked(1));
    // The last lens set was the common one of scene 7's set-up (and of scene
    // 6's exit): 45 degrees, 2 to 1000.
    auto [n, f] = NearFar();
    EXPECT_NEAR(n, 2.0, 1e-3);
    EXPECT_NEAR(f, 1000.0, 0.5);
}

TEST_F(StoryboardRun, AbortInTheFirstSceneEndsItAtTheNextCheckAndUnwindsTheRest) {
    MarkSlots();
    g_abortScene = 1;
    g_abortAt = 1.0f;
    RunStoryboard(0);
    // Scene 1 ran 0, 0.1, ... 1.0 s; nothing after.
    ASSERT_EQ(g_frames.scenes.size(), 11u);
    for (int s : g_frames.scenes) EXPECT_EQ(s, 1);
    EXPECT_NEAR(g_frames.times.back(), 1.0f, 1e-4);
    EXPECT_TRUE(g_showRunning);
    // Its end capture (and those of scenes 2 and 5) still replaced the slots.
    EXPECT_FALSE(Marked(15));
    EXPECT_FALSE(Marked(1));
}

// A scene's clock ends with the scene: frames presented after it (the
// teardown's console lines) are no longer matched against its screenshots.
TEST_F(StoryboardRun, FramesAfterASceneBelongToNoScene) {
    RunStoryboard(6);
    const std::filesystem::path late =
        std::filesystem::temp_directory_path() / ("mirelune-late-" + std::to_string(getpid()) + ".png");
    ScheduleScreenshot({6, 0.0f, late.string()});
    CaptureDueScreenshots();
    EXPECT_EQ(PendingScreenshots(), 1);
    EXPECT_FALSE(std::filesystem::exists(late));
    std::filesystem::remove(late);
    ClearScreenshots();
}

TEST_F(StoryboardRun, OneScenePlaysAloneForItsWholeLengthWithItsCuts) {
    RunStoryboard(6);
    // 8 s at ten frames a second, 0 to 8 inclusive; the two cut captures
    // are not presented.
    ASSERT_EQ(g_frames.scenes.size(), 81u);
    for (int s : g_frames.scenes) EXPECT_EQ(s, 6);
    EXPECT_NEAR(g_frames.times.front(), 0.0f, 1e-5);
    EXPECT_NEAR(g_frames.times.back(), 8.0f, 1e-4);
    EXPECT_TRUE(CutList.done[0]);
    EXPECT_TRUE(CutList.done[1]);
    // A run of one scene is the show running, as a full run is from its
    // first frame: a click in fullscreen ends it.
    EXPECT_TRUE(g_showRunning);
    // The tears scene gives the common lens back when it ends.
    auto [n, f] = NearFar();
    EXPECT_NEAR(n, 2.0, 1e-3);
    EXPECT_NEAR(f, 1000.0, 0.5);
}

TEST_F(StoryboardRun, TheTitleSceneRunsItsClockFrom200To214) {
    RunStoryboard(3);
    ASSERT_EQ(g_frames.scenes.size(), 141u);
    EXPECT_NEAR(g_frames.times.front(), 200.0f, 1e-3);
    EXPECT_NEAR(g_frames.times.back(), 214.0f, 1e-3);
}

// The tears scene draws with near 1, far 4096; aborted half-way it still
// leaves the common lens for whatever runs next.
std::pair<double, double> g_tearsLens;
TEST_F(StoryboardRun, AnAbortedTearsSceneStillGivesTheCommonLensBack) {
    g_abortScene = 6;
    g_abortAt = 3.0f;
    SetSceneFrameObserver([](int scene, const SceneClock& clock) {
        g_tearsLens = NearFar();
        Record(scene, clock);
    });
    RunStoryboard(6);
    EXPECT_TRUE(g_abortFlag);
    EXPECT_NEAR(g_frames.times.back(), 3.0f, 1e-4);
    EXPECT_NEAR(g_tearsLens.first, 1.0, 1e-3);
    EXPECT_NEAR(g_tearsLens.second, 4096.0, 2.0);
    auto [n, f] = NearFar();
    EXPECT_NEAR(n, 2.0, 1e-3);
    EXPECT_NEAR(f, 1000.0, 0.5);
}

}  // namespace
