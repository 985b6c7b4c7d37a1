// The terrain's shade: the sun brightness table, terrain and object shadows,
// the coloured light of placed lights, the per-frame pass under the view
// wedge and the shade cache file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "launcher/EngineDefaults.h"
#include "support/GLTestContext.h"
#include "world/CMap.h"
#include "world/WorldFixtures.h"

namespace {

using namespace worldfix;
namespace fs = std::filesystem;

class WorldShade : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGLTestContext()); }
};

bool HasMessage(const MessageRecorder& messages, const std::string& part) {
    for (const auto& m : messages.Messages())
        if (m.second.find(part) != std::string::npos) return true;
    return false;
}

size_t At(int n, int x, int z) { return static_cast<size_t>(z) * n + x; }

TEST_F(WorldShade, FlatMapSunBrightnessFollowsTheSunAngle) {
    WorkDir dir("shadeflat");
    MessageRecorder messages;
    const std::string path = WriteWorld(BasicMap(8), Flat(8, 40), Flat(8, 0));
    CMap map(path.c_str());
    const struct {
        float angle;
        int expected;
    } cases[] = {{0.0f, 128}, {0.3f, 152}, {0.5f, 185}, {1.0f, 255}, {2.5f, 219},
                 {3.0f, 105}, {4.0f, 44},  {5.0f, 23},  {6.0f, 104},
                 {static_cast<float>(M_PI / 2), 255},
                 // Beyond -pi/2 .. 2pi the formulas leave the byte range: held at its ends.
                 {-3.0f, 0}, {10.0f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        map.skyBox->sunAngle = c.angle;
        EXPECT_EQ(map.SunBrightness(3, 4), c.expected);
        EXPECT_EQ(map.SunBrightness(0, 7), c.expected);
        EXPECT_EQ(map.SunBrightness(7, 0), c.expected);
    }
}

// Rows of a ridge map: row z has a step of `rise` height units `distance`
// cells toward +x (or -x) from column 10.
TEST_F(WorldShade, TerrainShadowsReachAsFarAsTheRayClimbs) {
    WorkDir dir("shaderidge");
    MessageRecorder messages;
    const int n = 32;
    std::vector<uint8_t> heights(static_cast<size_t>(n) * n, 50);
    // sun angle 1.0: f = int(256 / tan 1.0) = 164, toward +x; a step one
    // cell on must rise more than int(256 / 164) = 1 unit, ten cells on more
    // than int(2560 / 164) = 15 units.
    heights[At(n, 11, 1)] = 52;
    heights[At(n, 11, 2)] = 51;
    heights[At(n, 20, 3)] = 66;
    heights[At(n, 20, 4)] = 65;
    // sun angle 2.0: f = int(256 / tan 2.0) = -117, toward -x: one cell back
    // must rise more than 2 units.
    heights[At(n, 9, 5)] = 53;
    heights[At(n, 9, 6)] = 52;
    MapFileData m = BasicMap(n);
    const std::string path = WriteWorld(m, heights, Flat(n, 0));
    CMap map(path.c_str());
    map.skyBox->sunAngle = 1.0f;
    EXPECT_EQ(map.SunBrightness(10, 1), 120);
    EXPECT_EQ(map.SunBrightness(10, 2), 255);
    EXPECT_EQ(map.SunBrightness(10, 3), 120);
    EXPECT_EQ(map.SunBrightness(10, 4), 255);
    EXPECT_EQ(map.SunBrightness(10, 5), 255);  // the step lies away from the sun
    map.skyBox->sunAngle = 2.0f;
    EXPECT_EQ(map.SunBrightness(10, 5), 120);
    EXPECT_EQ(map.SunBrightness(10, 6), 255);
    EXPECT_EQ(map.SunBrightness(10, 1), 255);
    // Straight overhead nothing is shaded.
    map.skyBox->sunAngle = static_cast<float>(M_PI / 2);
    for (int z = 0; z < 8; ++z) EXPECT_EQ(map.SunBrightness(10, z), 255);
    // A march leaving the grid stops there: the last column looks past the edge.
    map.skyBox->sunAngle = 1.0f;
    EXPECT_EQ(map.SunBrightness(n - 1, 1), 255);
}

TEST_F(WorldShade, LoadTimeSunPassFillsAllPlanesAndCopiesTheLastColumn) {
    WorkDir dir("shadeload");
    MessageRecorder messages;
    const int n = 16;
    std::vector<uint8_t> heights(static_cast<size_t>(n) * n, 20);
    heights[At(n, 14, 3)] = 40;  // shades (13, 3) and (12, 3) with the sun along +x
    MapFileData m = BasicMap(n);
    m.shadowMode = 2;
    m.sunAngle = 0.5f;  // 185 where nothing shades
    const std::string path = WriteWorld(m, heights, Flat(n, 0));
    CMap map(path.c_str());
    const size_t plane = static_cast<size_t>(n) * n;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const int column = x == n - 1 ? n - 2 : x;
            const uint8_t expected = map.SunBrightness(column, z);
            ASSERT_EQ(map.shade[At(n, x, z)], expected) << x << "," << z;
            ASSERT_EQ(map.shade[plane + At(n, x, z)], expected);
            ASSERT_EQ(map.shade[2 * plane + At(n, x, z)], expected);
        }
    EXPECT_EQ(map.shade[At(n, 13, 3)], 120);
    EXPECT_EQ(map.shade[At(n, 12, 3)], 120);
    EXPECT_EQ(map.shade[At(n, n - 1, 5)], 185);
    // Neither sun pass computes the last column or anything off the grid.
    map.shade[At(n, n - 1, 3)] = 7;
    map.SunShadowColumn(n - 1);
    map.SunShadowColumn(-1);
    map.SunShadowColumn(n);
    EXPECT_EQ(map.shade[At(n, n - 1, 3)], 7);
}

// A wall (half-size 40, standing from y = 0 to 80 in the plane x = 320)
// between the low sun along +x and the ground before it.
TEST_F(WorldShade, PlacedObjectsCastShadowsAtLoad) {
    WorkDir dir("shadeobjects");
    MessageRecorder messages;
    const int n = 16;
    MapFileData m = BasicMap(n);
    m.shadowMode = 2;
    m.sunAngle = 0.5f;  // 185 on flat ground
    m.meshFiles = {"base/w/wall.3ds"};
    ThreeDsModel wall;
    wall.objects.push_back(Wall("wall", 40, 40, ""));
    ASSERT_TRUE(Write3dsFile("base/w/wall.3ds", wall));
    const std::string path = WriteWorld(m, Flat(n, 0), Flat(n, 0), {{0, CVector(320, 0, 256)}});
    CMap map(path.c_str());
    const int shadowed = static_cast<int>(185 * SunShadowFactor);
    ASSERT_EQ(shadowed, 88);
    // The ray from x climbs tan(0.5) * (320 - 32 x) by the wall: inside 0..80
    // for columns 6 to 9, within the wall's z range 216..296 for rows 7 to 9.
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n - 1; ++x) {
            const bool inShadow = x >= 6 && x <= 9 && z >= 7 && z <= 9;
            ASSERT_EQ(map.shade[At(n, x, z)], inShadow ? shadowed : 185) << x << "," << z;
        }
}

// A lamp (three lights: an omni light right on grid point (8, 8), a warm spot
// light of range 100 50 above the placement and a blue one of range 40) on
// flat ground at height 0 under a sun of angle 4.0 (44 on flat ground).
TEST_F(WorldShade, LightsAddTheirColourWithinTheirBox) {
    WorkDir dir("shadelights");
    MessageRecorder messages;
    const int n = 16;
    MapFileData m = BasicMap(n);
    m.shadowMode = 2;
    m.sunAngle = 4.0f;
    m.meshFiles = {"base/w/lamp.3ds"};
    ThreeDsModel lamp;
    lamp.objects.push_back(LightObject("omni", CVector(0, 0, 0), 1, 1, 1, 0));
    lamp.objects.push_back(LightObject("warm", CVector(0, 50, 0), 1.0f, 0.5f, 0.25f, 100));
    lamp.objects.push_back(LightObject("cold", CVector(-4, 20, 6), 0.0f, 0.0f, 1.0f, 40));
    ASSERT_TRUE(Write3dsFile("base/w/lamp.3ds", lamp));
    const std::string path = WriteWorld(m, Flat(n, 0), Flat(n, 0), {{0, CVector(256, 0, 256)}});
    CMap map(path.c_str());
    ASSERT_TRUE(map.hasLights);
    const size_t plane = static_cast<size_t>(n) * n;
    auto rgb = [&](int x, int z) {
        const size_t at = At(n, x, z);
        return std::array<int, 3>{map.shade[at], map.shade[plane + at], map.shade[2 * plane + at]};
    };
    // Under the lamp: d = 50 from the warm light (w = 0.75): 44 + 191, 44 + 95,
    // 44 + 47; the blue light 21.3 away (w = 0.73) pushes blue past 255. The
    // omni light stands on this very point and adds nothing.
    EXPECT_EQ(rgb(8, 8), (std::array<int, 3>{235, 139, 255}));
    // Three cells along x: 96 from the warm light on x (inside its box),
    // d = 108.24, w = 0.4588: 44 + 116, 44 + 58, 44 + 29. Out of the blue box.
    EXPECT_EQ(rgb(11, 8), (std::array<int, 3>{160, 102, 73}));
    EXPECT_EQ(rgb(8, 11), (std::array<int, 3>{160, 102, 73}));
    EXPECT_EQ(rgb(5, 8), (std::array<int, 3>{160, 102, 73}));
    // Four cells along x: 128 > 100 on x, cut off by the box although d < 200.
    EXPECT_EQ(rgb(12, 8), (std::array<int, 3>{44, 44, 44}));
    EXPECT_EQ(rgb(8, 4), (std::array<int, 3>{44, 44, 44}));
    // The omni light has range 0 and adds nothing anywhere.
    EXPECT_EQ(rgb(0, 0), (std::array<int, 3>{44, 44, 44}));
}

TEST_F(WorldShade, PerFramePassUpdatesOnlyTheWedge) {
    WorkDir dir("shadewedge");
    MessageRecorder messages;
    const int n = 24;
    MapFileData m = BasicMap(n);
    m.shadowMode = 1;
    m.sunAngle = 4.0f;  // 44 on flat ground
    m.viewHalfAngle = 0.5f;
    m.viewDistance = 8.0f;
    m.viewBackOffset = 1.5f;
    const std::string path = WriteWorld(m, Flat(n, 30), Flat(n, 0));
    CMap map(path.c_str());
    for (uint8_t s : map.shade) ASSERT_EQ(s, 44);  // the whole grid at load
    std::fill(map.shade.begin(), map.shade.end(), 7);
    map.camera->Set(330, 50, 330, 330, 50, 400, 0, 1, 0);
    map.UpdateSunShadow();
    // The wedge's columns with their rows (row bounds from the 16.16 scan;
    // ascending columns take rows z0..z1-1, descending ones z0+1..z1).
    const struct {
        int column, first, last;
    } updated[] = {{7, 16, 17}, {8, 12, 16}, {9, 11, 17}, {10, 8, 16}, {11, 12, 17}, {12, 13, 16}, {13, 16, 17}};
    const size_t plane = static_cast<size_t>(n) * n;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            bool inside = false;
            for (const auto& u : updated) inside |= x == u.column && z >= u.first && z <= u.last;
            ASSERT_EQ(map.shade[At(n, x, z)], inside ? 44 : 7) << x << "," << z;
            // Without lights the other planes are not used and not touched.
            ASSERT_EQ(map.shade[plane + At(n, x, z)], 7);
        }
}

TEST_F(WorldShade, CacheHoldsOnePlaneWithoutLightsAndThreeWithLights) {
    WorkDir dir("shadecache");
    MessageRecorder messages;
    const int n = 8;
    ThreeDsModel lamp;
    lamp.objects.push_back(LightObject("warm", CVector(0, 50, 0), 1.0f, 0.5f, 0.25f, 100));
    ASSERT_TRUE(Write3dsFile("base/w/lamp.3ds", lamp));
    const struct {
        bool lights;
        size_t size;
    } cases[] = {{false, 64}, {true, 192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lights);
        MapFileData m = BasicMap(n);
        m.shadowMode = 2;
        m.sunAngle = 4.0f;
        m.meshFiles = {"base/w/lamp.3ds"};
        std::vector<PlacementEntry> placements;
        if (c.lights) placements.push_back({0, CVector(128, 0, 128)});
        fs::remove("base/w/w.shd");
        const std::string path = WriteWorld(m, Flat(n, 0), Flat(n, 0), placements);
        std::vector<uint8_t> computed;
        {
            CMap map(path.c_str());
            EXPECT_EQ(map.ShadowCacheSize(), c.size);
            computed.assign(map.shade.begin(), map.shade.begin() + static_cast<long>(c.size));
            EXPECT_FALSE(fs::exists("base/w/w.shd"));  // written when the map is freed
        }
        ASSERT_TRUE(fs::exists("base/w/w.shd"));
        EXPECT_EQ(fs::file_size("base/w/w.shd"), c.size);
        EXPECT_FALSE(fs::exists("base/w/w.shd.tmp"));
        // The next run reads it back (mode 0).
        m.shadowMode = 0;
        WriteMapFile(path, m);
        CMap again(path.c_str());
        EXPECT_TRUE(messages.Messages().empty());
        EXPECT_EQ(std::vector<uint8_t>(again.shade.begin(), again.shade.begin() + static_cast<long>(c.size)),
                  computed);
    }
}

TEST_F(WorldShade, CacheFilesWrittenByHandAreReadPlaneByPlane) {
    WorkDir dir("shadehand");
    MessageRecorder messages;
    const int n = 4;
    MapFileData m = BasicMap(n);
    m.shadowMode = 0;
    m.meshFiles = {"base/w/lamp.3ds"};
    ThreeDsModel lamp;
    lamp.objects.push_back(LightObject("warm", CVector(0, 50, 0), 1, 1, 1, 10));
    ASSERT_TRUE(Write3dsFile("base/w/lamp.3ds", lamp));
    const std::string path = WriteWorld(m, Flat(n, 0), Flat(n, 0), {{0, CVector(32, 0, 32)}});
    meshfix::Bytes bytes;
    for (int k = 0; k < 48; ++k) bytes.push_back(static_cast<uint8_t>(k * 5));
    dir.Write("base/w/w.shd", bytes);
    {
        CMap map(path.c_str());
        EXPECT_TRUE(messages.Messages().empty());
        EXPECT_EQ(map.shade, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_EQ(map.shade[16 + At(n, 1, 2)], (16 + 9) * 5);  // green plane, point (1, 2)
    }
    // A cache too short for three planes is reported and not used.
    dir.Write("base/w/w.shd", meshfix::Bytes(bytes.begin(), bytes.begin() + 20));
    CMap map(path.c_str());
    EXPECT_TRUE(HasMessage(messages, "base/w/w.shd : the shade cache holds 20 bytes, this map needs 48"));
    for (uint8_t s : map.shade) ASSERT_EQ(s, 255);
}

TEST_F(WorldShade, CacheIsNeverWrittenOutsideTheMapsFolder) {
    WorkDir dir("shadeoutside");
    MessageRecorder messages;
    const int n = 4;
    const struct {
        const char* shadeFile;
    } cases[] = {{"base/elsewhere.shd"}, {"base/w/../x.shd"}, {"base/w/w.map"}, {"base/w/h.raw"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shadeFile);
        messages.Clear();
        MapFileData m = BasicMap(n);
        m.shadowMode = 2;
        m.shadeFile = c.shadeFile;
        const std::string path = WriteWorld(m, Flat(n, 3), Flat(n, 0));
        const auto mapSize = fs::file_size("base/w/w.map");
        {
            CMap map(path.c_str());
            EXPECT_TRUE(HasMessage(messages, "the shade cache must lie in the map's folder"));
        }
        EXPECT_FALSE(fs::exists("base/elsewhere.shd"));
        EXPECT_FALSE(fs::exists("base/x.shd"));
        EXPECT_EQ(fs::file_size("base/w/w.map"), mapSize);
        EXPECT_EQ(fs::file_size("base/w/h.raw"), 16u);
    }
    // A sub-folder of the map's folder is fine.
    MapFileData m = BasicMap(n);
    m.shadowMode = 2;
    m.shadeFile = "base/w/cache/w.shd";
    fs::create_directories("base/w/cache");
    const std::string path = WriteWorld(m, Flat(n, 3), Flat(n, 0));
    { CMap map(path.c_str()); }
    EXPECT_EQ(fs::file_size("base/w/cache/w.shd"), 16u);
}

TEST_F(WorldShade, AnUnwritableCacheIsReportedAndTheOldOneKept) {
    WorkDir dir("shadeunwritable");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    m.shadowMode = 2;
    m.shadeFile = "base/w/gone/w.shd";  // its folder does not exist
    const std::string path = WriteWorld(m, Flat(4, 3), Flat(4, 0));
    { CMap map(path.c_str()); }
    EXPECT_TRUE(HasMessage(messages, "Zub Error (CMap::WriteShadowCache) : base/w/gone/w.shd : the shade cache "
                                     "cannot be written"));
}

}  // namespace
