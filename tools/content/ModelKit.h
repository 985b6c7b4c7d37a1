// Building blocks of the generator's models: small vector and rotation
// types, skinned surface parts, lofted surfaces, baked vertex light, and the
// step from parts to 3DS objects and pack files.
//
// Builder space: y up, +z forward (the way a character faces), +x to the
// character's left. The show's model space for characters stands along -z
// with the face toward +y: builder (x, y, z) is model (x, z, -y), so the
// scene rotation (90, 0, heading) sets a character upright again.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content/Pack.h"
#include "math/CVector.h"
#include "meshes/MeshWriter.h"

namespace content::models {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 operator*(float s, V3 a) { return a * s; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Len(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Norm(V3 a) {
    float l = Len(a);
    return l > 0 ? a * (1.0f / l) : V3{0, 1, 0};
}
inline V3 Lerp(V3 a, V3 b, float t) { return a + (b - a) * t; }
// Builder space to the show's character model space.
inline CVector ToModel(V3 p) { return CVector(p.x, p.z, -p.y); }
inline CVector ToShow(V3 p) { return CVector(p.x, p.y, p.z); }

constexpr float kPi = 3.14159265f;
inline float Rad(float degrees) { return degrees * kPi / 180.0f; }
float Ease(float t);  // smooth 0..1 ramp, clamped

// Rotations (degrees), row-major 3 x 3.
struct Mat3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    static Mat3 RotX(float degrees);
    static Mat3 RotY(float degrees);
    static Mat3 RotZ(float degrees);
};
Mat3 operator*(const Mat3& a, const Mat3& b);
V3 operator*(const Mat3& a, V3 v);

// Up to two bones move a vertex.
struct Skin {
    uint8_t bone[2] = {0, 0};
    float weight[2] = {1, 0};
};
inline Skin Rigid(int bone) { return {{static_cast<uint8_t>(bone), static_cast<uint8_t>(bone)}, {1, 0}}; }
inline Skin Blend(int a, int b, float wb) {
    wb = wb < 0 ? 0 : (wb > 1 ? 1 : wb);
    return {{static_cast<uint8_t>(a), static_cast<uint8_t>(b)}, {1 - wb, wb}};
}

// A region of a texture picture, in texture coordinates (v = 0 at the top row).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// One object of a model: rest positions and normals, texture coordinates,
// triangles and per-vertex bones.
struct Part {
    std::string name;
    std::string material;
    std::vector<V3> pos;
    std::vector<V3> normal;
    std::vector<MeshTexCoord> uv;
    std::vector<Skin> skin;
    std::vector<std::array<uint16_t, 3>> tris;

    int Add(V3 p, V3 n, float u, float v, Skin s = {});
    void Tri(int a, int b, int c);
};

// A closed lofted surface: ring i holds `sides` points around centre[i]
// (the seam is repeated once for the texture). Texture u runs around the
// ring with the front (+z of the ring frame) at the middle of the region,
// v from the first ring to the last. Ends are closed with a pole when
// `capStart` / `capEnd` are set (the pole sits at the given point).
struct Loft {
    std::vector<std::vector<V3>> rings;   // each `sides` points
    std::vector<V3> centres;              // one per ring (normals point away from it)
    std::vector<float> v;                 // one per ring, 0..1 inside the region
    bool capStart = false, capEnd = false;
    V3 startPole, endPole;
};
// Adds the loft to the part; skin(ring, side, position) picks the bones
// (ring -1 is the start pole, rings.size() the end pole).
void AddLoft(Part& part, const Loft& loft, UvRect rect,
             const std::function<Skin(int, int, V3)>& skin);

// Points of an elliptical (superellipse exponent `power`) ring around c,
// with half-sizes a along `side` and b along `front`; point k at angle
// 2 pi k / sides measured from the front toward the side axis.
std::vector<V3> Ring(V3 c, V3 side, V3 front, float a, float b, int sides, float power = 2.0f);

// A closed ellipsoid-like surface along an axis: `profile(s)` gives the
// half-sizes across (a) and front-to-back (b) at s = 0..1 from `from` to
// `to`; both ends are closed.
Loft Capsule(V3 from, V3 to, V3 front, int rings, int sides,
             const std::function<std::array<float, 2>(float)>& profile, float power = 2.0f);

// Baked vertex light: a soft light from above, a little light from the
// front-left and darkening where other surfaces are near (occlusion by
// nearby surface elements). Positions and normals of every vertex of every
// part, in one pose.
std::vector<MeshColour> BakeLight(const std::vector<V3>& positions, const std::vector<V3>& normals,
                                  const std::vector<float>& areas, float ambient, MeshColour tint,
                                  float occlusionRadius);
// Area around each vertex (a third of its triangles' areas), parts in order.
std::vector<float> VertexAreas(const std::vector<Part>& parts, const std::vector<V3>& positions);

// Collects the files of one job in a private scratch folder (the engine's
// writers write files), then hands them over as pack files.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }
    const std::filesystem::path& Root() const { return root_; }
    // Every file written under the folder, path relative to it.
    std::vector<PackFile> Collect() const;

private:
    std::filesystem::path root_;
};

// Fails loudly: the generator must not write a broken pack.
void Require(bool ok, const std::string& what);

}  // namespace content::models
