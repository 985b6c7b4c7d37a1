// The metaball surface: the marching-cubes tables against cases worked out
// from the cube's own geometry, the edge interpolation, the sample grid and
// its cells, the balls' paths, the fast field against the formula read
// literally, the triangle cap, and the three draws on the offscreen GL
// context (exact geometry through feedback mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "effects/Metaballs.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "textures/TextureTable.h"

namespace {

// The two configurations of the show: the soul (load time) and scene 11's
// surface. Positions are recomputed by every update.
constexpr MetaBall kSoulBalls[] = {{0.3f, 0.5f, 0.0f, 0.0f}, {0.22f}, {0.25f}, {0.22f}};
constexpr MetaBall kCreditBalls[] = {{0.35f}, {0.4f}, {0.3f}};

// A cell's corners c0..c7 as (i, j, k) offsets, and the cube edges by their
// corners, in the numbering the tables use.
constexpr int kCorner[8][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1},
};
constexpr int kEdge[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};

MetaballRecord& F() { return MetaballField; }

std::vector<int> RowEdges(int cube) {
    std::vector<int> edges;
    for (int n = 0; n < 16 && kMarchingTriangleTable[cube][n] != -1; ++n)
        edges.push_back(kMarchingTriangleTable[cube][n]);
    return edges;
}

bool Below(int cube, int corner) { return (cube >> corner & 1) != 0; }
bool IsCut(int cube, int edge) { return Below(cube, kEdge[edge][0]) != Below(cube, kEdge[edge][1]); }

using Vec = std::array<double, 3>;
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec CornerAt(int c) { return {double(kCorner[c][0]), double(kCorner[c][1]), double(kCorner[c][2])}; }
Vec Midpoint(int edge) {
    const Vec a = CornerAt(kEdge[edge][0]);
    const Vec b = CornerAt(kEdge[edge][1]);
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// The one cube face holding both edges (faces numbered axis * 2 + side), or
// -1 when there is none or more than one.
int CommonFace(int u, int v) {
    int found = -1;
    int count = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            bool all = true;
            for (int e : {u, v})
                for (int c : kEdge[e]) all = all && kCorner[c][axis] == side;
            if (all) {
                found = axis * 2 + side;
                ++count;
            }
        }
    }
    return count == 1 ? found : -1;
}

Vec OutwardNormal(int face) {
    Vec n{0, 0, 0};
    n[face / 2] = face % 2 ? 1.0 : -1.0;
    return n;
}

// ---- the tables -----------------------------------------------------------------

TEST(MetaballTables, StartAsPublishedAndUniformCellsAddNothing) {
    EXPECT_EQ(kMarchingEdgeTable[0], 0x0);
    EXPECT_EQ(kMarchingEdgeTable[1], 0x109);
    EXPECT_EQ(kMarchingEdgeTable[2], 0x203);
    EXPECT_EQ(kMarchingEdgeTable[3], 0x30a);
    EXPECT_EQ(RowEdges(1), (std::vector<int>{0, 8, 3}));
    for (int cube : {0, 255}) {
        EXPECT_EQ(kMarchingEdgeTable[cube], 0) << cube;
        EXPECT_TRUE(RowEdges(cube).empty()) << cube;
    }
}

TEST(MetaballTables, EdgeMasksAreTheCutEdgesAndRowsUseExactlyThem) {
    for (int cube = 0; cube < 256; ++cube) {
        int cut = 0;
        for (int e = 0; e < 12; ++e)
            if (IsCut(cube, e)) cut |= 1 << e;
        EXPECT_EQ(kMarchingEdgeTable[cube], cut) << "case " << cube;

        const std::vector<int> row = RowEdges(cube);
        EXPECT_EQ(row.size() % 3, 0u) << "case " << cube;
        ASSERT_LT(row.size(), 16u) << "case " << cube << " has no -1";
        for (size_t n = row.size(); n < 16; ++n)
            EXPECT_EQ(kMarchingTriangleTable[cube][n], -1) << "case " << cube << " entry " << n;
        int used = 0;
        for (int e : row) {
            ASSERT_TRUE(e >= 0 && e < 12) << "case " << cube;
            used |= 1 << e;
        }
        EXPECT_EQ(used, kMarchingEdgeTable[cube]) << "case " << cube;
    }
}

TEST(MetaballTables, OneCornerGivesOneTriangleOnItsEdgesAndItsComplementTheReverse) {
    for (int c = 0; c < 8; ++c) {
        const int cube = 1 << c;
        std::vector<int> around;
        for (int e = 0; e < 12; ++e)
            if (kEdge[e][0] == c || kEdge[e][1] == c) around.push_back(e);

        const std::vector<int> row = RowEdges(cube);
        ASSERT_EQ(row.size(), 3u) << "corner " << c;
        std::vector<int> sorted = row;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, around) << "corner " << c;

        // The same triangle turned the other way: (a, b, c) read backwards,
        // starting from any of its corners.
        const std::vector<int> back = RowEdges(255 - cube);
        ASSERT_EQ(back.size(), 3u) << "corner " << c;
        const std::vector<int> reversed{row[2], row[1], row[0]};
        bool same = false;
        for (int start = 0; start < 3; ++start)
            same = same || std::vector<int>{back[start], back[(start + 1) % 3], back[(start + 2) % 3]} == reversed;
        EXPECT_TRUE(same) << "corner " << c;
    }
}

TEST(MetaballTables, EveryCaseIsOneConsistentSheetBorderedByTheCubeFaces) {
    // With the cut points at the edge midpoints, the triangles of a case
    // must meet each other along sides run in opposite directions. What is
    // left open is the surface's border; it has to lie on the cube faces,
    // pass through every cut edge once (entering and leaving), and keep the
    // below corners on the same hand in every case. A mistyped or swapped
    // edge number breaks one of these.
    int hand = 0;
    for (int cube = 0; cube < 256; ++cube) {
        const std::vector<int> row = RowEdges(cube);
        std::map<std::pair<int, int>, int> sides;
        for (size_t t = 0; t + 2 < row.size(); t += 3)
            for (size_t s = 0; s < 3; ++s) ++sides[{row[t + s], row[t + (s + 1) % 3]}];
        int leaves[12] = {};
        int enters[12] = {};
        for (const auto& [side, count] : sides) {
            const auto back = sides.find({side.second, side.first});
            const int open = count - (back == sides.end() ? 0 : back->second);
            if (open <= 0) continue;
            const auto [u, v] = side;
            leaves[u] += open;
            enters[v] += open;
            const int face = CommonFace(u, v);
            ASSERT_GE(face, 0) << "case " << cube << ": border " << u << "-" << v << " is on no face";
            const int below = Below(cube, kEdge[u][0]) ? kEdge[u][0] : kEdge[u][1];
            const double turn = Dot(Cross(OutwardNormal(face), Sub(Midpoint(v), Midpoint(u))),
                                    Sub(CornerAt(below), Midpoint(u)));
            const int h = turn > 0 ? 1 : -1;
            if (hand == 0) hand = h;
            EXPECT_EQ(h, hand) << "case " << cube << ": border " << u << "-" << v << " turns the wrong way";
        }
        for (int e = 0; e < 12; ++e) {
            const int want = IsCut(cube, e) ? 1 : 0;
            EXPECT_EQ(leaves[e], want) << "case " << cube << " edge " << e;
            EXPECT_EQ(enters[e], want) << "case " << cube << " edge " << e;
        }
    }
}

// ---- edge points and cells ------------------------------------------------------

TEST(MetaballCells, InterpolateEdgeChecksTheLevelThenTheFlatEdge) {
    // P = (1, 2, 3), Q = (3, 6, -1): Q - P = (2, 4, -4).
    struct Case {
        const char* what;
        double f, g;
        CVector want;
    };
    const Case cases[] = {
        {"P at the level", 1.000005, 3.0, {1, 2, 3}},
        {"both at the level: P first", 0.999995, 1.000002, {1, 2, 3}},
        {"Q at the level", 0.5, 1.000009, {3, 6, -1}},
        {"Q at the level before the flat test", 1.000012, 1.000003, {3, 6, -1}},
        {"flat edge away from the level", 2.0, 2.000005, {1, 2, 3}},
        {"midpoint", 0.5, 1.5, {2, 4, 1}},
        {"a quarter of the way", 0.0, 4.0, {1.5f, 3, 2}},
        {"from above the level", 3.0, 0.5, {2.6f, 5.2f, -0.2f}},
        {"just outside the threshold", 1.00002, 2.00002, {1 - 4e-5f, 2 - 8e-5f, 3 + 8e-5f}},
    };
    for (const Case& c : cases) {
        const MetaballSample p{1, 2, 3, c.f};
        const MetaballSample q{3, 6, -1, c.g};
        const CVector got = InterpolateEdge(1.0, p, q);
        EXPECT_NEAR(got.x, c.want.x, 1e-6) << c.what;
        EXPECT_NEAR(got.y, c.want.y, 1e-6) << c.what;
        EXPECT_NEAR(got.z, c.want.z, 1e-6) << c.what;
    }
}

TEST(MetaballCells, GridSamplesAndCellCornersFollowTheGridSize) {
    struct Sample {
        int n, i, j, k;
        float x, y, z;
    };
    const Sample samples[] = {
        {20, 0, 0, 0, -1.0f, -1.0f, 1.0f},     {20, 10, 5, 15, 0.0f, -0.5f, -0.5f},
        {20, 19, 1, 19, 0.9f, -0.9f, -0.9f},   {25, 5, 20, 0, -0.6f, 0.6f, 1.0f},
        {25, 24, 12, 24, 0.92f, -0.04f, -0.92f},
    };
    for (const Sample& s : samples) {
        Metaballs::Configure(s.n, kSoulBalls);
        const MetaballSample& got = F().samples[s.i][s.j][s.k];
        EXPECT_NEAR(got.x, s.x, 1e-6) << s.n << ": " << s.i << "," << s.j << "," << s.k;
        EXPECT_NEAR(got.y, s.y, 1e-6) << s.n << ": " << s.i << "," << s.j << "," << s.k;
        EXPECT_NEAR(got.z, s.z, 1e-6) << s.n << ": " << s.i << "," << s.j << "," << s.k;
    }
    for (int n : {20, 25}) {
        Metaballs::Configure(n, kSoulBalls);
        const int cells[][3] = {{0, 0, 0}, {3, 4, 5}, {n - 2, 1, n - 2}, {n - 2, n - 2, n - 2}};
        for (const auto& cell : cells) {
            for (int c = 0; c < 8; ++c) {
                const int* o = kCorner[c];
                EXPECT_EQ(F().cells[cell[0]][cell[1]][cell[2]][c],
                          &F().samples[cell[0] + o[0]][cell[1] + o[1]][cell[2] + o[2]])
                    << n << ": cell " << cell[0] << "," << cell[1] << "," << cell[2] << " corner " << c;
            }
        }
    }
}

TEST(MetaballCells, ConfigureClampsGridAndBallCountToTheTables) {
    MetaBall six[6];
    for (int m = 0; m < 6; ++m) six[m].strength = 0.1f * static_cast<float>(m + 1);
    struct Case {
        int grid;
        size_t balls;
        int wantGrid, wantCount;
    };
    const Case cases[] = {{20, 4, 20, 4}, {25, 3, 25, 3}, {80, 4, 51, 4}, {1, 2, 2, 2}, {20, 6, 20, 4}, {20, 0, 20, 1}};
    for (const Case& c : cases) {
        F().balls[0].strength = -1.0f;
        Metaballs::Configure(c.grid, std::span<const MetaBall>(six, c.balls));
        EXPECT_EQ(F().gridSize, c.wantGrid) << c.grid;
        EXPECT_EQ(F().ballCount, c.wantCount) << c.balls;
        // An empty table leaves ball 1 as it was.
        EXPECT_FLOAT_EQ(F().balls[0].strength, c.balls ? 0.1f : -1.0f) << c.balls;
    }
}

TEST(MetaballCells, OneCornerCutsItsThreeEdgesAQuarterFromTheLowEnd) {
    // Grid 2 has one cell. Values 0 and 4 around the level 1 put each cut
    // point a quarter of the way from the corner valued 0.
    Metaballs::Configure(2, kSoulBalls);
    const MetaballSample* const* cell = F().cells[0][0][0];
    auto position = [&](int c) {
        const MetaballSample& s = *cell[c];
        return Vec{s.x, s.y, s.z};
    };
    for (int c = 0; c < 8; ++c) {
        for (bool inverted : {false, true}) {
            for (int d = 0; d < 8; ++d) {
                const bool low = (d == c) != inverted;
                F().samples[kCorner[d][0]][kCorner[d][1]][kCorner[d][2]].value = low ? 0.0 : 4.0;
            }
            F().triangleCount = 0;
            PolygoniseCell(cell, 1.0);
            ASSERT_EQ(F().triangleCount, 1) << "corner " << c << (inverted ? " above" : " below");

            // The neighbours of c differ from it in one offset.
            std::vector<Vec> want;
            for (int d = 0; d < 8; ++d) {
                int differ = 0;
                for (int a = 0; a < 3; ++a) differ += kCorner[d][a] != kCorner[c][a];
                if (differ != 1) continue;
                const Vec from = position(inverted ? d : c);
                const Vec to = position(inverted ? c : d);
                want.push_back({from[0] + 0.25 * (to[0] - from[0]), from[1] + 0.25 * (to[1] - from[1]),
                                from[2] + 0.25 * (to[2] - from[2])});
            }
            // The winding: cross(B - A, C - A) points out of the blob, away
            // from the high values (worked out for c0 below: the row 0, 8, 3
            // puts A, B, C a quarter along +x, +y and -z from c0 = (-1, -1, 1),
            // and the cross product (-1, -1, 1) / 16 points back at c0).
            const CVector* t = F().triangles[0].v;
            const Vec a{t[0].x, t[0].y, t[0].z};
            const Vec normal = Cross(Sub(Vec{t[1].x, t[1].y, t[1].z}, a), Sub(Vec{t[2].x, t[2].y, t[2].z}, a));
            const double towardC = Dot(normal, Sub(position(c), a));
            EXPECT_EQ(towardC > 0, !inverted) << "corner " << c << (inverted ? " above" : " below");

            for (const CVector& v : F().triangles[0].v) {
                int matches = 0;
                for (const Vec& w : want)
                    matches += std::fabs(v.x - w[0]) < 1e-6 && std::fabs(v.y - w[1]) < 1e-6 &&
                               std::fabs(v.z - w[2]) < 1e-6;
                EXPECT_EQ(matches, 1) << "corner " << c << (inverted ? " above" : " below") << ": vertex "
                                      << v.x << "," << v.y << "," << v.z;
            }
        }
    }
}

TEST(MetaballCells, TrianglesPastTheCapAreDroppedFromTheLaterCells) {
    // Random values around the level on the largest grid need several
    // times the cap.
    Metaballs::Configure(MetaballRecord::kMaxGrid, kSoulBalls);
    const int n = F().gridSize;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> level(0.0, 2.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) F().samples[i][j][k].value = level(random);

    // Every cell on its own, so none is capped.
    std::vector<MetaballTriangle> uncapped;
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = 0; j + 1 < n; ++j) {
            for (int k = 0; k + 1 < n; ++k) {
                F().triangleCount = 0;
                PolygoniseCell(F().cells[i][j][k], 1.0);
                uncapped.insert(uncapped.end(), F().triangles, F().triangles + F().triangleCount);
            }
        }
    }
    ASSERT_GT(uncapped.size(), 2u * MetaballRecord::kTriangleCap);

    const CVector sentinel(7.0f, -7.0f, 7.0f);
    F().triangles[MetaballRecord::kTriangleCap].v[0] = sentinel;
    F().triangleCount = 0;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j)
            for (int k = 0; k + 1 < n; ++k) PolygoniseCell(F().cells[i][j][k], 1.0);

    EXPECT_EQ(F().triangleCount, MetaballRecord::kTriangleCap);
    int differing = 0;
    for (int t = 0; t < MetaballRecord::kTriangleCap; ++t) {
        for (int c = 0; c < 3; ++c) {
            const CVector& a = F().triangles[t].v[c];
            const CVector& b = uncapped[static_cast<size_t>(t)].v[c];
            differing += a.x != b.x || a.y != b.y || a.z != b.z;
        }
    }
    EXPECT_EQ(differing, 0);
    const CVector& spare = F().triangles[MetaballRecord::kTriangleCap].v[0];
    EXPECT_TRUE(spare.x == sentinel.x && spare.y == sentinel.y && spare.z == sentinel.z)
        << "the last slot is never filled";
}

// ---- the update -----------------------------------------------------------------

TEST(MetaballUpdate, BallsFollowTheirPathsAndKeepTheirFixedComponents) {
    Metaballs::Configure(25, kCreditBalls);
    F().balls[1].z = 0.7f;
    F().balls[2].y = -0.3f;
    F().balls[3].y = 0.45f;
    struct Place {
        float x, y, z;
    };
    struct Case {
        float T;
        Place balls[4];
    };
    // T = 0: every sine 0, every cosine 1.
    // T = 150 pi: a = pi/2, b = 0.3 pi, c = 3 pi/8, d = 3 pi/4, e = 3 pi/2;
    // cos b = 0.587785, sin b = 0.809017, cos c = 0.382683, sin c = 0.923880,
    // cos d = -0.707107, sin e = -1.
    const Case cases[] = {
        {0.0f, {{-0.2f, -0.55f, -0.2f}, {-0.2f, 0.25f, 0.7f}, {-0.35f, -0.3f, 0.0f}, {-0.38f, 0.45f, 0.0f}}},
        {471.238898f,
         {{0.35f - 0.2f * 0.587785f, -0.15f * 0.587785f, -0.2f * 0.382683f - 0.15f},
          {0.35f - 0.2f * 0.587785f, -0.15f * 0.587785f, 0.7f},
          {-0.35f * 0.382683f - 0.15f * 0.809017f, -0.3f, 0.35f * 0.923880f - 0.1f},
          {0.38f * 0.707107f, 0.45f, 0.25f - 0.2f}}},
    };
    for (const Case& c : cases) {
        Metaballs::Update(c.T);
        for (int m = 0; m < 4; ++m) {
            EXPECT_NEAR(F().balls[m].x, c.balls[m].x, 2e-6) << "T " << c.T << " ball " << m + 1;
            EXPECT_NEAR(F().balls[m].y, c.balls[m].y, 2e-6) << "T " << c.T << " ball " << m + 1;
            EXPECT_NEAR(F().balls[m].z, c.balls[m].z, 2e-6) << "T " << c.T << " ball " << m + 1;
        }
        EXPECT_FLOAT_EQ(F().balls[0].strength, 0.35f);
        EXPECT_EQ(F().ballCount, 3);
    }
}

// The field at p as written: the sum over the balls of A^2 / (2 |p - ball|^2)
// in double, squares taken with the power function.
double FormulaValue(const MetaballSample& p) {
    double value = 0.0;
    for (int m = 0; m < F().ballCount; ++m) {
        const MetaBall& b = F().balls[m];
        value += std::pow(b.strength, 2) /
                 (2 * (std::pow(p.x - b.x, 2) + std::pow(p.y - b.y, 2) + std::pow(p.z - b.z, 2)));
    }
    return value;
}

TEST(MetaballUpdate, FastFieldGivesTheFormulasValuesAndTrianglesBitForBit) {
    struct Config {
        int grid;
        std::span<const MetaBall> balls;
    };
    const Config configs[] = {{20, kSoulBalls}, {25, kCreditBalls}};
    const float seconds[] = {0.0f, 0.5f, 13.0f, 47.25f, 91.0f, 102.0f};
    for (const Config& config : configs) {
        Metaballs::Configure(config.grid, config.balls);
        const int n = F().gridSize;
        for (float t : seconds) {
            Metaballs::Update(600.0f * t);
            ASSERT_GT(F().triangleCount, 0) << "grid " << n << " at " << t << " s";
            const std::vector<MetaballTriangle> fast(F().triangles, F().triangles + F().triangleCount);

            int differing = 0;
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    for (int k = 0; k < n; ++k) {
                        MetaballSample& s = F().samples[i][j][k];
                        const double want = FormulaValue(s);
                        differing += std::bit_cast<uint64_t>(s.value) != std::bit_cast<uint64_t>(want);
                        s.value = want;
                    }
                }
            }
            EXPECT_EQ(differing, 0) << "samples off the formula, grid " << n << " at " << t << " s";

            F().triangleCount = 0;
            for (int i = 0; i + 1 < n; ++i)
                for (int j = 0; j + 1 < n; ++j)
                    for (int k = 0; k + 1 < n; ++k) PolygoniseCell(F().cells[i][j][k], 1.0);
            ASSERT_EQ(F().triangleCount, static_cast<int>(fast.size())) << "grid " << n << " at " << t << " s";
            differing = 0;
            for (size_t tri = 0; tri < fast.size(); ++tri) {
                for (int c = 0; c < 3; ++c) {
                    const CVector& a = fast[tri].v[c];
                    const CVector& b = F().triangles[tri].v[c];
                    differing += std::bit_cast<uint32_t>(a.x) != std::bit_cast<uint32_t>(b.x) ||
                                 std::bit_cast<uint32_t>(a.y) != std::bit_cast<uint32_t>(b.y) ||
                                 std::bit_cast<uint32_t>(a.z) != std::bit_cast<uint32_t>(b.z);
                }
            }
            EXPECT_EQ(differing, 0) << "triangles off, grid " << n << " at " << t << " s";
        }
    }
}

// ---- drawing --------------------------------------------------------------------

class MetaballDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        for (int slot : {5, 6}) {
            saved_[slot - 5] = MainTextures[slot];
            glGenTextures(1, &MainTextures[slot]);
            glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
            const uint8_t white[3] = {255, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, white);
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        BlendOffDepthOn();
    }
    void TearDown() override {
        for (int slot : {5, 6}) {
            glDeleteTextures(1, &MainTextures[slot]);
            MainTextures[slot] = saved_[slot - 5];
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        BlendOffDepthOn();
    }
    static void BlendOffDepthOn() {
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }

    // What one feedback vertex must show: its place in eye space, its grey
    // and the texture coordinates of the surface point it was shaded for.
    struct Want {
        Vec place;
        float grey;
        CVector shadedFor;
    };
    // The box reaches `reach` either way; window coordinates resolve a few
    // millionths of it.
    static void ExpectVertex(const OrthoBox& box, double reach, const FeedbackVertex& got, const Want& want,
                             const char* what, int triangle) {
        const double tolerance = 2e-4 * reach;
        EXPECT_NEAR(box.X(got), want.place[0], tolerance) << what << " triangle " << triangle;
        EXPECT_NEAR(box.Y(got), want.place[1], tolerance) << what << " triangle " << triangle;
        EXPECT_NEAR(box.Z(got), want.place[2], tolerance) << what << " triangle " << triangle;
        const float grey = std::clamp(want.grey, 0.0f, 1.0f);
        EXPECT_NEAR(got.r, grey, 1e-4) << what << " triangle " << triangle;
        EXPECT_NEAR(got.g, grey, 1e-4) << what << " triangle " << triangle;
        EXPECT_NEAR(got.b, grey, 1e-4) << what << " triangle " << triangle;
        const CVector& v = want.shadedFor;
        EXPECT_NEAR(got.s, std::fabs(v.x + v.y), 1e-5) << what << " triangle " << triangle;
        EXPECT_NEAR(got.t, std::fabs(v.z - v.y), 1e-5) << what << " triangle " << triangle;
    }

    // The shade a surface point gets: its distance from the centre on the
    // soul's grid of 20, else its height plus a half.
    static float Shade(const CVector& v) {
        return F().gridSize == 20 ? std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) : v.z + 0.5f;
    }
    static Vec Scaled(const CVector& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

    GLuint saved_[2] = {0, 0};
};

TEST_F(MetaballDraw, ShadeVertexGradesByDistanceOnlyOnTheGridOf20) {
    struct Case {
        int grid;
        CVector v;
        float grey, s, t;
    };
    const Case cases[] = {
        {20, {0.2f, -0.4f, 0.4f}, 0.6f, 0.2f, 0.8f}, {25, {0.2f, -0.4f, 0.4f}, 0.9f, 0.2f, 0.8f},
        {20, {-0.3f, 0.0f, -0.4f}, 0.5f, 0.3f, 0.4f}, {25, {-0.3f, 0.0f, -0.4f}, 0.1f, 0.3f, 0.4f},
        {51, {0.1f, 0.2f, 0.2f}, 0.7f, 0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        Metaballs::Configure(c.grid, kSoulBalls);
        Metaballs::ShadeVertex(c.v);
        float colour[4];
        float texture[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texture);
        for (int n = 0; n < 3; ++n) EXPECT_NEAR(colour[n], c.grey, 1e-6) << "grid " << c.grid;
        EXPECT_NEAR(texture[0], c.s, 1e-6) << "grid " << c.grid;
        EXPECT_NEAR(texture[1], c.t, 1e-6) << "grid " << c.grid;
    }
}

TEST_F(MetaballDraw, DrawSendsEveryTriangleShadedAndLeavesBlendAndDepthAlone) {
    struct Config {
        int grid;
        std::span<const MetaBall> balls;
    };
    for (const Config& config : {Config{25, kCreditBalls}, Config{20, kSoulBalls}}) {
        Metaballs::Configure(config.grid, config.balls);
        Metaballs::Update(600.0f * 21.5f);
        ASSERT_GT(F().triangleCount, 0);
        OrthoBox box(-1.5, 1.5, -1.5, 1.5, 1.5);
        const auto polygons = CapturePolygons([] { Metaballs::Draw(); });
        ASSERT_EQ(polygons.size(), static_cast<size_t>(F().triangleCount)) << "grid " << config.grid;
        for (int t = 0; t < F().triangleCount; ++t) {
            ASSERT_EQ(polygons[t].size(), 3u);
            for (int c = 0; c < 3; ++c) {
                const CVector& v = F().triangles[t].v[c];
                ExpectVertex(box, 1.5, polygons[t][c], {Scaled(v, 1), Shade(v), v}, "surface", t);
            }
        }
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), MainTextures[5]);
    }
}

TEST_F(MetaballDraw, DrawGlowSpikesOutToFourTimesTheFirstVertexAdditively) {
    Metaballs::Configure(25, kCreditBalls);
    Metaballs::Update(600.0f * 40.0f);
    ASSERT_GT(F().triangleCount, 0);
    OrthoBox box(-8, 8, -8, 8, 8);
    const auto polygons = CapturePolygons([] { Metaballs::DrawGlow(); });
    ASSERT_EQ(polygons.size(), static_cast<size_t>(F().triangleCount));
    for (int t = 0; t < F().triangleCount; ++t) {
        ASSERT_EQ(polygons[t].size(), 3u);
        const CVector* v = F().triangles[t].v;
        ExpectVertex(box, 8, polygons[t][0], {Scaled(v[0], 4), 0.0f, v[0]}, "glow tip", t);
        ExpectVertex(box, 8, polygons[t][1], {Scaled(v[1], 1), 0.1f, v[1]}, "glow base", t);
        ExpectVertex(box, 8, polygons[t][2], {Scaled(v[2], 1), 0.0f, v[2]}, "glow base", t);
    }
    // The glow leaves the additive blend on and the depth test off for the
    // caller, as scene 11 draws it last in its panel.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// v turned as the soul is: x first, then z, then y (each glRotatef
// multiplies on the right, so the last one turns the vertex first).
Vec Turned(Vec v, const CVector& degrees) {
    const double r = 3.14159265358979323846 / 180.0;
    auto turn = [](Vec& p, int a, int b, double angle) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double pa = p[a] * c - p[b] * s;
        const double pb = p[a] * s + p[b] * c;
        p[a] = pa;
        p[b] = pb;
    };
    turn(v, 2, 0, degrees.y * r);  // about y: z toward x
    turn(v, 0, 1, degrees.z * r);  // about z: x toward y
    turn(v, 1, 2, degrees.x * r);  // about x: y toward z
    return v;
}

TEST_F(MetaballDraw, DrawSoulDrawsBodyAndSpikeAtItsPlaceAndRestoresTheState) {
    Metaballs::Configure(20, kSoulBalls);
    Metaballs::Update(600.0f * 6.0f);
    ASSERT_GT(F().triangleCount, 0);
    // The soul's place moved to the origin of the view, whatever position is
    // passed.
    glLoadIdentity();
    glTranslatef(230.0f, -250.0f, -92.0f);
    float before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const CVector rotation(30.0f, 50.0f, 70.0f);
    OrthoBox box(-60, 60, -60, 60, 60);
    const auto polygons = CapturePolygons([&] { DrawSoul(CVector(1.0f, 2.0f, 3.0f), rotation); });
    ASSERT_EQ(polygons.size(), 2u * static_cast<size_t>(F().triangleCount));
    for (int t = 0; t < F().triangleCount; ++t) {
        const CVector* v = F().triangles[t].v;
        const FeedbackPolygon& body = polygons[2 * static_cast<size_t>(t)];
        const FeedbackPolygon& spike = polygons[2 * static_cast<size_t>(t) + 1];
        ASSERT_EQ(body.size(), 3u);
        ASSERT_EQ(spike.size(), 3u);
        for (int c = 0; c < 3; ++c)
            ExpectVertex(box, 60, body[c], {Turned(Scaled(v[c], 12), rotation), Shade(v[c]), v[c]}, "body", t);
        ExpectVertex(box, 60, spike[0], {Turned(Scaled(v[0], 12), rotation), 0.0f, v[0]}, "spike", t);
        ExpectVertex(box, 60, spike[1], {Turned(Scaled(v[1], 12), rotation), 0.06f, v[1]}, "spike", t);
        ExpectVertex(box, 60, spike[2], {Turned(Scaled(v[2], 30), rotation), 0.0f, v[2]}, "spike tip", t);
    }

    float after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int n = 0; n < 16; ++n) EXPECT_NEAR(after[n], before[n], 1e-3) << "modelview entry " << n;
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), MainTextures[6]);
}

}  // namespace
