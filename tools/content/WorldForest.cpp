// The forest of the first and third scenes: wooded hills around a level
// floor where the girl's path runs between firs and broad-leaved trees to a
// clearing, where she falls. A low evening sun from the east (+x) throws the
// trees' shadows far across the floor.
#include <algorithm>
#include <cmath>

#include "content/ModelPaths.h"
#include "content/Noise.h"
#include "content/WorldObjects.h"
#include "content/WorldSets.h"

namespace content::worlds {

namespace {

// The trailing slash matters, because file names are appended directly. kFrame copies from this
// string during static initialisation, so it has to stay defined above it.
const std::string kDir = "base/foret/";
// Heights are stored as bytes times heightScale, so the ground comes in steps of 1.5 units and
// reaches at most 255 * 1.5 = 382.5.
const WorldFrame kFrame{
    .folder = kDir,
    .mapName = "foret.map",
    .gridSize = 384,
    .heightScale = 1.5f,
    .sunAngle = 0.40f,  // about 23 degrees: shadows 2.4 times as long as trees are tall
    .viewHalfAngle = 0.62f, .viewDistance = 56, .viewBackOffset = 4,
    .shade = {.direct = 0.56f, .ambient = 0.42f, .wrap = 0.3f, .penumbra = 0.06f, .occlusion = 0.6f},
};

// Terrain textures, in slot order.
enum Ground { kFloor, kMoss, kTrail, kGrass, kRock, kLitter, kFlowers, kGroundCount };
// Indexed by Ground. MakeIndices stores the enum values, so both lists must keep the same order;
// an enumerator added without a name here would leave a null pointer at the end. ForestGround
// spells the same names again for its pictures.
const char* const kGroundNames[kGroundCount] = {"floor", "moss", "trail", "grass", "rock", "litter", "flowers"};

// Meshes, in mesh-index order.
enum Kind { kFir1, kFir2, kFir3, kOak1, kOak2, kBush1, kBush2, kFern, kRock1, kRock2, kRock3, kWisps, kKindCount };

// Only x and z are used; the height of the clearing follows from the nearest point of the run.
const V3 kClearing{11168, 0, 8870};  // between where she falls and where she lies
// Trees start to appear at this distance from kClearing and reach full density 130 units further
// out. The ground stays level to 150 beyond it and turns fully into hills at 700 beyond.
constexpr float kClearingRadius = 230;

// ---------------------------------------------------------------- layout

struct Segment {
    // SightLines puts the camera in a and the girl in b.
    V3 a, b;
};

// Terrain, ground textures and placements all read this one layout, so that the level floor, the
// trail and the gap between the trees follow the same line.
struct Layout {
    Track run;                   // the girl's path (20 units above the ground she runs on)
    std::vector<Segment> sights;  // from the chasing cameras to the girl
};

// The run scene places its camera from the girl path: from 32.5 s 100 units
// up and 200 to the south, from 42 s level with her, 100 east and 100
// north. Those lines of sight stay free of trees.
std::vector<Segment> SightLines(const std::vector<PathPoint>& path) {
    // Samples the camera's flight every 0.1 s, which gives about 135 segments. BlocksSight tests
    // against these samples only, so a coarser step would leave gaps between neighbouring lines.
    std::vector<Segment> lines;
    for (float t = 32.5f; t < 46.0f; t += 0.1f) {
        // Turns scene seconds into the path's own time: t = 42 gives (42 - 8.8) / 1.05 = 31.6.
        const float u = (t - 8.8f) / 1.05f;
        const V3 eye = models::PathAt(path, u) + (t < 42 ? V3{20, 100, 200} : V3{100, 0, -100});
        // The aim point is 0.6 further along the path than the point the eye is offset from, and 8
        // units lower.
        const V3 girl = models::PathAt(path, u + 0.6f) + V3{0, -8, 0};
        lines.push_back({eye, girl});
    }
    return lines;
}

// Built on the first call and shared from then on, so the path is sampled once however many passes
// ask for it. The path must not be empty, since its first and last points set the time range.
const Layout& ForestLayout() {
    static const Layout layout = [] {
        const std::vector<PathPoint> path = models::ForestGirlPath();
        return Layout{Track::FromPath(path, path.front().time, path.back().time, 0.1f), SightLines(path)};
    }();
    return layout;
}

// Whether a sphere comes within `margin` of a line of sight.
bool BlocksSight(const Layout& l, V3 centre, float radius) {
    // The margin is not added here: the caller includes it in radius. The two ends of a segment
    // must lie apart, because the squared length is a divisor.
    for (const Segment& s : l.sights) {
        const V3 d = s.b - s.a;
        const float len2 = models::Dot(d, d);
        // Clamping keeps the nearest point on the segment, so a crown behind the camera or beyond
        // the girl counts only if it reaches the end point itself.
        const float t = std::clamp(models::Dot(centre - s.a, d) / len2, 0.0f, 1.0f);
        if (models::Len(s.a + d * t - centre) < radius) return true;
    }
    return false;
}

// Measured on the map; height plays no part.
float ClearingDistance(float x, float z) { return std::hypot(x - kClearing.x, z - kClearing.z); }

// Sums three noise layers whose divisors set the size of their features, with separate seeds so
// that they don't line up. With each noise at 1 the result is 160 + 130 + 35 + 55 = 380, just
// under the 382.5 the height bytes can hold.
float Hills(float x, float z) {
    const float broad = Fbm(x / 2600, z / 2600, 7101, 5);
    const float mid = Fbm(x / 800, z / 800, 7102, 4);
    const float ridge = RidgedFbm(x / 2000 + 5, z / 2000 + 3, 7103, 4);
    return 160 + 130 * broad + 35 * mid + 110 * (ridge - 0.5f);
}

// Works in two stages: a smooth wanted shape is rounded to bytes, then single bytes are nudged to
// make up for the rounding where the girl touches the ground.
Terrain MakeTerrain() {
    const Layout& l = ForestLayout();
    Terrain t(kFrame.gridSize, kFrame.heightScale);
    t.Shape([&](float x, float z) {
        const TrackDistance near = l.run.Near(x, z);
        // The path runs 20 units above the ground, so the floor lies that far below its nearest
        // point. This also holds away from the path, which lets the floor rise and fall along with
        // it.
        const float floorLevel = near.height - 20;
        const float dc = ClearingDistance(x, z);
        // Level around the run and the clearing, hills beyond.
        const float level = std::max(Smoothstep(620, 240, near.distance), Smoothstep(kClearingRadius + 700, kClearingRadius + 150, dc));
        // Small unevenness of about 5 units, faded out within 40 units of the run and 60 of the
        // clearing's centre so that the girl's feet meet the ground there.
        const float bumps = 5 * Fbm(x / 160, z / 160, 7104, 3) * Smoothstep(40, 160, near.distance) * Smoothstep(60, 200, dc);
        // Raises a rim of up to 240 units at the map's edge, fading out 1400 units inside. Where
        // hill and rim exceed the byte range, Store cuts them off at the top.
        const float hills = Hills(x, z) + 240 * Smoothstep(1400, 0, t.EdgeDistance(x, z));
        return MixF(hills, floorLevel + bumps, level);
    });
    // Has to come before the tuning below: Ground reads the stored bytes, and another Store would
    // overwrite the tuned ones.
    t.Store();
    // Fine-tune the points around the two places the scenes set the girl
    // down, so that the smoothed ground meets her there.
    const V3 fall = models::kForestFall, lying = models::kForestLying;
    // Both spots are summed, so a change that helps one spot at a greater cost to the other is
    // refused.
    auto error = [&]() {
        return std::fabs(t.Ground(fall.x, fall.z) - fall.y) + std::fabs(t.Ground(lying.x, lying.z) - lying.y);
    };
    // A greedy search: each byte near a spot is tried one step down and one step up, and a change
    // stays only if the total error shrinks. A point gains at most one step per visit, so four
    // passes move it by no more than 4 * 1.5 = 6 units for each spot.
    for (int pass = 0; pass < 4; ++pass)
        for (const V3& spot : {fall, lying}) {
            const int ci = static_cast<int>(spot.x / kCellSize), cj = static_cast<int>(spot.z / kCellSize);
            // Covers the 3 x 3 points that Ground reads around the spot, and one more row and
            // column. The spots must lie well inside the grid, as the indices are not checked
            // here.
            for (int j = cj - 1; j <= cj + 2; ++j)
                for (int i = ci - 1; i <= ci + 2; ++i)
                    for (int step : {-1, 1}) {
                        const float before = error();
                        const int b = t.Byte(i, j) + step;
                        // Without this the cast would wrap, turning a step below 0 into a peak of
                        // 255.
                        if (b < 0 || b > 255) continue;
                        t.Byte(i, j) = static_cast<uint8_t>(b);
                        // An equal error is undone as well, so points that have no influence on
                        // either spot keep their shape.
                        if (error() >= before) t.Byte(i, j) = static_cast<uint8_t>(b - step);
                    }
        }
    return t;
}

// The tests run from most to least important and the first match wins: the trail crosses the
// clearing, and the clearing's grass covers slopes that would otherwise be rock. kTrail is passed
// as the index to keep, because the narrow trail would be eaten away by the clean-up in
// ChooseGround.
std::vector<uint8_t> MakeIndices(const Terrain& t) {
    const Layout& l = ForestLayout();
    return ChooseGround(
        t,
        [&](int i, int j, float x, float z) {
            const float n1 = Fbm(x / 300, z / 300, 7201, 3);
            const float n2 = ValueNoise(x / 45, z / 45, 7202);
            const float dp = l.run.Near(x, z).distance;
            const float dc = ClearingDistance(x, z);
            const float slope = 1 - t.Normal(i, j).y;
            const float n3 = Fbm(x / 140, z / 140, 7203, 2);
            // The noise makes the trail's edge ragged: at n2 = 0.5 it reaches 17 units to each
            // side of the run.
            if (dp < 12 + 10 * n2) return kTrail;
            // The rim wavers around 0.8 * 230 = 184 units; n1 = 0.5 pushes it out to 219.
            if (dc < kClearingRadius * 0.8f + 70 * n1) return n3 > 0.25f ? kFlowers : kGrass;
            // Slope is 1 minus the upward part of the normal, so 0.16 means 0.84 upward, a tilt of
            // about 33 degrees.
            if (slope > 0.16f + 0.06f * n2) return kRock;
            if (n1 > 0.3f) return kMoss;
            if (n1 < -0.3f) return kLitter;
            return kFloor;
        },
        kTrail);
}

// ---------------------------------------------------------------- objects

const TreeMaterials kTrees{"foret/bark.jpg", "foret/foliage.jpg"};

// Filled by enumerator, so that an entry's position is the mesh index used in placements.
// ForestMap and ForestObjects each call this, and fixed seeds keep the shadows and placements of
// one in step with the meshes of the other. The closing numbers of the trees, bushes and fern
// follow the order of the foliage quarters in ForestObjects: 2 is the frond, 3 the fern, 0 and 1
// the leaf clusters.
std::vector<ObjectKind> MakeKinds() {
    std::vector<ObjectKind> k(kKindCount);
    k[kFir1] = MakeConifer(kDir + "fir1.3ds", 7301, 135, 36, kTrees, 2);
    k[kFir2] = MakeConifer(kDir + "fir2.3ds", 7302, 108, 30, kTrees, 2);
    k[kFir3] = MakeConifer(kDir + "fir3.3ds", 7303, 160, 42, kTrees, 2);
    k[kOak1] = MakeBroadleaf(kDir + "oak1.3ds", 7304, 100, 44, kTrees, 0, 1);
    k[kOak2] = MakeBroadleaf(kDir + "oak2.3ds", 7305, 82, 36, kTrees, 0, 1);
    k[kBush1] = MakeBush(kDir + "bush1.3ds", 7306, 15, kTrees.foliage, 1);
    k[kBush2] = MakeBush(kDir + "bush2.3ds", 7307, 22, kTrees.foliage, 0);
    k[kFern] = MakeFern(kDir + "fern.3ds", 7308, 15, kTrees.foliage, 3);
    k[kRock1] = MakeRock(kDir + "rock1.3ds", 7309, {22, 14, 18}, "foret/rock.jpg");
    k[kRock2] = MakeRock(kDir + "rock2.3ds", 7310, {42, 24, 30}, "foret/rock.jpg");
    k[kRock3] = MakeRock(kDir + "rock3.3ds", 7311, {11, 7, 9}, "foret/rock.jpg");
    k[kWisps] = MakeGlow(kDir + "wisps.3ds", 7312, 7, 4, "foret/wisp.jpg", {0, 0, 1, 1}, 4);
    return k;
}

// Each group scatters points with its own density, then picks a kind for each point with a
// separate seed. The density factors are multiplied, so one factor at zero keeps a spot empty
// whatever the others say.
std::vector<Placement> MakePlacements(const Terrain& t, const std::vector<ObjectKind>& kinds) {
    const Layout& l = ForestLayout();
    const V3 centre{11000, 0, 8900};
    const float extent = t.Extent();
    // Rounds the square scatter areas off to a disc: full density up to 2800 units from the
    // centre, none beyond 3400.
    auto region = [&](float x, float z) {
        return Smoothstep(3400, 2800, std::hypot(x - centre.x, z - centre.z));
    };
    std::vector<Placement> placed;
    // Trees: in clumps, kept off the path and out of the clearing.
    for (const V3& p : Scatter(centre.x - 3400, centre.z - 3400, std::min(extent, centre.x + 3400), centre.z + 3400, 88, 7401,
                               [&](float x, float z) {
                                   const float path = Smoothstep(58, 170, l.run.Near(x, z).distance);
                                   const float open = Smoothstep(kClearingRadius, kClearingRadius + 130, ClearingDistance(x, z));
                                   const float clump = 0.55f + 0.5f * Fbm(x / 520, z / 520, 7402, 3);
                                   return region(x, z) * path * open * clump;
                               })) {
        const float pick = PickAt(p, 7403);
        // More broad-leaved trees near the path and the clearing.
        const float broad = 0.28f + 0.3f * Smoothstep(400, 120, l.run.Near(p.x, p.z).distance);
        // Far from the path broad is 0.28, which splits pick at 0.14, 0.28, 0.568 and 0.82 into
        // oak1, oak2, fir1, fir2 and fir3. Close to the path broad rises to 0.58 and the firs
        // share what is left in the same proportions.
        int kind = pick < broad ? (pick < broad * 0.5f ? kOak1 : kOak2)
                                : (pick < broad + (1 - broad) * 0.4f ? kFir1 : (pick < broad + (1 - broad) * 0.75f ? kFir2 : kFir3));
        // A tree whose crown would hide the girl from the chasing camera is
        // left out.
        const float ground = t.Footing(p.x, p.z);
        bool hides = false;
        // Casters are stored relative to the tree's foot, so they are lifted to the ground height
        // first; p.y is still 0 at this point. The 12 units are the margin around the crown.
        for (const Caster& c : kinds[static_cast<size_t>(kind)].casters)
            hides = hides || BlocksSight(l, c.centre + V3{p.x, ground, p.z}, c.radius + 12);
        if (!hides) placed.push_back({kind, p});
    }
    // Undergrowth: bushes and ferns, closer to the path.
    for (const V3& p : ScatterAround(centre, 2600, 100, 7411, [&](float x, float z) {
             const float dp = l.run.Near(x, z).distance;
             // Undergrowth starts 26 units from the run, is densest between 60 and 250, and is
             // gone at 700.
             const float path = Smoothstep(26, 60, dp) * Smoothstep(700, 250, dp);
             // Bushes and ferns begin at 161 units from the clearing's centre, further in than the
             // trees, which softens its edge.
             const float open = Smoothstep(kClearingRadius * 0.7f, kClearingRadius, ClearingDistance(x, z));
             return region(x, z) * path * open;
         })) {
        const float pick = PickAt(p, 7412);
        // Shares are 45% ferns, 30% small bushes and 25% large ones.
        placed.push_back({pick < 0.45f ? kFern : (pick < 0.75f ? kBush1 : kBush2), p});
    }
    // Rocks, a few of them big.
    for (const V3& p : ScatterAround(centre, 3000, 210, 7421, [&](float x, float z) {
             return 0.4f * region(x, z) * Smoothstep(30, 60, l.run.Near(x, z).distance);
         })) {
        const float pick = PickAt(p, 7422);
        // Shares are 25% of the largest rock, 35% of the middle one and 40% of the smallest.
        placed.push_back({pick < 0.25f ? kRock2 : (pick < 0.6f ? kRock1 : kRock3), p});
    }
    // Glowing wisps at the edge of the clearing and along the last stretch.
    Rng rng(7431);
    for (int k = 0; k < 14; ++k) {
        // The ring runs from 0.85 * 230 = 195.5 to 1.3 * 230 = 299 units. Angle and radius are
        // drawn in this order from one generator, so an extra draw would move the wisps that
        // follow.
        const float a = rng.Unit() * 2 * kPi, r = kClearingRadius * (0.85f + 0.45f * rng.Unit());
        placed.push_back({kWisps, {kClearing.x + std::cos(a) * r, 0, kClearing.z + std::sin(a) * r}});
    }
    // Heights are 0 up to here, so anything new must be added to placed before this call.
    StandOnGround(t, placed, 1.0f);
    // Nearest the path first: the cameras mostly follow it, so the trees
    // close to them are drawn before the ones they hide.
    std::vector<std::pair<float, size_t>> order;
    // Distances are worked out once per object, because Near walks the whole track and would be
    // costly inside the comparison.
    for (size_t k = 0; k < placed.size(); ++k)
        order.push_back({l.run.Near(placed[k].position.x, placed[k].position.z).distance, k});
    // Stable, so that objects at equal distance keep their order and the written map is the same
    // on each run.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Placement> sorted;
    for (const auto& o : order) sorted.push_back(placed[o.second]);
    return sorted;
}

// ---------------------------------------------------------------- jobs

std::vector<PackFile> ForestMap() {
    // Terrain comes first, since placements need its heights, and kinds before placements, since
    // their casters decide which trees are left out.
    const Terrain terrain = MakeTerrain();
    const std::vector<ObjectKind> kinds = MakeKinds();
    const std::vector<Placement> placed = MakePlacements(terrain, kinds);
    return WorldFiles(kFrame, FrameMap(kFrame, kGroundNames, kinds), terrain, MakeIndices(terrain), kinds, placed);
}

// Fields not set here keep the defaults of SoilLook; moss, for instance, gets a stroke width of
// 1.3. The file names must match kGroundNames.
std::vector<PackFile> ForestGround() {
    const SoilLook floor{.dark = Rgb8(44, 34, 24), .light = Rgb8(84, 66, 44), .patch = Rgb8(58, 78, 30), .patchAmount = 0.22f,
                         .strokeDark = Rgb8(66, 46, 28), .strokeLight = Rgb8(140, 104, 62),
                         .strokes = 1500, .strokeLength = 9, .strokeWidth = 1.2f};
    const SoilLook moss{.dark = Rgb8(38, 48, 22), .light = Rgb8(72, 90, 38), .patch = Rgb8(82, 96, 42), .patchAmount = 0.35f,
                        .strokeDark = Rgb8(56, 62, 30), .strokeLight = Rgb8(104, 120, 56),
                        .strokes = 500, .strokeLength = 4};
    const SoilLook trail{.dark = Rgb8(80, 63, 45), .light = Rgb8(130, 108, 82), .patch = Rgb8(96, 80, 60), .patchAmount = 0.2f,
                         .strokeDark = Rgb8(58, 44, 30), .strokeLight = Rgb8(96, 74, 50),
                         .strokes = 160, .strokeLength = 14, .strokeWidth = 1.6f,
                         .pebbles = 0.12f, .pebble = Rgb8(128, 116, 98)};
    const SoilLook grass{.dark = Rgb8(46, 62, 28), .light = Rgb8(86, 104, 44), .patch = Rgb8(104, 108, 50), .patchAmount = 0.25f,
                         .strokeDark = Rgb8(40, 60, 26), .strokeLight = Rgb8(118, 138, 64),
                         .strokes = 2400, .strokeLength = 9, .strokeWidth = 1.3f};
    // Built on the grass look, so that the flower patches blend into the grass around them in the
    // clearing. The 0.35 stands for 350 dots.
    const SoilLook flowers = Strewn(grass, 0.35f, Rgb8(236, 234, 220), Rgb8(240, 200, 72), 2.2f);
    return {JpegFile(FolderPicture(kFrame, "floor"), PaintSoil(256, 7501, floor)),
            JpegFile(FolderPicture(kFrame, "moss"), PaintSoil(256, 7502, moss)),
            JpegFile(FolderPicture(kFrame, "trail"), PaintSoil(256, 7503, trail)),
            JpegFile(FolderPicture(kFrame, "grass"), PaintSoil(256, 7504, grass)),
            JpegFile(FolderPicture(kFrame, "rock"),
                     PaintRock(256, 7505, Rgb8(56, 54, 50), Rgb8(108, 102, 92), Rgb8(74, 96, 44), 0.45f)),
            JpegFile(FolderPicture(kFrame, "litter"), PaintLeafLitter(256, 7506)),
            JpegFile(FolderPicture(kFrame, "flowers"), PaintSoil(256, 7507, flowers))};
}

// Gathers the evening colours in one set: a warm horizon and sun against a dark blue zenith, with
// a thin dark line of treetops at 5% of the dome's height.
std::vector<PackFile> ForestSky() {
    const SkySet sky{
        .dome = {.zenith = Rgb8(34, 48, 84), .middle = Rgb8(100, 110, 142), .horizon = Rgb8(232, 166, 118),
                 .sunGlow = Rgb8(255, 168, 88) * 0.55f, .wisp = Rgb8(250, 186, 150), .wispAmount = 0.35f,
                 .skyline = Rgb8(14, 18, 20), .skylineHeight = 0.05f, .skylineTrees = true},
        .cloudLit = {0.56f, 0.42f, 0.36f}, .cloudShade = {0.16f, 0.14f, 0.2f}, .cloudCover = 0.5f, .cloudSoftness = 0.3f,
        .sunCore = {1.0f, 0.93f, 0.78f}, .sunHalo = Rgb{1.0f, 0.58f, 0.28f} * 0.85f,
        .flareTint = {1.0f, 0.7f, 0.45f}, .glowTint = {1.0f, 0.6f, 0.3f}, .glowStrength = 0.55f,
        .seed = 7601};
    return SkyFiles(kDir, sky);
}

// Returns the meshes and the textures they name as one group. Material names leave out "base/", so
// it is put back in front when the files are written.
std::vector<PackFile> ForestObjects() {
    std::vector<PackFile> files = EncodeKinds(MakeKinds());
    LeafLook q[4];
    // Quarter order must agree with the numbers passed in MakeKinds. The empty accent is black;
    // these leaf shapes bring no blossoms or flower heads.
    q[0] = {Leafage::Cluster, Rgb8(34, 58, 24), Rgb8(112, 134, 52), {}, 1.0f, 7701};
    q[1] = {Leafage::Cluster, Rgb8(20, 36, 22), Rgb8(60, 84, 38), {}, 0.9f, 7702};
    q[2] = {Leafage::Frond, Rgb8(16, 38, 30), Rgb8(62, 96, 60), {}, 1.0f, 7703};
    q[3] = {Leafage::Fern, Rgb8(34, 70, 26), Rgb8(104, 142, 56), {}, 1.0f, 7704};
    for (PackFile& f : FoliageFiles("base/" + kTrees.foliage, q, Rgb8(30, 50, 28))) files.push_back(std::move(f));
    files.push_back(JpegFile("base/" + kTrees.bark, PaintBark(256, 7705, Rgb8(36, 27, 21), Rgb8(98, 80, 62))));
    files.push_back(JpegFile(kDir + "wisp.jpg", PaintGlowSpecks(128, 7706, Rgb{0.35f, 0.9f, 0.72f}), 95));
    return files;
}

}  // namespace

// Pairs one output path with the function that makes it along with the rest of its group. The
// paths are written out again here, so renaming a file in the functions above means changing it
// here too.
std::vector<ModelJob> ForestJobs() {
    return {{kDir + "foret.map", ForestMap},
            {kDir + "floor.jpg", ForestGround},
            {kDir + "sky.jpg", ForestSky},
            {kDir + "fir1.3ds", ForestObjects}};
}

}  // namespace content::worlds
