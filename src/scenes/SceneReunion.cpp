// Scene 10: the spirit, the run and the lovers reunited.
#include "scenes/SceneReunion.h"

#include <cmath>

#include "display/OffscreenPasses.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/LoadManifest.h"
#include "math/Random.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "meshes/MeshPlacement.h"
#include "particles/CPart_System.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "platform/GL.h"
#include "scenes/Actors.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "textures/TextureTable.h"
#include "world/CMap.h"

namespace reunion {

// The particle systems are given this variable's address, so a write here moves their source.
// SpiritGhost writes it before 6 s and LoversWalk after 26 s; in between it keeps the last place.
CVector SparkEmitter;
CVector FixedEmitter;

}  // namespace reunion

namespace {

using namespace reunion;

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 2.0f, 13.0f, 0.0f, "Over there, lovers have another chance"},
    {CaptionStyle::Flip, 6.0f, 15.0f, 1.0f, "The chance to be together"},
    {CaptionStyle::TypeTop, 14.0f, 25.0f, 0.0f, "Then they will be happy forever"},
    {CaptionStyle::Slide, 20.0f, 30.0f, 0.0f, "For ever and ever and ever !"},
};

// The camera windows: each holds for the times up to its end.
struct WindowEnd {
    // Inclusive: a time equal to the end still belongs to this window.
    float end;
    CameraWindow window;
};
constexpr WindowEnd kWindows[] = {
    {3.0f, CameraWindow::Descent},   {6.0f, CameraWindow::Closing},   {7.0f, CameraWindow::Held},
    {9.0f, CameraWindow::Overview},  {14.0f, CameraWindow::GirlWatch}, {16.5f, CameraWindow::Circle},
    {26.0f, CameraWindow::HighOrbit},
};

constexpr float kSpiritDescent = 200.0f;   // units over the 6 s
constexpr float kSpiritMorphLength = 1.5f;
constexpr float kFadeFrom = 5.5f;          // the spirit's skin fades out from here
constexpr float kSkinScale = 80.0f;        // texture repeat of the skin
constexpr float kPathHeight = 20.0f;       // the paths ride this far above the ground
constexpr float kHeadingStep = 0.1f;

// The spirit's glow: ten copies, each 1/12 nearer and 1/28.7 darker.
constexpr int kGlowSlot = 16;
constexpr int kSkinSlot = 4;
constexpr int kPassSize = 256;
constexpr int kGlowCopies = 10;
constexpr float kGlowStep = 1.0f / 12.0f;
constexpr float kGlowLevel = 0.35f;
constexpr float kGlowFall = 1.0f / 28.7f;

CVector At(float qy) { return CVector(kMeeting.x, qy, kMeeting.z); }

// Runs `draw` with the clock reading `elapsed`, then puts the time back.
template <class Draw>
void WithTime(SceneClock& clock, float elapsed, Draw&& draw) {
    const float t = clock.elapsed;
    clock.elapsed = elapsed;
    draw();
    clock.elapsed = t;
}

void ParticlesAt(CPart_System& system) {
    system.Update();
    system.DrawUntransformed();
}

// The spirit's skin alone, from this frame's camera, into slot 16; returns
// the part of the slot it lights.
LitBox SpiritGlowPass(const CCamera& camera, Mdk& spirit, float t) {
    BeginOffscreenPass(kPassSize, kPassSize);
    ClearFrame();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    camera.Look();
    glColor3f(1.0f, 1.0f, 1.0f);
    // The skin is drawn twice in a frame before 6 s, here for the glow and again in Spirit. The
    // emitter is left alone here so that it moves once a frame.
    SpiritGhost(spirit, t, false);
    const LitBox lit = FindLitBox(kPassSize, kPassSize);
    CopyScreenToTexture(MainTextures, kGlowSlot, kPassSize, kPassSize);
    EndOffscreenPass();
    RestoreFrameViewport();
    // This clear would wipe a world already drawn, so the pass has to run before world.Draw.
    ClearFrame();
    return lit;
}

// The spirit lit at its place; until 6 s its glowing skin, its glow and its
// sparks, after that the sparks only die out.
void Spirit(const CCamera& camera, SceneClock& clock, const LitBox& glow, const EchoPass& glowPass) {
    const float t = clock.elapsed;
    Mdk& spirit = *DemoAssets.gus;
    CPart_System& sparks = *DemoAssets.gusParticles;
    glColor3f(1.0f, 1.0f, 1.0f);
    // The lit body stands at the meeting place from the start; only the glowing skin sinks down
    // onto it.
    spirit.mesh.DrawLit(kMeeting, CVector(90.0f, 0.0f, 0.0f));
    // This test must stay the opposite of the one that runs SpiritGlowPass: from 6 s on no glow is
    // captured and `glow` holds nothing to draw.
    if (t >= kGlowUntil) {
        sparks.emissionRate = 0.0f;
    } else {
        SpiritGhost(spirit, t, true);
        EchoLayers(MainTextures, kGlowSlot, glowPass, glow);
        // The sparks are drawn without a transform of their own, so the modelview must hold the
        // camera's view again after the glow layers.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        camera.Look();
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    ParticlesAt(sparks);
}

// The embrace at the meeting place on the couple's own clock, which stops
// once the embrace has settled; the hearts from 16.5 s.
void Embrace(SceneClock& clock, SceneClock& couple, float qy) {
    const float t = clock.elapsed;
    // After 15.6 s nothing is written, so the couple holds the time of the last frame up to then,
    // at most 1.6 s.
    if (t <= kEmbraceSettled) couple.elapsed = t - kEmbraceFrom;
    DemoAssets.aman->DrawLit(kMeeting.x, qy, kMeeting.z, 90.0f, 0.0f, 0.0f, &couple);
    DemoAssets.agirl->DrawLit(kMeeting.x, qy, kMeeting.z, 90.0f, 0.0f, 0.0f, &couple);
    // The hearts' system reads the scene clock, so the clock is shifted to make its time start at
    // 0: at 20 s it reads 3.5.
    if (t > kHeartsFrom) WithTime(clock, t - kHeartsFrom, [] { ParticlesAt(*DemoAssets.loveParticles); });
}

}  // namespace

namespace reunion {

CameraWindow CameraWindowAt(float t) {
    for (const WindowEnd& w : kWindows)
        if (t <= w.end) return w.window;
    return CameraWindow::Animated;
}

// Linear: 240.01 at 0 s, 140.01 at 3 s, 40.01 at 6 s. It is not held there and would go on
// sinking, but the calls here stop at 6 s.
float SpiritHeight(float t) { return (kGlowUntil - t) * kSpiritDescent / kGlowUntil + kMeeting.y; }

// `qy` carries over between frames: Descent, Closing and Overview set it, while the other windows
// and Embrace use the value left there. The camera therefore has to be set before the couple is
// drawn.
void ReunionCamera(CCamera& camera, SceneClock& clock, float& qy, const Path& girlPath) {
    const float t = clock.elapsed;
    switch (CameraWindowAt(t)) {
        case CameraWindow::Descent: {
            qy = SpiritHeight(t);
            // k runs from 3 down to 0, drawing the eye in from (180, 170, -190) off the target to
            // (30, 50, -40).
            const float k = 3.0f - t;
            camera.target = At(qy);
            camera.eye = At(qy) + CVector(k * 50.0f + 30.0f, k * 40.0f + 50.0f, -(k * 50.0f + 40.0f));
            break;
        }
        case CameraWindow::Closing: {
            qy = SpiritHeight(t);
            // Again 3 down to 0, now from (160, 90, 30) to (40, 30, 15). The offset's z has
            // changed sign, so the view cuts to the other side of the spirit at 3 s.
            const float k = 6.0f - t;
            camera.target = At(qy);
            camera.eye = At(qy) + CVector(k * 40.0f + 40.0f, k * 20.0f + 30.0f, k * 5.0f + 15.0f);
            break;
        }
        case CameraWindow::Held:
            break;
        case CameraWindow::Overview:
            qy = kMeeting.y;
            camera.target = At(qy);
            // A circle of radius 200 at a quarter radian a second, half a radian over the window.
            camera.eye = At(qy) + CVector(200.0f * std::cos(t / 4.0f + 6.0f), 130.0f,
                                          200.0f * std::sin(t / 4.0f + 6.0f));
            break;
        case CameraWindow::GirlWatch:
            // The same path parameter as in WorldGirlRun, so the camera stays on her; change both
            // together. The point is not lowered to the ground, so it lies 20 above where she is
            // placed.
            camera.target = girlPath.PointAt(2.0f * (t - kRunFrom) + 4.0f);
            camera.eye = At(qy) + CVector(40.0f, 0.0f, 0.0f);
            break;
        case CameraWindow::Circle:
            camera.target = At(qy) + CVector(0.0f, 10.0f, 0.0f);
            camera.eye = CVector(kMeeting.x + 210.0f * std::sin(t / 8.0f), qy + 10.0f,
                                 kMeeting.z + 210.0f * std::cos(t / 8.0f));
            break;
        case CameraWindow::HighOrbit:
            camera.target = At(qy);
            // Half a radian a second, about three quarters of a turn between 16.5 and 26 s.
            camera.eye = CVector(kMeeting.x + 200.0f * std::sin(t / 2.0f), qy + 200.0f,
                                 kMeeting.z + 200.0f * std::cos(t / 2.0f));
            break;
        case CameraWindow::Animated:
            // The camera's clock pointer is set to this clock, so shifting it starts the camera
            // file at 0 when the scene reaches 26 s.
            WithTime(clock, t - kWalkFrom, [&] { camera.Animate(); });
            break;
    }
}

float SpiritAnimationTime(float t) {
    if (t < kGlowUntil) return 0.0f;
    if (t <= kGlowUntil + kSpiritMorphLength) return t - kGlowUntil;
    return kSpiritMorphLength;
}

void SpiritMorph(Mdk& spirit, float t) {
    SceneClock morph;
    morph.elapsed = SpiritAnimationTime(t);
    spirit.MorphAt(&morph, 10);
}

void SpiritGhost(Mdk& spirit, float t, bool moveEmitter) {
    // Full until 5.5 s, 0.5 at 5.75 s and 0 at 6 s. Black adds nothing under additive blending, so
    // the skin is gone just as its calls stop.
    const float c = t > kFadeFrom ? 1.0f - 2.0f * (t - kFadeFrom) : 1.0f;
    glColor3f(c, c, c);
    const float y = SpiritHeight(t);
    BlendAdditive();
    // Without depth writes, the skin's faces do not hide one another and all of them add their
    // light.
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, MainTextures[kSkinSlot]);
    Mesh& mesh = spirit.mesh;
    // The faces are counted over all triangle objects first, so one random index can pick among
    // them. With 3 and 5 faces, index 4 is the second face of the second object. Both loops must
    // skip the same objects, and the count guards the modulo against zero.
    int faces = 0;
    for (const MeshObject& o : mesh.objects)
        if (o.type == kMeshObjectTriangles) faces += static_cast<int>(o.faces.size());
    if (faces > 0) {
        const int chosen = Rand() % faces;
        const CVector place(kMeeting.x, y, kMeeting.z);
        const CVector upright(90.0f, 0.0f, 0.0f);
        glMatrixMode(GL_MODELVIEW);
        int n = 0;
        for (const MeshObject& o : mesh.objects) {
            if (o.type != kMeshObjectTriangles) continue;
            const CVector P = place + o.position;
            PlaceObject(o, P, upright);
            const CVector* v = o.vertices.data();
            glBegin(GL_TRIANGLES);
            for (const MeshFace& f : o.faces) {
                for (uint16_t k : {f.a, f.b, f.c}) {
                    // Adding the height slides the skin's picture over the surface as the spirit
                    // sinks: 200 units at 80 a repeat make 2.5 repeats.
                    glTexCoord2f(v[k].x / kSkinScale, (v[k].y + y) / kSkinScale);
                    glVertex3f(v[k].x, v[k].y, v[k].z);
                }
                // The sparks leave from a random point of the surface, turned
                // upright as the spirit stands.
                if (n++ == chosen && moveEmitter) {
                    SparkEmitter = SpiritSparkPlace(v[f.a], y);
                }
            }
            glEnd();
            UnplaceObject(o, P, upright);
        }
    }
    // Depth writes must come back on, since glClear leaves the depth buffer untouched while they
    // are off.
    glDepthMask(GL_TRUE);
    BlendOff();
}

void WorldGirlRun(const CMap& world, Mdk& girl, const Path& path, const SceneClock& clock) {
    // Two path units a second: 4 at 9 s, 14 at 14 s.
    const float u = 2.0f * (clock.elapsed - kRunFrom) + 4.0f;
    CVector p = path.PointAt(u);
    p.y -= kPathHeight;
    SetTerrainShadeColour(world, p.x, p.z);
    girl.Draw(p.x, p.y, p.z, 90.0f, 0.0f, RunTurn(path, u), &clock);
}

// A quarter turn about x takes (x, y, z) to (x, -z, y). The corner (1, 2, -3) at height 100 gives
// (7508.45, 103, 4245.17).
CVector SpiritSparkPlace(const CVector& corner, float y) {
    return CVector(kMeeting.x + corner.x, y - corner.z, kMeeting.z + corner.y);
}

// The couple passes parameter 6 about 8 s into the walk, so these sparks wait beside their way.
CVector FixedSparkPlace(const Path& endPath) { return endPath.PointAt(6.0f) - CVector(40.0f, 0.0f, 40.0f); }

float RunTurn(const Path& path, float u) {
    const CVector a = path.PointAt(u + kHeadingStep);
    const CVector b = path.PointAt(u - kHeadingStep);
    // Her heading is always added, whichever side the path turns to.
    return 180.0f + HeadingDegrees(CVector(b.x - a.x, 0.0f, b.z - a.z));
}

float WalkTurn(const Path& path, float u) {
    const CVector a = path.PointAt(u + kHeadingStep);
    const CVector b = path.PointAt(u - kHeadingStep);
    const CVector d(b.x - a.x, 0.0f, b.z - a.z);
    float angle = HeadingDegrees(d);
    // With a heading of 30 the couple turns 150, or 210 where d.x is negative; RunTurn would give
    // 210 for both.
    if (d.x < 0.0f) angle = -angle;
    return 180.0f - angle;
}

// A circle of radius 80 about a centre 60 off p on x and z, once round in about 1.6 s. The height
// swings between 40 and 160 above p, once for two rounds.
CVector WalkSparkEmitter(const CVector& p, float s) {
    return p + CVector(80.0f * std::cos(4.0f * s) + 60.0f, 60.0f * std::cos(2.0f * s) + 100.0f,
                       80.0f * std::sin(4.0f * s) + 60.0f);
}

void LoversWalk(const CMap& world, Mdk& girl, Mdk& man, const Path& path, const SceneClock& clock) {
    const float s = clock.elapsed;
    const float u = 0.62f * s + 1.0f;
    CVector p = path.PointAt(u);
    p.y -= kPathHeight;
    const float turn = WalkTurn(path, u);
    SetTerrainShadeColour(world, p.x, p.z);
    // Set before end1's particles are updated, so that they leave from this frame's place.
    SparkEmitter = WalkSparkEmitter(p, s);
    girl.Draw(p.x, p.y, p.z, 90.0f, 0.0f, turn, &clock);
    man.Draw(p.x, p.y, p.z, 90.0f, 0.0f, turn, &clock);
}

}  // namespace reunion

void SceneReunion() {
    const SceneSpec& scene = StoryboardScene(10);
    SceneClock clock;
    SceneClock couple;
    BeginScene(scene, clock);
    couple.Start(20.0f);
    CMap& world = *DemoAssets.worldMap;
    CCamera& camera = *world.camera;
    camera.groundMode = 0;
    camera.clock = &clock;
    // Static because the particle systems are handed its address and use it after this call sets
    // them up.
    static const CVector kNoAngles;
    DemoAssets.gusParticles->SetAnchors(&SparkEmitter, &kNoAngles, &kNoAngles);
    DemoAssets.loveParticles->SetAnchors(&kHeartSource, &kHeartSource, &kNoAngles);
    DemoAssets.end1Particles->SetAnchors(&SparkEmitter, &SparkEmitter, &kNoAngles);
    DemoAssets.end2Particles->SetAnchors(&FixedEmitter, &FixedEmitter, &kNoAngles);
    for (CPart_System* system : {DemoAssets.gusParticles, DemoAssets.loveParticles,
                                 DemoAssets.end1Particles, DemoAssets.end2Particles})
        system->SetClock(&clock);
    camera.target = kMeeting;
    camera.eye = kMeeting;
    // The eye must differ from the target, or the view would have no direction.
    camera.eye.x += 1.0f;
    FixedEmitter = FixedSparkPlace(*DemoAssets.worldEndPath);
    float qy = kMeeting.y;
    const EchoPass glowPass(kGlowCopies, kGlowStep, kGlowLevel, kGlowFall);

    SceneSteps steps;
    steps.offscreen = [&] { PrepareSceneFade(scene.ending, clock.elapsed); };
    steps.shots = [&] {
        const float t = clock.elapsed;
        ReunionCamera(camera, clock, qy, *DemoAssets.worldGirlPath);
        LitBox glow;
        // The morph comes before the glow pass and Spirit, as both draw the mesh it shapes.
        if (t <= kSpiritUntil) SpiritMorph(*DemoAssets.gus, t);
        if (t < kGlowUntil) glow = SpiritGlowPass(camera, *DemoAssets.gus, t);
        world.Draw();
        if (t > kWalkFrom) {
            WithTime(clock, t - kWalkFrom, [&] {
                LoversWalk(world, *DemoAssets.egirl, *DemoAssets.eman, *DemoAssets.worldEndPath, clock);
                ParticlesAt(*DemoAssets.end1Particles);
                ParticlesAt(*DemoAssets.end2Particles);
            });
        }
        if (t <= kSpiritUntil) Spirit(camera, clock, glow, glowPass);
        if (t > kRunFrom && t <= kEmbraceFrom)
            WorldGirlRun(world, *DemoAssets.girlForet, *DemoAssets.worldGirlPath, clock);
        // The windows are open below and closed above, so at exactly 14 s the girl still runs, and
        // the couple takes over on the next frame.
        if (t > kEmbraceFrom && t <= kWalkFrom) Embrace(clock, couple, qy);
    };
    steps.overCuts = [&] {
        DrawSceneFade(scene.ending, clock.elapsed);
        DrawSceneFade(scene.opening, clock.elapsed);
    };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
