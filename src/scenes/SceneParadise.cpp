// Scene 8: the flight over paradise and the light above the man.
#include "scenes/SceneParadise.h"

#include <cmath>

#include "display/OffscreenPasses.h"
#include "display/SceneClock.h"
#include "launcher/LoadManifest.h"
#include "math/Random.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "meshes/MeshPlacement.h"
#include "paths/CCamera.h"
#include "platform/GL.h"
#include "scenes/Actors.h"
#include "scenes/FilmLook.h"
#include "scenes/SceneLoop.h"
#include "scenes/Scenes.h"
#include "textures/TextureTable.h"
#include "world/CMap.h"

namespace {

constexpr SceneCaption kCaptions[] = {
    {CaptionStyle::TypeTop, 1.0f, 12.0f, 0.0f, "In the paradise lovers have to choose"},
    {CaptionStyle::TypeBottom, 6.0f, 17.0f, 0.0f, "between resuming and passing by"},
    {CaptionStyle::Flip, 18.0f, 24.0f, 1.0f, "< God, please take me back ! >"},
};

constexpr int kManCellX = 256, kManCellZ = 228;
constexpr int kLightCellX = 254, kLightCellZ = 232;
constexpr float kLightHeight = 200.0f;
constexpr float kRiseSpeed = 20.0f;

// The chase view trails the path by 0.2 s from 70 units behind on x and z
// and 50 above.
constexpr float kChaseLag = 0.2f;
const CVector kChaseBack{-70.0f, 50.0f, -70.0f};

// The flying man rides 40 units under the path; his three path readings.
constexpr float kFlightDepth = 40.0f;
constexpr paradise::FlightReadings kAheadOfCamera{0.2f, 0.3f, 0.4f};  // before the chase
// The middle reading places the man and the outer two give his heading. Here the middle one equals
// the chase lag, so he flies straight below the point the chase view looks at.
constexpr paradise::FlightReadings kUnderChase{-0.4f, -0.2f, 0.0f};   // during it

// The light shape: the ball 25 times as big, each coordinate wobbling by 10
// times itself, the third corner of every face pushed 5 times further out.
constexpr float kLightScale = 25.0f;
constexpr float kWobble = 10.0f;
constexpr float kTipScale = 5.0f;
constexpr float kTextureSpan = 30.0f;
constexpr int kBoltPoints = 100;
constexpr float kBoltLength = 80.0f;  // point k lies k / 80 of the way, so it overshoots

// The angel slides over 2 s along a quarter sine.
constexpr float kAngelSlide = 2.0f;
constexpr float kAngelReach = 3.0f;

constexpr int kGodSlot = 7;
constexpr int kAngelSlot = 8;

CMap& Paradise() { return *DemoAssets.paradiMap; }

CVector WobbledVertex(const CVector& v, float t) {
    CVector w;
    w.x = kLightScale * v.x + kWobble * v.x * std::cos(v.y / 5.0f + t);
    w.y = kLightScale * v.y + kWobble * v.y * std::sin(v.z / 5.0f + t);
    // Uses w.y, already scaled and wobbled, not v.y, so the y line must come first. Each factor
    // swings between 15 and 35, and a coordinate of zero stays zero.
    w.z = kLightScale * v.z + kWobble * v.z * std::sin(w.y / 5.0f + t);
    return w;
}

void LightCorner(const CVector& v) {
    // Texture coordinates come from the wobbled position, so the picture slides over the faces as
    // they move. A corner at (15, 15, 45) gets (1, 1).
    glTexCoord2f((v.y + v.x) / kTextureSpan, (v.z - v.y) / kTextureSpan);
    glVertex3f(v.x, v.y, v.z);
}

// A jittered line from a toward and past c: all three coordinates of a
// point move by the same random amount, 2.5 - r(100) / 20.
void LightningBolt(const CVector& a, const CVector& c) {
    glBegin(GL_LINE_STRIP);
    for (int k = 0; k < kBoltPoints; ++k) {
        // Point 80 lands on c before its jitter; the last one, 99, lies at 1.2375 of the way.
        CVector p = a + (c - a) * (static_cast<float>(k) / kBoltLength);
        const float jitter = 2.5f - static_cast<float>(Rand() % 100) / 20.0f;
        p += jitter;
        // Runs from 1 down to 0.505 at the last point. Under HeavenLight's multiplying blend,
        // white leaves the frame as it is, so the line starts invisible and darkens toward its far
        // end.
        const float grey = 1.0f - static_cast<float>(k) / 200.0f;
        glColor3f(grey, grey, grey);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
}

}  // namespace

namespace paradise {

CVector StandingPlace(const CMap& map) {
    const float x = static_cast<float>(kManCellX * map.cellSize);
    const float z = static_cast<float>(kManCellZ * map.cellSize);
    return CVector(x, map.GroundHeight(x, z), z);
}

CVector LightPlace(const CMap& map) {
    const float x = static_cast<float>(kLightCellX * map.cellSize);
    // The height is taken from the ground at the light's own cell, not from under the man, so the
    // two places follow the terrain separately.
    const float z = static_cast<float>(kLightCellZ * map.cellSize);
    return CVector(x, map.GroundHeight(x, z) + kLightHeight, z);
}

Cast CastAt(float t) {
    Cast cast;
    cast.flyingMan = t < kStandFrom;
    cast.standingMan = !cast.flyingMan;
    // Strictly later than the standing man: at exactly kStandFrom he is there without the light.
    cast.light = t > kStandFrom;
    return cast;
}

float RiseHeight(float t) { return t >= kRiseFrom ? kRiseSpeed * (t - kRiseFrom) : 0.0f; }

float AngelOffset(float t) {
    constexpr float kQuarter = 3.14f / 4.0f;
    // The quarter sine takes 2 s: the offset is 3 at the start, about 0.88 after one second and
    // practically 0 after two. Times before kAngelFrom also land here and give values above 3 at
    // first, so the caller draws the picture only between kAngelFrom and kStandFrom.
    if (t <= kAngelFrom + kAngelSlide) return kAngelReach - kAngelReach * std::sin((t - kAngelFrom) * kQuarter);
    if (t >= kStandFrom - kAngelSlide) return kAngelReach * std::sin((t - (kStandFrom - kAngelSlide)) * kQuarter);
    return 0.0f;
}

void ChaseView(CCamera& camera, SceneClock& clock) {
    const float t = clock.elapsed;
    // The camera reads its time through its clock pointer, which must point to this same clock;
    // winding the clock back makes Animate give the eye of 0.2 s ago. That eye becomes the target.
    clock.elapsed = t - kChaseLag;
    camera.Animate();
    const CVector target = camera.eye;
    camera.target = target;
    camera.eye = target + kChaseBack;
    // World, actors and fades share this clock, so it must be put back before they are drawn.
    clock.elapsed = t;
}

void FlyingMan(Mdk& man, SceneClock& clock) {
    CCamera& camera = *Paradise().camera;
    const float t = clock.elapsed;
    const FlightReadings at = FlightReadingsAt(t);
    // A private copy of the clock lets the path be read at other times without moving the scene's
    // own time. Each reading overwrites the camera's eye, which is why the scene calls this after
    // the world is drawn.
    SceneClock path = clock;
    camera.clock = &path;
    auto eyeAt = [&](float offset) {
        path.elapsed = t + offset;
        camera.Animate();
        return camera.eye;
    };
    const CVector A = eyeAt(at.a);
    const CVector B = eyeAt(at.b);
    const CVector C = eyeAt(at.c);
    // The copy dies with this function, so the camera must be pointed back at the scene's clock
    // before returning.
    camera.clock = &clock;
    man.DrawLit(B.x, B.y - kFlightDepth, B.z, 90.0f, 0.0f, FlightTurn(A, C), &clock);
}

// Switches at the same moment as the chase view in SceneParadise, so man and camera change places
// in one frame.
FlightReadings FlightReadingsAt(float t) { return t >= kChaseFrom ? kUnderChase : kAheadOfCamera; }

float FlightTurn(const CVector& from, const CVector& to) {
    // Height is dropped, so climbing or diving does not alter the turn.
    const CVector d(to.x - from.x, 0.0f, to.z - from.z);
    float angle = HeadingDegrees(d);
    if (d.x < 0.0f) angle = -angle;
    // A heading of 30 degrees gives 330 when d.x is positive or zero, and 390, the same as 30,
    // when it is negative.
    return 360.0f - angle;
}

void StandingMan(Mdk& man, const CVector& place, const SceneClock& clock) {
    SceneClock standing = clock;
    // Counts from his first frame, so his animation starts at zero when he replaces the flying
    // man.
    standing.elapsed = clock.elapsed - kStandFrom;
    man.DrawLit(place.x, place.y, place.z, 90.0f, 0.0f, 0.0f, &standing);
}

void HeavenLight(Mesh& ball, const CVector& light, float t) {
    glEnable(GL_TEXTURE_2D);
    // Without depth writes, overlapping faces and bolts do not block one another.
    glDepthMask(GL_FALSE);
    // Multiplies what is drawn into the frame, so white changes nothing and darker colours darken.
    // The order of the faces does not matter to the product.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    // The bolts switch texturing off and on between the triangles; the
    // binding itself stays.
    glBindTexture(GL_TEXTURE_2D, MainTextures[kGodSlot]);
    SetPictureLineWidth(1.0f);  // the bolts: one pixel of the picture, also when supersampled
    const CVector none;
    for (const MeshObject& o : ball.objects) {
        if (o.type != kMeshObjectTriangles || o.vertexCount == 0) continue;
        const CVector P = light + o.position;
        PlaceObject(o, P, none);
        const CVector* v = o.vertices.data();
        for (const MeshFace& f : o.faces) {
            const CVector A = WobbledVertex(v[f.a], t);
            const CVector B = WobbledVertex(v[f.b], t);
            // Scales the corner's whole position about the object's origin, so each face is drawn
            // out into a spike and the bolt from A to C follows one of its long edges.
            const CVector C = WobbledVertex(v[f.c], t) * kTipScale;
            // Needed for each face, because the bolt before it leaves a grey that would tint the
            // texture.
            glColor3f(1.0f, 1.0f, 1.0f);
            glBegin(GL_TRIANGLES);
            LightCorner(A);
            LightCorner(B);
            LightCorner(C);
            // Texturing cannot be switched between glBegin and glEnd, so each face is closed
            // before its bolt.
            glEnd();
            glDisable(GL_TEXTURE_2D);
            LightningBolt(A, C);
            glEnable(GL_TEXTURE_2D);
        }
        // Takes the same arguments as PlaceObject so that it undoes exactly that placing before
        // the next object.
        UnplaceObject(o, P, none);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void AngelPicture(float offset) { LeftHalfPicture(kAngelSlot, -offset, 0.0f); }

}  // namespace paradise

void SceneParadise() {
    using namespace paradise;
    const SceneSpec& scene = StoryboardScene(8);
    SceneClock clock;
    BeginScene(scene, clock);
    CMap& world = Paradise();
    // Both places are looked up once, before the frames, and stay fixed for the whole scene.
    const CVector ground = StandingPlace(world);
    const CVector light = LightPlace(world);
    world.clock = &clock;
    world.camera->clock = &clock;
    world.camera->groundMode = 0;

    SceneSteps steps;
    steps.shots = [&] {
        const float t = clock.elapsed;
        world.camera->Animate();
        // The end is open, matching CastAt: at kStandFrom the camera's own animation is back and
        // the man stands.
        if (t >= kChaseFrom && t < kStandFrom) ChaseView(*Paradise().camera, clock);
        world.Draw();
        const Cast cast = CastAt(t);
        if (cast.flyingMan) FlyingMan(*DemoAssets.mfly, clock);
        if (cast.standingMan) {
            // A fresh copy each frame: RiseHeight is the whole rise since kRiseFrom, so adding it
            // to a kept place would pile up.
            CVector place = ground;
            place.y += RiseHeight(t);
            StandingMan(*DemoAssets.pman, place, clock);
        }
        if (cast.light) HeavenLight(*DemoAssets.ballMesh, light, t);
    };
    steps.underCuts = [&] {
        const float t = clock.elapsed;
        if (t >= kAngelFrom && t <= kStandFrom) AngelPicture(AngelOffset(t));
    };
    steps.overCuts = [&] {
        DrawSceneFade(scene.opening, clock.elapsed);
        DrawSceneFade(scene.ending, clock.elapsed);
    };
    steps.captions = [&] { DrawCaptions(kCaptions, clock); };
    RunSceneFrames(scene, clock, steps);

    FinishScene(scene, [] {});
}
