/*
 * Moves a handful of balls along fixed sine paths, sums their inverse-square field on a cubic grid
 * and turns the level surface of that field into triangles by marching cubes. Everything goes
 * through one global record: Configure sets the grid size and the balls and lays out sample
 * positions and cell corners, Update(T) then refills the sample values and the triangle list, and
 * the draw functions only read that list. Configure therefore has to come first, and Update has to
 * run before a draw that should show a new moment. A surface can be drawn several times per
 * Update, as a shaded body, as additive spikes, or as both at a fixed place in a room.
 */
#include "effects/Metaballs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "display/SceneClock.h"
#include "platform/GL.h"
#include "textures/TextureTable.h"

// The one record shared by the update and the draw functions, so there is a single surface at a
// time. Its cell table holds pointers into its own samples array; a plain copy of the record would
// still point at the samples here.
MetaballRecord MetaballField;

namespace {

// The two slots index MainTextures. The plain surface and its glow use this one, while the soul
// binds the next.
constexpr int kSurfaceSlot = 5;  // "base/texs/metaball.jpg"
constexpr int kSoulSlot = 6;     // "base/texs/metaballnb.jpg"

// The soul always stands at this place in the scene-2 room, wherever the
// caller says the actor is.
const CVector kSoulPlace(-230.0f, 250.0f, 92.0f);
// Surface coordinates lie between -1 and 1 on each axis, so the body stays within 12 units of
// kSoulPlace along each of its own axes.
constexpr float kSoulScale = 12.0f;       // the body, in room units
// Replaces kSoulScale for one vertex of a spike, which puts the tip 30 / 12 = 2.5 times as far
// from the centre as the same vertex on the body.
constexpr float kSoulSpikeReach = 30.0f;  // a spike's far end, same units
// Kept low because the spikes are blended additively without a depth test: where many overlap,
// their greys add up.
constexpr float kSoulSpikeGrey = 0.06f;
constexpr float kGlowReach = 4.0f;  // scene 11's spikes, in surface units
constexpr float kGlowGrey = 0.1f;
// ShadeVertex grades by distance from the centre only on the soul's grid.
constexpr int kSoulGrid = 20;

// The two corners of each cube edge, in the cell table's corner numbering.
constexpr int kEdgeCorners[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};

// Offsets of corners c0..c7 from cell (i, j, k).
constexpr int kCornerOffsets[8][3] = {
    {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
    {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1},
};

// The record is only ever filled through Configure, which clamps; these keep
// a hand-set record from running off the fixed tables all the same.
int GridSize() { return std::clamp(MetaballField.gridSize, 0, MetaballRecord::kMaxGrid); }
// Bounds the per-ball arrays on Update's stack as well as the ball table, since both are kMaxBalls
// long.
int BallCount() { return std::clamp(MetaballField.ballCount, 0, MetaballRecord::kMaxBalls); }

// 2i / n of a grid of n samples, in single precision.
float GridStep(int i, int n) { return static_cast<float>(2 * i) / static_cast<float>(n); }

void Vertex(const CVector& v) { glVertex3f(v.x, v.y, v.z); }

// Sets the current GL colour, which holds until the next colour call. Calling it after ShadeVertex
// therefore replaces the shade but leaves the texture coordinates alone.
void Grey(float g) { glColor3f(g, g, g); }

// One triangle list of the stored surface with the given texture.
void BeginSurface(int slot) {
    // The texture state has to be set before glBegin, because GL accepts neither glEnable nor
    // glBindTexture between glBegin and glEnd. The function returns with the triangle list open,
    // so the caller must finish with glEnd, and texturing stays enabled afterwards.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
    glBegin(GL_TRIANGLES);
}

}  // namespace

namespace Metaballs {

// Fills in what depends on the grid size alone: the sample positions and the corner pointers of
// the cells. It reads gridSize from the record, so it has to run again whenever that changes;
// field values and triangles are left as they are.
void InitGrid() {
    MetaballRecord& f = MetaballField;
    const int n = GridSize();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                MetaballSample& s = f.samples[i][j][k];
                // The step is 2 / n, so the grid starts at -1 but ends one step short of +1. With
                // n = 20, i = 0 gives -1 and i = 19 gives 38 / 20 - 1 = 0.9; z mirrors this, from
                // 1 down to -0.9.
                s.x = GridStep(i, n) - 1.0f;
                s.y = GridStep(j, n) - 1.0f;
                s.z = 1.0f - GridStep(k, n);  // k runs toward -z
            }
        }
    }
    // n samples along an axis make n - 1 cells. Writing the bound as i + 1 < n keeps the far
    // corner inside the grid and gives no cells at all for n of 0 or 1.
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = 0; j + 1 < n; ++j) {
            for (int k = 0; k + 1 < n; ++k) {
                for (int c = 0; c < 8; ++c) {
                    const int* o = kCornerOffsets[c];
                    // Corner 2 of cell (2, 3, 4), for instance, has offsets {1, 0, 1} and points
                    // at sample (3, 3, 5). Because these are pointers, the cells see the values
                    // Update writes later, and the table needs no rebuilding from frame to frame.
                    f.cells[i][j][k][c] = &f.samples[i + o[0]][j + o[1]][k + o[2]];
                }
            }
        }
    }
}

// Prepares the record for a new surface. The triangle list is not touched, so a draw before the
// next Update still shows the previous triangles.
void Configure(int gridSize, std::span<const MetaBall> balls) {
    MetaballRecord& f = MetaballField;
    // Two samples per axis is the least that forms a cell, hence the lower bound. The size has to
    // be stored before InitGrid, which reads it back from the record.
    f.gridSize = std::clamp(gridSize, 2, MetaballRecord::kMaxGrid);
    InitGrid();
    const int count = std::min(static_cast<int>(balls.size()), MetaballRecord::kMaxBalls);
    // The balls are copied into the record, so the caller's span need not outlive the call;
    // entries beyond kMaxBalls are ignored. Update later overwrites some coordinates of these
    // copies, while the strengths stay as given here.
    std::copy_n(balls.begin(), count, f.balls);
    // The count is held at 1 or more. An empty span copies nothing, and ball 0 then keeps whatever
    // the table already had for it.
    f.ballCount = std::clamp(count, 1, MetaballRecord::kMaxBalls);
}

// Rebuilds the surface for time T in three stages: place the balls, evaluate the field at the
// samples while noting which lie below the level, then polygonise the cells that the level cuts.
// The paths depend on T alone and not on the previous call, so T may jump or run backwards.
void Update(float T) {
    MetaballRecord& f = MetaballField;

    // The balls' paths. The phase quotients are single precision (T is); the
    // trigonometry and the sums are double, rounded once into the table.
    auto phase = [T](float period) { return static_cast<double>(T / period); };
    // The quotients are angles in radians, so a period of 300 means a full turn every 2 pi * 300,
    // about 1885 units of T. The smaller the divisor, the faster the motion.
    const double sa = std::sin(phase(300.0f));
    const double ca = std::cos(phase(300.0f));
    const double sb = std::sin(phase(500.0f));
    const double cb = std::cos(phase(500.0f));
    const double sc = std::sin(phase(400.0f));
    const double cc = std::cos(phase(400.0f));
    const double cd = std::cos(phase(200.0f));
    const double se = std::sin(phase(100.0f));
    MetaBall* b = f.balls;
    // At T = 0 the sines are 0 and the cosines 1, which puts ball 0 at (-0.2, -0.55, -0.2). The
    // amplitudes keep the coordinates written here within 0.55 of the centre, inside the -1 to 1
    // cube. The assignments run whatever ballCount is; balls past the count are moved but add
    // nothing to the field.
    b[0].x = static_cast<float>(0.35 * sa - 0.2 * cb);
    b[0].y = static_cast<float>(-0.4 * ca - 0.15 * cb);
    b[0].z = static_cast<float>(-0.2 * cc - 0.15 * sa);
    // Ball 1 shares its x with ball 0, and its y takes the 0.4 cosine term with the opposite sign,
    // so the two part and meet vertically. Its z is not written and stays as Configure stored it.
    b[1].x = static_cast<float>(0.35 * sa - 0.2 * cb);
    b[1].y = static_cast<float>(0.4 * ca - 0.15 * cb);
    // Here y is the coordinate left alone, as it is for ball 3 below. Both balls move in a plane
    // whose height comes from Configure.
    b[2].x = static_cast<float>(-0.35 * cc - 0.15 * sb);
    b[2].z = static_cast<float>(0.35 * sc - 0.1 * sa);
    // Both terms use the same cosine, so x swings between -0.38 and 0.38.
    b[3].x = static_cast<float>(-0.2 * cd - 0.18 * cd);
    b[3].z = static_cast<float>(-0.25 * se - 0.2 * sa);

    // The field, value = sum over balls of A^2 / (2 |p - ball|^2), is the hot
    // loop (n^3 samples times the balls). What makes it cheap without
    // changing a bit of any value:
    // - The grid is separable: a sample's x depends only on i, y only on j,
    //   z only on k. The squared per-axis differences are computed once per
    //   index and ball, and (dx^2 + dy^2) once per (i, j) row, keeping the
    //   summation order (dx^2 + dy^2) + dz^2.
    // - A float difference squared is exact in double, so d * d is the power
    //   function's result; and halving A^2 is exact, so (A^2 / 2) / |p - b|^2
    //   rounds to the same double as A^2 / (2 |p - b|^2).
    // - Each row of k is summed ball by ball into a contiguous array, two
    //   samples at a time (the row is padded to an even length), so the
    //   compiler pairs the divisions into single SSE2 instructions; every
    //   sample still adds its balls in table order, starting from 0.
    constexpr int kRow = MetaballRecord::kMaxGrid + 1;
    constexpr double iso = MetaballRecord::kIsoLevel;
    const int n = GridSize();
    const int count = BallCount();
    // Rounds n up to an even number: 20 stays 20, 21 becomes 22. The loop over k below can then
    // take two samples at a time with no leftover step, and kRow has one slot more than the
    // largest grid to hold the extra sample.
    const int paired = n + (n & 1);
    double halfSquare[MetaballRecord::kMaxBalls];
    double dx2[MetaballRecord::kMaxBalls][kRow];
    double dy2[MetaballRecord::kMaxBalls][kRow];
    double dz2[MetaballRecord::kMaxBalls][kRow];
    for (int m = 0; m < count; ++m) {
        const double a = b[m].strength;
        halfSquare[m] = a * a * 0.5;
        for (int i = 0; i < n; ++i) {
            // Reads each axis off one edge of the grid. This holds only while InitGrid makes a
            // sample's x, y and z depend on a single index each; a warped grid would need the full
            // distance per sample.
            const double dx = f.samples[i][0][0].x - b[m].x;
            const double dy = f.samples[0][i][0].y - b[m].y;
            const double dz = f.samples[0][0][i].z - b[m].z;
            dx2[m][i] = dx * dx;
            dy2[m][i] = dy * dy;
            dz2[m][i] = dz * dz;
        }
        // For odd n this slot is the partner of the last real sample. For even n it is written but
        // not read.
        dz2[m][n] = 1.0;  // the padding sample: any finite, non-zero distance
    }
    // Bit k of below[i][j] is set when sample (i, j, k) is below the level
    // (n <= 51 fits a 64-bit word); the cell pass reads the cut cells off it.
    uint64_t below[MetaballRecord::kMaxGrid][MetaballRecord::kMaxGrid];
    double row[kRow];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The padding slot is cleared together with the real ones, since the summing loop adds
            // to both.
            std::fill_n(row, paired, 0.0);
            for (int m = 0; m < count; ++m) {
                const double xy = dx2[m][i] + dy2[m][j];
                const double h = halfSquare[m];
                const double* z2 = dz2[m];
                for (int k = 0; k < paired; k += 2) {
                    // A ball of strength 1 has h = 0.5. At distance 0.5 the denominator is 0.25
                    // and it adds 2; at distance 1 it adds 0.5, so doubling the distance quarters
                    // the share.
                    row[k] += h / (xy + z2[k]);
                    row[k + 1] += h / (xy + z2[k + 1]);
                }
            }
            MetaballSample* samples = f.samples[i][j];
            uint64_t bits = 0;
            for (int k = 0; k < n; ++k) {
                // Only the n real samples are stored; the sum in the padding slot is dropped.
                samples[k].value = row[k];
                // This has to be the same test, against the same level, as the one in
                // PolygoniseCell. If the two disagreed, a cell that the surface crosses could be
                // passed over, leaving a hole.
                bits |= static_cast<uint64_t>(row[k] < iso) << k;
            }
            below[i][j] = bits;
        }
    }

    // Every cell in order, i outermost. Most cells lie wholly inside or
    // outside the surface and add nothing; whole rows of k are tested at
    // once from the bits of their four sample rows (cell k uses samples k
    // and k + 1), so only the cut cells go through the corner-pointer table
    // and PolygoniseCell, in the same order as a plain walk of every cell.
    f.triangleCount = 0;
    // By now the list is already emptied, so a grid too small for a cell draws nothing. The return
    // also protects the shift below, which would be by a negative amount for n = 0.
    if (n < 2) return;
    // One bit per cell along k: n = 20 sets bits 0 to 18. It masks off bit n - 1, whose sample has
    // no neighbour at k + 1.
    const uint64_t cellColumns = (uint64_t{1} << (n - 1)) - 1;
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = 0; j + 1 < n; ++j) {
            // Bit k of any says that at least one of the four samples at depth k is below the
            // level, and bit k of all says that the four of them are.
            const uint64_t any = below[i][j] | below[i + 1][j] | below[i][j + 1] | below[i + 1][j + 1];
            const uint64_t all = below[i][j] & below[i + 1][j] & below[i][j + 1] & below[i + 1][j + 1];
            // A cell is cut when some but not all of its eight corners are below. Take n = 4 with
            // samples 2 and 3 below in all four rows: any and all are 1100, the first term is
            // 1110, all & all >> 1 is 0100, which leaves 1010, and the mask 0111 reduces that to
            // 0010. Only cell 1, between samples 1 and 2, is cut.
            uint64_t cut = (any | any >> 1) & ~(all & all >> 1) & cellColumns;
            while (cut != 0) {
                // Taking the lowest set bit first visits k in ascending order. The order matters
                // once the triangle cap is reached, because it decides which triangles are kept.
                const int k = std::countr_zero(cut);
                // Clears the bit just taken: 1010 becomes 1000. The loop thus runs once per cut
                // cell and not once per k.
                cut &= cut - 1;
                PolygoniseCell(f.cells[i][j][k], iso);
            }
        }
    }
}

// Sets colour and texture coordinates for the glVertex call that follows; GL attaches whatever is
// current at that moment, so the order is shade first, then vertex. The point (0, 0.6, -0.25) gets
// grey 0.65 on the soul's grid, its distance from the centre, and -0.25 + 0.5 = 0.25 on other grid
// sizes.
void ShadeVertex(const CVector& v) {
    const float grey = MetaballField.gridSize == kSoulGrid ? Length(v) : v.z + 0.5f;
    Grey(grey);
    // The coordinates come from the position, not from the triangle, so triangles meeting at a
    // point agree there and the texture runs on across their edges. For (0, 0.6, -0.25) they are
    // 0.6 and 0.85.
    glTexCoord2f(std::fabs(v.x + v.y), std::fabs(v.z - v.y));
}

// Draws in surface units under the caller's modelview matrix, and leaves blending and depth
// testing as the caller set them.
void Draw() {
    const MetaballRecord& f = MetaballField;
    BeginSurface(kSurfaceSlot);
    for (int t = 0; t < f.triangleCount; ++t) {
        for (const CVector& v : f.triangles[t].v) {
            ShadeVertex(v);
            Vertex(v);
        }
    }
    glEnd();
}

// Draws one stretched triangle per surface triangle, adding light over what is already there.
// Additive blending stays on and the depth test stays off on return, so a caller that draws solid
// geometry next has to set both itself.
void DrawGlow() {
    const MetaballRecord& f = MetaballField;
    BlendAdditive();
    // Without the depth test the spikes do not hide one another, and since their light is added,
    // the order of the triangles does not matter.
    glDisable(GL_DEPTH_TEST);
    BeginSurface(kSurfaceSlot);
    // The shade calls only supply the texture coordinates: each spike is lit
    // at B alone and fades to nothing at its tip (4 A) and at C.
    for (int t = 0; t < f.triangleCount; ++t) {
        const CVector* v = f.triangles[t].v;
        ShadeVertex(v[0]);
        // Must come after ShadeVertex, whose grey would otherwise be the one attached to the
        // vertex.
        Grey(0.0f);
        // Scaling from the centre pulls the tip outward: (0.2, 0.1, 0) is drawn at (0.8, 0.4, 0).
        // The texture coordinates were set from the unscaled point, so the texture stretches along
        // the spike.
        Vertex(v[0] * kGlowReach);
        ShadeVertex(v[1]);
        Grey(kGlowGrey);
        Vertex(v[1]);
        ShadeVertex(v[2]);
        Grey(0.0f);
        Vertex(v[2]);
    }
    glEnd();
}

}  // namespace Metaballs

// Draws the current triangle list as a body with spikes in a single pass: for each surface
// triangle, first the triangle at kSoulScale, then a copy whose third vertex is pushed out to
// kSoulSpikeReach. It expects the modelview matrix to be current, and it gets the distance shading
// only if the record was configured with a grid of kSoulGrid.
void DrawSoul(const CVector& /*position*/, const CVector& rotation) {
    const MetaballRecord& f = MetaballField;
    const CVector& place = kSoulPlace;
    BlendAdditive();
    glDisable(GL_DEPTH_TEST);
    glTranslatef(place.x, place.y, place.z);
    // GL applies the last call to the vertices first, so a point turns about y, then z, then x, in
    // degrees, and only then moves to its place. Changing the order of the calls changes the pose
    // whenever more than one angle is non-zero.
    glRotatef(rotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(rotation.z, 0.0f, 0.0f, 1.0f);
    glRotatef(rotation.y, 0.0f, 1.0f, 0.0f);
    BeginSurface(kSoulSlot);
    for (int t = 0; t < f.triangleCount; ++t) {
        const CVector* v = f.triangles[t].v;
        // The body keeps the grey from ShadeVertex, unlike the spike after it, where Grey
        // overrides the shade.
        for (int c = 0; c < 3; ++c) {
            Metaballs::ShadeVertex(v[c]);
            Vertex(v[c] * kSoulScale);
        }
        Metaballs::ShadeVertex(v[0]);
        Grey(0.0f);
        Vertex(v[0] * kSoulScale);
        Metaballs::ShadeVertex(v[1]);
        // The middle vertex is the only lit one, so GL's interpolation fades the spike out toward
        // both other corners.
        Grey(kSoulSpikeGrey);
        Vertex(v[1] * kSoulScale);
        Metaballs::ShadeVertex(v[2]);
        Grey(0.0f);
        // Here it is the third vertex that is pulled out, where DrawGlow stretches the first. A
        // vertex 0.5 from the centre lies 6 units out on the body and 15 units out at the tip.
        Vertex(v[2] * kSoulSpikeReach);
    }
    glEnd();
    // Undone step by step rather than with a matrix push: the caller's
    // modelview comes back as the inverse rotations leave it.
    glRotatef(-rotation.y, 0.0f, 1.0f, 0.0f);
    // The inverses have to run in the reverse of the order above: y, z, x and then the
    // translation. In another order they would not cancel, and the caller's later drawing would be
    // displaced.
    glRotatef(-rotation.z, 0.0f, 0.0f, 1.0f);
    glRotatef(-rotation.x, 1.0f, 0.0f, 0.0f);
    glTranslatef(-place.x, -place.y, -place.z);
    // Sets blending off and the depth test on outright, whatever state the caller had before the
    // call.
    BlendOff();
    glEnable(GL_DEPTH_TEST);
}

// Appends the triangles of one cell to the record's list. The corners have to come in the order of
// kCornerOffsets, because the case number, kEdgeCorners and both tables rely on that numbering.
void PolygoniseCell(const MetaballSample* const corners[8], double isoLevel) {
    // Corners below the iso level are outside the blob (the field grows
    // toward the balls); the tables are laid out for that sense.
    int cube = 0;
    // Builds the case number, one bit per corner. With only corner 0 below the level, cube is 1;
    // the edge mask is then 0x109, bits 0, 3 and 8, which are the three edges meeting at corner 0,
    // and the triangle row is {0, 8, 3}, a single triangle cutting that corner off.
    for (int c = 0; c < 8; ++c)
        if (corners[c]->value < isoLevel) cube |= 1 << c;
    // The mask is 0 only for cases 0 and 255, where the eight corners are on one side. Update
    // filters such cells out beforehand, but a direct call with one simply adds nothing.
    const int edges = kMarchingEdgeTable[cube];
    if (edges == 0) return;

    // Indexed by edge number, so the triangle table can look points up directly. Only the slots of
    // cut edges are computed, and the table row for the same case refers to no others; a point
    // shared by several triangles is worked out once.
    CVector points[12];
    for (int e = 0; e < 12; ++e) {
        if (edges & (1 << e))
            points[e] = InterpolateEdge(isoLevel, *corners[kEdgeCorners[e][0]], *corners[kEdgeCorners[e][1]]);
    }
    MetaballRecord& f = MetaballField;
    const int* row = kMarchingTriangleTable[cube];
    // Each row holds at most five triangles, 15 entries, so its sixteenth entry is always there to
    // end the loop.
    for (int t = 0; row[t] != -1; t += 3) {
        // Past the cap the rest of the frame's triangles are dropped: the
        // later cells lose first.
        if (f.triangleCount >= MetaballRecord::kTriangleCap) continue;
        // The count moves on as the slot is claimed, so the list stays packed from 0 to
        // triangleCount - 1, the range the draw functions walk.
        MetaballTriangle& out = f.triangles[f.triangleCount++];
        // The vertex order of the table is kept. It matters beyond facing, since DrawGlow
        // stretches v[0] and DrawSoul stretches v[2].
        out.v[0] = points[row[t]];
        out.v[1] = points[row[t + 1]];
        out.v[2] = points[row[t + 2]];
    }
}

// Finds where the level crosses the edge from p to q, assuming the field changes linearly between
// the two samples. It is an approximation, because the field falls off with the square of the
// distance; a finer grid brings the points closer to the true surface.
CVector InterpolateEdge(double isoLevel, const MetaballSample& p, const MetaballSample& q) {
    constexpr double kNear = 0.00001;
    const CVector a(p.x, p.y, p.z);
    const CVector b(q.x, q.y, q.z);
    // When an end already sits on the level, to within 0.00001, its position is returned exactly,
    // with no rounding from the interpolation.
    if (std::fabs(isoLevel - p.value) < kNear) return a;
    if (std::fabs(isoLevel - q.value) < kNear) return b;
    // Keeps the division below away from zero. An edge that crosses the level does not get this
    // far with equal ends: both ends are then at least 0.00001 from the level on opposite sides,
    // so they differ by twice that. The test covers a call with an edge that does not cross.
    if (std::fabs(p.value - q.value) < kNear) return a;
    // mu stays double; each coordinate is P + mu (Q - P) with the float
    // difference widened, rounded once to float.
    const double mu = (isoLevel - p.value) / (q.value - p.value);
    return CVector(static_cast<float>(a.x + mu * (b.x - a.x)), static_cast<float>(a.y + mu * (b.y - a.y)),
                   static_cast<float>(a.z + mu * (b.z - a.z)));
}

// The widely published marching-cubes tables (edge masks, and the edge
// triples of each case's triangles, ended by -1).
// clang-format off
const int kMarchingEdgeTable[256] = {
    0x0  , 0x109, 0x203, 0x30a, 0x406, 0x50f, 0x605, 0x70c,
    0x80c, 0x905, 0xa0f, 0xb06, 0xc0a, 0xd03, 0xe09, 0xf00,
    0x190, 0x99 , 0x393, 0x29a, 0x596, 0x49f, 0x795, 0x69c,
    0x99c, 0x895, 0xb9f, 0xa96, 0xd9a, 0xc93, 0xf99, 0xe90,
    0x230, 0x339, 0x33 , 0x13a, 0x636, 0x73f, 0x435, 0x53c,
    0xa3c, 0xb35, 0x83f, 0x936, 0xe3a, 0xf33, 0xc39, 0xd30,
    0x3a0, 0x2a9, 0x1a3, 0xaa , 0x7a6, 0x6af, 0x5a5, 0x4ac,
    0xbac, 0xaa5, 0x9af, 0x8a6, 0xfaa, 0xea3, 0xda9, 0xca0,
    0x460, 0x569, 0x663, 0x76a, 0x66 , 0x16f, 0x265, 0x36c,
    0xc6c, 0xd65, 0xe6f, 0xf66, 0x86a, 0x963, 0xa69, 0xb60,
    0x5f0, 0x4f9, 0x7f3, 0x6fa, 0x1f6, 0xff , 0x3f5, 0x2fc,
    0xdfc, 0xcf5, 0xfff, 0xef6, 0x9fa, 0x8f3, 0xbf9, 0xaf0,
    0x650, 0x759, 0x453, 0x55a, 0x256, 0x35f, 0x55 , 0x15c,
    0xe5c, 0xf55, 0xc5f, 0xd56, 0xa5a, 0xb53, 0x859, 0x950,
    0x7c0, 0x6c9, 0x5c3, 0x4ca, 0x3c6, 0x2cf, 0x1c5, 0xcc ,
    0xfcc, 0xec5, 0xdcf, 0xcc6, 0xbca, 0xac3, 0x9c9, 0x8c0,
    0x8c0, 0x9c9, 0xac3, 0xbca, 0xcc6, 0xdcf, 0xec5, 0xfcc,
    0xcc , 0x1c5, 0x2cf, 0x3c6, 0x4ca, 0x5c3, 0x6c9, 0x7c0,
    0x950, 0x859, 0xb53, 0xa5a, 0xd56, 0xc5f, 0xf55, 0xe5c,
    0x15c, 0x55 , 0x35f, 0x256, 0x55a, 0x453, 0x759, 0x650,
    0xaf0, 0xbf9, 0x8f3, 0x9fa, 0xef6, 0xfff, 0xcf5, 0xdfc,
    0x2fc, 0x3f5, 0xff , 0x1f6, 0x6fa, 0x7f3, 0x4f9, 0x5f0,
    0xb60, 0xa69, 0x963, 0x86a, 0xf66, 0xe6f, 0xd65, 0xc6c,
    0x36c, 0x265, 0x16f, 0x66 , 0x76a, 0x663, 0x569, 0x460,
    0xca0, 0xda9, 0xea3, 0xfaa, 0x8a6, 0x9af, 0xaa5, 0xbac,
    0x4ac, 0x5a5, 0x6af, 0x7a6, 0xaa , 0x1a3, 0x2a9, 0x3a0,
    0xd30, 0xc39, 0xf33, 0xe3a, 0x936, 0x83f, 0xb35, 0xa3c,
    0x53c, 0x435, 0x73f, 0x636, 0x13a, 0x33 , 0x339, 0x230,
    0xe90, 0xf99, 0xc93, 0xd9a, 0xa96, 0xb9f, 0x895, 0x99c,
    0x69c, 0x795, 0x49f, 0x596, 0x29a, 0x393, 0x99 , 0x190,
    0xf00, 0xe09, 0xd03, 0xc0a, 0xb06, 0xa0f, 0x905, 0x80c,
    0x70c, 0x605, 0x50f, 0x406, 0x30a, 0x203, 0x109, 0x0  ,
};

// Indexed by the same case number as the edge masks, and the two tables must match: an edge named
// here but absent from the mask would read a point that was not computed. Case 3, corners 0 and 1
// below, has mask 0x30a, edges 1, 3, 8 and 9, and its row joins just those into two triangles.
// Even rotating a triple changes the picture, because it moves the stretched vertex of the spikes.
const int kMarchingTriangleTable[256][16] = {
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 8, 3, 9, 8, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 1, 2, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 2, 10, 0, 2, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 8, 3, 2, 10, 8, 10, 9, 8, -1, -1, -1, -1, -1, -1, -1},
    {3, 11, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 11, 2, 8, 11, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 9, 0, 2, 3, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 11, 2, 1, 9, 11, 9, 8, 11, -1, -1, -1, -1, -1, -1, -1},
    {3, 10, 1, 11, 10, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 10, 1, 0, 8, 10, 8, 11, 10, -1, -1, -1, -1, -1, -1, -1},
    {3, 9, 0, 3, 11, 9, 11, 10, 9, -1, -1, -1, -1, -1, -1, -1},
    {9, 8, 10, 10, 8, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 7, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 3, 0, 7, 3, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 9, 8, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 1, 9, 4, 7, 1, 7, 3, 1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 8, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 4, 7, 3, 0, 4, 1, 2, 10, -1, -1, -1, -1, -1, -1, -1},
    {9, 2, 10, 9, 0, 2, 8, 4, 7, -1, -1, -1, -1, -1, -1, -1},
    {2, 10, 9, 2, 9, 7, 2, 7, 3, 7, 9, 4, -1, -1, -1, -1},
    {8, 4, 7, 3, 11, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {11, 4, 7, 11, 2, 4, 2, 0, 4, -1, -1, -1, -1, -1, -1, -1},
    {9, 0, 1, 8, 4, 7, 2, 3, 11, -1, -1, -1, -1, -1, -1, -1},
    {4, 7, 11, 9, 4, 11, 9, 11, 2, 9, 2, 1, -1, -1, -1, -1},
    {3, 10, 1, 3, 11, 10, 7, 8, 4, -1, -1, -1, -1, -1, -1, -1},
    {1, 11, 10, 1, 4, 11, 1, 0, 4, 7, 11, 4, -1, -1, -1, -1},
    {4, 7, 8, 9, 0, 11, 9, 11, 10, 11, 0, 3, -1, -1, -1, -1},
    {4, 7, 11, 4, 11, 9, 9, 11, 10, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 4, 0, 8, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 5, 4, 1, 5, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {8, 5, 4, 8, 3, 5, 3, 1, 5, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 9, 5, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 8, 1, 2, 10, 4, 9, 5, -1, -1, -1, -1, -1, -1, -1},
    {5, 2, 10, 5, 4, 2, 4, 0, 2, -1, -1, -1, -1, -1, -1, -1},
    {2, 10, 5, 3, 2, 5, 3, 5, 4, 3, 4, 8, -1, -1, -1, -1},
    {9, 5, 4, 2, 3, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 11, 2, 0, 8, 11, 4, 9, 5, -1, -1, -1, -1, -1, -1, -1},
    {0, 5, 4, 0, 1, 5, 2, 3, 11, -1, -1, -1, -1, -1, -1, -1},
    {2, 1, 5, 2, 5, 8, 2, 8, 11, 4, 8, 5, -1, -1, -1, -1},
    {10, 3, 11, 10, 1, 3, 9, 5, 4, -1, -1, -1, -1, -1, -1, -1},
    {4, 9, 5, 0, 8, 1, 8, 10, 1, 8, 11, 10, -1, -1, -1, -1},
    {5, 4, 0, 5, 0, 11, 5, 11, 10, 11, 0, 3, -1, -1, -1, -1},
    {5, 4, 8, 5, 8, 10, 10, 8, 11, -1, -1, -1, -1, -1, -1, -1},
    {9, 7, 8, 5, 7, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 3, 0, 9, 5, 3, 5, 7, 3, -1, -1, -1, -1, -1, -1, -1},
    {0, 7, 8, 0, 1, 7, 1, 5, 7, -1, -1, -1, -1, -1, -1, -1},
    {1, 5, 3, 3, 5, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 7, 8, 9, 5, 7, 10, 1, 2, -1, -1, -1, -1, -1, -1, -1},
    {10, 1, 2, 9, 5, 0, 5, 3, 0, 5, 7, 3, -1, -1, -1, -1},
    {8, 0, 2, 8, 2, 5, 8, 5, 7, 10, 5, 2, -1, -1, -1, -1},
    {2, 10, 5, 2, 5, 3, 3, 5, 7, -1, -1, -1, -1, -1, -1, -1},
    {7, 9, 5, 7, 8, 9, 3, 11, 2, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 7, 9, 7, 2, 9, 2, 0, 2, 7, 11, -1, -1, -1, -1},
    {2, 3, 11, 0, 1, 8, 1, 7, 8, 1, 5, 7, -1, -1, -1, -1},
    {11, 2, 1, 11, 1, 7, 7, 1, 5, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 8, 8, 5, 7, 10, 1, 3, 10, 3, 11, -1, -1, -1, -1},
    {5, 7, 0, 5, 0, 9, 7, 11, 0, 1, 0, 10, 11, 10, 0, -1},
    {11, 10, 0, 11, 0, 3, 10, 5, 0, 8, 0, 7, 5, 7, 0, -1},
    {11, 10, 5, 7, 11, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {10, 6, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 5, 10, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 0, 1, 5, 10, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 8, 3, 1, 9, 8, 5, 10, 6, -1, -1, -1, -1, -1, -1, -1},
    {1, 6, 5, 2, 6, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 6, 5, 1, 2, 6, 3, 0, 8, -1, -1, -1, -1, -1, -1, -1},
    {9, 6, 5, 9, 0, 6, 0, 2, 6, -1, -1, -1, -1, -1, -1, -1},
    {5, 9, 8, 5, 8, 2, 5, 2, 6, 3, 2, 8, -1, -1, -1, -1},
    {2, 3, 11, 10, 6, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {11, 0, 8, 11, 2, 0, 10, 6, 5, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 9, 2, 3, 11, 5, 10, 6, -1, -1, -1, -1, -1, -1, -1},
    {5, 10, 6, 1, 9, 2, 9, 11, 2, 9, 8, 11, -1, -1, -1, -1},
    {6, 3, 11, 6, 5, 3, 5, 1, 3, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 11, 0, 11, 5, 0, 5, 1, 5, 11, 6, -1, -1, -1, -1},
    {3, 11, 6, 0, 3, 6, 0, 6, 5, 0, 5, 9, -1, -1, -1, -1},
    {6, 5, 9, 6, 9, 11, 11, 9, 8, -1, -1, -1, -1, -1, -1, -1},
    {5, 10, 6, 4, 7, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 3, 0, 4, 7, 3, 6, 5, 10, -1, -1, -1, -1, -1, -1, -1},
    {1, 9, 0, 5, 10, 6, 8, 4, 7, -1, -1, -1, -1, -1, -1, -1},
    {10, 6, 5, 1, 9, 7, 1, 7, 3, 7, 9, 4, -1, -1, -1, -1},
    {6, 1, 2, 6, 5, 1, 4, 7, 8, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 5, 5, 2, 6, 3, 0, 4, 3, 4, 7, -1, -1, -1, -1},
    {8, 4, 7, 9, 0, 5, 0, 6, 5, 0, 2, 6, -1, -1, -1, -1},
    {7, 3, 9, 7, 9, 4, 3, 2, 9, 5, 9, 6, 2, 6, 9, -1},
    {3, 11, 2, 7, 8, 4, 10, 6, 5, -1, -1, -1, -1, -1, -1, -1},
    {5, 10, 6, 4, 7, 2, 4, 2, 0, 2, 7, 11, -1, -1, -1, -1},
    {0, 1, 9, 4, 7, 8, 2, 3, 11, 5, 10, 6, -1, -1, -1, -1},
    {9, 2, 1, 9, 11, 2, 9, 4, 11, 7, 11, 4, 5, 10, 6, -1},
    {8, 4, 7, 3, 11, 5, 3, 5, 1, 5, 11, 6, -1, -1, -1, -1},
    {5, 1, 11, 5, 11, 6, 1, 0, 11, 7, 11, 4, 0, 4, 11, -1},
    {0, 5, 9, 0, 6, 5, 0, 3, 6, 11, 6, 3, 8, 4, 7, -1},
    {6, 5, 9, 6, 9, 11, 4, 7, 9, 7, 11, 9, -1, -1, -1, -1},
    {10, 4, 9, 6, 4, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 10, 6, 4, 9, 10, 0, 8, 3, -1, -1, -1, -1, -1, -1, -1},
    {10, 0, 1, 10, 6, 0, 6, 4, 0, -1, -1, -1, -1, -1, -1, -1},
    {8, 3, 1, 8, 1, 6, 8, 6, 4, 6, 1, 10, -1, -1, -1, -1},
    {1, 4, 9, 1, 2, 4, 2, 6, 4, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 8, 1, 2, 9, 2, 4, 9, 2, 6, 4, -1, -1, -1, -1},
    {0, 2, 4, 4, 2, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {8, 3, 2, 8, 2, 4, 4, 2, 6, -1, -1, -1, -1, -1, -1, -1},
    {10, 4, 9, 10, 6, 4, 11, 2, 3, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 2, 2, 8, 11, 4, 9, 10, 4, 10, 6, -1, -1, -1, -1},
    {3, 11, 2, 0, 1, 6, 0, 6, 4, 6, 1, 10, -1, -1, -1, -1},
    {6, 4, 1, 6, 1, 10, 4, 8, 1, 2, 1, 11, 8, 11, 1, -1},
    {9, 6, 4, 9, 3, 6, 9, 1, 3, 11, 6, 3, -1, -1, -1, -1},
    {8, 11, 1, 8, 1, 0, 11, 6, 1, 9, 1, 4, 6, 4, 1, -1},
    {3, 11, 6, 3, 6, 0, 0, 6, 4, -1, -1, -1, -1, -1, -1, -1},
    {6, 4, 8, 11, 6, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {7, 10, 6, 7, 8, 10, 8, 9, 10, -1, -1, -1, -1, -1, -1, -1},
    {0, 7, 3, 0, 10, 7, 0, 9, 10, 6, 7, 10, -1, -1, -1, -1},
    {10, 6, 7, 1, 10, 7, 1, 7, 8, 1, 8, 0, -1, -1, -1, -1},
    {10, 6, 7, 10, 7, 1, 1, 7, 3, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 6, 1, 6, 8, 1, 8, 9, 8, 6, 7, -1, -1, -1, -1},
    {2, 6, 9, 2, 9, 1, 6, 7, 9, 0, 9, 3, 7, 3, 9, -1},
    {7, 8, 0, 7, 0, 6, 6, 0, 2, -1, -1, -1, -1, -1, -1, -1},
    {7, 3, 2, 6, 7, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 3, 11, 10, 6, 8, 10, 8, 9, 8, 6, 7, -1, -1, -1, -1},
    {2, 0, 7, 2, 7, 11, 0, 9, 7, 6, 7, 10, 9, 10, 7, -1},
    {1, 8, 0, 1, 7, 8, 1, 10, 7, 6, 7, 10, 2, 3, 11, -1},
    {11, 2, 1, 11, 1, 7, 10, 6, 1, 6, 7, 1, -1, -1, -1, -1},
    {8, 9, 6, 8, 6, 7, 9, 1, 6, 11, 6, 3, 1, 3, 6, -1},
    {0, 9, 1, 11, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {7, 8, 0, 7, 0, 6, 3, 11, 0, 11, 6, 0, -1, -1, -1, -1},
    {7, 11, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {7, 6, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 8, 11, 7, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 9, 11, 7, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {8, 1, 9, 8, 3, 1, 11, 7, 6, -1, -1, -1, -1, -1, -1, -1},
    {10, 1, 2, 6, 11, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 3, 0, 8, 6, 11, 7, -1, -1, -1, -1, -1, -1, -1},
    {2, 9, 0, 2, 10, 9, 6, 11, 7, -1, -1, -1, -1, -1, -1, -1},
    {6, 11, 7, 2, 10, 3, 10, 8, 3, 10, 9, 8, -1, -1, -1, -1},
    {7, 2, 3, 6, 2, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {7, 0, 8, 7, 6, 0, 6, 2, 0, -1, -1, -1, -1, -1, -1, -1},
    {2, 7, 6, 2, 3, 7, 0, 1, 9, -1, -1, -1, -1, -1, -1, -1},
    {1, 6, 2, 1, 8, 6, 1, 9, 8, 8, 7, 6, -1, -1, -1, -1},
    {10, 7, 6, 10, 1, 7, 1, 3, 7, -1, -1, -1, -1, -1, -1, -1},
    {10, 7, 6, 1, 7, 10, 1, 8, 7, 1, 0, 8, -1, -1, -1, -1},
    {0, 3, 7, 0, 7, 10, 0, 10, 9, 6, 10, 7, -1, -1, -1, -1},
    {7, 6, 10, 7, 10, 8, 8, 10, 9, -1, -1, -1, -1, -1, -1, -1},
    {6, 8, 4, 11, 8, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 6, 11, 3, 0, 6, 0, 4, 6, -1, -1, -1, -1, -1, -1, -1},
    {8, 6, 11, 8, 4, 6, 9, 0, 1, -1, -1, -1, -1, -1, -1, -1},
    {9, 4, 6, 9, 6, 3, 9, 3, 1, 11, 3, 6, -1, -1, -1, -1},
    {6, 8, 4, 6, 11, 8, 2, 10, 1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 3, 0, 11, 0, 6, 11, 0, 4, 6, -1, -1, -1, -1},
    {4, 11, 8, 4, 6, 11, 0, 2, 9, 2, 10, 9, -1, -1, -1, -1},
    {10, 9, 3, 10, 3, 2, 9, 4, 3, 11, 3, 6, 4, 6, 3, -1},
    {8, 2, 3, 8, 4, 2, 4, 6, 2, -1, -1, -1, -1, -1, -1, -1},
    {0, 4, 2, 4, 6, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 9, 0, 2, 3, 4, 2, 4, 6, 4, 3, 8, -1, -1, -1, -1},
    {1, 9, 4, 1, 4, 2, 2, 4, 6, -1, -1, -1, -1, -1, -1, -1},
    {8, 1, 3, 8, 6, 1, 8, 4, 6, 6, 10, 1, -1, -1, -1, -1},
    {10, 1, 0, 10, 0, 6, 6, 0, 4, -1, -1, -1, -1, -1, -1, -1},
    {4, 6, 3, 4, 3, 8, 6, 10, 3, 0, 3, 9, 10, 9, 3, -1},
    {10, 9, 4, 6, 10, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 9, 5, 7, 6, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 4, 9, 5, 11, 7, 6, -1, -1, -1, -1, -1, -1, -1},
    {5, 0, 1, 5, 4, 0, 7, 6, 11, -1, -1, -1, -1, -1, -1, -1},
    {11, 7, 6, 8, 3, 4, 3, 5, 4, 3, 1, 5, -1, -1, -1, -1},
    {9, 5, 4, 10, 1, 2, 7, 6, 11, -1, -1, -1, -1, -1, -1, -1},
    {6, 11, 7, 1, 2, 10, 0, 8, 3, 4, 9, 5, -1, -1, -1, -1},
    {7, 6, 11, 5, 4, 10, 4, 2, 10, 4, 0, 2, -1, -1, -1, -1},
    {3, 4, 8, 3, 5, 4, 3, 2, 5, 10, 5, 2, 11, 7, 6, -1},
    {7, 2, 3, 7, 6, 2, 5, 4, 9, -1, -1, -1, -1, -1, -1, -1},
    {9, 5, 4, 0, 8, 6, 0, 6, 2, 6, 8, 7, -1, -1, -1, -1},
    {3, 6, 2, 3, 7, 6, 1, 5, 0, 5, 4, 0, -1, -1, -1, -1},
    {6, 2, 8, 6, 8, 7, 2, 1, 8, 4, 8, 5, 1, 5, 8, -1},
    {9, 5, 4, 10, 1, 6, 1, 7, 6, 1, 3, 7, -1, -1, -1, -1},
    {1, 6, 10, 1, 7, 6, 1, 0, 7, 8, 7, 0, 9, 5, 4, -1},
    {4, 0, 10, 4, 10, 5, 0, 3, 10, 6, 10, 7, 3, 7, 10, -1},
    {7, 6, 10, 7, 10, 8, 5, 4, 10, 4, 8, 10, -1, -1, -1, -1},
    {6, 9, 5, 6, 11, 9, 11, 8, 9, -1, -1, -1, -1, -1, -1, -1},
    {3, 6, 11, 0, 6, 3, 0, 5, 6, 0, 9, 5, -1, -1, -1, -1},
    {0, 11, 8, 0, 5, 11, 0, 1, 5, 5, 6, 11, -1, -1, -1, -1},
    {6, 11, 3, 6, 3, 5, 5, 3, 1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 10, 9, 5, 11, 9, 11, 8, 11, 5, 6, -1, -1, -1, -1},
    {0, 11, 3, 0, 6, 11, 0, 9, 6, 5, 6, 9, 1, 2, 10, -1},
    {11, 8, 5, 11, 5, 6, 8, 0, 5, 10, 5, 2, 0, 2, 5, -1},
    {6, 11, 3, 6, 3, 5, 2, 10, 3, 10, 5, 3, -1, -1, -1, -1},
    {5, 8, 9, 5, 2, 8, 5, 6, 2, 3, 8, 2, -1, -1, -1, -1},
    {9, 5, 6, 9, 6, 0, 0, 6, 2, -1, -1, -1, -1, -1, -1, -1},
    {1, 5, 8, 1, 8, 0, 5, 6, 8, 3, 8, 2, 6, 2, 8, -1},
    {1, 5, 6, 2, 1, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 3, 6, 1, 6, 10, 3, 8, 6, 5, 6, 9, 8, 9, 6, -1},
    {10, 1, 0, 10, 0, 6, 9, 5, 0, 5, 6, 0, -1, -1, -1, -1},
    {0, 3, 8, 5, 6, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {10, 5, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {11, 5, 10, 7, 5, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {11, 5, 10, 11, 7, 5, 8, 3, 0, -1, -1, -1, -1, -1, -1, -1},
    {5, 11, 7, 5, 10, 11, 1, 9, 0, -1, -1, -1, -1, -1, -1, -1},
    {10, 7, 5, 10, 11, 7, 9, 8, 1, 8, 3, 1, -1, -1, -1, -1},
    {11, 1, 2, 11, 7, 1, 7, 5, 1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 1, 2, 7, 1, 7, 5, 7, 2, 11, -1, -1, -1, -1},
    {9, 7, 5, 9, 2, 7, 9, 0, 2, 2, 11, 7, -1, -1, -1, -1},
    {7, 5, 2, 7, 2, 11, 5, 9, 2, 3, 2, 8, 9, 8, 2, -1},
    {2, 5, 10, 2, 3, 5, 3, 7, 5, -1, -1, -1, -1, -1, -1, -1},
    {8, 2, 0, 8, 5, 2, 8, 7, 5, 10, 2, 5, -1, -1, -1, -1},
    {9, 0, 1, 5, 10, 3, 5, 3, 7, 3, 10, 2, -1, -1, -1, -1},
    {9, 8, 2, 9, 2, 1, 8, 7, 2, 10, 2, 5, 7, 5, 2, -1},
    {1, 3, 5, 3, 7, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 7, 0, 7, 1, 1, 7, 5, -1, -1, -1, -1, -1, -1, -1},
    {9, 0, 3, 9, 3, 5, 5, 3, 7, -1, -1, -1, -1, -1, -1, -1},
    {9, 8, 7, 5, 9, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {5, 8, 4, 5, 10, 8, 10, 11, 8, -1, -1, -1, -1, -1, -1, -1},
    {5, 0, 4, 5, 11, 0, 5, 10, 11, 11, 3, 0, -1, -1, -1, -1},
    {0, 1, 9, 8, 4, 10, 8, 10, 11, 10, 4, 5, -1, -1, -1, -1},
    {10, 11, 4, 10, 4, 5, 11, 3, 4, 9, 4, 1, 3, 1, 4, -1},
    {2, 5, 1, 2, 8, 5, 2, 11, 8, 4, 5, 8, -1, -1, -1, -1},
    {0, 4, 11, 0, 11, 3, 4, 5, 11, 2, 11, 1, 5, 1, 11, -1},
    {0, 2, 5, 0, 5, 9, 2, 11, 5, 4, 5, 8, 11, 8, 5, -1},
    {9, 4, 5, 2, 11, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 5, 10, 3, 5, 2, 3, 4, 5, 3, 8, 4, -1, -1, -1, -1},
    {5, 10, 2, 5, 2, 4, 4, 2, 0, -1, -1, -1, -1, -1, -1, -1},
    {3, 10, 2, 3, 5, 10, 3, 8, 5, 4, 5, 8, 0, 1, 9, -1},
    {5, 10, 2, 5, 2, 4, 1, 9, 2, 9, 4, 2, -1, -1, -1, -1},
    {8, 4, 5, 8, 5, 3, 3, 5, 1, -1, -1, -1, -1, -1, -1, -1},
    {0, 4, 5, 1, 0, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {8, 4, 5, 8, 5, 3, 9, 0, 5, 0, 3, 5, -1, -1, -1, -1},
    {9, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 11, 7, 4, 9, 11, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1},
    {0, 8, 3, 4, 9, 7, 9, 11, 7, 9, 10, 11, -1, -1, -1, -1},
    {1, 10, 11, 1, 11, 4, 1, 4, 0, 7, 4, 11, -1, -1, -1, -1},
    {3, 1, 4, 3, 4, 8, 1, 10, 4, 7, 4, 11, 10, 11, 4, -1},
    {4, 11, 7, 9, 11, 4, 9, 2, 11, 9, 1, 2, -1, -1, -1, -1},
    {9, 7, 4, 9, 11, 7, 9, 1, 11, 2, 11, 1, 0, 8, 3, -1},
    {11, 7, 4, 11, 4, 2, 2, 4, 0, -1, -1, -1, -1, -1, -1, -1},
    {11, 7, 4, 11, 4, 2, 8, 3, 4, 3, 2, 4, -1, -1, -1, -1},
    {2, 9, 10, 2, 7, 9, 2, 3, 7, 7, 4, 9, -1, -1, -1, -1},
    {9, 10, 7, 9, 7, 4, 10, 2, 7, 8, 7, 0, 2, 0, 7, -1},
    {3, 7, 10, 3, 10, 2, 7, 4, 10, 1, 10, 0, 4, 0, 10, -1},
    {1, 10, 2, 8, 7, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 9, 1, 4, 1, 7, 7, 1, 3, -1, -1, -1, -1, -1, -1, -1},
    {4, 9, 1, 4, 1, 7, 0, 8, 1, 8, 7, 1, -1, -1, -1, -1},
    {4, 0, 3, 7, 4, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {4, 8, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {9, 10, 8, 10, 11, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 9, 3, 9, 11, 11, 9, 10, -1, -1, -1, -1, -1, -1, -1},
    {0, 1, 10, 0, 10, 8, 8, 10, 11, -1, -1, -1, -1, -1, -1, -1},
    {3, 1, 10, 11, 3, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 2, 11, 1, 11, 9, 9, 11, 8, -1, -1, -1, -1, -1, -1, -1},
    {3, 0, 9, 3, 9, 11, 1, 2, 9, 2, 11, 9, -1, -1, -1, -1},
    {0, 2, 11, 8, 0, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {3, 2, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 3, 8, 2, 8, 10, 10, 8, 9, -1, -1, -1, -1, -1, -1, -1},
    {9, 10, 2, 0, 9, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {2, 3, 8, 2, 8, 10, 0, 1, 8, 1, 10, 8, -1, -1, -1, -1},
    {1, 10, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {1, 3, 8, 9, 1, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 9, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {0, 3, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
};
// clang-format on
