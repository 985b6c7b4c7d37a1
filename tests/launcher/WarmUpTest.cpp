// The warm-up rehearses the scenes and leaves nothing behind: the GL state,
// the pseudo-random sequence, the render targets and the tables are as it
// found them, and the show draws the same pictures after it as without it.
#include "launcher/WarmUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "display/CutTransitions.h"
#include "display/GLWindow.h"
#include "display/Screenshots.h"
#include "display/ScreenOverlays.h"
#include "effects/Metaballs.h"
#include "launcher/LoadManifest.h"
#include "math/Random.h"
#include "platform/GL.h"
#include "scenes/SceneLoop.h"
#include "scenes/ShowFixture.h"
#include "scenes/Storyboard.h"
#include "support/GLTestContext.h"
#include "textures/TextureTable.h"

namespace {

using showfix::ReadSlot;
using showfix::ShowSession;
using showfix::SlotPicture;
using showfix::StubShowData;

// Every row and the steps after them: the assets as LoadDemo leaves them,
// without its music fade (and so without its warm-up).
void LoadRows() {
    for (int n = 1; n <= kManifestRows; ++n) LoadManifestRow(n);
    FinishLoading();
}

// A wide sample of the GL state a scene can find and change: switches,
// blending, depth, alpha and fog settings, the texture environment of both
// units, the bound textures, the current colour, line width, viewport,
// scissor box, clear colour and every matrix.
std::vector<double> GLStateSample() {
    std::vector<double> s;
    auto ints = [&](GLenum e, int n) {
        GLint v[16] = {};
        glGetIntegerv(e, v);
        for (int i = 0; i < n; ++i) s.push_back(v[i]);
    };
    auto floats = [&](GLenum e, int n) {
        GLfloat v[16] = {};
        glGetFloatv(e, v);
        for (int i = 0; i < n; ++i) s.push_back(v[i]);
    };
    for (GLenum e : {GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_FOG, GL_LIGHTING,
                     GL_SCISSOR_TEST, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_LIGHT0, GL_LIGHT1,
                     GL_NORMALIZE, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_FRAGMENT_PROGRAM_ARB,
                     GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_VERTEX_ARRAY, GL_COLOR_ARRAY,
                     GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY})
        s.push_back(glIsEnabled(e));
    for (GLenum e : {GL_BLEND_SRC, GL_BLEND_DST, GL_DEPTH_FUNC, GL_DEPTH_WRITEMASK, GL_ALPHA_TEST_FUNC,
                     GL_FOG_MODE, GL_SHADE_MODEL, GL_MATRIX_MODE, GL_ACTIVE_TEXTURE_ARB,
                     GL_CLIENT_ACTIVE_TEXTURE_ARB, GL_FOG_COORDINATE_SOURCE_EXT,
                     GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT, GL_CULL_FACE_MODE, GL_FRONT_FACE,
                     GL_COLOR_MATERIAL_PARAMETER, GL_LIGHT_MODEL_TWO_SIDE, GL_TEXTURE_BINDING_2D})
        ints(e, 1);
    ints(GL_POLYGON_MODE, 2);
    floats(GL_POINT_SIZE, 1);
    floats(GL_DEPTH_RANGE, 2);
    floats(GL_LIGHT_MODEL_AMBIENT, 4);
    ints(GL_VIEWPORT, 4);
    ints(GL_SCISSOR_BOX, 4);
    floats(GL_CURRENT_COLOR, 4);
    floats(GL_COLOR_CLEAR_VALUE, 4);
    floats(GL_FOG_COLOR, 4);
    floats(GL_FOG_START, 1);
    floats(GL_FOG_END, 1);
    floats(GL_ALPHA_TEST_REF, 1);
    floats(GL_LINE_WIDTH, 1);
    floats(GL_MODELVIEW_MATRIX, 16);
    floats(GL_PROJECTION_MATRIX, 16);
    GLint active = GL_TEXTURE0_ARB;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    for (GLenum unit : {GL_TEXTURE0_ARB, GL_TEXTURE1_ARB}) {
        ext::glActiveTextureARB(unit);
        s.push_back(glIsEnabled(GL_TEXTURE_2D));
        ints(GL_TEXTURE_BINDING_2D, 1);
        floats(GL_TEXTURE_MATRIX, 16);
        GLint env[4] = {};
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env[0]);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &env[1]);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, &env[2]);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, &env[3]);
        s.insert(s.end(), std::begin(env), std::end(env));
    }
    ext::glActiveTextureARB(static_cast<GLenum>(active));
    return s;
}

// Some state of its own that no scene leaves behind, so that "as it was"
// cannot be mistaken for "as the scenes leave it".
void SetOddState() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.25f, -0.5f, -3.0f);
    glColor4f(0.3f, 0.6f, 0.9f, 0.5f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glClearColor(0.1f, 0.2f, 0.3f, 0.0f);
    glLineWidth(3.0f);
    glBindTexture(GL_TEXTURE_2D, MainTextures[7]);
}

// Equal samples, or which entries differ.
void ExpectSameState(const std::vector<double>& now, const std::vector<double>& before) {
    ASSERT_EQ(now.size(), before.size());
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], before[i]) << "GL state entry " << i;
}

// What the blobby surface draws from: its counts and balls, the samples and
// cells of its grid (a cell as the sample indices of its corners) and its
// triangles.
std::vector<double> MetaballsInUse(const MetaballRecord& f) {
    std::vector<double> s = {double(f.ballCount), double(f.gridSize), double(f.triangleCount)};
    for (const MetaBall& b : f.balls) s.insert(s.end(), {b.strength, b.x, b.y, b.z});
    const int n = std::clamp(f.gridSize, 0, MetaballRecord::kMaxGrid);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const MetaballSample& m = f.samples[i][j][k];
                s.insert(s.end(), {m.x, m.y, m.z, m.value});
            }
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j)
            for (int k = 0; k + 1 < n; ++k)
                for (const MetaballSample* corner : f.cells[i][j][k]) s.push_back(double(corner - &f.samples[0][0][0]));
    for (int t = 0; t < std::clamp(f.triangleCount, 0, MetaballRecord::kTriangleSlots); ++t)
        for (const CVector& v : f.triangles[t].v) s.insert(s.end(), {v.x, v.y, v.z});
    return s;
}

std::vector<int> NextRandoms(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(Rand());
    return v;
}

// A render target's picture, read without moving the binding or the pixel
// store that the state samples hold.
SlotPicture ReadSlotKeepingState(int slot) {
    GLint binding = 0, pack = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    SlotPicture picture = ReadSlot(slot);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(binding));
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return picture;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WarmUpMoments, EachSceneFromItsStartThroughEveryKindOfCutWithinItsClock) {
    for (int n = 1; n <= kSceneCount; ++n) {
        const SceneSpec& scene = StoryboardScene(n);
        const std::vector<float> times = WarmUpMoments(n);
        ASSERT_GE(times.size(), 2u) << n;
        EXPECT_NEAR(times.front(), scene.clockStart, 0.05f) << n;
        for (size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]) << n;
        EXPECT_LE(times.back(), scene.duration) << n;
        // Every kind of cut the scene has is stopped at exactly, and its
        // transition is seen before the next cut.
        for (const SceneCut& cut : scene.cuts) {
            bool kindCaptured = false;
            for (const SceneCut& other : scene.cuts) {
                if (other.kind != cut.kind) continue;
                for (size_t i = 0; i + 1 < times.size(); ++i) {
                    if (times[i] == other.time && times[i + 1] < other.time + scene.transitionLength)
                        kindCaptured = true;
                }
            }
            EXPECT_TRUE(kindCaptured) << "scene " << n << " cut at " << cut.time;
        }
    }
}

TEST(ShowWarmUp, RehearsesTheScenesAndPutsBackTheGLStateTheSequenceTheTargetsAndTheTables) {
    StubShowData data("warmup-state");
    ShowSession session;
    ASSERT_TRUE(session.Ready());
    LoadRows();
    ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
    SetOddState();
    showfix::GreySlot(16, 256, 0.25f);

    const std::vector<double> gl = GLStateSample();
    constexpr int kTargets[] = {1, 15, 16, 18};
    std::vector<SlotPicture> targets;
    for (int slot : kTargets) targets.push_back(ReadSlotKeepingState(slot));
    const ScratchTableRecord scratches = ScratchTable;
    const CutListRecord cuts = CutList;
    const std::vector<double> metaballs = MetaballsInUse(MetaballField);
    const unsigned int seed = RandState();
    const std::vector<int> randoms = NextRandoms(50);
    SeedRand(seed);

    {
        ShowWarmUp warmUp;
        // One scene rehearsed: the forest run drew its grain into slot 18 and
        // its end picture into slot 15, yet the GL state and the sequence
        // are already back for the frame the loading console presents next.
        EXPECT_TRUE(warmUp.Step());
        ExpectSameState(GLStateSample(), gl);
        EXPECT_EQ(RandState(), seed);
        EXPECT_NE(ReadSlotKeepingState(18), targets[3]);
        EXPECT_NE(ReadSlotKeepingState(15), targets[1]);
        int steps = 1;
        while (warmUp.Step()) ++steps;
        EXPECT_EQ(steps, kSceneCount - 1);
        warmUp.Finish();
    }

    ExpectSameState(GLStateSample(), gl);
    EXPECT_EQ(NextRandoms(50), randoms);
    for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(ReadSlot(kTargets[i]), targets[i]) << kTargets[i];
    EXPECT_EQ(std::memcmp(&ScratchTable, &scratches, sizeof scratches), 0);
    EXPECT_EQ(std::memcmp(&CutList, &cuts, sizeof cuts), 0);
    EXPECT_EQ(MetaballsInUse(MetaballField), metaballs);
    EXPECT_FALSE(g_showRunning);
    EXPECT_FALSE(SceneRehearsing());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    FreeDemo();
}

// The pictures of a few scenes, each played as in the show after a load
// with or without the warm-up.
std::vector<std::string> ShowPictures(bool warmUp) {
    StubShowData data(warmUp ? "warmup-on" : "warmup-off");
    ShowSession session(10);
    if (!session.Ready()) return {};
    SeedRand(1);
    LoadRows();
    if (warmUp) WarmUpShow();
    ResizeGLScene(kTestWindowWidth, kTestWindowHeight);
    const struct {
        int scene;
        float time;
    } shots[] = {{2, 1.0f}, {2, 14.5f}, {2, 30.0f}, {4, 4.0f},  {4, 13.0f},
                 {6, 0.5f}, {6, 3.0f},  {6, 7.5f},  {10, 2.0f}, {10, 17.0f}, {10, 37.0f}};
    std::vector<std::filesystem::path> files;
    ClearScreenshots();
    for (const auto& s : shots) {
        files.push_back(std::filesystem::current_path() /
                        ("shot-" + std::to_string(s.scene) + "-" + std::to_string(s.time) + ".png"));
        ScheduleScreenshot({s.scene, s.time, files.back().string()});
    }
    for (int scene : {2, 4, 6, 10}) RunStoryboard(scene);
    std::vector<std::string> pictures;
    if (PendingScreenshots() == 0 && !ScreenshotsFailed())
        for (const auto& f : files) pictures.push_back(ReadFile(f));
    ClearScreenshots();
    FreeDemo();
    return pictures;
}

TEST(ShowWarmUp, TheScenesDrawTheSamePicturesAfterAWarmUp) {
    ASSERT_TRUE(EnsureGLTestContext());
    const std::vector<std::string> without = ShowPictures(false);
    const std::vector<std::string> with = ShowPictures(true);
    ASSERT_EQ(without.size(), 11u);
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i) {
        EXPECT_FALSE(without[i].empty()) << i;
        EXPECT_TRUE(with[i] == without[i]) << "picture " << i;
    }
    // The pictures show the scenes, not one empty frame.
    EXPECT_NE(without[0], without[5]);
}

}  // namespace
