// Scene 1: a girl runs through the forest until she falls.
#include "scenes/SceneForestRun.h"

#include <algorithm>
#include <cmath>

#include "display/SceneClock.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mdk.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "platform/GL.h"
#include "scenes/Actors.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "textures/TextureTable.h"
#include "world/CMap.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::Slide, 12.0f, 18.0f, 0.0f, "Somewhere in France..."},
    {CaptionStyle::TypeTop, 20.0f, 36.0f, 0.0f, "A girl runs as faster as she can"},
    {CaptionStyle::TypeBottom, 25.0f, 41.0f, 0.0f, "trying to escape from her destiny"},
    {CaptionStyle::TypeTop, 30.0f, 46.0f, 0.0f, "Something erupts in her heart"},
    {CaptionStyle::TypeBottom, 35.0f, 51.0f, 0.0f, "burning harder than the sun"},
};

// The path's timing: the girl is at parameter (t - 8.8) / 1.05 + 0.6.
constexpr float kPathStart = 8.8f;
constexpr float kPathSecondsPerUnit = 1.05f;
constexpr float kGirlAhead = 0.6f;     // the girl's lead over the path parameter
constexpr float kHeadingStep = 0.1f;   // path units either side for her heading
constexpr float kPathHeight = 20.0f;   // the path rides this far above the ground

// The camera set-ups between the two animated parts, by start time.
constexpr float kSunShot = 28.0f;      // from behind her, toward the sun
constexpr float kHighShot = 32.5f;     // from high up at her side
constexpr float kSideShot = 42.0f;     // from beside her at her height

// The fall plays once over 1.5 s from 46 s, then holds its last pose.
constexpr float kFallLength = 1.5f;

// The banner: 20 columns by 10 rows over x -2..2, y -0.27..0.27.
constexpr int kBannerSlot = 14;
constexpr int kBannerColumns = 20;
constexpr int kBannerRows = 10;
constexpr float kBannerCell = 0.2f;
constexpr float kBannerRow = 0.054f;
constexpr float kBannerFrom = 2.0f;    // seconds: shown from here ...
constexpr float kBannerUntil = 10.0f;  // ... until here

CMap& Forest() { return *DemoAssets.foretMap; }
const Path& GirlPath() { return *DemoAssets.foretGirlPath; }
CVector P(float u) { return GirlPath().PointAt(u); }

// One banner vertex at (x, y): its depth waves with time, and its colour
// follows the fade-layer rule for a level that peaks where the strip comes
// nearest.
void BannerVertex(float x, float y, float a, float s, float tu, float tv) {
    const float z = std::sin(4.0f * s + 12.0f * y) / 8.0f + std::cos(4.0f * s + 6.0f * x) / 8.0f - 2.0f;
    const float closeness = 2.0f * (z + 2.45f);
    const float level = std::clamp(a * closeness * closeness, 0.0f, 1.0f);
    const float alpha = level >= 0.5f ? 1.0f - 2.0f * (level - 0.5f) : 1.0f;
    glColor4f(level, level, level, alpha);
    glTexCoord2f(tu, tv);
    glVertex3f(x, y, z);
}

}  // namespace

namespace forestrun {

float PathParameter(float t) { return (t - kPathStart) / kPathSecondsPerUnit; }

float FallTime(float t) { return t <= kRunEnd + kFallLength ? t - kRunEnd : kFallLength; }

float BannerLevel(float t) {
    if (t <= 4.0f) return (t - 2.0f) / 2.0f;
    if (t < 8.0f) return 1.0f;
    return 1.0f - (t - 8.0f) / 2.0f;
}

}  // namespace forestrun

void ForestRunCamera(float t) {
    using namespace forestrun;
    CCamera& camera = *Forest().camera;
    if (t <= kRunStart || t >= kRunEnd) {
        camera.Animate();
        return;
    }
    const float u = PathParameter(t);
    CVector eye;
    CVector target;
    if (t < kSunShot) {
        eye = P(u - 0.6f);
        target = P(u + 1.0f);
    } else if (t < kHighShot) {
        eye = P(u - 0.5f);
        target = eye + Forest().skyBox->sunPosition * 10.0f;
        target.z += 120.0f + 60.0f * std::sin(2.0f * t);
    } else if (t < kSideShot) {
        eye = P(u) + CVector(20.0f, 100.0f, 200.0f);
        target = P(u + 1.0f);
    } else {
        eye = P(u) + CVector(100.0f, 0.0f, -100.0f);
        target = P(u + 1.0f);
    }
    CVector view = Normalized(target - eye);
    // A target on the eye has no direction: keep looking the way the camera
    // did rather than hand gluLookAt a degenerate view.
    if (view.x == 0.0f && view.y == 0.0f && view.z == 0.0f) view = Normalized(camera.target - camera.eye);
    camera.eye = eye;
    camera.target = eye + view;
}

void RunningGirl(const SceneClock& clock) {
    const float u = forestrun::PathParameter(clock.elapsed) + kGirlAhead;
    CVector p = P(u);
    p.y -= kPathHeight;
    const CVector a = P(u + kHeadingStep);
    const CVector b = P(u - kHeadingStep);
    const CVector d(b.x - a.x, 0.0f, b.z - a.z);
    float angle = HeadingDegrees(d);
    if (d.x < 0.0f) angle = -angle;
    const CMap& map = Forest();
    SetTerrainShadeColour(map.shade.data(), map.gridSize, map.cellSize, p.x, p.z);
    DemoAssets.girlForet->Draw(p.x, p.y, p.z, 90.0f, 0.0f, 180.0f - angle, &clock);
}

void FallenGirl(const SceneClock& clock) {
    using forestrun::kFallenPosition;
    using forestrun::kFallenRotation;
    SceneClock fall = clock;
    fall.elapsed = forestrun::FallTime(clock.elapsed);
    const CMap& map = Forest();
    SetTerrainShadeColour(map.shade.data(), map.gridSize, map.cellSize, kFallenPosition.x,
                          kFallenPosition.z);
    DemoAssets.girlDown->Draw(kFallenPosition.x, kFallenPosition.y, kFallenPosition.z,
                              kFallenRotation.x, kFallenRotation.y, kFallenRotation.z, &fall);
}

void WavingBanner(float a, float s) {
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.6f);
    glBindTexture(GL_TEXTURE_2D, MainTextures[kBannerSlot]);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int i = 0; i < kBannerRows; ++i) {
        for (int j = 0; j < kBannerColumns; ++j) {
            const float x0 = kBannerCell * static_cast<float>(j) - 2.0f;
            const float x1 = x0 + kBannerCell;
            const float y0 = kBannerRow * static_cast<float>(i) - 0.27f;
            const float y1 = y0 + kBannerRow;
            const float u0 = static_cast<float>(j) / kBannerColumns;
            const float u1 = static_cast<float>(j + 1) / kBannerColumns;
            const float v0 = 1.0f - static_cast<float>(i) / kBannerRows;
            const float v1 = 1.0f - static_cast<float>(i + 1) / kBannerRows;
            BannerVertex(x0, y0, a, s, u0, v0);
            BannerVertex(x0, y1, a, s, u0, v1);
            BannerVertex(x1, y1, a, s, u1, v1);
            BannerVertex(x1, y0, a, s, u1, v0);
        }
    }
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    BlendOff();
    glEnable(GL_DEPTH_TEST);
}

void ForestRunShot(const SceneClock& clock) {
    using namespace forestrun;
    const float t = clock.elapsed;
    ForestRunCamera(t);
    Forest().Draw();
    if (t > kRunStart && t < kRunEnd) RunningGirl(clock);
    if (t >= kRunEnd) FallenGirl(clock);
}

void ForestRunLastShot(const SceneClock& clock) {
    Forest().camera->Animate();
    Forest().Draw();
    FallenGirl(clock);
}

void SceneForestRun() {
    const SceneSpec& scene = StoryboardScene(1);
    SceneClock clock;
    BeginScene(scene, clock);
    CMap& forest = Forest();
    forest.clock = &clock;
    forest.camera->clock = &clock;
    forest.camera->groundMode = 0;

    SceneSteps steps;
    steps.shots = [&] {
        ForestRunShot(clock);
        const float t = clock.elapsed;
        if (DemoSettings.design && t >= kBannerFrom && t < kBannerUntil)
            WavingBanner(forestrun::BannerLevel(t), t);
    };
    steps.underCuts = [&] { DrawSceneFade(scene.opening, clock.elapsed); };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [&] { ForestRunLastShot(clock); });
}
