// The terrain's shade: the sun brightness of every grid point (with the
// shadows the terrain and the placed objects cast), the coloured light of the
// lights the objects carry, the per-frame sun pass and the shade cache file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "launcher/EngineDefaults.h"
#include "world/CMap.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Casting a double outside int's range is undefined, so such values are pinned to plus or minus
// 2000000000 first. The negated test also catches NaN, which ends as -2000000000.
inline int TruncatedInt(double v) {
    if (!(v > -2.0e9 && v < 2.0e9)) return v > 0 ? 2000000000 : -2000000000;
    return static_cast<int>(v);
}

inline uint8_t ClampedByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Whether two boxes overlap once the first is grown by `margin`.
inline bool BoxesMeet(const CVector& lowA, const CVector& highA, const CVector& lowB,
                      const CVector& highB, float margin) {
    return lowA.x - margin <= highB.x && highA.x + margin >= lowB.x && lowA.y - margin <= highB.y &&
           highA.y + margin >= lowB.y && lowA.z - margin <= highB.z && highA.z + margin >= lowB.z;
}

// How far outside its triangle the angle-sum inside test may still accept a
// point, with room to spare: a face whose box, grown by this, misses the
// segment's box cannot be hit.
inline float FaceMargin(const CVector& low, const CVector& high) {
    // The slack grows with the longest side of the box: a face 200 units long gets 200 * 0.001 +
    // 0.01 = 0.21.
    const float size = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    return size * 1.0e-3f + 1.0e-2f;
}

}  // namespace

// ---- sun brightness ---------------------------------------------------------

uint8_t CMap::SunBrightness(int x, int z) const {
    // The angle picks a band. Between pi/8 and 7pi/8 the terrain can shade the point, so the row
    // is searched; in the other bands the result depends on the angle alone.
    const float angle = skyBox->sunAngle;
    const double e = angle;
    const int n = gridSize;
    int s = 0;
    if (e > kPi / 8 && e < 7 * kPi / 8) {
        if (angle == static_cast<float>(kPi / 2)) return 255;
        // f is the number of cells in which the ray climbs 256 height units, and its sign is the
        // direction along x toward the sun. At 30 degrees the tangent is 0.577, so f is 443. Close
        // to overhead f truncates to 0; then neither march runs, nothing is divided by absF and
        // the point stays fully lit.
        const int f = TruncatedInt(256.0 / std::tan(e));
        const int absF = f < 0 ? -f : f;
        s = 255;
        const uint8_t* row = &heights[static_cast<size_t>(z * n)];
        const int h = row[x];
        const int highest = rowMaxHeight_[static_cast<size_t>(z)];
        // March toward the sun over the distance the ray needs to climb 256
        // height units; nothing past the row's highest point can shade.
        if (f > 0) {
            for (int c = x + 1; c <= x + f - 1 && c < n; ++c) {
                // Multiplying before dividing keeps the integer slope usable: with absF 443, ten
                // cells away the ray has risen 2560 / 443 = 5 units above h. Dividing first would
                // give 0 at that angle.
                const int rise = (c - x) * 256 / absF + h;
                // This early exit relies on rowMaxHeight_ matching the heights of the row. A stale
                // maximum that is too low would end the march before a shading point.
                if (rise >= highest) break;
                // Ground exactly level with the ray does not shade. The value 120 also keeps a
                // shaded point out of the low-sun dimming below, which applies to 255 only.
                if (rise < row[c]) {
                    s = 120;
                    break;
                }
            }
        } else if (f < 0) {
            for (int c = x - 1; c >= x + f && c >= 0; --c) {
                const int rise = (x - c) * 256 / absF + h;
                if (rise >= highest) break;
                if (rise < row[c]) {
                    s = 120;
                    break;
                }
            }
        }
        if (s == 255) {
            // A low sun dims lit points linearly by up to 96 over the last pi/8 of the band on
            // either side, so 255 falls to about 159 at pi/8 and at 7pi/8.
            if (f < 0 && e > 3 * kPi / 4) {
                s = TruncatedInt(255.0 - (e - 3 * kPi / 4) * 96 * 8 / kPi);
            } else if (f >= 0 && e < kPi / 4) {
                s = TruncatedInt((e - kPi / 4) * 96 * 8 / kPi + 255.0);
            }
        }
    } else if (e >= 7 * kPi / 8 && e <= 3 * kPi / 2) {
        // Fades from 120 at 7pi/8 to 0 at 3pi/2, a span of 5pi/8.
        s = 120 - TruncatedInt((e - 7 * kPi / 8) * 120 * 8 / (5 * kPi));
    } else if (e > 3 * kPi / 2) {
        // Climbs from 0 at 3pi/2 to 128 at 2pi, where the branch below takes over with 128 at
        // angle 0.
        s = TruncatedInt((e - 3 * kPi / 2) * 128 * 2 / kPi);
    } else {
        // Runs from 128 at angle 0 to about 160 at pi/8, close to the 159 with which the daytime
        // band begins.
        s = TruncatedInt(e * 32 * 8 / kPi) + 128;
    }
    // Angles outside -pi/2 .. 2pi would leave the byte range.
    return ClampedByte(s);
}

// ---- load-time passes --------------------------------------------------------

void CMap::PrecalculateLighting() {
    ConsoleLog("*** Precalculating shadow ... ");
    // The sun pass overwrites all three planes and the lights add on top of it, so it has to come
    // first.
    PrecalculateSunShadow();
    // hasLights also decides whether the cache file holds one plane or three. Without lights the
    // three planes stay equal after the sun pass.
    hasLights = objects->worldLightCount != 0;
    if (!hasLights) return;
    ConsoleLog("... calculating ligths");
    const int n = gridSize;
    // shade holds three planes of n * n bytes one after the other, one for each colour channel; k
    // * plane + at addresses channel k of a point.
    const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
    lastProgress_ = -1;
    // Per row, each light in order over the points its box can reach: every
    // point still gets its lights in list order.
    for (int z = 0; z < n; ++z) {
        ShowProgress(static_cast<int>(static_cast<int64_t>(z) * 100 / n));
        const float pz = static_cast<float>(z * cellSize);
        for (const ObjectLight& light : objects->worldLights) {
            const float range = light.range;
            // Skips lights without a reach, and NaN ranges too. Past this line the division by
            // range below cannot be a division by zero.
            if (!(range > 0.0f)) continue;
            if (!(light.position.z - range <= pz && pz <= light.position.z + range)) continue;
            // The cell bounds are one cell wider than needed on both sides, so rounding cannot
            // drop a point; the exact test on p.x in the loop decides.
            const double lowCell = std::floor((light.position.x - range) / cellSize) - 1.0;
            const double highCell = std::ceil((light.position.x + range) / cellSize) + 1.0;
            // The bounds are still doubles here. Lights off the grid are dropped before the casts,
            // and the clamping below keeps the casts within int.
            if (!(lowCell <= n - 1 && highCell >= 0.0)) continue;
            const int x0 = static_cast<int>(std::max(0.0, lowCell));
            const int x1 = static_cast<int>(std::min(static_cast<double>(n - 1), highCell));
            for (int x = x0; x <= x1; ++x) {
                const size_t at = static_cast<size_t>(z) * n + x;
                const CVector p(static_cast<float>(x * cellSize), static_cast<float>(heights[at]), pz);
                if (!(light.position.x - range <= p.x && p.x <= light.position.x + range)) continue;
                // Height counts as well: a light high above the ground reaches no point more than
                // range below it.
                if (!(light.position.y - range <= p.y && p.y <= light.position.y + range)) continue;
                const float d = Distance(p, light.position);
                if (d > 2.0f * range) continue;
                // The weight falls linearly and would reach 0 at twice the range. With range 100
                // and distance 50 it is 1 - 50 / 200 = 0.75, so a colour component of 1.0 adds
                // 191.
                const float w = 1.0f - d / (2.0f * range);
                for (int k = 0; k < 3; ++k) {
                    uint8_t& value = shade[k * plane + at];
                    const float add = light.colour[k] * 255.0f * w;
                    // The sum is compared as a float before the cast, so a very bright light
                    // saturates at 255 instead of overflowing the int conversion.
                    if (value + add >= 255.0f) {
                        value = 255;
                    } else {
                        value = ClampedByte(value + static_cast<int>(add));
                    }
                }
            }
        }
    }
    if (g_consoleExists && g_console) g_console->progress = 0;
}

void CMap::PrecalculateSunShadow() {
    ConsoleLog("... calculating sun-shadow");
    // Must be set before the columns run, because SunShadowColumn builds its segments from it.
    // With z at 0 the sun moves in the x-y plane, so a ray toward it stays in its own grid row.
    skyBox->sunPosition =
        CVector(std::cos(skyBox->sunAngle) * 100.0f, std::sin(skyBox->sunAngle) * 100.0f, 0.0f);
    PrepareShadowTests();
    lastProgress_ = -1;
    for (int x = 0; x < gridSize; ++x) {
        ShowProgress(static_cast<int>(static_cast<int64_t>(x) * 100 / gridSize));
        SunShadowColumn(x);
    }
    if (g_consoleExists && g_console) g_console->progress = 0;
    // SunShadowColumn refuses column n - 1, so that column can be filled only once its neighbour
    // is done.
    CopyLastColumn();
}

void CMap::SunShadowColumn(int x) {
    const int n = gridSize;
    if (x < 0 || x >= n - 1) return;
    const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
    PrepareShadowTests();
    // sunPosition has length 100 as PrecalculateSunShadow sets it, so the segment reaches 5000
    // units toward the sun. Objects farther away cast no shadow on the point.
    const CVector toSun = skyBox->sunPosition * 50.0f;
    for (int z = 0; z < n; ++z) {
        int r = SunBrightness(x, z);
        const size_t at = static_cast<size_t>(z) * n + x;
        const CVector p(static_cast<float>(x * cellSize), static_cast<float>(heights[at]),
                        static_cast<float>(z * cellSize));
        const CVector segment[2] = {p + toSun, p};
        // Only placements whose sphere reaches this row and the segment's box
        // can touch the segment.
        const CVector low(std::min(segment[0].x, p.x), std::min(segment[0].y, p.y), p.z);
        // Both corners can use p.z because sunPosition has no z part, which makes the box flat.
        // The per-row placement lists depend on the same fact.
        const CVector high(std::max(segment[0].x, p.x), std::max(segment[0].y, p.y), p.z);
        for (int j : rowPlacements_[static_cast<size_t>(z)]) {
            const Mesh& mesh = *objects->meshes[objects->meshIndex[static_cast<size_t>(j)]];
            const CVector c = objects->positions[static_cast<size_t>(j)] + mesh.centre;
            // The centre is passed as a box of no size, and the slack makes this test looser than
            // the sphere test after it. It saves work without changing the outcome. The tests run
            // from cheap to costly, with the faces last.
            if (!BoxesMeet(low, high, c, c, mesh.radius * 1.0001f + 0.1f)) continue;
            if (!SphereTouchesEdges(c, segment, 2, mesh.radius)) continue;
            // Passing false makes every triangle cast a shadow, including those of glowing objects
            // and the holes in cut-out textures.
            if (SegmentHitsPlacement(j, segment, false)) {
                // The first hit ends the search, so a point behind several objects is darkened
                // once and not once per object.
                r = static_cast<int>(r * SunShadowFactor);
                break;
            }
        }
        const uint8_t value = ClampedByte(r);
        // The same grey goes into all three planes, so that the coloured lights have a base to add
        // to in each channel.
        shade[at] = value;
        shade[plane + at] = value;
        shade[2 * plane + at] = value;
    }
}

// Fills the map from SunBrightness alone: the terrain's own shadows are there, but those of placed
// objects and the light of their lamps are not. As in the load pass, the last column is copied at
// the end.
void CMap::FillSunShade() {
    const int n = gridSize;
    const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n - 1; ++x) {
            const size_t at = static_cast<size_t>(z) * n + x;
            const uint8_t value = SunBrightness(x, z);
            shade[at] = shade[plane + at] = shade[2 * plane + at] = value;
        }
    }
    CopyLastColumn();
}

void CMap::CopyLastColumn() {
    const int n = gridSize;
    const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
    for (int k = 0; k < 3; ++k)
        for (int z = 0; z < n; ++z) {
            // The source is the point one to the left, so the grid must be at least two points
            // wide and column n - 2 must already be final.
            const size_t at = k * plane + static_cast<size_t>(z) * n + (n - 1);
            shade[at] = shade[at - 1];
        }
}

// ---- object faces ------------------------------------------------------------

void CMap::PrepareShadowTests() {
    // The tables are built once and later calls return at once, so each column can ask for them
    // cheaply. Changes to meshes or placements are not picked up while the flag stays set.
    if (shadowTestsReady_) return;
    shadowTestsReady_ = true;
    shadowMeshes_.clear();
    shadowMeshes_.resize(objects->meshes.size());
    for (size_t m = 0; m < objects->meshes.size(); ++m) {
        const Mesh& mesh = *objects->meshes[m];
        ShadowMesh& out = shadowMeshes_[m];
        out.mesh = &mesh;
        bool first = true;
        for (const MeshObject& o : mesh.objects) {
            if (o.type != kMeshObjectTriangles) continue;
            for (const MeshFace& f : o.faces) {
                // A face that names a vertex beyond the list is dropped here, so the corner reads
                // below stay in bounds.
                if (f.a >= o.vertices.size() || f.b >= o.vertices.size() || f.c >= o.vertices.size())
                    continue;
                ShadowFace face;
                face.corner[0] = o.vertices[f.a];
                face.corner[1] = o.vertices[f.b];
                face.corner[2] = o.vertices[f.c];
                face.low = face.high = face.corner[0];
                for (const CVector& v : face.corner) {
                    face.low = CVector(std::min(face.low.x, v.x), std::min(face.low.y, v.y),
                                       std::min(face.low.z, v.z));
                    face.high = CVector(std::max(face.high.x, v.x), std::max(face.high.y, v.y),
                                        std::max(face.high.z, v.z));
                }
                // This and out.mesh are plain pointers into the meshes that objects owns. They
                // hold only as long as those meshes live and their object lists are not
                // reallocated.
                face.object = &o;
                face.a = f.a;
                face.b = f.b;
                face.c = f.c;
                // The first accepted face starts the mesh box, so the box never takes in default
                // corner values. For a mesh with no accepted face the box means nothing;
                // SegmentHitsPlacement checks for an empty face list before reading it.
                if (first) {
                    out.low = face.low;
                    out.high = face.high;
                    first = false;
                }
                out.low = CVector(std::min(out.low.x, face.low.x), std::min(out.low.y, face.low.y),
                                  std::min(out.low.z, face.low.z));
                out.high = CVector(std::max(out.high.x, face.high.x), std::max(out.high.y, face.high.y),
                                   std::max(out.high.z, face.high.z));
                out.faces.push_back(face);
            }
        }
    }
    const int n = gridSize;
    rowPlacements_.assign(static_cast<size_t>(n), {});
    for (int j = 0; j < objects->objectCount; ++j) {
        const Mesh& mesh = *objects->meshes[objects->meshIndex[static_cast<size_t>(j)]];
        const CVector c = objects->positions[static_cast<size_t>(j)] + mesh.centre;
        // Uses the same slack as the box test in SunShadowColumn, so no placement that would pass
        // there is missing from a row's list.
        const double reach = mesh.radius * 1.0001 + 0.1;
        const double first = std::max(0.0, std::floor((c.z - reach) / cellSize) - 1.0);
        const double last = std::min(static_cast<double>(n - 1), std::ceil((c.z + reach) / cellSize) + 1.0);
        // A placement wholly outside the grid ends up with first above last after the clamping and
        // joins no row.
        if (!(first <= last)) continue;
        for (int z = static_cast<int>(first); z <= static_cast<int>(last); ++z) {
            const float pz = static_cast<float>(z * cellSize);
            // The row bounds are one row too wide on purpose and this test trims them. With cells
            // of 10 units, a centre at z 55 and radius 20, the loop visits rows 2 to 9 and keeps 4
            // to 7.
            if (std::fabs(c.z - pz) <= reach) rowPlacements_[static_cast<size_t>(z)].push_back(j);
        }
    }
}

namespace {

// Whether a cut-out face is opaque where the segment meets its plane.
bool CutOutOpaqueAt(const Mesh& mesh, const MeshObject& o, uint16_t ia, uint16_t ib, uint16_t ic,
                    const CVector* triangle, const CVector* segment) {
    // Without a usable material the face counts as solid. The same goes for a pixel array smaller
    // than width * width, which also keeps the lookup at the end in bounds.
    if (o.material < 0 || static_cast<size_t>(o.material) >= mesh.materials.size()) return true;
    const MeshMaterial& material = mesh.materials[static_cast<size_t>(o.material)];
    const int width = material.width;
    if (width <= 0 || material.pixels.size() < static_cast<size_t>(width) * width) return true;
    const CVector h = SegmentPlaneHit(triangle, segment, 3);
    // Barycentric weights of the hit point: the same point as walking from
    // corner A through it to edge BC.
    const CVector e0 = triangle[1] - triangle[0];
    const CVector e1 = triangle[2] - triangle[0];
    const CVector e2 = h - triangle[0];
    const double d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1);
    const double d20 = Dot(e2, e0), d21 = Dot(e2, e1);
    const double denominator = d00 * d11 - d01 * d01;
    double wb = 0.0, wc = 0.0;
    // A triangle with no area gives a zero denominator. Both weights then stay 0, and the texture
    // is read at corner A.
    if (denominator != 0.0) {
        wb = (d11 * d20 - d01 * d21) / denominator;
        wc = (d00 * d21 - d01 * d20) / denominator;
    }
    const double wa = 1.0 - wb - wc;
    const MeshTexCoord& ta = o.texCoords[ia];
    const MeshTexCoord& tb = o.texCoords[ib];
    const MeshTexCoord& tc = o.texCoords[ic];
    const double u = wa * ta.u + wb * tb.u + wc * tc.u;
    const double v = wa * ta.v + wb * tb.v + wc * tc.v;
    // Wraps a coordinate into the texture so that tiling works: with width 64, 1.25 gives 80 and
    // then 16, while -0.25 gives -16 and then 48. NaN and huge values go to texel 0 before the
    // cast could overflow.
    auto texel = [width](double t) {
        const double scaled = t * width;
        if (!(scaled > -1.0e9 && scaled < 1.0e9)) return 0;
        const int i = static_cast<int>(scaled) % width;
        return i < 0 ? i + width : i;
    };
    // v chooses the row and u the column; a pixel of zero is a hole.
    return material.pixels[static_cast<size_t>(texel(v)) * width + texel(u)] != 0;
}

}  // namespace

// Tests the segment against the triangles of placement j. With cutOuts set, glowing objects are
// ignored and alpha-tested faces block only where their texture is opaque; otherwise every
// triangle blocks. PrepareShadowTests must have run, since this const method only reads its
// tables.
bool CMap::SegmentHitsPlacement(int j, const CVector* segment, bool cutOuts) const {
    const int meshNumber = objects->meshIndex[static_cast<size_t>(j)];
    if (static_cast<size_t>(meshNumber) >= shadowMeshes_.size()) return false;
    const ShadowMesh& shadowMesh = shadowMeshes_[static_cast<size_t>(meshNumber)];
    if (shadowMesh.faces.empty()) return false;
    const CVector& pos = objects->positions[static_cast<size_t>(j)];
    // The segment's box in mesh coordinates.
    const CVector a = segment[0] - pos;
    // Moving the segment into mesh coordinates lets all placements of a mesh share one set of face
    // boxes.
    const CVector b = segment[1] - pos;
    const CVector low(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    const CVector high(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    if (!BoxesMeet(shadowMesh.low, shadowMesh.high, low, high,
                   FaceMargin(shadowMesh.low, shadowMesh.high) + 1.0f))
        return false;
    for (const ShadowFace& face : shadowMesh.faces) {
        if (!BoxesMeet(face.low, face.high, low, high, FaceMargin(face.low, face.high) + 0.05f)) continue;
        const MeshObject& o = *face.object;
        if (cutOuts && o.glow) continue;
        // Only faces whose box meets the segment's are moved into world space for the exact test,
        // which uses the untouched segment.
        const CVector triangle[3] = {face.corner[0] + pos, face.corner[1] + pos, face.corner[2] + pos};
        if (!SegmentHitsPolygon(triangle, segment, 3)) continue;
        if (cutOuts && o.alphaTested &&
            !CutOutOpaqueAt(*shadowMesh.mesh, o, face.a, face.b, face.c, triangle, segment))
            continue;
        return true;
    }
    return false;
}

// ---- per-frame pass ----------------------------------------------------------

void CMap::UpdateSunShadow() { ScanWedge(&CMap::UpdateSunShadowColumn); }

// Refreshes column c between rows a and b, given in either order. Column n - 1 is left as it is.
void CMap::UpdateSunShadowColumn(int a, int b, int c) {
    const int n = gridSize;
    if (c < 0 || c >= n - 1) return;
    const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
    const int z0 = std::min(a, b);
    const int z1 = std::max(a, b);
    // columnParity decides which end row belongs to the span: for 10 and 20 it is rows 10 to 19
    // when set and 11 to 20 when not. Both ends are then clamped to the grid.
    const int first = std::max(columnParity ? z0 : z0 + 1, 0);
    const int last = std::min(columnParity ? z1 - 1 : z1, n - 1);
    for (int z = first; z <= last; ++z) {
        const size_t at = static_cast<size_t>(z) * n + c;
        const uint8_t value = SunBrightness(c, z);
        shade[at] = value;
        // With coloured shade the other two planes follow the grey one.
        if (hasLights) shade[plane + at] = shade[2 * plane + at] = value;
    }
}

// ---- cache file ---------------------------------------------------------------

size_t CMap::ShadowCacheSize() const {
    const size_t plane = static_cast<size_t>(gridSize) * static_cast<size_t>(gridSize);
    // A grid of 256 points takes 65536 bytes, or 196608 with lights. hasLights must have its final
    // value before the cache is read or written, as both sides take their size from here.
    return hasLights ? 3 * plane : plane;
}

bool CMap::ReadShadowCache(const char* path) {
    ConsoleLog("... loading shadow %s", path);
    const size_t size = ShadowCacheSize();
    // The file goes into a buffer of its own first, so a missing or short file leaves shade
    // unchanged.
    std::vector<uint8_t> bytes(size);
    bool ok = false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        ReportError("CMap::ReadShadowCache", (std::string(path) + " : shadow file unfound !").c_str());
    } else {
        const size_t got = std::fread(bytes.data(), 1, size, file);
        std::fclose(file);
        if (got != size) {
            const std::string text = std::string(path) + " : the shade cache holds " +
                                     std::to_string(got) + " bytes, this map needs " +
                                     std::to_string(size) + "; the ground is drawn unshaded";
            ReportError("CMap::ReadShadowCache", text.c_str());
        } else {
            std::copy(bytes.begin(), bytes.end(), shade.begin());
            ok = true;
        }
    }
    if (g_consoleExists && g_console) g_console->progress = 0;
    return ok;
}

bool CMap::WriteShadowCache(const char* path) {
    namespace fs = std::filesystem;
    // A std::string cannot be built from a null pointer, so a null path becomes an empty name.
    const std::string target = path ? path : "";
    const std::string temporary = target + ".tmp";
    bool ok = false;
    std::string problem;
    std::FILE* file = nullptr;
    // The location is checked before fopen, so a refused path leaves no temporary file behind.
    if (!CacheLocationAllowed(target)) {
        problem = target + " : the shade cache is written only into the map's own folder";
    } else if (!(file = std::fopen(temporary.c_str(), "wb"))) {
        problem = target + " : the shade cache cannot be written";
    } else {
        ConsoleLog("... writing shadow");
        const size_t size = ShadowCacheSize();
        const bool written = std::fwrite(shade.data(), 1, size, file) == size;
        // Buffered bytes may reach the disk only in fclose, so a full disk can show up here; its
        // result counts as much as that of fwrite.
        const bool closed = std::fclose(file) == 0;
        std::error_code error;
        if (written && closed) {
            // The target is replaced only after the temporary file is complete, so a failed write
            // cannot damage an existing cache. The error_code form reports failure without
            // throwing.
            fs::rename(temporary, target, error);
            ok = !error;
        }
        if (!ok) {
            problem = target + " : the shade cache could not be written whole; the old one is kept";
            fs::remove(temporary, error);
        }
    }
    if (!ok) ReportError("CMap::WriteShadowCache", problem.c_str());
    if (g_consoleExists && g_console) g_console->progress = 0;
    return ok;
}
