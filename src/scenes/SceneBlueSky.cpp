// Scene 9: the man floating in the blue sky tunnel.
#include "scenes/SceneBlueSky.h"

#include <algorithm>
#include <cmath>

#include "display/OffscreenPasses.h"
#include "display/PictureRect.h"
#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/DemoSettings.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mdk.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "textures/TextureTable.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 0.0f, 8.0f, 0.0f, "Then a new world is created..."},
    {CaptionStyle::Slide, 2.0f, 8.0f, 0.0f, "... A world with a blue blue sky :)"},
};

constexpr int kWallSlot = 9;
constexpr int kGlowWallSlot = 10;
constexpr int kPictureSlot = 12;

// The glow: the tunnel again with the second picture at 256 x 256 into
// slot 1, then 20 copies of it, each a tenth nearer and a twentieth darker.
constexpr int kGlowSlot = 1;
constexpr int kGlowSize = 256;
constexpr int kGlowCopies = 20;
constexpr float kGlowStep = 1.0f / 10.0f;
constexpr float kGlowLevel = 1.0f;
constexpr float kGlowFall = 1.0f / 20.0f;

// Almost black with a touch of blue: the bottom of the tunnel fades into
// the night under the sky.
constexpr GLfloat kFogColour[4] = {0.04f, 0.04f, 0.05f, 1.0f};
constexpr float kFogEnd = 100.0f;
// Wall height y maps to 200 (y + 2): the bottom of the wall (y = -2) gets
// the full fog, and from half a unit up (y = -1.5) none.
constexpr float kFogSlope = 200.0f;

// Ring k's shift turns by 10 degrees a ring and by 50 degrees a second.
constexpr float kTurnRate = 50.0f;
constexpr float kTurnPerRing = 10.0f;
constexpr float kShift = 0.2f;
constexpr float kScrollRate = 0.5f;
// The texture wraps twice around a ring and once every 12 rings along.
constexpr float kAlongPerRing = 2.0f / 24.0f;

constexpr float kPi = 3.1415927f;
constexpr float kRadians = kPi / 180.0f;

// The flying man is drawn four times his size, swaying in front of the
// camera.
constexpr float kManScale = 4.0f;

// The picture slides along a quarter sine over 2 s.
constexpr float kSlideTime = 2.0f;
constexpr float kSinkFrom = 6.0f;
constexpr float kSlideReach = 2.0f;

// The fog follows the corner's height on the unshifted ring, so the far
// edge of a ring is fogged as the near edge of the next one: no seams.
void RingCorner(float x, float y, float z, float s, float t, float fog) {
    ext::glFogCoordfEXT(fog);
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

// Off screen: the tunnel with the second picture, into slot 1.
void GlowPass(float t) {
    BeginOffscreenPass(kGlowSize, kGlowSize);
    ClearFrame();
    bluesky::TunnelRings(kGlowWallSlot, t);
    CopyScreenToTexture(MainTextures, kGlowSlot, kGlowSize, kGlowSize);
    EndOffscreenPass();
    SetPictureViewport();
}

void FlyingMan(Mdk& man, const SceneClock& clock) {
    const float t = clock.elapsed;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float y = std::cos(20.0f * t * kRadians) / 4.0f - 2.0f;
    const float ry = 10.0f * std::sin(40.0f * t * kRadians);
    const float rz = 20.0f * std::sin(50.0f * t * kRadians);
    man.DrawLit(0.0f, y, -4.0f, 90.0f, ry, rz, &clock);
}

// The picture (slot 12) multiplied over the left half of the frame, pushed
// down by `offset`.
void SkyPicture(float offset) { LeftHalfPicture(kPictureSlot, 0.0f, -offset); }

}  // namespace

namespace bluesky {

float PictureOffset(float t) {
    constexpr float kQuarter = 3.14f / 4.0f;
    if (t <= kSlideTime) return kSlideReach - kSlideReach * std::sin(t * kQuarter);
    if (t >= kSinkFrom) return kSlideReach * std::sin((t - kSinkFrom) * kQuarter);
    return 0.0f;
}

float WallFog(float y) { return std::max(0.0f, kFogEnd - kFogSlope * (y + 2.0f)); }

void TunnelRings(int slot, float t) {
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, kFogColour);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, kFogEnd);
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);

    const float b = kScrollRate * t;
    float d = kTurnRate * t;
    float e = 0.0f, c = 0.0f;
    constexpr float kSide = 360.0f / static_cast<float>(kRingSides);
    for (int i = 0; i < kRings; ++i) {
        // The ring starts where the last one ended: its far edge was drawn
        // shifted by the (e, c) about to be replaced.
        glTranslatef(e, c, -kRingLength);
        const float g = d * kRadians;
        e = kShift * std::sin(g) - kShift * std::cos(g);
        c = kShift * std::cos(g) - kShift * std::sin(g);
        const float t0 = static_cast<float>(i) * kAlongPerRing - b;
        const float t1 = static_cast<float>(i + 1) * kAlongPerRing - b;
        glBegin(GL_QUADS);
        for (int k = 0; k < kRingSides; ++k) {
            const float u = kSide * static_cast<float>(k);
            const float v = u + kSide;
            const float xu = kRingRadius * std::sin(u * kRadians);
            const float yu = kRingRadius * std::cos(u * kRadians);
            const float xv = kRingRadius * std::sin(v * kRadians);
            const float yv = kRingRadius * std::cos(v * kRadians);
            const float su = 2.0f * u / 360.0f - b;
            const float sv = 2.0f * v / 360.0f - b;
            const float fu = WallFog(yu);
            const float fv = WallFog(yv);
            RingCorner(xu, yu, 0.0f, su, t0, fu);
            RingCorner(xu + e, yu + c, -kRingLength, su, t1, fu);
            RingCorner(xv + e, yv + c, -kRingLength, sv, t1, fv);
            RingCorner(xv, yv, 0.0f, sv, t0, fv);
        }
        glEnd();
        d += kTurnPerRing;
    }
    glDisable(GL_FOG);
}

}  // namespace bluesky

void SceneBlueSky() {
    using namespace bluesky;
    const SceneSpec& scene = StoryboardScene(9);
    SceneClock clock;
    BeginScene(scene, clock);
    Mdk& man = *DemoAssets.mfly;
    man.scale = kManScale;  // and so he stays for the rest of the show
    const EchoPass glowPass(kGlowCopies, kGlowStep, kGlowLevel, kGlowFall);

    SceneSteps steps;
    steps.offscreen = [&] {
        if (DemoSettings.design) GlowPass(clock.elapsed);
    };
    steps.shots = [&] {
        const float t = clock.elapsed;
        TunnelRings(kWallSlot, t);
        if (DemoSettings.design) {
            EchoLayers(MainTextures, kGlowSlot, glowPass);
            glColor3f(1.0f, 1.0f, 1.0f);
        }
        FlyingMan(man, clock);
        SkyPicture(PictureOffset(t));
    };
    // The white fades go over the grain and scratches but under the captions
    // and the vignette, so the words and the dark frame show through the white.
    steps.layers = [&] {
        if (DemoSettings.design) {
            GrainOverlay();
            DrawScratches(clock);
        }
        DrawSceneFade(scene.opening, clock.elapsed);
        DrawSceneFade(scene.ending, clock.elapsed);
        if (DemoSettings.design) {
            DrawCaptions(kCaptions, clock);
            VignetteOverlay();
        }
    };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
