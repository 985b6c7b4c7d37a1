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

const std::string kDir = "base/world/";
constexpr int kGrid = 320;
constexpr float kHeightScale = 1.0f;
constexpr float kSunAngle = 0.62f;

enum Ground { kGrass, kFlowers, kDry, kShore, kBed, kRock, kGroundCount };
const char* const kGroundNames[kGroundCount] = {"grass", "flowers", "dry", "shore", "bed", "rock"};

enum Kind { kOak1, kOak2, kPine, kWillow, kBush, kReeds, kFlowerTuft, kFlowerTuft2, kRock1, kRock2, kKindCount };

const V3 kMeeting = models::kMeeting;

std::string Texture(const char* name) { return kDir + name + ".jpg"; }

// Where the river runs: its middle line's z at x.
float RiverZ(float x) { return 3790 + 90 * std::sin(x / 800 + 0.5f) + 35 * std::sin(x / 310 + 2); }

struct Layout {
    Track girl, couple;  // the girl's run to the meeting place, the lovers' walk away
};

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
    Terrain t(kGrid, kHeightScale);
    t.Shape([&](float x, float z) {
        const float d = std::fabs(z - RiverZ(x));
        const float bank = 2 + 40 * Smoothstep(95, 330, d);
        const float slope = (165 + 70 * Fbm(x / 1300, z / 1300, 9101, 4)) * Smoothstep(750, 2100, d);
        const float rolls = 14 * Fbm(x / 350, z / 350, 9102, 3) * Smoothstep(300, 700, d);
        const float edge = std::min({x, z, t.Extent() - x, t.Extent() - z});
        const float h = bank + slope + rolls + 150 * Smoothstep(1300, 0, edge);
        // The meadow where the paths run is level at the paths' ground.
        const TrackDistance near = NearPaths(x, z);
        const float level = Smoothstep(450, 150, near.distance);
        return MixF(h, near.height - 20, level);
    });
    t.Store();
    return t;
}

std::vector<uint8_t> MakeIndices(const Terrain& t) {
    std::vector<uint8_t> out(static_cast<size_t>(kGrid) * kGrid);
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            // A cell takes the index of its lower-left point: decide by the
            // cell's middle.
            const float x = (static_cast<float>(i) + 0.5f) * kCellSize, z = (static_cast<float>(j) + 0.5f) * kCellSize;
            const float n1 = Fbm(x / 320, z / 320, 9201, 3);
            const float n2 = ValueNoise(x / 40, z / 40, 9202);
            const float h = t.Height(i, j);
            const float slope = 1 - t.Normal(i, j).y;
            const float dq = std::hypot(x - kMeeting.x, z - kMeeting.z);
            Ground g = kGrass;
            if (h < 7) g = kBed;
            else if (h < 15 + 4 * n2) g = kShore;
            else if (slope > 0.2f + 0.05f * n2) g = kRock;
            else if (dq < 200 + 60 * n1) g = kFlowers;
            else if (h > 90 && n1 > -0.05f) g = kDry;
            else if (n1 > 0.35f) g = n2 > 0.5f ? kFlowers : kDry;
            out[t.Index(i, j)] = static_cast<uint8_t>(g);
        }
    CleanIndices(out, kGrid);
    return out;
}

const TreeMaterials kTrees{"world/bark.jpg", "world/foliage.jpg"};

std::vector<ObjectKind> MakeKinds() {
    std::vector<ObjectKind> k(kKindCount);
    k[kOak1] = MakeBroadleaf(kDir + "oak1.3ds", 9301, 104, 46, kTrees, 0, 1);
    k[kOak2] = MakeBroadleaf(kDir + "oak2.3ds", 9302, 84, 38, kTrees, 0, 1);
    k[kPine] = MakeConifer(kDir + "pine.3ds", 9303, 125, 32, kTrees, 2);
    k[kWillow] = MakeBroadleaf(kDir + "willow.3ds", 9304, 74, 42, kTrees, 1, 1);
    k[kBush] = MakeBush(kDir + "bush.3ds", 9305, 18, kTrees.foliage, 0);
    k[kReeds] = MakeTuft(kDir + "reeds.3ds", 9306, 24, kTrees.foliage, 3, 3);
    k[kFlowerTuft] = MakeTuft(kDir + "flowers1.3ds", 9307, 9, "world/blooms.jpg", 0, 2);
    k[kFlowerTuft2] = MakeTuft(kDir + "flowers2.3ds", 9310, 8, "world/blooms.jpg", 2, 2);
    k[kRock1] = MakeRock(kDir + "rock1.3ds", 9308, {26, 15, 20}, "world/rock.jpg");
    k[kRock2] = MakeRock(kDir + "rock2.3ds", 9309, {12, 7, 10}, "world/rock.jpg");
    return k;
}

std::vector<Placement> MakePlacements(const Terrain& t) {
    const V3 centre = kMeeting;
    auto region = [&](float x, float z) { return Smoothstep(3300, 2700, std::hypot(x - centre.x, z - centre.z)); };
    std::vector<Placement> placed;
    // Trees on the valley sides, in small woods, the meeting place open.
    for (const V3& p : Scatter(centre.x - 3300, centre.z - 3300, centre.x + 3300, centre.z + 3300, 92, 9401,
                               [&](float x, float z) {
                                   const float d = std::fabs(z - RiverZ(x));
                                   const float side = Smoothstep(260, 520, d);
                                   const float wood = Smoothstep(-0.15f, 0.3f, Fbm(x / 600, z / 600, 9402, 3));
                                   const float open = Smoothstep(230, 420, std::hypot(x - kMeeting.x, z - kMeeting.z));
                                   const float paths = Smoothstep(60, 150, NearPaths(x, z).distance);
                                   return region(x, z) * side * (0.08f + 0.85f * wood) * open * paths;
                               })) {
        const float pick = HashUnit(Hash(static_cast<int>(p.x), static_cast<int>(p.z), 9403));
        const float d = std::fabs(p.z - RiverZ(p.x));
        int kind = pick < 0.35f ? kOak1 : (pick < 0.65f ? kOak2 : kPine);
        if (d < 420 && pick < 0.5f) kind = kWillow;
        placed.push_back({kind, p});
    }
    // Bushes along the wood edges and banks.
    for (const V3& p : Scatter(centre.x - 2600, centre.z - 2600, centre.x + 2600, centre.z + 2600, 110, 9411,
                               [&](float x, float z) {
                                   const float d = std::fabs(z - RiverZ(x));
                                   return 0.45f * region(x, z) * Smoothstep(200, 300, d) * Smoothstep(40, 100, NearPaths(x, z).distance) *
                                          Smoothstep(180, 300, std::hypot(x - kMeeting.x, z - kMeeting.z));
                               }))
        placed.push_back({kBush, p});
    // Reeds at the water's edge, stones in the shallows.
    for (const V3& p : Scatter(centre.x - 2600, centre.z - 2600, centre.x + 2600, centre.z + 2600, 26, 9421,
                               [&](float x, float z) {
                                   const float d = std::fabs(z - RiverZ(x));
                                   return 0.55f * region(x, z) * Smoothstep(80, 100, d) * Smoothstep(160, 135, d) *
                                          (0.4f + 0.6f * ValueNoise(x / 90, z / 90, 9422));
                               }))
        placed.push_back({kReeds, p});
    for (const V3& p : Scatter(centre.x - 2600, centre.z - 2600, centre.x + 2600, centre.z + 2600, 90, 9431,
                               [&](float x, float z) {
                                   const float d = std::fabs(z - RiverZ(x));
                                   return 0.3f * region(x, z) * Smoothstep(175, 120, d);
                               })) {
        const float pick = HashUnit(Hash(static_cast<int>(p.x), static_cast<int>(p.z), 9432));
        placed.push_back({pick < 0.3f ? kRock1 : kRock2, p});
    }
    // Flowers round the meeting place.
    for (const V3& p : Scatter(centre.x - 420, centre.z - 420, centre.x + 420, centre.z + 420, 28, 9441,
                               [&](float x, float z) {
                                   const float dq = std::hypot(x - kMeeting.x, z - kMeeting.z);
                                   return 0.3f * Smoothstep(400, 200, dq) * Smoothstep(50, 80, dq) *
                                          Smoothstep(14, 30, NearPaths(x, z).distance);
                               }))
        placed.push_back({HashUnit(Hash(static_cast<int>(p.x), static_cast<int>(p.z), 9442)) < 0.5f ? kFlowerTuft : kFlowerTuft2, p});
    StandOnGround(t, placed, 1.0f);
    return placed;
}

MapFileData MakeMap() {
    MapFileData map;
    NameSky(map, kDir);
    map.gridSize = kGrid;
    map.heightFile = kDir + "height.raw";
    map.indexFile = kDir + "index.raw";
    map.heightScale = kHeightScale;
    map.shadowMode = 0;
    map.shadeFile = kDir + "shade.raw";
    map.sunAngle = kSunAngle;
    map.viewHalfAngle = 0.62f;
    map.viewDistance = 59;
    map.viewBackOffset = 4;
    map.water = true;
    map.waterPicture = kDir + "water.jpg";
    map.fog = false;
    for (const char* name : kGroundNames) map.textures.push_back({Texture(name)});
    map.placementFile = kDir + "objects.obj";
    for (const ObjectKind& k : MakeKinds()) map.meshFiles.push_back(k.file);
    return map;
}

std::vector<PackFile> ValleyMap() {
    const Terrain terrain = MakeTerrain();
    const std::vector<ObjectKind> kinds = MakeKinds();
    const std::vector<Placement> placed = MakePlacements(terrain);
    ShadeLook look;
    look.sunAngle = kSunAngle;
    look.direct = 0.52f;
    look.ambient = 0.46f;
    look.wrap = 0.35f;
    look.penumbra = 0.07f;
    look.occlusion = 0.5f;
    const std::vector<uint8_t> shade = BakeShade(terrain, look, PlacedCasters(kinds, placed), {}, false);
    return MapFiles(kDir + "world.map", MakeMap(), terrain, MakeIndices(terrain), placed, shade);
}

std::vector<PackFile> ValleyGround() {
    std::vector<PackFile> files;
    SoilLook grass;
    grass.dark = Rgb8(58, 96, 36);
    grass.light = Rgb8(104, 144, 56);
    grass.patch = Rgb8(86, 130, 50);
    grass.patchAmount = 0.3f;
    grass.strokeDark = Rgb8(46, 86, 30);
    grass.strokeLight = Rgb8(138, 178, 78);
    grass.strokes = 2400;
    grass.strokeLength = 9;
    files.push_back(JpegFile(Texture("grass"), PaintSoil(256, 9501, grass)));
    SoilLook flowers = grass;
    flowers.dots = 0.45f;
    flowers.dotA = Rgb8(250, 246, 236);
    flowers.dotB = Rgb8(236, 120, 150);
    flowers.dotSize = 2.2f;
    files.push_back(JpegFile(Texture("flowers"), PaintSoil(256, 9502, flowers)));
    SoilLook dry = grass;
    dry.dark = Rgb8(108, 104, 58);
    dry.light = Rgb8(156, 148, 86);
    dry.patch = Rgb8(120, 130, 64);
    dry.strokeDark = Rgb8(96, 90, 48);
    dry.strokeLight = Rgb8(186, 176, 110);
    files.push_back(JpegFile(Texture("dry"), PaintSoil(256, 9503, dry)));
    SoilLook shore;
    shore.dark = Rgb8(104, 94, 74);
    shore.light = Rgb8(156, 142, 112);
    shore.patch = Rgb8(120, 112, 84);
    shore.patchAmount = 0.2f;
    shore.strokes = 120;
    shore.strokeDark = Rgb8(90, 80, 62);
    shore.strokeLight = Rgb8(130, 120, 96);
    shore.strokeLength = 6;
    shore.pebbles = 0.6f;
    shore.pebble = Rgb8(150, 146, 136);
    files.push_back(JpegFile(Texture("shore"), PaintSoil(256, 9504, shore)));
    SoilLook bed = shore;
    bed.dark = Rgb8(28, 40, 36);
    bed.light = Rgb8(52, 66, 56);
    bed.patch = Rgb8(40, 62, 40);
    bed.pebble = Rgb8(70, 76, 68);
    files.push_back(JpegFile(Texture("bed"), PaintSoil(256, 9505, bed)));
    files.push_back(JpegFile(Texture("rock"), PaintRock(256, 9506, Rgb8(84, 82, 76), Rgb8(150, 146, 136), Rgb8(120, 130, 80), 0.2f)));
    files.push_back(JpegFile(kDir + "water.jpg", PaintWater(256, 9508)));
    return files;
}

std::vector<PackFile> ValleySky() {
    SkySet sky;
    sky.seed = 9601;
    sky.dome.zenith = Rgb8(52, 96, 176);
    sky.dome.middle = Rgb8(122, 162, 212);
    sky.dome.horizon = Rgb8(216, 222, 224);
    sky.dome.sunGlow = Rgb8(255, 222, 168) * 0.45f;
    sky.dome.wisp = Rgb8(255, 255, 255);
    sky.dome.wispAmount = 0.25f;
    sky.dome.skyline = Rgb8(92, 112, 120);
    sky.dome.skylineHeight = 0.07f;
    sky.cloudLit = Rgb{0.6f, 0.6f, 0.58f};
    sky.cloudShade = Rgb{0.24f, 0.27f, 0.34f};
    sky.cloudCover = 0.45f;
    sky.cloudSoftness = 0.25f;
    sky.sunCore = Rgb{1.0f, 0.98f, 0.9f};
    sky.sunHalo = Rgb{1.0f, 0.84f, 0.6f};
    sky.flareTint = Rgb{0.8f, 0.9f, 1.0f};
    sky.glowTint = Rgb{1.0f, 0.9f, 0.7f};
    sky.glowStrength = 0.5f;
    return SkyFiles(kDir, sky);
}

std::vector<PackFile> ValleyObjects() {
    std::vector<PackFile> files = EncodeKinds(MakeKinds());
    LeafLook q[4];
    q[0] = {Leafage::Cluster, Rgb8(44, 82, 30), Rgb8(130, 170, 66), {}, 1.0f, 9701};
    q[1] = {Leafage::Cluster, Rgb8(36, 70, 34), Rgb8(96, 140, 64), {}, 0.9f, 9702};
    q[2] = {Leafage::Frond, Rgb8(22, 52, 34), Rgb8(70, 110, 64), {}, 1.0f, 9703};
    q[3] = {Leafage::Reeds, Rgb8(70, 96, 40), Rgb8(150, 170, 90), Rgb8(96, 62, 36), 1.0f, 9704};
    const Atlas atlas = PaintFoliage(q, Rgb8(50, 80, 36));
    files.push_back(JpegFile("base/" + kTrees.foliage, atlas.colour, 92));
    files.push_back(JpegFile(MaskPath("base/" + kTrees.foliage), MaskOf(atlas.coverage), 95));
    files.push_back(JpegFile("base/" + kTrees.bark, PaintBark(256, 9705, Rgb8(52, 44, 36), Rgb8(126, 112, 94))));
    // The flowers' own atlas (two of its quarters are used).
    LeafLook f[4];
    f[0] = {Leafage::Flowers, Rgb8(60, 100, 40), Rgb8(130, 170, 80), Rgb8(240, 130, 160), 1.0f, 9711};
    f[1] = {Leafage::Flowers, Rgb8(60, 100, 40), Rgb8(130, 170, 80), Rgb8(250, 246, 236), 1.0f, 9712};
    f[2] = {Leafage::Flowers, Rgb8(60, 100, 40), Rgb8(130, 170, 80), Rgb8(250, 210, 80), 1.0f, 9713};
    f[3] = {Leafage::Flowers, Rgb8(60, 100, 40), Rgb8(130, 170, 80), Rgb8(170, 140, 250), 1.0f, 9714};
    const Atlas flowers = PaintFoliage(f, Rgb8(70, 110, 50));
    files.push_back(JpegFile(kDir + "blooms.jpg", flowers.colour, 92));
    files.push_back(JpegFile(MaskPath(kDir + "blooms.jpg"), MaskOf(flowers.coverage), 95));
    return files;
}

}  // namespace

std::vector<ModelJob> ValleyJobs() {
    return {{kDir + "world.map", ValleyMap},
            {kDir + "grass.jpg", ValleyGround},
            {kDir + "sky.jpg", ValleySky},
            {kDir + "oak1.3ds", ValleyObjects}};
}

}  // namespace content::worlds
