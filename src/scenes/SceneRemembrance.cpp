// Scene 2: the man, the soul and the memory of the room.
#include "scenes/SceneRemembrance.h"

#include <algorithm>

#include "display/CutTransitions.h"
#include "display/OffscreenPasses.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "effects/Metaballs.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "platform/GL.h"
#include "scenes/Actors.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "textures/TextureTable.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::Slide, 1.0f, 8.0f, 0.0f, "Remembering she had hopes about the futur"},
    {CaptionStyle::TypeTop, 5.0f, 25.0f, 0.0f, "They wished to be together..."},
    {CaptionStyle::TypeBottom, 10.0f, 20.0f, 0.0f, "... forever and ever and ever"},
    {CaptionStyle::Flip, 15.0f, 25.0f, 1.0f, "She wonder why life is a crap"},
    {CaptionStyle::TypeTop, 20.0f, 30.0f, 0.0f, "She couldn't know it would be exploded"},
    {CaptionStyle::Flip, 25.0f, 33.0f, 1.0f, "Exploded by the hazard of death"},
};

constexpr int kInsetSlot = 1;      // the memory inset, then the end picture
constexpr int kSoulSlot = 16;      // the soul alone, for its glow
constexpr int kRoomSlot = 17;      // the room picture behind the memory
constexpr int kPassSize = 256;
constexpr float kInsetViewpoint = 4.5f;  // the death camera's time for the memory
constexpr float kSoulTimeScale = 600.0f;

// The soul's glow: ten copies, each 1/12 nearer and 1/25.5 darker.
constexpr int kGlowCopies = 10;
constexpr float kGlowStep = 1.0f / 12.0f;
constexpr float kGlowLevel = 0.4f;
constexpr float kGlowFall = 1.0f / 25.5f;

// The walk covers a path unit in 1.7 s; the fall three units a second and
// holds at parameter 7, its collapse at 8 s; the fall path lies 30 units
// further along -z than the man falls.
constexpr float kWalkSecondsPerUnit = 1.7f;
constexpr float kHeadingStep = 0.1f;
constexpr float kFallSpeed = 3.0f;
constexpr float kFallPathEnd = 7.0f;
constexpr float kFallAnimationEnd = 8.0f;
constexpr float kFallDepthShift = 30.0f;

// The inset sits up and to the left, well in front of its frame.
const CVector kInsetOffset{-3.5f, 2.0f, -7.0f};

CCamera& DeathCamera() { return *DemoAssets.deathCamera; }
Mesh& Room() { return *DemoAssets.deathMesh; }

// The soul's glow from slot 16, whose lit part is `soul`: in one pass where
// one was made for it, else as layers.
void SoulGlow(const LitBox& soul, const EchoPass* pass) {
    if (pass) {
        EchoLayers(MainTextures, kSoulSlot, *pass, soul);
    } else {
        EchoLayers(MainTextures, kSoulSlot, kGlowCopies, kGlowStep, kGlowLevel, kGlowFall, soul);
    }
}

// The soul alone on the cleared 256 x 256 corner, copied into slot 16.
LitBox CaptureSoul() {
    BeginOffscreenPass(kPassSize, kPassSize);
    DrawSoul(remembrance::kActorPlace, remembrance::kActorRotation);
    const LitBox lit = FindLitBox(kPassSize, kPassSize);
    CopyScreenToTexture(MainTextures, kSoulSlot, kPassSize, kPassSize);
    EndOffscreenPass();
    return lit;
}

// A man drawn lit on a path at `p`, facing away from `ahead`.
void ManOnPath(Mdk& man, const CVector& p, const CVector& ahead, const SceneClock* clock) {
    const float angle = HeadingDegrees(CVector(p.x - ahead.x, 0.0f, p.z - ahead.z));
    man.DrawLit(p.x, p.y, p.z, 90.0f, 0.0f, angle - 180.0f, clock);
}

}  // namespace

namespace remembrance {

void EndPicture(const SceneClock& clock) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    DeathCamera().Animate();
    DeathCamera().Look();
    Room().DrawLit(CVector(), CVector());
    DyingMan(clock);
    DrawScratches(clock);
}

Actor ActorAt(float t) {
    if (t <= kMemoryUntil) return Actor::ManWithSoul;
    return t <= kFallFrom ? Actor::WalkingMan : Actor::FallingMan;
}

float WalkParameter(float t) { return (t - kMemoryUntil) / kWalkSecondsPerUnit; }

float FallParameter(float t) { return std::min(kFallSpeed * (t - kFallFrom), kFallPathEnd); }

float FallAnimationTime(float t) {
    return std::min(kFallSpeed * (t - kFallFrom), kFallAnimationEnd);
}

}  // namespace remembrance

void MemoryInsetPass(SceneClock& clock, const EchoPass* glowPass) {
    const float t = clock.elapsed;
    clock.elapsed = kInsetViewpoint;
    Metaballs::Update(kSoulTimeScale * t);
    DeathCamera().Animate();
    DeathCamera().Look();
    const LitBox soul = CaptureSoul();

    BeginOffscreenPass(kPassSize, kPassSize);
    ClearFrame();
    DrawScreenQuad(MainTextures, kRoomSlot, 1.0f);
    SoulGlow(soul, glowPass);
    CopyScreenToTexture(MainTextures, kInsetSlot, kPassSize, kPassSize);
    EndOffscreenPass();
    RestoreFrameViewport();
    ClearFrame();
    clock.elapsed = t;
}

LitBox SoulGlowPass() {
    const LitBox soul = CaptureSoul();
    RestoreFrameViewport();
    ClearFrame();
    return soul;
}

void WalkingMan(const SceneClock& clock) {
    const Path& path = *DemoAssets.wmanPath;
    const float u = remembrance::WalkParameter(clock.elapsed);
    ManOnPath(*DemoAssets.wman, path.PointAt(u), path.PointAt(u + kHeadingStep), &clock);
}

void DyingMan(const SceneClock& clock) {
    const Path& path = *DemoAssets.dmanPath;
    const float s = remembrance::FallParameter(clock.elapsed);
    CVector p = path.PointAt(s);
    CVector ahead = path.PointAt(s + kHeadingStep);
    p.z -= kFallDepthShift;
    ahead.z -= kFallDepthShift;
    SceneClock collapse = clock;
    collapse.elapsed = remembrance::FallAnimationTime(clock.elapsed);
    ManOnPath(*DemoAssets.dman, p, ahead, &collapse);
}

void FramedInset() {
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(kInsetOffset.x, kInsetOffset.y, kInsetOffset.z);
    glBindTexture(GL_TEXTURE_2D, MainTextures[kInsetSlot]);
    FramedCapture(2.0f, 1.5f, -3.6f, 0.0f, 1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
}

void RemembranceShot(const SceneClock& clock, const EchoPass* glowPass) {
    using namespace remembrance;
    const float t = clock.elapsed;
    DeathCamera().Animate();
    DeathCamera().Look();
    const Actor actor = ActorAt(t);
    LitBox soul;
    if (actor == Actor::ManWithSoul) soul = SoulGlowPass();
    Room().DrawLit(CVector(), CVector());
    if (actor == Actor::ManWithSoul) {
        DemoAssets.nman->DrawLit(kActorPlace.x, kActorPlace.y, kActorPlace.z, kActorRotation.x,
                                 kActorRotation.y, kActorRotation.z, &clock);
        DrawSoul(kActorPlace, kActorRotation);
    } else if (actor == Actor::WalkingMan) {
        WalkingMan(clock);
    } else {
        DyingMan(clock);
    }
    if (actor == Actor::ManWithSoul) SoulGlow(soul, glowPass);
}

void SceneRemembrance() {
    using remembrance::Actor;
    using remembrance::ActorAt;
    const SceneSpec& scene = StoryboardScene(2);
    SceneClock clock;
    BeginScene(scene, clock);
    DeathCamera().clock = &clock;
    const EchoPass glowPass(kGlowCopies, kGlowStep, kGlowLevel, kGlowFall);

    SceneSteps steps;
    steps.grainBeforeCutCheck = true;
    steps.shots = [&] {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (ActorAt(clock.elapsed) == Actor::ManWithSoul) MemoryInsetPass(clock, &glowPass);
        RemembranceShot(clock, &glowPass);
    };
    steps.overCuts = [&] {
        DrawSceneFade(scene.opening, clock.elapsed);
        if (ActorAt(clock.elapsed) == Actor::ManWithSoul) FramedInset();
    };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [&] { remembrance::EndPicture(clock); });
}
