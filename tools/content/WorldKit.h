// Building blocks of the terrain worlds: the height field with the ground
// rule the show uses, the shade bake (sun, terrain and object shadows,
// occlusion, coloured lamp light), scattering, object meshes made of
// tapered trunks and textured cards, and the pictures' small helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/Canvas.h"
#include "content/ModelKit.h"
#include "content/Pack.h"
#include "meshes/MeshWriter.h"
#include "paths/PathWriters.h"
#include "world/WorldWriters.h"

namespace content::worlds {

using models::V3;
using models::kPi;

constexpr int kCellSize = 32;  // world units between grid points

// ---------------------------------------------------------------- terrain

// An N x N height field in world units, turned into height bytes with a
// scale; grid point (i, j) lies at x = 32 i, z = 32 j.
class Terrain {
public:
    Terrain(int gridSize, float heightScale);

    int N() const { return n_; }
    float Scale() const { return scale_; }
    float Extent() const { return static_cast<float>(n_ * kCellSize); }
    // Distance from world (x, z) to the nearest edge of the grid.
    float EdgeDistance(float x, float z) const;

    // Wanted height of every point before it is stored as bytes.
    float& Want(int i, int j) { return want_[Index(i, j)]; }
    // Fills every wanted height from a function of world x, z.
    void Shape(const std::function<float(float, float)>& height);
    // Rounds the wanted heights to bytes (clamped to 0..255).
    void Store();
    uint8_t& Byte(int i, int j) { return bytes_[Index(i, j)]; }
    uint8_t Byte(int i, int j) const { return bytes_[Index(i, j)]; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    // Stored height of a point (byte times scale); 0 outside the grid.
    float Height(int i, int j) const;
    // The vertex height the show draws: the stored height truncated.
    int GridHeight(int i, int j) const;
    // The show's smoothed ground height at world (x, z).
    float Ground(float x, float z) const;
    // Lowest drawn vertex of the cell under (x, z): where an object stands
    // without a corner of the cell showing under it.
    float Footing(float x, float z) const;
    // Unit normal at a point from the drawn vertex heights.
    V3 Normal(int i, int j) const;

    size_t Index(int i, int j) const { return static_cast<size_t>(j) * n_ + i; }
    bool Inside(int i, int j) const { return i >= 0 && j >= 0 && i < n_ && j < n_; }

private:
    int n_;
    float scale_;
    std::vector<float> want_;
    std::vector<uint8_t> bytes_;
};

// Distance from a point of the ground plane (x, z) to a polyline (x, z of
// its points), and the polyline's own height there.
struct TrackDistance {
    float distance = 1e30f;
    float height = 0;
};
class Track {
public:
    // The points of a path between two parameters, every `step`.
    static Track FromPath(const std::vector<PathPoint>& path, float from, float to, float step);
    explicit Track(std::vector<V3> points) : points_(std::move(points)) {}
    TrackDistance Near(float x, float z) const;
    const std::vector<V3>& Points() const { return points_; }

private:
    std::vector<V3> points_;
};

// Texture indices: a point whose four neighbours mostly (three or four of
// them) agree on another texture takes theirs, so that lone cells do not
// speckle the ground; points of the texture `keep` (thin trails) stay.
void CleanIndices(std::vector<uint8_t>& indices, int gridSize, int keep = -1);

// The texture index grid of a terrain: a cell takes the index of its
// lower-left point, so every point (i, j) takes the texture `pick` chooses
// for the middle (x, z) of the cell it starts; then cleaned as above.
std::vector<uint8_t> ChooseGround(const Terrain& terrain, const std::function<int(int i, int j, float x, float z)>& pick,
                                  int keep = -1);

// ---------------------------------------------------------------- scattering

// One placed object: which mesh and where it stands.
struct Placement {
    int mesh = 0;
    V3 position;
};

// Jittered points about `spacing` apart over [x0, x1) x [z0, z1): one
// candidate per square, kept with the probability `density` gives there.
std::vector<V3> Scatter(float x0, float z0, float x1, float z1, float spacing, uint32_t seed,
                        const std::function<float(float, float)>& density);
// The same over the square reaching `half` from `centre` each way.
std::vector<V3> ScatterAround(V3 centre, float half, float spacing, uint32_t seed,
                              const std::function<float(float, float)>& density);
// A number in [0, 1) fixed by where a scattered point stands (the whole
// units of its x and z) and a seed: which kind stands there.
float PickAt(V3 p, uint32_t seed);

// ---------------------------------------------------------------- shade

// What blocks the sun: soft spheres, in world units.
struct Caster {
    V3 centre;
    float radius = 0;
    float opacity = 1;  // share of the light a ray through the middle loses
};

// A coloured pool of light on the ground (lamps of the object sets): in the
// middle the light is a third its own colour, fading out at the radius.
struct Pool {
    V3 position;
    float colour[3] = {0, 0, 0};
    float radius = 0;
};

struct ShadeLook {
    float sunAngle = 0.5f;       // radians above the +x horizon
    float direct = 0.6f;         // brightness the sun adds on ground facing it
    float ambient = 0.4f;        // brightness of ground in full shadow
    float wrap = 0.35f;          // softens the light's fall-off over slopes
    float penumbra = 0.05f;      // radians over which terrain shadows soften
    float occlusion = 0.5f;      // darkening of hollows
    float tint[3] = {1, 1, 1};   // colour of the whole light (coloured maps)
    float shadowTint[3] = {1, 1, 1};  // colour the shadows lean to (coloured maps)
};

// The shade cache: plane 0 (N x N), and planes 1 and 2 when `coloured`.
// Contact darkening under every caster's footprint comes with the casters.
std::vector<uint8_t> BakeShade(const Terrain& terrain, const ShadeLook& look,
                               const std::vector<Caster>& casters, const std::vector<Pool>& pools,
                               bool coloured);

// ---------------------------------------------------------------- objects

// One object of a model under construction, in world units (y up).
class ObjectBuilder {
public:
    ObjectBuilder(const std::string& name, const std::string& material);
    uint16_t Vertex(V3 p, float u, float v);
    void Tri(uint16_t a, uint16_t b, uint16_t c);
    // A quad from four corners (a b c d around), mapped onto `uv` (u0 v0 at
    // a, u1 v0 at b, u1 v1 at c, u0 v1 at d).
    void Quad(V3 a, V3 b, V3 c, V3 d, models::UvRect uv);
    // A card centred at `centre` spanning +-right and +-up; the picture's
    // top edge toward +up.
    void Card(V3 centre, V3 right, V3 up, models::UvRect uv);
    // A tapered tube from `base` to `top` with `sides` sides and `rings`
    // sections; the texture wraps once around and `vRepeat` times along.
    void Tube(V3 base, V3 top, float r0, float r1, int sides, int rings, float vRepeat,
              models::UvRect uv = {0, 0, 1, 1}, float bend = 0, V3 bendTo = {1, 0, 0});
    // A lumpy closed blob (rocks): a subdivided octahedron pushed out by noise.
    void Lump(V3 centre, V3 size, int subdivisions, uint32_t seed, float roughness, float uvScale);
    bool Empty() const { return object_.faces.empty(); }
    ThreeDsObject Take() { return std::move(object_); }

private:
    ThreeDsObject object_;
};

// A spot light object shining down from `position` with reach `range`.
ThreeDsObject SpotLight(const std::string& name, V3 position, const float colour[3], float range);

// A finished object kind: its model and what of it blocks the sun,
// relative to where it stands.
struct ObjectKind {
    std::string file;   // the ".3ds" path under base/
    ThreeDsModel model;
    std::vector<Caster> casters;
};

// The casters of every placement, moved to where it stands.
std::vector<Caster> PlacedCasters(const std::vector<ObjectKind>& kinds, const std::vector<Placement>& placed);
// Encodes every kind's model as a pack file.
std::vector<PackFile> EncodeKinds(const std::vector<ObjectKind>& kinds);

// ---------------------------------------------------------------- pictures

// A square picture filled by a function of u, v in [0, 1) (pixel centres).
Image PaintTile(int size, const std::function<Rgb(float, float)>& f);
// A square sprite on black filled by a function of the offset from the
// centre (-1..1 on both axes, y down).
Image PaintSprite(int size, const std::function<Rgb(float, float)>& f);
// JPEG of a picture as a pack file.
PackFile JpegFile(const std::string& path, const Image& picture, int quality = 90);
// The cut-out mask of a coverage picture: black where covered (opaque),
// white elsewhere.
Image MaskOf(const Grey& coverage);
// Where the mesh reader looks for the cut-out mask of a texture path: the
// character after the second '/' becomes '@'.
std::string MaskPath(const std::string& texturePath);

// A 2-D vector for painting.
struct P2 {
    float x = 0, y = 0;
};
// Distance from p to the segment a-b.
float SegmentDistance(P2 p, P2 a, P2 b);

}  // namespace content::worlds
