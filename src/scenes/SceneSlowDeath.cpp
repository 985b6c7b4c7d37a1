// Scene 7: the lovers in slow motion and the reaper's head.
#include "scenes/SceneSlowDeath.h"

#include <algorithm>
#include <cmath>

#include "display/OffscreenPasses.h"
#include "display/SceneClock.h"
#include "display/ScreenOverlays.h"
#include "launcher/LoadManifest.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "meshes/MeshPlacement.h"
#include "paths/CCamera.h"
#include "platform/GL.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "textures/TextureTable.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 1.0f, 12.0f, 0.0f, "Sweet lifes are always broken"},
    {CaptionStyle::TypeBottom, 7.0f, 18.0f, 0.0f, "Death sweeps it off away"},
    {CaptionStyle::Slide, 19.0f, 24.0f, 0.0f, "The Grim Reaper will kick your ass"},
};

// The lovers turn 20.3 degrees a second; the dead girl lies turned a full
// turn and a bit.
constexpr float kTurnRate = -20.3f;
// This is 18 x 20.3, the angle the lovers have reached when CastAt changes to the dead girl at 18
// s. She therefore lies exactly as they were last turned; change kTurnRate or kDeadFrom and this
// must follow.
constexpr float kDeadTurn = -365.4f;

// The head's glow: drawn alone at 256 x 256 into slot 16, then ten copies,
// each 1/12 nearer and 1/33.3 darker.
constexpr int kGlowSlot = 16;
constexpr int kPassSize = 256;
constexpr int kGlowCopies = 10;
constexpr float kGlowStep = 1.0f / 12.0f;
constexpr float kGlowLevel = 0.3f;
// Ten steps of 1/33.3 take off about 0.3, which is all of kGlowLevel, so the glow runs out just as
// the copies do.
constexpr float kGlowFall = 1.0f / 33.3f;
// The same lens as the scene's overlay lens in the storyboard. The glow is drawn among the shots,
// where the wider 90 degree world lens is still set, so it has to bring its own.
constexpr SceneProjection kOverlayLens{45.0f, 2.0f, 1000.0f};

// The flame tongues: each face's first corner sinks 50 units and wavers.
constexpr float kFlameDrop = 50.0f;
constexpr float kFlameSway = 10.0f;

// With 3.14 for pi a half turn comes out as about 180.09 degrees, not 180.
constexpr float kDegreesPerRadian = 180.0f / 3.14f;

CCamera& SlowCam() { return *DemoAssets.slowCamera; }

// VectorAngle(d, (0, 0, 1)) in degrees with the show's 3.14; `previous`
// when d has no length (the head sits on the camera), where the angle has
// no meaning.
float AngleToZ(const CVector& d, float previous) {
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return previous;
    const CVector z(0.0f, 0.0f, 1.0f);
    return VectorAngle(&d.x, &z.x) * kDegreesPerRadian;
}

// Each face of each geometry object of `mesh` placed at p, r with its
// material texture, added with (ONE, SRC_ALPHA); `face` draws the corners.
template <class Face>
void DrawFacesBlended(Mesh& mesh, const CVector& p, const CVector& r, Face&& face) {
    glEnable(GL_TEXTURE_2D);
    // The frame becomes colour + frame x alpha, so alpha says how much of the background stays: 0
    // replaces it, 1 keeps it all and adds the colour on top.
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    glEnable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    for (const MeshObject& o : mesh.objects) {
        if (o.type != kMeshObjectTriangles || o.vertexCount == 0) continue;
        const CVector P = p + o.position;
        PlaceObject(o, P, r);
        // The texture has to be bound before glBegin, since OpenGL allows no binding between
        // glBegin and glEnd.
        glBindTexture(GL_TEXTURE_2D, MaterialTexture(mesh.materials, o));
        const CVector* v = o.vertices.data();
        const MeshTexCoord* uv = o.texCoords.data();
        glBegin(GL_TRIANGLES);
        for (const MeshFace& f : o.faces) face(v[f.a], v[f.b], v[f.c], uv[f.a], uv[f.b], uv[f.c]);
        glEnd();
        // Takes the same P and r as PlaceObject; keep the two calls paired.
        UnplaceObject(o, P, r);
    }
    glDisable(GL_BLEND);
}

void Corner(const CVector& v, const MeshTexCoord& uv, float grey, float alpha) {
    // Colour and texture coordinate come first because glVertex takes whatever is current when it
    // is called.
    glColor4f(grey, grey, grey, alpha);
    glTexCoord2f(uv.u, uv.v);
    glVertex3f(v.x, v.y, v.z);
}

void Corner(const CVector& v, const MeshTexCoord& uv, float r, float g, float b, float alpha) {
    glColor4f(r, g, b, alpha);
    glTexCoord2f(uv.u, uv.v);
    glVertex3f(v.x, v.y, v.z);
}

// The burning head alone, seen from this frame's camera, into slot 16;
// returns the part of the slot it lights.
LitBox HeadGlowPass(const SceneClock& clock, const slowdeath::Actors& actors) {
    BeginOffscreenPass(kPassSize, kPassSize);
    ClearFrame();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SlowCam().Look();
    glColor3f(1.0f, 1.0f, 1.0f);
    Mdk& head = *DemoAssets.head;
    // This morph also serves the visible head later in the frame: BurningHead draws the shape as
    // it stands and does not morph it itself.
    head.MorphAt(&clock, 10);
    slowdeath::BurningHead(head, actors.place, actors.Rotation(), clock.elapsed);
    const LitBox lit = FindLitBox(kPassSize, kPassSize);
    // The copy reads the picture just drawn, so it must come before the clear below, which empties
    // the frame for the room.
    CopyScreenToTexture(MainTextures, kGlowSlot, kPassSize, kPassSize);
    EndOffscreenPass();
    RestoreFrameViewport();
    ClearFrame();
    return lit;
}

// The lovers, the bursting man, the dead girl or the burning head with its
// glow, as the time says.
void SlowDeathActors(const SceneClock& clock, slowdeath::Actors& actors, const LitBox& glow,
                     const EchoPass& glowPass) {
    using namespace slowdeath;
    const float t = clock.elapsed;
    const CVector& p = actors.place;
    const Cast cast = CastAt(t);
    if (cast == Cast::Lovers || cast == Cast::ManBursting) {
        // Taken from the time itself, not added up per frame, so the angle does not depend on the
        // frame rate: at 10 s it is -203 degrees.
        actors.rz = kTurnRate * t;
        const CVector r = actors.Rotation();
        DemoAssets.sgirl->DrawLit(p.x, p.y, p.z, r.x, r.y, r.z, &clock);
        if (cast == Cast::Lovers) {
            DemoAssets.sman->DrawLit(p.x, p.y, p.z, r.x, r.y, r.z, &clock);
        } else {
            BurstingMan(*DemoAssets.sman, p, r, clock);
        }
    } else if (cast == Cast::DeadGirl) {
        // From 21 to 21.1 s the chase has already written its own rz in this frame; this puts the
        // dead girl's turn back over it.
        actors.rz = kDeadTurn;
        const CVector r = actors.Rotation();
        DemoAssets.sdgirl->DrawLit(p.x, p.y, p.z, r.x, r.y, r.z, &clock);
    } else {
        BurningHead(*DemoAssets.head, p, actors.Rotation(), t);
        // EchoLayers needs the overlay lens, but the head above must still be drawn with the world
        // lens, so the switch sits between them.
        SetSceneProjection(kOverlayLens);
        EchoLayers(MainTextures, kGlowSlot, glowPass, glow);
    }
}

}  // namespace

namespace slowdeath {

Cast CastAt(float t) {
    if (t < kDeadFrom) return t < kBurstFrom ? Cast::Lovers : Cast::ManBursting;
    return t <= kDeadUntil ? Cast::DeadGirl : Cast::BurningHead;
}

// Continuous at the start and then ever faster: 21 s gives 21, 22 s gives 28 and 24 s gives 84.
float WarpedTime(float t) { return 7.0f * (t - kChaseFrom) * (t - kChaseFrom) + kChaseFrom; }

// The lead shrinks from 7 s of path at 21 s to 3.5 s at 24 s, so on the path's own time the head
// gains on the camera.
float CameraOffset(float t) { return 7.0f - (t - kChaseFrom) * 3.5f / 3.0f; }

void SlowCamera(CCamera& camera, SceneClock& clock, Actors& actors) {
    const float t = clock.elapsed;
    const bool chase = t >= kChaseFrom;
    const float w = WarpedTime(t);
    // The camera reads its time through its pointer to this same clock, so the path is sampled
    // elsewhere by changing the clock for a moment.
    if (chase) clock.elapsed = w;
    camera.Animate();
    if (chase) {
        // A copy, because the second Animate overwrites the eye. At 22 s the head is taken at path
        // time 28 and the camera at 28 + 5.83.
        const CVector head = camera.eye;
        actors.place = head;
        clock.elapsed = w + CameraOffset(t);
        camera.Animate();
        camera.target = head;
        CVector d = head - camera.eye;
        d.y = 0.0f;
        // The angle is measured in the ground plane, with y removed. The fallback has 180 added so
        // that the subtraction gives back last frame's rz unchanged.
        actors.rz = AngleToZ(d, actors.rz + 180.0f) - 180.0f;
        d = head - camera.eye;
        d.x = 0.0f;
        // Only a tenth of the angle is used, so 45 degrees tilts the head by 4.5. The fallback is
        // multiplied by 10 to cancel the division.
        actors.ry = AngleToZ(d, actors.ry * 10.0f) / 10.0f;
    }
    // Fades, captions and CastAt read this clock too, so the real time must be back before
    // returning.
    clock.elapsed = t;
}

void BurstingMan(Mdk& man, const CVector& p, const CVector& r, const SceneClock& clock) {
    man.MorphAt(&clock, 10);
    glColor3f(1.0f, 1.0f, 1.0f);
    const float s = clock.elapsed - kBurstFrom;
    // f1 reaches 0 after half a second and f2 after three, when the dead girl takes over. Without
    // the clamp the colours would turn negative.
    const float f1 = std::max(0.0f, 1.0f - 2.0f * s);
    const float f2 = std::max(0.0f, 1.0f - s / 3.0f);
    DrawFacesBlended(man.mesh, p, r,
                     [&](const CVector& a, const CVector& b, const CVector& c,
                         const MeshTexCoord& ua, const MeshTexCoord& ub, const MeshTexCoord& uc) {
                         // The corners scale by 1 + s/2, 1 + s and 1 + 1.5 s, so each face
                         // stretches as it flies: at s = 2 they are 2, 3 and 4 times as far out.
                         Corner(a + a * (s / 2.0f), ua, f1, 1.0f - f1);
                         // Grey fades with f1 but the background returns with f2. At s = 0.5 this
                         // corner is black with alpha 0.17, so it darkens what lies behind it
                         // before it clears.
                         Corner(b + b * s, ub, f1, 1.0f - f2);
                         Corner(c + c * (1.5f * s), uc, f2, 1.0f - f2);
                     });
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void BurningHead(Mdk& head, const CVector& p, const CVector& r, float t) {
    DrawFacesBlended(head.mesh, p, r,
                     [&](const CVector& a, const CVector& b, const CVector& c,
                         const MeshTexCoord& ua, const MeshTexCoord& ub, const MeshTexCoord& uc) {
                         CVector tip = a;
                         tip.y -= kFlameDrop;
                         // The sway is in proportion to x itself: x ends between -9 and 11 times
                         // its value, and a corner at x = 0 does not move sideways.
                         tip.x += kFlameSway * tip.x * std::cos(2.0f * t * tip.z);
                         // Uses the x already swayed above, so swapping these two lines changes
                         // the flame.
                         tip.z += kFlameSway * tip.z * std::sin(2.0f * t * tip.x);
                         Corner(tip, ua, 1.0f, 0.6f, 0.0f, 1.0f);
                         Corner(b, ub, 1.0f, 0.6f, 0.0f, 0.6f);
                         // Blue 2.0 is beyond the range, and OpenGL clamps it to 1.
                         Corner(c, uc, 1.0f, 0.5f, 2.0f, 0.6f);
                     });
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace slowdeath

void SceneSlowDeath() {
    using namespace slowdeath;
    const SceneSpec& scene = StoryboardScene(7);
    SceneClock clock;
    BeginScene(scene, clock);
    // Must be set before the first frame: SlowCamera steers the path by changing this very clock.
    SlowCam().clock = &clock;
    // Lives outside the frame lambda, since the chase falls back on the angles of the frame
    // before.
    Actors actors;
    const EchoPass glowPass(kGlowCopies, kGlowStep, kGlowLevel, kGlowFall);

    SceneSteps steps;
    steps.shots = [&] {
        // Comes first because the glow pass and the room both look through this frame's camera,
        // and the glow pass places the head where the chase put it.
        SlowCamera(SlowCam(), clock, actors);
        LitBox glow;
        // The pass clears the frame when it ends, so it has to run before the room is drawn.
        if (clock.elapsed >= kChaseFrom) glow = HeadGlowPass(clock, actors);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        SlowCam().Look();
        DemoAssets.deathMesh->DrawLit(CVector(), CVector());
        SlowDeathActors(clock, actors, glow, glowPass);
    };
    steps.overCuts = [&] {
        DrawSceneFade(scene.opening, clock.elapsed);
        DrawSceneFade(scene.ending, clock.elapsed);
    };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
