#include "effects/TwistDeform.h"

#include <cmath>
#include <cstddef>

#include "display/SceneClock.h"
#include "meshes/Mesh.h"
#include "meshes/MeshPlacement.h"
#include "platform/GL.h"

namespace TwistDeform {

State Twist;

namespace {

constexpr float kDistance = -150.0f;     // the mesh floats this far in front
constexpr float kTwistRange = 400.0f;    // distance from the pivot that gives s = 1
constexpr float kTwistX = 7.14f;
constexpr float kTwistY = 3.57f;
constexpr float kTwistZ = 7.14f;

// The object's faces as one triangle list over the given vertices.
void DrawFaces(const MeshObject& o, const CVector* v) {
    const MeshTexCoord* uv = o.texCoords.data();
    glBegin(GL_TRIANGLES);
    for (const MeshFace& f : o.faces) {
        glTexCoord2f(uv[f.a].u, uv[f.a].v);
        glVertex3fv(&v[f.a].x);
        glTexCoord2f(uv[f.b].u, uv[f.b].v);
        glVertex3fv(&v[f.b].x);
        glTexCoord2f(uv[f.c].u, uv[f.c].v);
        glVertex3fv(&v[f.c].x);
    }
    glEnd();
}

// Twists object `index`'s vertices into the work buffer. Everything that
// depends only on the object and the time (the three pulse factors, with
// the 1/400 of s and the index strength folded in) is worked out once; what
// stays per vertex is the distance to the pivot (one square root) and the
// three angles' sines and cosines, which depend on it, and the rotation.
void TwistObject(const MeshObject& o, int index, float t, CVector* out) {
    const float k = static_cast<float>(index) / 4.0f;
    const float perUnit = k / kTwistRange;
    const float fx = kTwistX * std::cos(1.5f * t + k) * perUnit;
    const float fy = kTwistY * std::sin(1.5f * t + k) * perUnit;
    const float fz = kTwistZ * std::cos(0.7f * t + k) * perUnit;
    const float px = o.pivot.x, py = o.pivot.y, pz = o.pivot.z;
    const CVector* v = o.vertices.data();
    const size_t count = o.vertices.size();
    for (size_t j = 0; j < count; ++j) {
        const float dx = v[j].x - px, dy = v[j].y - py, dz = v[j].z - pz;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        out[j] = v[j];
        RotateVertex(out[j], d * fx, d * fy, d * fz);
    }
}

}  // namespace

void Init(Mesh* mesh) {
    Twist.mesh = mesh;
    size_t largest = 0;
    if (mesh) {
        for (size_t i = 1; i < mesh->objects.size(); ++i) {
            const MeshObject& o = mesh->objects[i];
            if (o.type == kMeshObjectTriangles && o.vertices.size() > largest)
                largest = o.vertices.size();
        }
    }
    Twist.work.assign(largest, CVector());
}

void Free() {
    Twist.mesh = nullptr;
    Twist.work.clear();
    Twist.work.shrink_to_fit();
}

void Draw(const SceneClock& clock) {
    Mesh* mesh = Twist.mesh;
    if (!mesh) return;
    const float t = clock.elapsed;
    const float turnX = 180.0f * std::sin(t / 6.0f);
    const float turnZ = 160.0f * std::sin(t / 3.0f);
    const float turnY = 90.0f * std::cos(t / 6.0f);

    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    mesh->FirstObject();
    const size_t objectTotal = mesh->objects.size();
    for (size_t i = 0; i < objectTotal; ++i) {
        const MeshObject& o = *mesh->cursor;
        if (o.type == kMeshObjectTriangles) {
            glLoadIdentity();
            glTranslatef(0.0f, 0.0f, kDistance);
            glRotatef(turnX + o.rotation.x, 1.0f, 0.0f, 0.0f);
            glRotatef(turnZ + o.rotation.z, 0.0f, 0.0f, 1.0f);
            glRotatef(turnY + o.rotation.y, 0.0f, 1.0f, 0.0f);
            glTranslatef(-o.pivot.x, -o.pivot.y, -o.pivot.z);
            glBindTexture(GL_TEXTURE_2D, MaterialTexture(mesh->materials, o));
            // The buffer is sized by Init for this mesh; an object that
            // outgrew it (the mesh changed after Init) is shown as it is
            // rather than written past the end.
            if (i == 0 || o.vertices.size() > Twist.work.size()) {
                DrawFaces(o, o.vertices.data());
            } else {
                TwistObject(o, static_cast<int>(i), t, Twist.work.data());
                DrawFaces(o, Twist.work.data());
            }
        }
        mesh->NextObject();
    }
    mesh->FirstObject();
}

}  // namespace TwistDeform

void RotateVertex(CVector& v, float a, float b, float c) {
    float sa, ca, sb, cb, sc, cc;
    sincosf(a, &sa, &ca);
    sincosf(b, &sb, &cb);
    sincosf(c, &sc, &cc);
    const float x = v.x, y = v.y, z = v.z;
    v.x = x * cb * cc + y * cb * sc - z * sb;
    v.y = x * (sa * sb * cc - ca * sc) + y * (ca * cc + sa * sb * sc) + z * sa * cb;
    v.z = x * (sa * sc + ca * sb * cc) + y * (ca * sb * sc - sa * cc) + z * ca * cb;
}
