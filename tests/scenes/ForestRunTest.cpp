// The forest run: which camera drives each frame, which girl is drawn, the
// fall's timing, the banner, the design switch and the end capture, on a
// small forest of the test's own.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "display/CutTransitions.h"
#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "display/Screenshots.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mdk.h"
#include "meshes/MdkWriter.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "paths/PathWriters.h"
#include "platform/GL.h"
#include "scenes/SceneForestRun.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "scenes/ShowFixture.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "textures/TextureTable.h"
#include "world/CMap.h"
#include "world/WorldWriters.h"

namespace {

using namespace meshfix;

// ---- the test's forest --------------------------------------------------------
//
// A flat 384 x 384 map (ground 0) lit full except for two marked places: the
// band under the girl path (shade 160) and the cell where the girl falls
// (shade 100). The girl path runs straight along +x, 60 units up:
// P(u) = (9000 + 79 u, 60, 8000). The camera animation glides along x while
// looking at the place of the fall: eye (11000 + t, 120, 8834), target the
// fall. The running girl is a red box reaching forward, the falling girl a
// blue cube that is small until the last frame of her fall (frame 15 of 16
// at 10 a second).

constexpr int kGrid = 384;
constexpr float kSunAngle = 0.3f;
constexpr uint8_t kPathShade = 160;
constexpr uint8_t kFallShade = 100;

CVector StraightPath(float u) { return {9000.0f + 79.0f * u, 60.0f, 8000.0f}; }
CVector FileEye(float t) { return {11000.0f + t, 120.0f, 8834.0f}; }
const CVector kFall{11174.21f, 58.27f, 8834.44f};

// The eight corners of a box over x -a..a, y y0..y1, z z0..z1 (a
// character's model space: forward along +y, up along -z).
std::vector<CVector> BoxCorners(float a, float y0, float y1, float z0, float z1) {
    std::vector<CVector> v;
    for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? a : -a, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
    return v;
}
const std::vector<std::array<uint16_t, 3>> kCubeFaces = {
    {0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
    {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3},
};

// A character of one box object, one frame per box.
void WriteBoxCharacter(const WorkDir& dir, const std::string& name, const std::string& picture,
                       const std::vector<std::vector<CVector>>& boxes) {
    const std::vector<std::array<float, 3>> corners(8, {0, 0, 0});
    dir.Write("base/cube/" + name + ".3ds",
              Main({Editor({SimpleObject("cube", corners, kCubeFaces, picture)})}));
    std::vector<CVector> frames;
    for (const std::vector<CVector>& box : boxes) frames.insert(frames.end(), box.begin(), box.end());
    ASSERT_TRUE(WriteFramesFile("base/cube/" + name + ".frm", static_cast<int32_t>(boxes.size()), 8,
                                frames));
    ShdData shd;
    shd.framesPath = "base/cube/" + name + ".frm";
    shd.folder = "cube/";
    shd.modelPath = "base/cube/" + name + ".3ds";
    shd.fps = 10.0f;
    ASSERT_TRUE(WriteShdFile("base/girl/" + name + ".shd", shd));
}

void WriteForest(const WorkDir& dir) {
    WriteFlatJpeg("base/stub.jpg", 8, 8, 128, 128, 128);
    WriteFlatJpeg("base/cube/red.jpg", 8, 8, 255, 0, 0);
    WriteFlatJpeg("base/cube/blue.jpg", 8, 8, 0, 0, 255);
    WriteFlatJpeg("base/picts/quorvan.jpg", 16, 16, 255, 255, 255);
    WriteFlatJpeg("base/picts/screen.jpg", 16, 16, 255, 255, 255);

    MapFileData map;
    map.gridSize = kGrid;
    map.heightFile = "base/foret/h.raw";
    map.indexFile = "base/foret/i.raw";
    map.shadowMode = 0;
    map.shadeFile = "base/foret/s.shd";
    map.sunAngle = kSunAngle;
    for (std::string& sprite : map.spritePictures) sprite = "base/stub.jpg";
    map.cloudPicture = map.domePicture = "base/stub.jpg";
    map.textures.push_back({"base/stub.jpg"});
    map.placementFile = "base/foret/objects.obj";
    ASSERT_TRUE(WriteMapFile("base/foret/foret.map", map));
    ASSERT_TRUE(WritePlacementFile(map.placementFile, {}));
    const std::vector<uint8_t> flat(static_cast<size_t>(kGrid * kGrid), 0);
    ASSERT_TRUE(WriteRawGrid(map.heightFile, kGrid, flat));
    ASSERT_TRUE(WriteRawGrid(map.indexFile, kGrid, flat));
    std::vector<uint8_t> shade(static_cast<size_t>(kGrid * kGrid), 255);
    for (int row = 248; row <= 252; ++row)
        for (int col = 0; col < kGrid; ++col) shade[static_cast<size_t>(row * kGrid + col)] = kPathShade;
    shade[static_cast<size_t>(276 * kGrid + 349)] = kFallShade;  // (11174.21, 8834.44)
    ASSERT_TRUE(WriteShadeCache(map.shadeFile, kGrid, false, shade));

    CamAnimData anim;
    CamPathData glide;
    glide.name = "base/foret/glide.cmp";
    glide.groundFlag = 0;
    for (float t = -10.0f; t <= 230.0f; t += 10.0f) glide.keys.push_back({FileEye(t), kFall, {0, 1, 0}, t});
    anim.paths.push_back(glide);
    anim.segments.push_back({0.0f, 0});
    anim.endTime = 220.0f;
    ASSERT_TRUE(WriteCamAnimFiles(".", "base/foret/foret.cam", anim));

    std::vector<PathPoint> path;
    for (int i = 0; i <= 45; ++i) path.push_back({StraightPath(static_cast<float>(i)), static_cast<float>(i)});
    ASSERT_TRUE(WritePathFile("base/foret/girl.pat", path));

    WriteBoxCharacter(dir, "girl_foret", "red.jpg", {BoxCorners(6, -5, 20, -25, 0)});
    std::vector<std::vector<CVector>> fall(15, BoxCorners(6, -6, 6, -6, 6));
    fall.push_back(BoxCorners(14, -14, 14, -14, 14));
    WriteBoxCharacter(dir, "girl_down", "blue.jpg", fall);
}

// ---- what a frame shows ---------------------------------------------------------

struct Rgb {
    int r, g, b;
};

struct Colours {
    int red = 0;   // pixels of the running girl
    int blue = 0;  // pixels of the fallen girl
    int blueLevel = 0;  // the brightest blue seen
    int redLevel = 0;
};

Colours Classify(const std::vector<uint8_t>& rgb) {
    Colours c;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        if (r > 40 && r > 2 * g + 20 && r > 2 * b + 20) {
            ++c.red;
            c.redLevel = std::max(c.redLevel, r);
        }
        if (b > 40 && b > 2 * r + 20 && b > 2 * g + 20) {
            ++c.blue;
            c.blueLevel = std::max(c.blueLevel, b);
        }
    }
    return c;
}

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> rgb(static_cast<size_t>(kTestWindowWidth * kTestWindowHeight * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

std::vector<uint8_t> ReadSlot(int slot) { return showfix::ReadSlot(slot).rgb; }

// A PNG as RGB rows, bottom row first like glReadPixels.
std::vector<uint8_t> ReadPng(const std::string& path) {
    std::vector<uint8_t> rgb;
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return rgb;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(raw);
    if (!s) return rgb;
    for (int y = s->h - 1; y >= 0; --y) {
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        rgb.insert(rgb.end(), row, row + s->w * 3);
    }
    SDL_FreeSurface(s);
    return rgb;
}

// Mean absolute difference of two frames over rows y0..y1 (bottom first).
double RowsDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int y0, int y1) {
    double sum = 0;
    size_t n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < kTestWindowWidth * 3; ++x) {
            const size_t i = static_cast<size_t>(y * kTestWindowWidth * 3 + x);
            sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
            ++n;
        }
    return n ? sum / static_cast<double>(n) : 0.0;
}

void ExpectVector(const CVector& actual, const CVector& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// ---- the cameras the scene should use -------------------------------------------

enum class Camera { File, Behind, TowardSun, High, Beside };

float PathU(float t) { return (t - 8.8f) / 1.05f; }

CVector Unit(const CVector& v) { return v / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Eye and view direction each camera should have at time t on the test's
// straight path.
std::pair<CVector, CVector> ExpectedView(Camera camera, float t) {
    const float u = PathU(t);
    const CVector along{1, 0, 0};
    switch (camera) {
        case Camera::File:
            return {FileEye(t), Unit(kFall - FileEye(t))};
        case Camera::Behind:
            return {StraightPath(u - 0.6f), along};
        case Camera::TowardSun: {
            const CVector sun{100 * std::cos(kSunAngle), 100 * std::sin(kSunAngle), 0};
            CVector d = sun * 10.0f;
            d.z += 120.0f + 60.0f * std::sin(2.0f * t);
            return {StraightPath(u - 0.5f), Unit(d)};
        }
        case Camera::High: {
            const CVector eye = StraightPath(u) + CVector(20, 100, 200);
            return {eye, Unit(StraightPath(u + 1) - eye)};
        }
        case Camera::Beside: {
            const CVector eye = StraightPath(u) + CVector(100, 0, -100);
            return {eye, Unit(StraightPath(u + 1) - eye)};
        }
    }
    return {};
}

const char* Name(Camera c) {
    static const char* names[] = {"file", "behind", "toward sun", "high", "beside"};
    return names[static_cast<int>(c)];
}

void ExpectCamera(const CVector& eye, const CVector& target, Camera camera, float t) {
    const auto [expectedEye, view] = ExpectedView(camera, t);
    const std::string what = std::string(Name(camera)) + " at " + std::to_string(t);
    ExpectVector(eye, expectedEye, 0.05f, what + " eye");
    if (camera == Camera::File) {
        ExpectVector(target, kFall, 0.05f, what + " target");
    } else {
        // The scripted target lies one unit from the eye.
        ExpectVector(target - eye, view, 1e-3f, what + " view");
    }
}

// ---- fixture --------------------------------------------------------------------

class ForestRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session_.Ready());
        WriteForest(dir_);
        for (int slot : {1, 15, 16, 18}) CreateEmptyTexture(MainTextures, 512, 512, 3, GL_RGB, slot);
        LoadTexture(MainTextures, "base/picts/screen.jpg", 2);
        LoadTexture(MainTextures, "base/picts/quorvan.jpg", 14);
        const size_t before = session_.Messages().Messages().size();
        for (int row : kRows) LoadManifestRow(row);
        ASSERT_NE(DemoAssets.foretMap, nullptr);
        ASSERT_EQ(DemoAssets.foretGirlPath->pointCount, 46);
        ASSERT_EQ(DemoAssets.girlDown->frameCount, 16);
        ASSERT_EQ(DemoAssets.foretMap->camera->segmentCount, 1);
        // Only the sky meshes, which the test's forest has none of, are missing.
        const auto& messages = session_.Messages().Messages();
        for (size_t i = before; i < messages.size(); ++i)
            EXPECT_NE(messages[i].second.find("base/meshes/"), std::string::npos) << messages[i].second;
        // The scenes play after the console has gone.
        DestroyLoadingConsole();
        shotClock_.Start(49.0f);
        DemoAssets.foretMap->clock = &shotClock_;
        DemoAssets.foretMap->camera->clock = &shotClock_;
        DemoAssets.foretMap->camera->groundMode = 0;
        SetSceneProjection({45.0f, 2.0f, 1500.0f});
        DemoSettings.design = true;
        g_frames.clear();
    }
    void TearDown() override {
        SetSceneFrameObserver(nullptr);
        ClearScreenshots();
        g_abortFlag = false;
        for (int row : kRows) FreeManifestRow(row);
        DemoSettings.design = true;
    }

    // One shot of the scene at time t, read back.
    Colours ShotAt(float t) {
        shotClock_.elapsed = t;
        DemoAssets.foretMap->clock = &shotClock_;
        DemoAssets.foretMap->camera->clock = &shotClock_;
        ClearFrame();
        ForestRunShot(shotClock_);
        return Classify(ReadFrame());
    }
    const CCamera& Cam() const { return *DemoAssets.foretMap->camera; }

    struct Frame {
        CVector eye, target;
    };
    static std::map<int, Frame> g_frames;  // by milliseconds of scene time
    static float g_abortAt;
    static void Record(int scene, const SceneClock& clock) {
        if (scene != 1) return;
        const CCamera& c = *DemoAssets.foretMap->camera;
        g_frames[static_cast<int>(std::lround(clock.elapsed * 1000.0f))] = {c.eye, c.target};
        if (g_abortAt > 0 && clock.elapsed >= g_abortAt) g_abortFlag = true;
    }
    void Play(float abortAt = 0.0f) {
        g_abortAt = abortAt;
        SetSceneFrameObserver(Record);
        SceneForestRun();
        SetSceneFrameObserver(nullptr);
    }

    static constexpr int kRows[] = {2, 3, 4, 5, 6, 18};
    WorkDir dir_{"forestrun"};
    showfix::ShowSession session_{2};
    SceneClock shotClock_;
};

std::map<int, ForestRun::Frame> ForestRun::g_frames;
float ForestRun::g_abortAt = 0.0f;

// ---- the shots --------------------------------------------------------------------

TEST_F(ForestRun, EachTimeHasItsCameraAndItsGirl) {
    const struct {
        float t;
        Camera camera;
        bool running, fallen;
    } cases[] = {
        {0.0f, Camera::File, false, false},
        {19.9f, Camera::File, false, false},
        {20.0f, Camera::File, false, false},     // still the flight
        {20.1f, Camera::Behind, true, false},
        {27.9f, Camera::Behind, true, false},
        {28.0f, Camera::TowardSun, true, false},
        {32.4f, Camera::TowardSun, true, false},
        {32.5f, Camera::High, true, false},
        {41.9f, Camera::High, true, false},
        {42.0f, Camera::Beside, true, false},
        {45.9f, Camera::Beside, true, false},
        {46.0f, Camera::File, false, true},      // animated again, and she lies fallen
        {49.0f, Camera::File, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        const Colours seen = ShotAt(c.t);
        ExpectCamera(Cam().eye, Cam().target, c.camera, c.t);
        EXPECT_EQ(seen.red > 200, c.running) << seen.red;
        EXPECT_EQ(seen.blue > 200, c.fallen) << seen.blue;
        // Each tinted by the shade under her.
        if (c.running) {
            EXPECT_NEAR(seen.redLevel, kPathShade, 8);
        }
        if (c.fallen) {
            EXPECT_NEAR(seen.blueLevel, kFallShade, 8);
        }
    }
}

TEST_F(ForestRun, TheFallPlaysOnceFromFortySixAndHoldsItsLastPose) {
    // Small while she falls, the big last pose from 47.5 s on.
    const struct {
        float t;
        bool lastPose;
    } cases[] = {{46.0f, false}, {47.0f, false}, {47.4f, false}, {47.5f, true}, {48.0f, true}, {49.0f, true}};
    for (const auto& c : cases) {
        const Colours seen = ShotAt(c.t);
        ASSERT_GT(seen.blue, 200) << c.t;
        EXPECT_EQ(seen.blue > 4000, c.lastPose) << c.t << ": " << seen.blue;
    }
}

TEST_F(ForestRun, RunningGirlFacesHerWayAlongThePath) {
    // Seen from above with x to the right: her body reaches 20 units ahead
    // of her position and 5 behind, so she faces +x, the way the path runs.
    shotClock_.elapsed = 25.0f;
    CVector p = StraightPath(PathU(25.0f) + 0.6f);
    p.y -= 20.0f;
    OrthoBox box(-50, 50, -50, 50, 200);
    auto polygons = CapturePolygons([&] {
        glLoadIdentity();
        glRotatef(90.0f, 1.0f, 0.0f, 0.0f);  // world y toward the viewer, z down the screen
        glTranslatef(-p.x, -p.y, -p.z);
        RunningGirl(shotClock_);
    });
    ASSERT_FALSE(polygons.empty());
    double ahead = -1e9, behind = 1e9, side = 0, high = -1e9, low = 1e9;
    for (const FeedbackPolygon& polygon : polygons) {
        for (const FeedbackVertex& v : polygon) {
            ahead = std::max(ahead, box.X(v));
            behind = std::min(behind, box.X(v));
            side = std::max(side, std::fabs(box.Y(v)));
            high = std::max(high, box.Z(v));
            low = std::min(low, box.Z(v));
        }
    }
    EXPECT_NEAR(ahead, 20.0, 0.1);
    EXPECT_NEAR(behind, -5.0, 0.1);
    EXPECT_NEAR(side, 6.0, 0.1);
    // Upright, her feet on her position (20 under the path), 25 tall.
    EXPECT_NEAR(high, 25.0, 0.1);
    EXPECT_NEAR(low, 0.0, 0.1);
}

// ---- the whole scene --------------------------------------------------------------

TEST_F(ForestRun, SetUpsChangeOnTheFrameThatReachesTheirCut) {
    Play();
    // 2 frames a second: every boundary is reached by a frame, which the cut
    // draws unseen at the time before; the next frame at the boundary shows.
    ASSERT_EQ(g_frames.size(), 99u);  // 0, 0.5, ..., 49
    const struct {
        float t;
        Camera camera;
    } cases[] = {
        {0.0f, Camera::File},       {19.5f, Camera::File},      {20.0f, Camera::File},
        {20.5f, Camera::Behind},    {27.5f, Camera::Behind},    {28.0f, Camera::TowardSun},
        {32.0f, Camera::TowardSun}, {32.5f, Camera::High},      {41.5f, Camera::High},
        {42.0f, Camera::Beside},    {45.5f, Camera::Beside},    {46.0f, Camera::File},
        {49.0f, Camera::File},
    };
    for (const auto& c : cases) {
        const auto it = g_frames.find(static_cast<int>(std::lround(c.t * 1000.0f)));
        ASSERT_NE(it, g_frames.end()) << c.t;
        ExpectCamera(it->second.eye, it->second.target, c.camera, c.t);
    }
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(CutList.done[i]) << i;
    EXPECT_TRUE(g_showRunning);
    // The map and its camera keep this scene's clock after it.
    EXPECT_NE(DemoAssets.foretMap->clock, &shotClock_);
    EXPECT_EQ(DemoAssets.foretMap->clock, DemoAssets.foretMap->camera->clock);
}

TEST_F(ForestRun, EndCaptureShowsTheFallenGirlInHerLastPose) {
    Play();
    const Colours slot = Classify(ReadSlot(15));
    EXPECT_EQ(slot.red, 0);
    EXPECT_GT(slot.blue, 6000) << slot.blue;  // the big last pose, on a 512 x 512 picture
    // The camera is animated at the clock's last time: the update that ended
    // the loop, half a second past the end at 2 frames a second.
    ExpectVector(Cam().eye, FileEye(49.5f), 0.05f, "eye");
}

TEST_F(ForestRun, EndCaptureAfterAnAbortStillShowsTheFallenGirl) {
    Play(30.0f);
    EXPECT_EQ(g_frames.rbegin()->first, 30000);  // no frame after the abort
    const Colours slot = Classify(ReadSlot(15));
    EXPECT_EQ(slot.red, 0);   // never the running girl
    EXPECT_GT(slot.blue, 500);  // but the fallen one, in her first pose
    EXPECT_LT(slot.blue, 4000) << slot.blue;
    ExpectVector(Cam().eye, FileEye(30.0f), 0.05f, "eye");  // animated at the abort time
}

// With design off the frames are the bare shots: no banner, captions,
// grain, scratches or vignette; with design on the banner crosses the middle
// of the flight.
TEST_F(ForestRun, DesignOffShowsTheBareShots) {
    const auto dir = std::filesystem::current_path();
    const float times[] = {0.5f, 6.0f, 15.0f, 25.0f, 44.0f};
    auto schedule = [&](const std::string& prefix) {
        ClearScreenshots();
        for (float t : times)
            ScheduleScreenshot({1, t, (dir / (prefix + std::to_string(static_cast<int>(t * 10)) + ".png")).string()});
    };
    DemoSettings.design = false;
    schedule("off");
    Play();
    ASSERT_EQ(PendingScreenshots(), 0);
    DemoSettings.design = true;
    schedule("on");
    Play();
    ASSERT_EQ(PendingScreenshots(), 0);
    ASSERT_FALSE(ScreenshotsFailed());

    for (float t : times) {
        SCOPED_TRACE(testing::Message() << "t = " << t);
        const std::string n = std::to_string(static_cast<int>(t * 10)) + ".png";
        const std::vector<uint8_t> off = ReadPng((dir / ("off" + n)).string());
        const std::vector<uint8_t> on = ReadPng((dir / ("on" + n)).string());
        ASSERT_EQ(off.size(), static_cast<size_t>(kTestWindowWidth * kTestWindowHeight * 3));
        ASSERT_EQ(on.size(), off.size());
        ShotAt(t);
        std::vector<uint8_t> bare = ReadFrame();
        if (t < 1.0f) {
            // The fade from black plays either way.
            for (uint8_t& v : bare) v = static_cast<uint8_t>(v * t + 0.5f);
        }
        EXPECT_LT(RowsDifference(off, bare, 0, kTestWindowHeight - 1), 1.5);
        // Design on: film layers everywhere; the banner over rows 202..278
        // (y -0.27..0.27 on the picture plane, waving in depth) at 6 s only.
        const double banner = RowsDifference(on, bare, 225, 255);
        const double elsewhere = RowsDifference(on, bare, 20, 60);
        EXPECT_GT(elsewhere, 0.5);  // the grain
        if (t == 6.0f) {
            EXPECT_GT(banner, elsewhere + 40.0);
        } else if (t == 0.5f) {
            EXPECT_LT(banner, elsewhere + 10.0);  // before the banner
        }
    }
}

// ---- the banner -------------------------------------------------------------------

TEST(ForestRunBanner, LevelRisesHoldsAndFalls) {
    const std::pair<float, float> cases[] = {{2.0f, 0.0f}, {3.0f, 0.5f}, {4.0f, 1.0f}, {6.0f, 1.0f},
                                             {7.99f, 1.0f}, {8.0f, 1.0f}, {9.0f, 0.5f}, {9.99f, 0.005f}};
    for (auto [t, level] : cases) EXPECT_NEAR(forestrun::BannerLevel(t), level, 1e-4) << t;
    EXPECT_FLOAT_EQ(forestrun::FallTime(45.0f), -1.0f);
    EXPECT_FLOAT_EQ(forestrun::FallTime(47.5f), 1.5f);
    EXPECT_FLOAT_EQ(forestrun::FallTime(48.9f), 1.5f);
}

TEST(ForestRunBanner, WavesInDepthAndShadesByNearness) {
    ASSERT_TRUE(EnsureGLTestContext());
    OrthoBox box(-4, 4, -3, 3, 10);
    const float s = 0.7f, a = 0.8f;
    auto polygons = CapturePolygons([&] { WavingBanner(a, s); });
    // 200 cells, each a quad or two triangles.
    ASSERT_TRUE(polygons.size() == 200u || polygons.size() == 400u) << polygons.size();
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (const FeedbackPolygon& p : polygons) {
        for (const FeedbackVertex& v : p) {
            const double x = box.X(v), y = box.Y(v), z = box.Z(v) + 1.6;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
            const double depth = std::sin(4 * s + 12 * y) / 8 + std::cos(4 * s + 6 * x) / 8 - 2;
            ASSERT_NEAR(z, depth, 2e-3) << x << "," << y;
            const double level = std::clamp(a * std::pow(2 * (depth + 2.45), 2), 0.0, 1.0);
            ASSERT_NEAR(v.r, level, 3e-3);
            ASSERT_NEAR(v.a, level >= 0.5 ? 1 - 2 * (level - 0.5) : 1.0, 3e-3);
            // The picture's top row along the strip's top edge.
            ASSERT_NEAR(v.s, (x + 2) / 4, 1e-3);
            ASSERT_NEAR(v.t, 1 - (y + 0.27) / 0.54, 1e-3);
        }
    }
    EXPECT_NEAR(left, -2, 1e-3);
    EXPECT_NEAR(right, 2, 1e-3);
    EXPECT_NEAR(bottom, -0.27, 1e-3);
    EXPECT_NEAR(top, 0.27, 1e-3);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

}  // namespace
