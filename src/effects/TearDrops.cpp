#include "effects/TearDrops.h"

#include <cstring>

#include "display/LoadingConsole.h"
#include "display/SceneClock.h"
#include "math/Random.h"
#include "meshes/Mesh.h"
#include "meshes/MeshPlacement.h"
#include "platform/GL.h"

namespace TearDrops {

Table Drops;

namespace {

// Faces index the object's vertices; an object read without any (a damaged
// file: its face indices were reset to 0) is left out.
bool HasVertices(const MeshObject& o) { return o.vertexCount > 0 && !o.vertices.empty(); }

constexpr int kDropCount = 8;
constexpr float kBaseSpeed = 10.0f;
constexpr float kSpeedStep = 5.0f;

// A drop starts 0.2 under the top and folds back up by one face height.
constexpr float kTop = -70.2f;
constexpr float kHeight = 70.0f;
constexpr int kAcrossRange = 10000;
constexpr float kAcrossScale = 200.0f;

// The probe runs along z through the whole face; nothing it can hit lies
// beyond +-1000, which is also its "no hit" answer.
constexpr float kProbeReach = 1000.0f;
constexpr float kMissed = -1000.0f;
constexpr float kHitFloor = -10.0f;  // a depth above this is a hit

// The faces the tears can run over: in front (z > 0), between the eyes and
// the cheek (-1.7 < x < 0.5) and below the brow (y < 0.5).
bool ConsideredFace(const CVector& v) {
    return v.z > 0.0f && v.x < 0.5f && v.x > -1.7f && v.y < 0.5f;
}

// One corner of a streak in grey, textured by its depth and height.
void StreakVertex(float x, float y, float z, float grey) {
    glColor3f(grey, grey, grey);
    glTexCoord2f(z, y);
    glVertex3f(x, y, z);
}

}  // namespace

void Move(float t) {
    for (int i = 0; i < Drops.count; ++i) {
        CVector& drop = Drops.drops[static_cast<size_t>(i)];
        float y = kTop - t * Drops.speeds[static_cast<size_t>(i)];
        int w = 0;
        while (y < -kHeight) {
            y += kHeight;
            ++w;
        }
        drop.y = y;
        drop.z = 0.0f;
        if (w != Drops.wraps[static_cast<size_t>(i)]) {
            drop.x = -static_cast<float>(Rand() % kAcrossRange) / kAcrossScale;
            Drops.wraps[static_cast<size_t>(i)] = w;
        }
    }
}

float SurfaceDepth(Mesh& face, float x, float y) {
    const CVector probe[2] = {CVector(x, y, kProbeReach), CVector(x, y, -kProbeReach)};
    float depth = kMissed;
    face.FirstObject();
    const MeshObject* head = nullptr;
    for (const MeshObject& o : face.objects) {
        if (std::strncmp(o.name, "he", 2) == 0) {
            head = &o;
            break;
        }
    }
    // A damaged head object has faces and no vertices: nothing to hit.
    if (head && HasVertices(*head)) {
        const CVector* v = head->vertices.data();
        for (const MeshFace& f : head->faces) {
            const CVector poly[3] = {v[f.a], v[f.b], v[f.c]};
            if (!ConsideredFace(poly[0]) || !ConsideredFace(poly[1]) || !ConsideredFace(poly[2]))
                continue;
            if (SegmentHitsPolygon(poly, probe, 3)) {
                depth = SegmentPlaneHit(poly, probe, 3).z;
                break;
            }
        }
    }
    face.FirstObject();
    return depth;
}

void Draw(Mesh& face, Mesh& ball) {
    BlendAdditive();
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ball.materials.empty() ? 0 : ball.materials[0].texture);
    const MeshObject* shape = ball.cursor;
    if (shape && !HasVertices(*shape)) shape = nullptr;  // a damaged ball: no streaks
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < Drops.count && shape; ++i) {
        const CVector& p = Drops.drops[static_cast<size_t>(i)];
        const float a = p.y / kHeight + 1.0f;
        const float b = SurfaceDepth(face, p.x / 40.0f, p.y / 35.0f);
        const float c = 40.0f * (1.0f - a) + 40.0f;
        const float d = SurfaceDepth(face, p.x / 40.0f, p.y / c);
        if (!(b > kHitFloor && d > kHitFloor)) continue;
        const CVector* v = shape->vertices.data();
        for (const MeshFace& f : shape->faces) {
            const CVector& u = v[f.a];
            const CVector& w = v[f.b];
            StreakVertex((u.x + p.x) / 40.0f, (u.y + p.y) / 35.0f, b + (u.z + p.z) / 40.0f, a / 2.0f);
            StreakVertex((w.x + p.x) / 40.0f, (w.y + p.y) / 35.0f, b + (w.z + p.z) / 40.0f, a / 2.0f);
            StreakVertex(p.x / 40.0f, p.y / c, d + p.z / 40.0f, a / 4.0f);
        }
    }
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    glDepthMask(GL_TRUE);
    BlendOff();
}

}  // namespace TearDrops

void Init_Ball() {
    using TearDrops::Drops;
    ConsoleLog("... Init_Ball");
    Drops.count = TearDrops::kDropCount;
    Drops.drops.assign(static_cast<size_t>(Drops.count), CVector());
    Drops.wraps.assign(static_cast<size_t>(Drops.count), 0);
    Drops.speeds.resize(static_cast<size_t>(Drops.count));
    for (int i = 0; i < Drops.count; ++i)
        Drops.speeds[static_cast<size_t>(i)] = TearDrops::kBaseSpeed + TearDrops::kSpeedStep * static_cast<float>(i);
}

void Free_Ball() {
    using TearDrops::Drops;
    ConsoleLog("... Free_Ball");
    Drops.count = 0;
    Drops.drops = {};
    Drops.wraps = {};
    Drops.speeds = {};
}
