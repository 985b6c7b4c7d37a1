/*
 * Turns a world's height function and object list into map data: a byte height field, a ground
 * texture per cell, scattered positions, a baked light map, meshes and encoded pictures. Terrain
 * is filled by Shape and then Store, and only then do its height queries, ChooseGround and
 * BakeShade see the new ground. Placed objects reach the light map through PlacedCasters, which
 * moves each kind's shadow spheres to where the object stands. Scattering draws its randomness
 * from hashes of grid position and seed, so equal input gives equal points.
 */
#include "content/WorldKit.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "content/ModelPaths.h"
#include "content/Noise.h"
#include "textures/JpegWriter.h"

namespace content::worlds {

// ---------------------------------------------------------------- terrain

Terrain::Terrain(int gridSize, float heightScale)
    : n_(gridSize),
      scale_(heightScale),
      want_(static_cast<size_t>(gridSize) * gridSize, 0.0f),
      bytes_(static_cast<size_t>(gridSize) * gridSize, 0) {}

// Samples the function at the grid points, not at cell centres, and fills only want_. The stored
// bytes, and with them Height and Ground, stay as they were until Store.
void Terrain::Shape(const std::function<float(float, float)>& height) {
    for (int j = 0; j < n_; ++j)
        for (int i = 0; i < n_; ++i)
            want_[Index(i, j)] = height(static_cast<float>(i * kCellSize), static_cast<float>(j * kCellSize));
}

// Rounds to the nearest step: at a scale of 1.5 a wanted 100 becomes byte 67, which reads back as
// 100.5. Running it again discards changes made directly to the bytes.
void Terrain::Store() {
    for (size_t k = 0; k < want_.size(); ++k) {
        long b = std::lround(want_[k] / scale_);
        // Clamped before the cast, so heights out of range flatten at 0 or 255 and don't wrap
        // around.
        bytes_[k] = static_cast<uint8_t>(std::clamp(b, 0L, 255L));
    }
}

// Turns negative outside the map.
float Terrain::EdgeDistance(float x, float z) const {
    return std::min({x, z, Extent() - x, Extent() - z});
}

float Terrain::Height(int i, int j) const {
    if (!Inside(i, j)) return 0.0f;
    return static_cast<float>(bytes_[Index(i, j)]) * scale_;
}

// Cuts the height down to a whole unit, so byte 67 at scale 1.5 gives 100 where Height gives
// 100.5. Footing, Normal and BakeShade work on these whole heights.
int Terrain::GridHeight(int i, int j) const {
    if (!Inside(i, j)) return 0;
    return static_cast<int>(static_cast<float>(bytes_[Index(i, j)]) * scale_);
}

// Starts from the grid point at the cell's lower corner and adds each neighbour's height
// difference, weighted by how near the neighbour is. This is not a bilinear blend, so results
// between grid points differ from one.
float Terrain::Ground(float x, float z) const {
    const float u = x / kCellSize, v = z / kCellSize;
    const int i = static_cast<int>(u), j = static_cast<int>(v);
    // All eight neighbours are needed, so positions in the outermost cells, or off the map, give
    // 0.
    if (i - 1 < 0 || i + 1 >= n_ || j - 1 < 0 || j + 1 >= n_) return 0.0f;
    const float h0 = Height(i, j);
    static const int kNeighbours[8][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    float h = h0;
    for (const auto& d : kNeighbours) {
        const int ik = i + d[0], jk = j + d[1];
        const float du = u - static_cast<float>(ik), dv = v - static_cast<float>(jk);
        // The weight falls from 1 at the neighbour to 0 one cell away. Halfway along an edge, at u
        // = 5.5 and v = 5, only point (6, 5) counts, with 0.5; exactly on a grid point none do and
        // h0 is returned.
        const float w = std::max(0.0f, 1.0f - std::sqrt(du * du + dv * dv));
        h += (Height(ik, jk) - h0) * w;
    }
    return h;
}

// Takes the lowest corner of the cell, so that an object on a slope sinks in on the uphill side
// and doesn't float on the downhill side. Corners outside the grid count as 0.
float Terrain::Footing(float x, float z) const {
    const int i = static_cast<int>(x / kCellSize), j = static_cast<int>(z / kCellSize);
    int low = GridHeight(i, j);
    low = std::min({low, GridHeight(i + 1, j), GridHeight(i, j + 1), GridHeight(i + 1, j + 1)});
    return static_cast<float>(low);
}

// Slopes come from the points on both sides; at the border one side is missing and the difference
// spans a single cell. The grid must be at least two points wide, or the span would be zero.
V3 Terrain::Normal(int i, int j) const {
    const int i0 = std::max(0, i - 1), i1 = std::min(n_ - 1, i + 1);
    const int j0 = std::max(0, j - 1), j1 = std::min(n_ - 1, j + 1);
    const float dx = static_cast<float>(GridHeight(i1, j) - GridHeight(i0, j)) / ((i1 - i0) * kCellSize);
    const float dz = static_cast<float>(GridHeight(i, j1) - GridHeight(i, j0)) / ((j1 - j0) * kCellSize);
    return models::Norm(V3{-dx, 1.0f, -dz});
}

// ---------------------------------------------------------------- tracks

Track Track::FromPath(const std::vector<PathPoint>& path, float from, float to, float step) {
    std::vector<V3> points;
    // The small slack keeps the end point although adding step over and over gathers rounding
    // errors. The step must be positive for the loop to end.
    for (float u = from; u <= to + 1e-4f; u += step) points.push_back(models::PathAt(path, u));
    return Track(std::move(points));
}

// Looks for the nearest spot on the map, ignoring height, and reports the track's height there. An
// empty track returns the default TrackDistance.
TrackDistance Track::Near(float x, float z) const {
    TrackDistance best;
    if (points_.empty()) return best;
    // One point forms no segment, so the loop below would find nothing.
    if (points_.size() == 1) {
        best.distance = std::hypot(points_[0].x - x, points_[0].z - z);
        best.height = points_[0].y;
        return best;
    }
    for (size_t k = 0; k + 1 < points_.size(); ++k) {
        const V3 a = points_[k], b = points_[k + 1];
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float len2 = ex * ex + ez * ez;
        // Two equal points give a segment without length; t = 0 then stands for its start and
        // avoids dividing by zero.
        float t = len2 > 0 ? ((x - a.x) * ex + (z - a.z) * ez) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float px = a.x + ex * t - x, pz = a.z + ez * t - z;
        const float d = std::sqrt(px * px + pz * pz);
        // On a tie the earlier segment wins, which decides the height where the track crosses
        // itself.
        if (d < best.distance) {
            best.distance = d;
            // Height is blended along the segment: from 100 to 110 at t = 0.3 it is 103.
            best.height = a.y + (b.y - a.y) * t;
        }
    }
    return best;
}

// Removes single stray cells: a cell takes over the texture that at least three of its four
// neighbours share. Votes are read from the old indices and written to a copy, so one change can't
// trigger the next within a pass. The outer border is left alone.
void CleanIndices(std::vector<uint8_t>& indices, int gridSize, int keep) {
    const int n = gridSize;
    std::vector<uint8_t> out = indices;
    auto at = [&](int i, int j) { return indices[static_cast<size_t>(j) * n + i]; };
    for (int j = 1; j + 1 < n; ++j)
        for (int i = 1; i + 1 < n; ++i) {
            const uint8_t self = at(i, j);
            // Cells of the kept texture are not replaced, and further down it is not allowed to
            // spread either, so a narrow trail keeps its exact shape.
            if (static_cast<int>(self) == keep) continue;
            const uint8_t around[4] = {at(i - 1, j), at(i + 1, j), at(i, j - 1), at(i, j + 1)};
            for (uint8_t candidate : around) {
                if (candidate == self || static_cast<int>(candidate) == keep) continue;
                int votes = 0;
                for (uint8_t a : around) votes += a == candidate ? 1 : 0;
                // Only one texture can hold three of four votes, so the order of the candidates
                // doesn't matter.
                if (votes >= 3) {
                    out[static_cast<size_t>(j) * n + i] = candidate;
                    break;
                }
            }
        }
    indices.swap(out);
}

// Asks pick at each cell's centre while also passing the grid indices, then cleans the result
// once. The answer is cut to a byte, so pick must return 0 to 255.
std::vector<uint8_t> ChooseGround(const Terrain& terrain, const std::function<int(int i, int j, float x, float z)>& pick,
                                  int keep) {
    const int n = terrain.N();
    std::vector<uint8_t> out(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = (static_cast<float>(i) + 0.5f) * kCellSize, z = (static_cast<float>(j) + 0.5f) * kCellSize;
            out[terrain.Index(i, j)] = static_cast<uint8_t>(pick(i, j, x, z));
        }
    CleanIndices(out, n, keep);
    return out;
}

// ---------------------------------------------------------------- scattering

std::vector<V3> Scatter(float x0, float z0, float x1, float z1, float spacing, uint32_t seed,
                        const std::function<float(float, float)>& density) {
    // Lays a grid over the area and puts at most one point into each square. The hash depends on
    // square and seed alone, so changing the density adds or removes points without moving the
    // others; changing the area's corner or the spacing moves them all.
    std::vector<V3> points;
    const int nx = static_cast<int>(std::ceil((x1 - x0) / spacing));
    const int nz = static_cast<int>(std::ceil((z1 - z0) / spacing));
    for (int gz = 0; gz < nz; ++gz)
        for (int gx = 0; gx < nx; ++gx) {
            const uint32_t h = Hash(gx, gz, seed);
            // Three values are drawn from one hash by mixing in different constants, so that
            // whether a point is kept has no visible link to where it lies.
            const float jx = HashUnit(h), jz = HashUnit(Hash(h ^ 0x51ED27u)), keep = HashUnit(Hash(h ^ 0xA3C59Bu));
            // The jitter stays between 0.1 and 0.9 of a square, so points in neighbouring squares
            // are at least a fifth of the spacing apart: 17.6 units at a spacing of 88.
            const float x = x0 + (static_cast<float>(gx) + 0.1f + 0.8f * jx) * spacing;
            const float z = z0 + (static_cast<float>(gz) + 0.1f + 0.8f * jz) * spacing;
            // The counts are rounded up, so the last row and column may stick out of the area;
            // points beyond it are dropped.
            if (x >= x1 || z >= z1) continue;
            // Density acts as a probability: 0.4 keeps about four points in ten, and 0 keeps none.
            if (keep < density(x, z)) points.push_back({x, 0, z});
        }
    return points;
}

// The area is a square with sides of twice half; a round one has to come from the density.
std::vector<V3> ScatterAround(V3 centre, float half, float spacing, uint32_t seed,
                              const std::function<float(float, float)>& density) {
    return Scatter(centre.x - half, centre.z - half, centre.x + half, centre.z + half, spacing, seed, density);
}

// Coordinates are cut to whole units before hashing. The same point and seed give the same value,
// so separate decisions about one point need separate seeds.
float PickAt(V3 p, uint32_t seed) { return HashUnit(Hash(static_cast<int>(p.x), static_cast<int>(p.z), seed)); }

// ---------------------------------------------------------------- shade

std::vector<uint8_t> BakeShade(const Terrain& terrain, const ShadeLook& look,
                               const std::vector<Caster>& casters, const std::vector<Pool>& pools,
                               bool coloured) {
    // Light at a grid point is direct sun, cut by terrain and object shadows, plus sky light, cut
    // by canopies and hollows. The parts are worked out as separate layers and joined near the
    // end.
    const int n = terrain.N();
    const size_t cells = static_cast<size_t>(n) * n;
    std::vector<float> h(cells);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) h[terrain.Index(i, j)] = static_cast<float>(terrain.GridHeight(i, j));

    const float a = look.sunAngle;
    // The sun has no z part, so terrain shadows run along rows and each row can be handled by
    // itself. An angle beyond a quarter turn puts the sun on the -x side.
    const V3 sun{std::cos(a), std::sin(a), 0.0f};
    const int towardSun = sun.x >= 0 ? 1 : -1;
    const float elevation = std::atan2(sun.y, std::fabs(sun.x));  // above the horizon on the sun's side

    // Terrain shadow: the highest horizon toward the sun along the row,
    // softened over the penumbra.
    std::vector<float> sunVisible(cells, 1.0f);
    // The limit of 1.5 stays below a quarter turn, where the tangent would jump to infinity and
    // then turn negative.
    const float stopSlope = std::tan(std::min(1.5f, elevation + look.penumbra));
    for (int j = 0; j < n; ++j) {
        float rowMax = 0;
        for (int i = 0; i < n; ++i) rowMax = std::max(rowMax, h[terrain.Index(i, j)]);
        for (int i = 0; i < n; ++i) {
            const float h0 = h[terrain.Index(i, j)];
            // Starts far below level, so a point with nothing between it and the map's edge toward
            // the sun is fully lit.
            float horizon = -1.5f;
            for (int c = i + towardSun; c >= 0 && c < n; c += towardSun) {
                const float dist = static_cast<float>(std::abs(c - i) * kCellSize);
                // Stops the walk once even the row's highest point would appear lower than the
                // sun's height plus the penumbra.
                if (h0 + dist * stopSlope > rowMax) break;
                horizon = std::max(horizon, std::atan2(h[terrain.Index(c, j)] - h0, dist));
            }
            // A horizon exactly at the sun's height lets half the light through. With the sun at
            // 0.40 and a penumbra of 0.06, a horizon up to 0.34 leaves full light and one from
            // 0.46 leaves none.
            sunVisible[terrain.Index(i, j)] = Smoothstep(-look.penumbra, look.penumbra, elevation - horizon);
        }
    }

    // Object shadows: the share of light left after the soft spheres the
    // ray toward the sun passes through; canopies also dim the sky light.
    std::vector<float> through(cells, 1.0f), canopy(cells, 1.0f);
    // How far a shadow moves sideways per unit of height, about 2.37 at a sun angle of 0.40. A sun
    // almost overhead counts as 0.
    const float run = std::fabs(sun.x) > 1e-3f ? sun.x / std::max(sun.y, 1e-3f) : 0.0f;  // x per unit of height
    for (const Caster& c : casters) {
        const float r = c.radius;
        // With the centre at 100, a radius of 30 and a run of 2.37, the shadow reaches about 338
        // units. Only cells in this box are visited, so too short a reach would cut shadows off.
        const float reach = (c.centre.y + r) * std::fabs(run) + r;  // down to height 0
        float xa = c.centre.x - r, xb = c.centre.x + r;
        // With the sun on the +x side shadows fall toward -x, so the box grows only on that side.
        if (run > 0) xa = c.centre.x - reach;
        else xb = c.centre.x + reach;
        const int i0 = std::max(0, static_cast<int>(std::floor(xa / kCellSize)));
        const int i1 = std::min(n - 1, static_cast<int>(std::ceil(xb / kCellSize)));
        // The box is 1.8 radii wide because the dimming of sky light spreads beyond the shadow
        // itself.
        const int j0 = std::max(0, static_cast<int>(std::floor((c.centre.z - 1.8f * r) / kCellSize)));
        const int j1 = std::min(n - 1, static_cast<int>(std::ceil((c.centre.z + 1.8f * r) / kCellSize)));
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const size_t k = terrain.Index(i, j);
                const V3 p{static_cast<float>(i * kCellSize), h[k], static_cast<float>(j * kCellSize)};
                const V3 d = c.centre - p;
                // Sun shadow.
                const float along = models::Dot(d, sun);
                // Spheres behind the point, seen from the sun, cast no shadow on it.
                if (along > 0) {
                    // The ray's distance from the centre follows from Pythagoras. Rounding can
                    // push the difference slightly below zero, which would make the root invalid.
                    const float miss2 = std::max(0.0f, models::Dot(d, d) - along * along);
                    const float miss = std::sqrt(miss2);
                    // Within 0.3 radii of the centre the full opacity counts, fading to nothing at
                    // the rim. Factors multiply, so two spheres of opacity 0.5 leave a quarter of
                    // the light and their order doesn't matter.
                    if (miss < r) through[k] *= 1.0f - c.opacity * Smoothstep(r, 0.3f * r, miss);
                }
                // Sky light under the canopy.
                const float flat = std::hypot(d.x, d.z);
                const float above = d.y;
                if (above > -r && flat < 1.8f * r) {
                    const float near = Smoothstep(1.8f * r, 0.4f * r, flat) * Smoothstep(5.0f * r, 1.0f * r, above);
                    // A single sphere takes at most 30% of the sky light, less the further it is
                    // to the side or overhead.
                    canopy[k] *= 1.0f - 0.3f * c.opacity * near;
                }
            }
    }

    // A little softening, so that a shadow narrower than a cell does not
    // stripe the ground.
    {
        // Blends each point with its neighbours, weighted 4 for itself, 2 beside and 1 diagonally.
        // At the border the sum is divided by the weights actually used, so the edge doesn't
        // darken. Results go to a second buffer so that the blur reads unblurred values only.
        std::vector<float> soft(through);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                float sum = 0, weight = 0;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) {
                        const int ii = i + di, jj = j + dj;
                        if (ii < 0 || jj < 0 || ii >= n || jj >= n) continue;
                        const float w = (di == 0 ? 2.0f : 1.0f) * (dj == 0 ? 2.0f : 1.0f);
                        sum += through[terrain.Index(ii, jj)] * w;
                        weight += w;
                    }
                soft[terrain.Index(i, j)] = sum / weight;
            }
        through.swap(soft);
    }

    // Hollows: how far a point lies below the mean of its surroundings.
    std::vector<float> mean(cells, 0.0f);
    // Averages 7 x 7 points; beyond the border the nearest edge point is repeated, so the count
    // stays 49.
    const int R = 3;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            float sum = 0;
            int count = 0;
            for (int dj = -R; dj <= R; ++dj)
                for (int di = -R; di <= R; ++di) {
                    const int ii = std::clamp(i + di, 0, n - 1), jj = std::clamp(j + dj, 0, n - 1);
                    sum += h[terrain.Index(ii, jj)];
                    ++count;
                }
            mean[terrain.Index(i, j)] = sum / static_cast<float>(count);
        }

    // The coloured form holds three whole planes one after another, not three bytes side by side.
    std::vector<uint8_t> out(cells * (coloured ? 3 : 1));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const size_t k = terrain.Index(i, j);
            const V3 normal = terrain.Normal(i, j);
            // The wrap lets light reach a little past the point where a slope turns away from the
            // sun, which softens the dark sides.
            const float lambert = std::max(0.0f, (models::Dot(normal, sun) + look.wrap) / (1.0f + look.wrap));
            // Flat ground gets the full direct light whatever the sun's height:
            // the light is scaled to what level ground receives.
            const float flat = std::max(0.05f, (sun.y + look.wrap) / (1.0f + look.wrap));
            // Slopes facing the sun get more than level ground, but at most 1.35 times as much.
            // Open level ground with direct 0.56 and ambient 0.42 comes to 0.98, stored as 250.
            const float direct = look.direct * std::min(1.35f, lambert / flat) * sunVisible[k] * through[k];
            // A point 10 units below its surroundings with occlusion 0.6 keeps 1 - 0.6 * 10 / 40 =
            // 0.85 of the sky light. The loss stops at 0.55, reached here at 30 units.
            const float hollow = std::clamp(1.0f - look.occlusion * std::max(0.0f, mean[k] - h[k]) / 40.0f, 0.55f, 1.0f);
            const float ambient = look.ambient * hollow * canopy[k];
            for (int ch = 0; ch < (coloured ? 3 : 1); ++ch) {
                float v = coloured ? ambient * look.shadowTint[ch] + direct * look.tint[ch] : ambient + direct;
                out[cells * ch + k] = static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
            }
        }

    // Coloured pools of the lamps, added on top.
    if (coloured) {
        // Works on the finished bytes, so overlapping pools build on each other in list order. The
        // single-plane form ignores pools.
        for (const Pool& pool : pools) {
            const int i0 = std::max(0, static_cast<int>((pool.position.x - pool.radius) / kCellSize));
            const int i1 = std::min(n - 1, static_cast<int>((pool.position.x + pool.radius) / kCellSize) + 1);
            const int j0 = std::max(0, static_cast<int>((pool.position.z - pool.radius) / kCellSize));
            const int j1 = std::min(n - 1, static_cast<int>((pool.position.z + pool.radius) / kCellSize) + 1);
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    const float dx = static_cast<float>(i * kCellSize) - pool.position.x;
                    const float dz = static_cast<float>(j * kCellSize) - pool.position.z;
                    const float t = std::sqrt(dx * dx + dz * dz) / pool.radius;
                    if (t >= 1) continue;
                    // Falls smoothly from 1 at the centre to 0 at the rim; at half the radius it
                    // is 0.75 * 0.75 = 0.5625.
                    const float w = (1 - t * t) * (1 - t * t);
                    const size_t k = terrain.Index(i, j);
                    // The lamp's colour takes over part of the light there,
                    // so that it tints bright ground instead of whitening it.
                    for (int ch = 0; ch < 3; ++ch) {
                        const float base = out[cells * ch + k] / 255.0f;
                        const float v = base * (1 - 0.35f * w) + pool.colour[ch] * w;
                        out[cells * ch + k] = static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
                    }
                }
        }
    }
    return out;
}

// ---------------------------------------------------------------- objects

ObjectBuilder::ObjectBuilder(const std::string& name, const std::string& material) {
    object_.name = name;
    object_.material = material;
}

// Faces refer to vertices by 16-bit numbers, so the object is limited to 65534 vertices; beyond
// that the returned index could no longer be relied on.
uint16_t ObjectBuilder::Vertex(V3 p, float u, float v) {
    object_.vertices.push_back(CVector(p.x, p.y, p.z));
    object_.texCoords.push_back({u, v});
    models::Require(object_.vertices.size() < 65535, "object too large: " + object_.name);
    return static_cast<uint16_t>(object_.vertices.size() - 1);
}

void ObjectBuilder::Tri(uint16_t a, uint16_t b, uint16_t c) { object_.faces.push_back({a, b, c, 7}); }

// Corners go around the edge: a gets the (u0, v0) corner of the texture and c the opposite one.
// Both triangles share the diagonal from a to c and the same winding.
void ObjectBuilder::Quad(V3 a, V3 b, V3 c, V3 d, models::UvRect uv) {
    const uint16_t ia = Vertex(a, uv.u0, uv.v0), ib = Vertex(b, uv.u1, uv.v0);
    const uint16_t ic = Vertex(c, uv.u1, uv.v1), id = Vertex(d, uv.u0, uv.v1);
    Tri(ia, ib, ic);
    Tri(ia, ic, id);
}

// right and up reach from the centre to the edges, so the card is twice as wide and high as they
// are long.
void ObjectBuilder::Card(V3 centre, V3 right, V3 up, models::UvRect uv) {
    Quad(centre - right + up, centre + right + up, centre + right - up, centre - right - up, uv);
}

// Builds an open tube of rings + 1 circles without end caps. Base and top must differ, since the
// axis comes from their difference.
void ObjectBuilder::Tube(V3 base, V3 top, float r0, float r1, int sides, int rings, float vRepeat,
                         models::UvRect uv, float bend, V3 bendTo) {
    const V3 axis = models::Norm(top - base);
    // The helper vector must not be parallel to the axis, or the cross product would vanish; steep
    // tubes therefore use x and the others y.
    const V3 side = models::Norm(models::Cross(axis, std::fabs(axis.y) > 0.9f ? V3{1, 0, 0} : V3{0, 1, 0}));
    const V3 front = models::Cross(side, axis);
    // Face indices count from here, so that several tubes can share one object.
    const uint16_t first = static_cast<uint16_t>(object_.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / rings;
        // The bend grows with the square of the height: the foot stays in place and the middle
        // moves by a quarter of what the top does.
        const V3 c = models::Lerp(base, top, t) + bendTo * (bend * t * t);
        const float radius = r0 + (r1 - r0) * t;
        // The first vertex of each circle is repeated at its end, so the texture can run up to
        // uv.u1 at the seam and not race back to the start.
        for (int s = 0; s <= sides; ++s) {
            const float th = 2 * kPi * s / sides;
            const V3 p = c + side * (radius * std::cos(th)) + front * (radius * std::sin(th));
            Vertex(p, uv.u0 + (uv.u1 - uv.u0) * s / sides, uv.v0 + (uv.v1 - uv.v0) * (1 - t) * vRepeat);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // c lies one ring above a. With 6 sides and first at 0, ring 1 and side 2 give a = 9,
            // b = 10, c = 16 and d = 17.
            const uint16_t a = static_cast<uint16_t>(first + r * (sides + 1) + s), b = a + 1;
            const uint16_t c = static_cast<uint16_t>(a + sides + 1), d = c + 1;
            Tri(a, b, d);
            Tri(a, d, c);
        }
}

// Starts from an octahedron and splits each triangle into four per subdivision, pushing new
// corners onto the unit sphere. Corners are not shared, so 2 subdivisions make 128 faces with 384
// vertices, and 6 would exceed the limit in Vertex.
void ObjectBuilder::Lump(V3 centre, V3 size, int subdivisions, uint32_t seed, float roughness, float uvScale) {
    using Face = std::array<V3, 3>;
    const V3 px{1, 0, 0}, nx{-1, 0, 0}, py{0, 1, 0}, ny{0, -1, 0}, pz{0, 0, 1}, nz{0, 0, -1};
    std::vector<Face> faces = {{py, pz, px}, {py, px, nz}, {py, nz, nx}, {py, nx, pz},
                               {ny, px, pz}, {ny, nz, px}, {ny, nx, nz}, {ny, pz, nx}};
    for (int s = 0; s < subdivisions; ++s) {
        std::vector<Face> next;
        for (const Face& f : faces) {
            const V3 ab = models::Norm(f[0] + f[1]), bc = models::Norm(f[1] + f[2]), ca = models::Norm(f[2] + f[0]);
            next.push_back({f[0], ab, ca});
            next.push_back({ab, f[1], bc});
            next.push_back({ca, bc, f[2]});
            next.push_back({ab, bc, ca});
        }
        faces = std::move(next);
    }
    auto place = [&](V3 d) {
        // The bump depends only on direction and seed. Corners that meet are therefore moved
        // alike, and no cracks open between faces.
        const float bump = Fbm(d.x * 1.7f + d.z * 0.9f + 3.1f, d.y * 1.7f - d.z * 0.6f + 1.3f, seed, 3);
        const float k = 1.0f + roughness * bump;
        V3 p{d.x * size.x * k, d.y * size.y * k, d.z * size.z * k};
        // Below 35% of the half height the depth is squeezed to a fifth, which gives the lump a
        // base to rest on.
        if (p.y < -0.35f * size.y) p.y = -0.35f * size.y + (p.y + 0.35f * size.y) * 0.2f;  // a flat bottom
        return centre + p;
    };
    for (const Face& f : faces) {
        uint16_t idx[3];
        for (int k = 0; k < 3; ++k) {
            const V3 p = place(f[k]);
            // Texture coordinates come from the position, so they continue across faces although
            // each face has its own vertices.
            idx[k] = Vertex(p, (p.x - centre.x + p.z - centre.z) * uvScale, (centre.y - p.y) * uvScale * 1.4f);
        }
        Tri(idx[0], idx[1], idx[2]);
    }
}

// Points straight down: the target lies range units below the lamp.
ThreeDsObject SpotLight(const std::string& name, V3 position, const float colour[3], float range) {
    ThreeDsObject o;
    o.name = name;
    o.isLight = true;
    o.light.position = CVector(position.x, position.y, position.z);
    o.light.colour[0] = colour[0];
    o.light.colour[1] = colour[1];
    o.light.colour[2] = colour[2];
    o.light.spot = true;
    o.light.target = CVector(position.x, position.y - range, position.z);
    o.light.hotspot = 35.0f;
    o.light.falloff = 70.0f;
    return o;
}

// Casters are copied and moved by the object's position, so heights must be set before this call.
// The mesh number indexes kinds without a check.
std::vector<Caster> PlacedCasters(const std::vector<ObjectKind>& kinds, const std::vector<Placement>& placed) {
    std::vector<Caster> out;
    for (const Placement& p : placed)
        for (Caster c : kinds[static_cast<size_t>(p.mesh)].casters) {
            c.centre = c.centre + p.position;
            out.push_back(c);
        }
    return out;
}

// Files keep the order of the kinds. The file name goes along with the check, so that a failed
// encoding can be told apart.
std::vector<PackFile> EncodeKinds(const std::vector<ObjectKind>& kinds) {
    std::vector<PackFile> files;
    for (const ObjectKind& k : kinds) {
        std::vector<uint8_t> bytes;
        models::Require(Encode3ds(k.model, bytes), k.file);
        files.push_back({k.file, std::move(bytes)});
    }
    return files;
}

// ---------------------------------------------------------------- pictures

Image PaintTile(int size, const std::function<Rgb(float, float)>& f) {
    // Samples pixel centres in 0 to 1. The tile joins without a seam only if f itself repeats with
    // period 1.
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.At(x, y) = f((static_cast<float>(x) + 0.5f) / size, (static_cast<float>(y) + 0.5f) / size);
    return img;
}

// Hands f coordinates from -1 to 1 with the centre at 0 and y growing downward.
Image PaintSprite(int size, const std::function<Rgb(float, float)>& f) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = ((static_cast<float>(x) + 0.5f) / size) * 2 - 1;
            const float dy = ((static_cast<float>(y) + 0.5f) / size) * 2 - 1;
            img.At(x, y) = f(dx, dy);
        }
    // The sprite's border stays black: nothing shows at the quad's edges.
    for (int k = 0; k < size; ++k) {
        img.At(k, 0) = img.At(k, size - 1) = img.At(0, k) = img.At(size - 1, k) = Rgb{};
    }
    return img;
}

PackFile JpegFile(const std::string& path, const Image& picture, int quality) {
    const std::vector<uint8_t> rgb = picture.ToRgb8();
    return {path, EncodeJpeg(picture.Width(), picture.Height(), 3, rgb.data(), quality)};
}

// Inverts the coverage: covered pixels turn black and open ones white, split hard at 0.5 with no
// grey between.
Image MaskOf(const Grey& coverage) {
    Image mask(coverage.Width(), coverage.Height());
    for (size_t k = 0; k < coverage.Values().size(); ++k) {
        const float v = coverage.Values()[k] >= 0.5f ? 0.0f : 1.0f;
        mask.Values()[k] = Rgb{v, v, v};
    }
    return mask;
}

// Replaces the first letter of the file name, it doesn't add one: "base/foret/foliage.jpg" becomes
// "base/foret/@oliage.jpg". Two names in a folder that differ only in their first letter would
// therefore share a mask.
std::string MaskPath(const std::string& texturePath) {
    std::string mask = texturePath;
    const size_t first = mask.find('/');
    const size_t second = first == std::string::npos ? first : mask.find('/', first + 1);
    // The path needs two slashes and at least one character after the second, or there would be no
    // letter to replace.
    models::Require(second != std::string::npos && second + 1 < mask.size(), "mask path of " + texturePath);
    mask[second + 1] = '@';
    return mask;
}

// Beyond either end the distance is to that end point; a segment without length is treated as the
// point a.
float SegmentDistance(P2 p, P2 a, P2 b) {
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float len2 = ex * ex + ey * ey;
    float t = len2 > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(a.x + ex * t - p.x, a.y + ey * t - p.y);
}

}  // namespace content::worlds
