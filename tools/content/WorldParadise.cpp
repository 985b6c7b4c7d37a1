// The paradise: a luminous meadow of soft hills under a pale sky, blossoming
// trees in groves, stone lamps whose coloured lights pool on the grass
// around the glade where the man stands, floating orbs, and a bright ground
// fog lying in the hollows over grass that shimmers.
#include <algorithm>
#include <cmath>

#include "content/ModelPaths.h"
#include "content/Noise.h"
#include "content/WorldObjects.h"
#include "content/WorldSets.h"

namespace content::worlds {

namespace {

// Builds the meadow world as four batches of files: the map with its grids and baked shade, the
// ground pictures, the sky, and the object meshes with their atlases. ParadiseMap shapes the
// terrain first, since the choice of ground and the placements read heights from it;
// MakePlacements then also hands back the pools of coloured light for the bake. The numbers of
// Ground and Kind tie the batches together, as they index names, textures, meshes and placements,
// so those tables have to keep one order.
const std::string kDir = "base/paradi/";
// A soft high light, tinted warm, its shadows leaning to blue; the lamps
// colour the ground round them.
const WorldFrame kFrame{
    .folder = kDir,
    .mapName = "paradi.map",
    .gridSize = 384,
    .heightScale = 1.0f,
    .sunAngle = 0.95f,
    .viewHalfAngle = 0.66f, .viewDistance = 84, .viewBackOffset = 5,
    .shade = {.direct = 0.34f, .ambient = 0.5f, .wrap = 0.5f, .penumbra = 0.1f, .occlusion = 0.4f,
              .tint = {1.0f, 0.97f, 0.9f}, .shadowTint = {0.86f, 0.86f, 1.0f}},
    .colouredShade = true,
};
constexpr float kFogHeight = 58.0f;

// These values go into the index grid and are also the textures' positions in the map, so
// kGroundNames has to keep the same order. A new ground needs its picture in ParadiseGround too.
enum Ground { kMeadow, kShimmer, kBlossom, kGolden, kStone, kGroundCount };
const char* const kGroundNames[kGroundCount] = {"meadow", "shimmer", "blossom", "golden", "stone"};

// Lamps and orbs are runs of four in the order of kLightColours, because the code reaches them by
// adding a colour number: kLampRose + 2 is kLampGold. A kind inserted inside a run would give
// lamps the wrong light.
enum Kind {
    kBlossom1, kBlossom2, kGreenTree, kFlowers, kRock,
    kLampRose, kLampViolet, kLampGold, kLampCyan,
    kOrbRose, kOrbViolet, kOrbGold, kOrbCyan, kKindCount
};

// Lamp and orb colours, in atlas quarter order.
const float kLightColours[4][3] = {{1.0f, 0.42f, 0.62f}, {0.66f, 0.45f, 1.0f}, {1.0f, 0.78f, 0.32f}, {0.38f, 0.88f, 1.0f}};

// The standing man's place (x, z) and the glade around him.
const V3 kGlade = models::kParadiseMan;
constexpr float kGladeRadius = 250;

// The camera's flight over the meadow, as a line to keep clear of trees.
const Track& Flight() {
    static const Track track = [] {
        std::vector<V3> points;
        // About 69 samples, the first just before time zero. A larger step would cut the corners
        // of the flight and so shift the strip kept clear of trees.
        for (float t = -0.2f; t <= 13.4f; t += 0.2f) points.push_back(models::ParadiseFlight(t));
        return Track(points);
    }();
    return track;
}

float GladeDistance(float x, float z) { return std::hypot(x - kGlade.x, z - kGlade.z); }

Terrain MakeTerrain() {
    Terrain t(kFrame.gridSize, kFrame.heightScale);
    t.Shape([&](float x, float z) {
        const float broad = Fbm(x / 1700, z / 1700, 8101, 4);
        const float mid = Fbm(x / 420, z / 420, 8102, 3);
        // With both noises at zero this gives 60, which a full hollow lowers to 30 and the very
        // edge of the grid raises to 260.
        float h = 60 + 44 * broad + 16 * mid;
        // Soft hollows where the fog gathers.
        h -= 30 * Smoothstep(0.25f, 0.6f, Fbm(x / 900 + 7, z / 900 + 3, 8103, 3));
        h += 200 * Smoothstep(1500, 0, t.EdgeDistance(x, z));
        // The glade is level at the height the cameras were set around.
        const float level = Smoothstep(kGladeRadius + 550, kGladeRadius, GladeDistance(x, z));
        // Blended in last so that hollows and rim can't disturb the glade. Up to 250 from its
        // centre the glade's height holds, from 800 outwards the natural one, and at 525 each
        // counts half. The share of mid keeps the level ground from being dead flat.
        return MixF(h, models::kParadiseGround + 3 * mid, level);
    });
    t.Store();
    return t;
}

std::vector<uint8_t> MakeIndices(const Terrain& t) {
    return ChooseGround(t, [&](int i, int j, float x, float z) {
        const float n1 = Fbm(x / 350, z / 350, 8201, 3);
        const float n2 = ValueNoise(x / 40, z / 40, 8202);
        const float h = t.Height(i, j);
        const float slope = 1 - t.Normal(i, j).y;
        const float dg = GladeDistance(x, z);
        // The first test that holds decides, so a steep spot low in a hollow still shimmers. n2
        // makes the limit ragged: at n2 = 0.5 the ground below 31 shimmers.
        if (h < 26 + 10 * n2) return kShimmer;
        if (slope > 0.2f) return kStone;
        // Tested before the golden patches so that they can't break into the glade. The border
        // wavers around 137.5 with n1: at n1 = 0.4 it lies at 157.5.
        if (dg < kGladeRadius * 0.55f + 50 * n1) return kBlossom;
        if (n1 > 0.42f) return kGolden;
        if (n1 < -0.35f && n2 > 0.5f) return kBlossom;
        return kMeadow;
    });
}

const TreeMaterials kTrees{"paradi/bark.jpg", "paradi/foliage.jpg"};
const std::string kOrbs = "paradi/orbs.jpg";

// ParadiseMap and ParadiseObjects each call this, so it has to give the same meshes and names both
// times; the seeds are fixed numbers for each kind.
std::vector<ObjectKind> MakeKinds() {
    std::vector<ObjectKind> k(kKindCount);
    k[kBlossom1] = MakeBroadleaf(kDir + "bloom1.3ds", 8301, 92, 42, kTrees, 0, 1);
    k[kBlossom2] = MakeBroadleaf(kDir + "bloom2.3ds", 8302, 72, 34, kTrees, 1, 0);
    k[kGreenTree] = MakeBroadleaf(kDir + "tree.3ds", 8303, 105, 46, kTrees, 2, 2);
    k[kFlowers] = MakeTuft(kDir + "flowers.3ds", 8304, 16, kTrees.foliage, 3, 3);
    // The stone picture is the one ParadiseGround paints for the ground. The lamps borrow it too,
    // and ParadiseObjects writes no copy.
    k[kRock] = MakeRock(kDir + "stone.3ds", 8305, {16, 10, 13}, "paradi/stone.jpg");
    const char* lamps[4] = {"lamprose.3ds", "lampviol.3ds", "lampgold.3ds", "lampcyan.3ds"};
    const char* orbs[4] = {"orbrose.3ds", "orbviol.3ds", "orbgold.3ds", "orbcyan.3ds"};
    for (int c = 0; c < 4; ++c) {
        k[kLampRose + c] = MakeLamp(kDir + lamps[c], 8310 + c, 46, "paradi/stone.jpg", kOrbs, c, kLightColours[c], 240);
        k[kOrbRose + c] = MakeGlow(kDir + orbs[c], 8320 + c, 8, 0, kOrbs, Uv(c), 1);
    }
    return k;
}

std::vector<Placement> MakePlacements(const Terrain& t, std::vector<Pool>& pools) {
    const V3 centre{7600, 0, 6800};
    auto region = [&](float x, float z) { return Smoothstep(3900, 3300, std::hypot(x - centre.x, z - centre.z)); };
    std::vector<Placement> placed;
    // The lamps: a ring round the glade, then a few out over the meadow.
    for (int k = 0; k < 8; ++k) {
        const float a = 0.3f + 2 * kPi * k / 8;
        placed.push_back({kLampRose + k % 4, {kGlade.x + std::cos(a) * kGladeRadius, 0, kGlade.z + std::sin(a) * kGladeRadius}});
    }
    // The outlying lamps and later the orbs draw from this one generator in turn, so an extra draw
    // here also moves the orbs. The scatters have seeds of their own.
    Rng rng(8401);
    for (int k = 0; k < 10; ++k) {
        const V3 along = Flight().Points()[static_cast<size_t>(rng.Below(static_cast<int>(Flight().Points().size())))];
        const float a = rng.Unit() * 2 * kPi, r = 180 + 260 * rng.Unit();
        placed.push_back({kLampRose + rng.Below(4), {along.x + std::cos(a) * r, 0, along.z + std::sin(a) * r}});
    }
    // Taken while the list holds nothing but lamps. The pools at the end rely on the lamps being
    // its first entries, so nothing may be put in front of them or sorted.
    const size_t lamps = placed.size();
    // Groves of blossoming trees, none in the glade or under the flight.
    for (const V3& p : ScatterAround(centre, 3900, 150, 8411, [&](float x, float z) {
             const float grove = Smoothstep(0.0f, 0.35f, Fbm(x / 700, z / 700, 8412, 3));
             const float open = Smoothstep(kGladeRadius + 40, kGladeRadius + 220, GladeDistance(x, z));
             const float clear = Smoothstep(40, 120, Flight().Near(x, z).distance);
             // A product, so a single zero forbids a tree: within 290 of the glade's centre, for
             // instance, or 40 of the flight. The 0.06 leaves a few lone trees between groves; a
             // grove value of 0.5 gives 0.06 + 0.45 = 0.51.
             return region(x, z) * (0.06f + 0.9f * grove) * open * clear;
         })) {
        const float pick = PickAt(p, 8413);
        placed.push_back({pick < 0.4f ? kBlossom1 : (pick < 0.75f ? kBlossom2 : kGreenTree), p});
    }
    // Flowers over the meadow near the glade and under the flight.
    for (const V3& p : ScatterAround(centre, 2800, 60, 8421, [&](float x, float z) {
             const float near = std::max(Smoothstep(900, 150, GladeDistance(x, z)),
                                         Smoothstep(600, 100, Flight().Near(x, z).distance));
             return 0.45f * near * (0.5f + 0.5f * ValueNoise(x / 120, z / 120, 8422));
         }))
        placed.push_back({kFlowers, p});
    for (const V3& p : ScatterAround(centre, 3000, 380, 8431, [&](float x, float z) {
             return 0.3f * region(x, z) * Smoothstep(kGladeRadius, kGladeRadius + 100, GladeDistance(x, z));
         }))
        placed.push_back({kRock, p});
    // Has to come before the orbs, which it would pull down to the grass, and before the pools,
    // which copy the lamps' positions with the ground height filled in.
    StandOnGround(t, placed, 1.0f);
    // Orbs floating over the meadow (their height is their own).
    for (int k = 0; k < 44; ++k) {
        // The root keeps the orbs from crowding at the middle: a draw of 0.25 gives a radius of
        // 870, where without it 495 would come out.
        const float a = rng.Unit() * 2 * kPi, r = 120 + 1500 * std::sqrt(rng.Unit());
        const float x = kGlade.x - 500 + std::cos(a) * r, z = kGlade.z - 400 + std::sin(a) * r;
        placed.push_back({kOrbRose + rng.Below(4), {x, t.Ground(x, z) + 22 + 50 * rng.Unit(), z}});
    }
    // The lamps' pools of coloured light.
    for (size_t k = 0; k < lamps; ++k) {
        Pool pool;
        pool.position = placed[k].position;
        // Gives the lamp's colour, 0 to 3. A rose lamp's red of 1.0 becomes 0.4 in its pool and
        // its green of 0.42 becomes 0.168.
        const int c = placed[k].mesh - kLampRose;
        for (int ch = 0; ch < 3; ++ch) pool.colour[ch] = kLightColours[c][ch] * 0.4f;
        pool.radius = 300;
        pools.push_back(pool);
    }
    return placed;
}

MapFileData MakeMap(const std::vector<ObjectKind>& kinds) {
    MapFileData map = FrameMap(kFrame, kGroundNames, kinds);
    map.fog = true;
    map.fogColour[0] = 0.97f;
    map.fogColour[1] = 0.92f;
    map.fogColour[2] = 1.0f;
    map.fogHeight = kFogHeight;
    for (int g = 0; g < kGroundCount; ++g) {
        // Fog lies on the grass, not on bare stone; the hollows' grass shimmers.
        map.textures[static_cast<size_t>(g)].wobble = g == kShimmer;
        map.textures[static_cast<size_t>(g)].groundFog = g != kStone;
    }
    return map;
}

std::vector<PackFile> ParadiseMap() {
    const Terrain terrain = MakeTerrain();
    const std::vector<ObjectKind> kinds = MakeKinds();
    std::vector<Pool> pools;
    const std::vector<Placement> placed = MakePlacements(terrain, pools);
    return WorldFiles(kFrame, MakeMap(kinds), terrain, MakeIndices(terrain), kinds, placed, pools);
}

std::vector<PackFile> ParadiseGround() {
    const SoilLook meadow{.dark = Rgb8(76, 122, 48), .light = Rgb8(138, 178, 76), .patch = Rgb8(108, 160, 66), .patchAmount = 0.3f,
                          .strokeDark = Rgb8(64, 108, 42), .strokeLight = Rgb8(168, 206, 104),
                          .strokes = 2200, .strokeLength = 9,
                          .dots = 0.22f, .dotA = Rgb8(252, 250, 240), .dotB = Rgb8(255, 196, 220), .dotSize = 2.0f};
    const SoilLook blossom = Strewn(meadow, 0.5f, Rgb8(255, 206, 224), Rgb8(255, 244, 248), 2.4f);
    SoilLook golden = Strewn(meadow, 0.08f, Rgb8(255, 240, 170), meadow.dotB, meadow.dotSize);
    golden.dark = Rgb8(118, 134, 58);
    golden.light = Rgb8(176, 182, 92);
    golden.patch = Rgb8(150, 160, 76);
    golden.strokeDark = Rgb8(120, 128, 54);
    golden.strokeLight = Rgb8(222, 214, 124);
    return {JpegFile(FolderPicture(kFrame, "meadow"), PaintSoil(256, 8501, meadow)),
            JpegFile(FolderPicture(kFrame, "shimmer"), PaintGlowGrass(256, 8502, Rgb8(172, 208, 176), Rgb8(240, 252, 236))),
            JpegFile(FolderPicture(kFrame, "blossom"), PaintSoil(256, 8503, blossom)),
            JpegFile(FolderPicture(kFrame, "golden"), PaintSoil(256, 8504, golden)),
            JpegFile(FolderPicture(kFrame, "stone"),
                     PaintRock(256, 8505, Rgb8(176, 170, 162), Rgb8(236, 232, 222), Rgb8(196, 210, 170), 0.15f))};
}

std::vector<PackFile> ParadiseSky() {
    const SkySet sky{
        .dome = {.zenith = Rgb8(112, 124, 206), .middle = Rgb8(186, 174, 224), .horizon = Rgb8(246, 230, 214),
                 .sunGlow = Rgb8(255, 232, 196) * 0.25f, .wisp = Rgb8(255, 246, 250), .wispAmount = 0.3f,
                 .skyline = Rgb8(206, 200, 214), .skylineHeight = 0.03f},
        .cloudLit = {0.3f, 0.28f, 0.27f}, .cloudShade = {0.12f, 0.1f, 0.17f}, .cloudCover = 0.5f, .cloudSoftness = 0.35f,
        .sunCore = {1.0f, 1.0f, 0.97f}, .sunHalo = {1.0f, 0.92f, 0.8f},
        .flareTint = {0.9f, 0.85f, 1.0f}, .glowTint = {1.0f, 0.95f, 0.85f}, .glowStrength = 0.4f,
        .seed = 8601};
    return SkyFiles(kDir, sky);
}

std::vector<PackFile> ParadiseObjects() {
    std::vector<PackFile> files = EncodeKinds(MakeKinds());
    LeafLook q[4];
    // The quarters are those MakeKinds passes: 0 and 1 are the two blossoms, swapped between lit
    // and shaded on the second tree, 2 the green tree and 3 the flowers.
    q[0] = {Leafage::Blossom, Rgb8(96, 140, 74), Rgb8(176, 214, 126), Rgb8(255, 184, 212), 1.0f, 8701};
    q[1] = {Leafage::Blossom, Rgb8(84, 126, 70), Rgb8(150, 196, 116), Rgb8(255, 246, 250), 0.92f, 8702};
    q[2] = {Leafage::Cluster, Rgb8(70, 120, 52), Rgb8(160, 206, 96), {}, 1.0f, 8703};
    q[3] = {Leafage::Flowers, Rgb8(70, 120, 50), Rgb8(140, 190, 90), Rgb8(226, 140, 226), 1.0f, 8704};
    for (PackFile& f : FoliageFiles("base/" + kTrees.foliage, q, Rgb8(100, 140, 80))) files.push_back(std::move(f));
    files.push_back(JpegFile("base/" + kTrees.bark, PaintBark(256, 8705, Rgb8(96, 84, 80), Rgb8(190, 178, 168))));
    Rgb colours[4];
    // Lamps, pools and this atlas take their colours from one table, so an orb, its light and the
    // patch on the ground agree.
    for (int c = 0; c < 4; ++c) colours[c] = Rgb{kLightColours[c][0], kLightColours[c][1], kLightColours[c][2]};
    files.push_back(JpegFile("base/" + kOrbs, PaintOrbs(256, colours), 95));
    return files;
}

}  // namespace

std::vector<ModelJob> ParadiseJobs() {
    // Each job is named by one of the files its function returns. The map's name repeats mapName
    // in kFrame and has to change with it.
    return {{kDir + "paradi.map", ParadiseMap},
            {kDir + "meadow.jpg", ParadiseGround},
            {kDir + "sky.jpg", ParadiseSky},
            {kDir + "bloom1.3ds", ParadiseObjects}};
}

}  // namespace content::worlds
