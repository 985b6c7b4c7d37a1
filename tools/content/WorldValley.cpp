// The valley of the reunion: a river winding along the valley floor between
// wooded slopes, reeds and stones at the water's edge, and on the north bank
// a level flowery meadow where the lovers meet; an afternoon sun.
#include <algorithm>
#include <cmath>

#include "content/ModelPaths.h"
#include "content/Noise.h"
#include "content/WorldObjects.h"
#include "content/WorldSets.h"

namespace content::worlds {

namespace {

// Builds the river valley as four batches of files: the map, the ground and water pictures, the
// sky, and the objects with their atlases. Two guides shape it, the river's middle line from
// RiverZ and the walkers' tracks from ValleyLayout. Heights and planting follow the distance to
// these and to the meeting place, so moving one of them shifts terrain and plants together.
// ValleyMap needs the terrain first, since MakeIndices reads its heights and slopes and
// MakePlacements stands the objects on it.
const std::string kDir = "base/world/";
const WorldFrame kFrame{
    .folder = kDir,
    .mapName = "world.map",
    .gridSize = 320,
    .heightScale = 1.0f,
    .sunAngle = 0.62f,
    .viewHalfAngle = 0.62f, .viewDistance = 59, .viewBackOffset = 4,
    .shade = {.direct = 0.52f, .ambient = 0.46f, .wrap = 0.35f, .penumbra = 0.07f, .occlusion = 0.5f},
};

// Ground and Kind are unscoped enums in one namespace, so a name can't stand in both: the rock
// ground is kRock, the stones are kRock1 and kRock2. The values follow the order of kGroundNames.
enum Ground { kGrass, kFlowers, kDry, kShore, kBed, kRock, kGroundCount };
const char* const kGroundNames[kGroundCount] = {"grass", "flowers", "dry", "shore", "bed", "rock"};

enum Kind { kOak1, kOak2, kPine, kWillow, kBush, kReeds, kFlowerTuft, kFlowerTuft2, kRock1, kRock2, kKindCount };

const V3 kMeeting = models::kMeeting;

// Where the river runs: its middle line's z at x.
float RiverZ(float x) { return 3790 + 90 * std::sin(x / 800 + 0.5f) + 35 * std::sin(x / 310 + 2); }

struct Layout {
    Track girl, couple;  // the girl's run to the meeting place, the lovers' walk away
};

// Both paths need at least one point, since front and back are taken without a test. The tracks
// are sampled once, on the first call, and then shared by terrain and planting.
const Layout& ValleyLayout() {
    static const Layout layout = [] {
        const std::vector<PathPoint> girl = models::WorldGirlPath(), end = models::WorldEndPath();
        return Layout{Track::FromPath(girl, girl.front().time, girl.back().time, 0.1f),
                      Track::FromPath(end, end.front().time, end.back().time, 0.1f)};
    }();
    return layout;
}

// The nearer of the two paths: distance and the ground height it wants.
TrackDistance NearPaths(float x, float z) {
    const Layout& l = ValleyLayout();
    TrackDistance a = l.girl.Near(x, z), b = l.couple.Near(x, z);
    return a.distance < b.distance ? a : b;
}

Terrain MakeTerrain() {
    Terrain t(kFrame.gridSize, kFrame.heightScale);
    t.Shape([&](float x, float z) {
        // Measured along z, not square to the river. RiverZ changes by less than 0.23 per unit of
        // x, so this exceeds the true distance by a few per cent at most. At x = 0 the middle line
        // lies at about 3865.
        const float d = std::fabs(z - RiverZ(x));
        // Flat at 2 out to 95 from the middle line, then rising to 42 at 330. Away from the paths
        // and the grid's edge, MakeIndices cuts this curve at 7 for the bed, near 147, and at
        // about 15 for the shore, near 184.
        const float bank = 2 + 40 * Smoothstep(95, 330, d);
        const float slope = (165 + 70 * Fbm(x / 1300, z / 1300, 9101, 4)) * Smoothstep(750, 2100, d);
        const float rolls = 14 * Fbm(x / 350, z / 350, 9102, 3) * Smoothstep(300, 700, d);
        const float h = bank + slope + rolls + 150 * Smoothstep(1300, 0, t.EdgeDistance(x, z));
        // The meadow where the paths run is level at the paths' ground.
        const TrackDistance near = NearPaths(x, z);
        // Within 150 of a path the ground is wholly the path's height less 20, at 300 half that
        // and half natural, from 450 natural. Mixed in last, it overrides even the river bank
        // where a path comes close.
        const float level = Smoothstep(450, 150, near.distance);
        return MixF(h, near.height - 20, level);
    });
    t.Store();
    return t;
}

std::vector<uint8_t> MakeIndices(const Terrain& t) {
    return ChooseGround(t, [&](int i, int j, float x, float z) {
        const float n1 = Fbm(x / 320, z / 320, 9201, 3);
        const float n2 = ValueNoise(x / 40, z / 40, 9202);
        const float h = t.Height(i, j);
        const float slope = 1 - t.Normal(i, j).y;
        const float dq = std::hypot(x - kMeeting.x, z - kMeeting.z);
        // The first test that holds decides. Bed, shore and rock come before the flowers, so low
        // or steep ground near the meeting place doesn't turn to meadow.
        if (h < 7) return kBed;
        if (h < 15 + 4 * n2) return kShore;
        if (slope > 0.2f + 0.05f * n2) return kRock;
        if (dq < 200 + 60 * n1) return kFlowers;
        // On gentle ground away from the meeting place, height 100 with n1 = 0 is dry and height
        // 50 with the same n1 is grass; with n1 = 0.4 height 50 becomes flowers or dry, as n2
        // decides.
        if (h > 90 && n1 > -0.05f) return kDry;
        if (n1 > 0.35f) return n2 > 0.5f ? kFlowers : kDry;
        return kGrass;
    });
}

const TreeMaterials kTrees{"world/bark.jpg", "world/foliage.jpg"};

std::vector<ObjectKind> MakeKinds() {
    std::vector<ObjectKind> k(kKindCount);
    k[kOak1] = MakeBroadleaf(kDir + "oak1.3ds", 9301, 104, 46, kTrees, 0, 1);
    k[kOak2] = MakeBroadleaf(kDir + "oak2.3ds", 9302, 84, 38, kTrees, 0, 1);
    k[kPine] = MakeConifer(kDir + "pine.3ds", 9303, 125, 32, kTrees, 2);
    // Uses the oaks' shaded quarter for both halves of its crown, so it comes out darker than they
    // do without needing a quarter of its own.
    k[kWillow] = MakeBroadleaf(kDir + "willow.3ds", 9304, 74, 42, kTrees, 1, 1);
    k[kBush] = MakeBush(kDir + "bush.3ds", 9305, 18, kTrees.foliage, 0);
    k[kReeds] = MakeTuft(kDir + "reeds.3ds", 9306, 24, kTrees.foliage, 3, 3);
    k[kFlowerTuft] = MakeTuft(kDir + "flowers1.3ds", 9307, 9, "world/blooms.jpg", 0, 2);
    k[kFlowerTuft2] = MakeTuft(kDir + "flowers2.3ds", 9310, 8, "world/blooms.jpg", 2, 2);
    // This picture is the rock ground from ValleyGround. ValleyObjects doesn't write it, so the
    // stones depend on both batches.
    k[kRock1] = MakeRock(kDir + "rock1.3ds", 9308, {26, 15, 20}, "world/rock.jpg");
    k[kRock2] = MakeRock(kDir + "rock2.3ds", 9309, {12, 7, 10}, "world/rock.jpg");
    return k;
}

std::vector<Placement> MakePlacements(const Terrain& t) {
    const V3 centre = kMeeting;
    auto region = [&](float x, float z) { return Smoothstep(3300, 2700, std::hypot(x - centre.x, z - centre.z)); };
    std::vector<Placement> placed;
    // Trees on the valley sides, in small woods, the meeting place open.
    for (const V3& p : ScatterAround(centre, 3300, 92, 9401, [&](float x, float z) {
             const float d = std::fabs(z - RiverZ(x));
             const float side = Smoothstep(260, 520, d);
             const float wood = Smoothstep(-0.15f, 0.3f, Fbm(x / 600, z / 600, 9402, 3));
             const float open = Smoothstep(230, 420, std::hypot(x - kMeeting.x, z - kMeeting.z));
             const float paths = Smoothstep(60, 150, NearPaths(x, z).distance);
             // A product, so one zero keeps a tree away: within 260 of the river line, 230 of the
             // meeting place or 60 of a path. Where wood is 0 the 0.08 still lets single trees
             // stand; in full wood the factor is 0.93.
             return region(x, z) * side * (0.08f + 0.85f * wood) * open * paths;
         })) {
        const float pick = PickAt(p, 9403);
        const float d = std::fabs(p.z - RiverZ(p.x));
        int kind = pick < 0.35f ? kOak1 : (pick < 0.65f ? kOak2 : kPine);
        // Near the river this replaces the first oak entirely and the second in part: a pick of
        // 0.45 is a willow at 400 from the river line and kOak2 at 500, while 0.8 is a pine at
        // both.
        if (d < 420 && pick < 0.5f) kind = kWillow;
        placed.push_back({kind, p});
    }
    // Bushes along the wood edges and banks.
    for (const V3& p : ScatterAround(centre, 2600, 110, 9411, [&](float x, float z) {
             const float d = std::fabs(z - RiverZ(x));
             return 0.45f * region(x, z) * Smoothstep(200, 300, d) * Smoothstep(40, 100, NearPaths(x, z).distance) *
                    Smoothstep(180, 300, std::hypot(x - kMeeting.x, z - kMeeting.z));
         }))
        placed.push_back({kBush, p});
    // Reeds at the water's edge, stones in the shallows.
    for (const V3& p : ScatterAround(centre, 2600, 26, 9421, [&](float x, float z) {
             const float d = std::fabs(z - RiverZ(x));
             // Two opposed steps make a band: nothing at 80, full from 100 to 135, nothing again
             // at 160. On the plain bank curve the ground there rises from 2 to about 9.5.
             return 0.55f * region(x, z) * Smoothstep(80, 100, d) * Smoothstep(160, 135, d) *
                    (0.4f + 0.6f * ValueNoise(x / 90, z / 90, 9422));
         }))
        placed.push_back({kReeds, p});
    for (const V3& p : ScatterAround(centre, 2600, 90, 9431, [&](float x, float z) {
             const float d = std::fabs(z - RiverZ(x));
             return 0.3f * region(x, z) * Smoothstep(175, 120, d);
         })) {
        const float pick = PickAt(p, 9432);
        placed.push_back({pick < 0.3f ? kRock1 : kRock2, p});
    }
    // Flowers round the meeting place.
    for (const V3& p : ScatterAround(centre, 420, 28, 9441, [&](float x, float z) {
             const float dq = std::hypot(x - kMeeting.x, z - kMeeting.z);
             // A ring: bare within 50 of the meeting place, full from 80 to 200, gone at 400. The
             // last factor leaves 14 on either side of the tracks free, so the walkers have a bare
             // path.
             return 0.3f * Smoothstep(400, 200, dq) * Smoothstep(50, 80, dq) *
                    Smoothstep(14, 30, NearPaths(x, z).distance);
         }))
        placed.push_back({PickAt(p, 9442) < 0.5f ? kFlowerTuft : kFlowerTuft2, p});
    StandOnGround(t, placed, 1.0f);
    return placed;
}

std::vector<PackFile> ValleyMap() {
    const Terrain terrain = MakeTerrain();
    const std::vector<ObjectKind> kinds = MakeKinds();
    MapFileData map = FrameMap(kFrame, kGroundNames, kinds);
    // FrameMap leaves the water off. Its picture comes from ValleyGround under the same name, but
    // it is no ground and so has no place in kGroundNames.
    map.water = true;
    map.waterPicture = FolderPicture(kFrame, "water");
    return WorldFiles(kFrame, map, terrain, MakeIndices(terrain), kinds, MakePlacements(terrain));
}

std::vector<PackFile> ValleyGround() {
    const SoilLook grass{.dark = Rgb8(58, 96, 36), .light = Rgb8(104, 144, 56), .patch = Rgb8(86, 130, 50), .patchAmount = 0.3f,
                         .strokeDark = Rgb8(46, 86, 30), .strokeLight = Rgb8(138, 178, 78),
                         .strokes = 2400, .strokeLength = 9};
    const SoilLook flowers = Strewn(grass, 0.45f, Rgb8(250, 246, 236), Rgb8(236, 120, 150), 2.2f);
    // A copy of the grass with its five colours replaced, so patch amount and the number and
    // length of strokes follow the grass when that is changed.
    SoilLook dry = grass;
    dry.dark = Rgb8(108, 104, 58);
    dry.light = Rgb8(156, 148, 86);
    dry.patch = Rgb8(120, 130, 64);
    dry.strokeDark = Rgb8(96, 90, 48);
    dry.strokeLight = Rgb8(186, 176, 110);
    const SoilLook shore{.dark = Rgb8(104, 94, 74), .light = Rgb8(156, 142, 112), .patch = Rgb8(120, 112, 84), .patchAmount = 0.2f,
                         .strokeDark = Rgb8(90, 80, 62), .strokeLight = Rgb8(130, 120, 96),
                         .strokes = 120, .strokeLength = 6,
                         .pebbles = 0.6f, .pebble = Rgb8(150, 146, 136)};
    // Keeps the shore's strokes and amount of pebbles and darkens the soil and pebble colours, so
    // bed and shore share one grain.
    SoilLook bed = shore;
    bed.dark = Rgb8(28, 40, 36);
    bed.light = Rgb8(52, 66, 56);
    bed.patch = Rgb8(40, 62, 40);
    bed.pebble = Rgb8(70, 76, 68);
    return {JpegFile(FolderPicture(kFrame, "grass"), PaintSoil(256, 9501, grass)),
            JpegFile(FolderPicture(kFrame, "flowers"), PaintSoil(256, 9502, flowers)),
            JpegFile(FolderPicture(kFrame, "dry"), PaintSoil(256, 9503, dry)),
            JpegFile(FolderPicture(kFrame, "shore"), PaintSoil(256, 9504, shore)),
            JpegFile(FolderPicture(kFrame, "bed"), PaintSoil(256, 9505, bed)),
            JpegFile(FolderPicture(kFrame, "rock"),
                     PaintRock(256, 9506, Rgb8(84, 82, 76), Rgb8(150, 146, 136), Rgb8(120, 130, 80), 0.2f)),
            JpegFile(FolderPicture(kFrame, "water"), PaintWater(256, 9508))};
}

std::vector<PackFile> ValleySky() {
    const SkySet sky{
        .dome = {.zenith = Rgb8(52, 96, 176), .middle = Rgb8(122, 162, 212), .horizon = Rgb8(216, 222, 224),
                 .sunGlow = Rgb8(255, 222, 168) * 0.45f, .wisp = Rgb8(255, 255, 255), .wispAmount = 0.25f,
                 .skyline = Rgb8(92, 112, 120), .skylineHeight = 0.07f},
        .cloudLit = {0.6f, 0.6f, 0.58f}, .cloudShade = {0.24f, 0.27f, 0.34f}, .cloudCover = 0.45f, .cloudSoftness = 0.25f,
        .sunCore = {1.0f, 0.98f, 0.9f}, .sunHalo = {1.0f, 0.84f, 0.6f},
        .flareTint = {0.8f, 0.9f, 1.0f}, .glowTint = {1.0f, 0.9f, 0.7f}, .glowStrength = 0.5f,
        .seed = 9601};
    return SkyFiles(kDir, sky);
}

std::vector<PackFile> ValleyObjects() {
    std::vector<PackFile> files = EncodeKinds(MakeKinds());
    LeafLook q[4];
    q[0] = {Leafage::Cluster, Rgb8(44, 82, 30), Rgb8(130, 170, 66), {}, 1.0f, 9701};
    q[1] = {Leafage::Cluster, Rgb8(36, 70, 34), Rgb8(96, 140, 64), {}, 0.9f, 9702};
    q[2] = {Leafage::Frond, Rgb8(22, 52, 34), Rgb8(70, 110, 64), {}, 1.0f, 9703};
    q[3] = {Leafage::Reeds, Rgb8(70, 96, 40), Rgb8(150, 170, 90), Rgb8(96, 62, 36), 1.0f, 9704};
    for (PackFile& f : FoliageFiles("base/" + kTrees.foliage, q, Rgb8(50, 80, 36))) files.push_back(std::move(f));
    files.push_back(JpegFile("base/" + kTrees.bark, PaintBark(256, 9705, Rgb8(52, 44, 36), Rgb8(126, 112, 94))));
    // The flowers' own atlas (two of its quarters are used).
    LeafLook f[4];
    // MakeKinds takes quarters 0 and 2, the pink and the yellow flowers. The leaf colours are the
    // same in the four, so the two tufts differ in their blooms and not in their green.
    f[0] = {Leafage::Flowers, Rgb8(60, 100, 40), Rgb8(130, 170, 80), Rgb8(240, 130, 160), 1.0f, 9711};
    f[1] = {Leafage::Flowers, Rgb8(60, 100, 40), Rgb8(130, 170, 80), Rgb8(250, 246, 236), 1.0f, 9712};
    f[2] = {Leafage::Flowers, Rgb8(60, 100, 40), Rgb8(130, 170, 80), Rgb8(250, 210, 80), 1.0f, 9713};
    f[3] = {Leafage::Flowers, Rgb8(60, 100, 40), Rgb8(130, 170, 80), Rgb8(170, 140, 250), 1.0f, 9714};
    for (PackFile& p : FoliageFiles(kDir + "blooms.jpg", f, Rgb8(70, 110, 50))) files.push_back(std::move(p));
    return files;
}

}  // namespace

std::vector<ModelJob> ValleyJobs() {
    // Each job is named by one of the files its function returns. The first repeats mapName from
    // kFrame, and the last is the file of kOak1, so a rename has to be made in both places.
    return {{kDir + "world.map", ValleyMap},
            {kDir + "grass.jpg", ValleyGround},
            {kDir + "sky.jpg", ValleySky},
            {kDir + "oak1.3ds", ValleyObjects}};
}

}  // namespace content::worlds
