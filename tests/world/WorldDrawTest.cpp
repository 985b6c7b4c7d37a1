// Drawing a terrain world on the offscreen GL context: the cells of the view
// wedge in their exact order (feedback), the shade, fog and wobble of the
// terrain vertices, objects, water, the ground clamp, culling and the sun's
// lens flare.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "display/GLWindow.h"
#include "display/SceneClock.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "textures/JpegWriter.h"
#include "world/CMap.h"
#include "world/WorldFixtures.h"

namespace {

using namespace worldfix;

class WorldDraw : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGLTestContext()); }
    void TearDown() override {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_FOG);
    }
};

// World x along the window's x and world z along its y, the square
// 0..size on both filling the window; depth follows the height.
class TopView {
public:
    explicit TopView(float size) : size_(size) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, size, 0, size, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        const GLfloat m[16] = {1, 0, 0, 0, 0, 0, 0.01f, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        glLoadMatrixf(m);
    }
    ~TopView() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    TopView(const TopView&) = delete;
    TopView& operator=(const TopView&) = delete;

    float X(const FeedbackVertex& v) const { return v.x * size_ / kTestWindowWidth; }
    float Z(const FeedbackVertex& v) const { return v.y * size_ / kTestWindowHeight; }
    // The pixel over world (x, z).
    std::array<int, 3> Pixel(float x, float z) const {
        uint8_t rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(static_cast<int>(x / size_ * kTestWindowWidth),
                     static_cast<int>(z / size_ * kTestWindowHeight), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

private:
    float size_;
};

void Clear() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

struct GridPoint {
    int i, j;
};

// The six corners of cell (c, r), as the column's direction orders them.
std::vector<GridPoint> CellCorners(int c, int r, bool ascending) {
    if (ascending) return {{c, r}, {c + 1, r}, {c, r + 1}, {c, r + 1}, {c + 1, r + 1}, {c + 1, r}};
    return {{c + 1, r + 1}, {c, r + 1}, {c + 1, r}, {c, r + 1}, {c + 1, r}, {c, r}};
}

// A map of 24 x 24 points for the wedge tests, read with shade mode 0 from a
// cache whose grey level of point (i, j) is 3 i + 7 j.
std::string WriteWedgeWorld(MapFileData& m, const std::vector<uint8_t>& heights) {
    const int n = m.gridSize;
    m.shadowMode = 0;
    m.sunAngle = -1.0f;  // no lens flare
    std::vector<uint8_t> shade(static_cast<size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) shade[static_cast<size_t>(j) * n + i] = static_cast<uint8_t>(3 * i + 7 * j);
    const std::string path = WriteWorld(m, heights, Flat(n, 0));
    EXPECT_TRUE(WriteShadeCache(m.shadeFile, n, false, shade));
    return path;
}

// Eye (330, 50, 330) looking along +z with half angle 0.5, reach 8 and back
// offset 1.5 gives the wedge (17.33, 6.48), (8.81, 10.31), (17.33, 14.15) in
// (row, column) units. Its 16.16 scan visits columns 6..10 (upper half) and
// 10..14 (lower half), each drawing rows from its lower edge to row 16,
// ascending and descending in turn.
const struct {
    int column, first, last;
    bool ascending;
} kWedgeColumns[] = {{7, 15, 16, false}, {8, 12, 16, true},  {9, 10, 16, false}, {10, 8, 16, true},
                     {10, 8, 16, true},  {11, 11, 16, false}, {12, 13, 16, true}, {13, 15, 16, false}};

TEST_F(WorldDraw, TerrainCellsFollowTheWedgeScan) {
    WorkDir dir("drawwedge");
    MessageRecorder messages;
    const int n = 24;
    MapFileData m = BasicMap(n);
    m.heightScale = 0.5f;
    m.textures = {{"base/w/a.jpg"}, {"base/w/b.jpg"}};
    std::vector<uint8_t> heights(static_cast<size_t>(n) * n);
    for (int k = 0; k < n * n; ++k) heights[k] = static_cast<uint8_t>((k * 37) % 251);
    const std::string path = WriteWedgeWorld(m, heights);
    CMap map(path.c_str());
    ASSERT_TRUE(messages.Messages().empty()) << messages.Messages()[0].second;
    map.camera->Set(330, 50, 330, 330, 50, 400, 0, 1, 0);

    std::vector<GridPoint> expected;
    for (const auto& column : kWedgeColumns) {
        if (column.ascending) {
            for (int r = column.first; r <= column.last; ++r)
                for (const GridPoint& p : CellCorners(column.column, r, true)) expected.push_back(p);
        } else {
            for (int r = column.last; r >= column.first; --r)
                for (const GridPoint& p : CellCorners(column.column, r, false)) expected.push_back(p);
        }
    }
    ASSERT_EQ(expected.size(), 44u * 6u);

    TopView view(n * 32.0f);
    Clear();
    const auto polygons = CapturePolygons([&] { map.DrawTerrain(); });
    ASSERT_EQ(polygons.size() * 3, expected.size());
    for (size_t t = 0; t < polygons.size(); ++t) {
        ASSERT_EQ(polygons[t].size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            const GridPoint& p = expected[t * 3 + k];
            const FeedbackVertex& v = polygons[t][k];
            SCOPED_TRACE(testing::Message() << "triangle " << t << " corner " << k << " point " << p.i << "," << p.j);
            ASSERT_NEAR(view.X(v), p.i * 32.0f, 0.01f);
            ASSERT_NEAR(view.Z(v), p.j * 32.0f, 0.01f);
            // Height: the truncated grid height (window depth 0.5 - 0.01 y / 2000).
            ASSERT_NEAR((0.5f - v.z) * 200000.0f, static_cast<float>(map.GridHeight(p.i, p.j)), 0.05f);
            const float grey = static_cast<float>((3 * p.i + 7 * p.j) % 256) / 255.0f;
            ASSERT_NEAR(v.r, grey, 1e-3);
            ASSERT_NEAR(v.g, grey, 1e-3);
            ASSERT_NEAR(v.b, grey, 1e-3);
            // The texture repeats 256 times across the map.
            ASSERT_NEAR(v.s, 256.0f * p.i / n, 1e-2);
            ASSERT_NEAR(v.t, 256.0f * p.j / n, 1e-2);
        }
    }
}

TEST_F(WorldDraw, CellsOutsideTheGridAreSkipped) {
    WorkDir dir("drawedge");
    MessageRecorder messages;
    const int n = 16;
    MapFileData m = BasicMap(n);
    m.viewDistance = 30.0f;
    m.viewHalfAngle = 0.8f;
    const std::string path = WriteWedgeWorld(m, Flat(n, 10));
    CMap map(path.c_str());
    TopView view(n * 32.0f);
    const struct {
        CVector eye, target;
        float distance;
        size_t triangles;  // 0: none, 1: some
    } cases[] = {
        {CVector(20, 50, 20), CVector(60, 50, 50), 30, 1},         // from the corner, past both edges
        {CVector(480, 50, 250), CVector(600, 50, 250), 30, 1},     // from the far edge, mostly outside
        {CVector(-200, 50, 250), CVector(-300, 50, 250), 30, 0},   // outside, looking away
        {CVector(1e7f, 50, 1e7f), CVector(1e7f + 1, 50, 1e7f), 30, 0},
        {CVector(-1e9f, 50, 300), CVector(1e9f, 50, 300), 30, 0},  // far away, looking at the map
        // A wedge reaching a billion cells each way: every cell of the grid,
        // the column where the halves meet twice.
        {CVector(250, 50, 250), CVector(250, 50, 300), 1e9f, 2 * 15 * 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.x << "," << c.eye.z);
        map.camera->Set(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, 0, 1, 0);
        map.viewDistance = c.distance;
        map.viewBackOffset = c.distance > 100 ? c.distance : 1.5f;
        map.viewHalfAngle = c.distance > 100 ? 1.0f : 0.5f;
        const auto polygons = CapturePolygons([&] { map.DrawTerrain(); });
        if (c.triangles <= 1) {
            EXPECT_EQ(polygons.size() >= 1, c.triangles == 1);
        } else {
            EXPECT_GE(polygons.size(), c.triangles);
            EXPECT_LE(polygons.size(), c.triangles + 2 * 15);
        }
        for (const auto& polygon : polygons)
            for (const auto& v : polygon) {
                ASSERT_GE(view.X(v), -0.01f);
                ASSERT_LE(view.X(v), (n - 1) * 32.0f + 0.01f);
                ASSERT_GE(view.Z(v), -0.01f);
                ASSERT_LE(view.Z(v), (n - 1) * 32.0f + 0.01f);
            }
    }
}

TEST_F(WorldDraw, AWedgeWithoutWidthDrawsNothingAndLeavesTheTextureScaled) {
    WorkDir dir("drawflat");
    MessageRecorder messages;
    const int n = 16;
    MapFileData m = BasicMap(n);
    m.viewHalfAngle = 0.0f;
    m.viewBackOffset = 0.0f;
    m.water = true;
    m.waterPicture = "base/w/water.jpg";
    m.meshFiles = {"base/w/wall.3ds"};
    ThreeDsModel wall;
    wall.objects.push_back(Wall("wall", 40, 40, ""));
    ASSERT_TRUE(Write3dsFile("base/w/wall.3ds", wall));
    m.shadowMode = 0;
    const std::string path = WriteWorld(m, Flat(n, 10), Flat(n, 0), {{0, CVector(256, 0, 300)}});
    CMap map(path.c_str());
    map.camera->Set(256, 50, 200, 256, 50, 400, 0, 1, 0);
    map.visibleObjects = {0};
    map.visibleCount = 1;
    TopView view(n * 32.0f);
    const auto polygons = CapturePolygons([&] { map.DrawTerrain(); });
    EXPECT_TRUE(polygons.empty());
    GLfloat texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    EXPECT_FLOAT_EQ(texture[0], 256.0f);
    EXPECT_FLOAT_EQ(texture[5], 256.0f);
    EXPECT_FLOAT_EQ(texture[10], 1.0f);
}

// Two textures: 0 with ground fog and wobble, 1 with neither; the left half
// of the map (columns 0..7) uses texture 0.
class FoggedWorld {
public:
    FoggedWorld(bool fog, int height) {
        MapFileData m = BasicMap(kN);
        m.fog = fog;
        m.fogColour[0] = 1.0f;
        m.fogHeight = 100.0f;
        m.textures = {{"base/w/a.jpg", true, true}, {"base/w/b.jpg", false, false}};
        m.shadowMode = 0;
        m.sunAngle = -1.0f;
        std::vector<uint8_t> indices(kN * kN);
        for (int j = 0; j < kN; ++j)
            for (int i = 0; i < kN; ++i) indices[j * kN + i] = i < kN / 2 ? 0 : 1;
        const std::string path = WriteWorld(m, Flat(kN, static_cast<uint8_t>(height)), indices);
        EXPECT_TRUE(WriteShadeCache(m.shadeFile, kN, false, Flat(kN, 255)));
        map = std::make_unique<CMap>(path.c_str());
        // A wedge over the whole map.
        map->viewHalfAngle = 1.0f;
        map->viewDistance = 200.0f;
        map->viewBackOffset = 20.0f;
        map->camera->Set(256, 300, -100, 256, 300, 100, 0, 1, 0);
    }
    static constexpr int kN = 16;
    std::unique_ptr<CMap> map;
};

TEST_F(WorldDraw, GroundFogComesThroughTheFogCoordinate) {
    WorkDir dir("drawfog");
    MessageRecorder messages;
    const struct {
        bool fog;
        int height;
        std::array<int, 3> fogged, plain;
    } cases[] = {
        {true, 0, {255, 0, 0}, {255, 255, 255}},        // full fog at y = 0
        {true, 50, {255, 128, 128}, {255, 255, 255}},   // half way up the layer
        {true, 150, {255, 255, 255}, {255, 255, 255}},  // above the layer
        {false, 0, {255, 255, 255}, {255, 255, 255}},   // the map has no fog
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fog << " " << c.height);
        FoggedWorld world(c.fog, c.height);
        TopView view(FoggedWorld::kN * 32.0f);
        Clear();
        world.map->DrawTerrain();
        const auto fogged = view.Pixel(3.5f * 32, 8.5f * 32);
        const auto plain = view.Pixel(11.5f * 32, 8.5f * 32);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(fogged[k], c.fogged[k], 3) << k;
            EXPECT_NEAR(plain[k], c.plain[k], 3) << k;
        }
        EXPECT_FALSE(glIsEnabled(GL_FOG));
    }
}

TEST_F(WorldDraw, TexturesWobbleOnlyUnderFog) {
    WorkDir dir("drawwobble");
    MessageRecorder messages;
    for (bool fog : {true, false}) {
        SCOPED_TRACE(fog);
        FoggedWorld world(fog, 0);
        SceneClock clock;
        clock.elapsed = 8.0f;
        for (SceneClock* bound : {static_cast<SceneClock*>(nullptr), &clock}) {
            world.map->clock = bound;
            const float e = bound ? 8.0f : 0.0f;
            TopView view(FoggedWorld::kN * 32.0f);
            const auto polygons = CapturePolygons([&] { world.map->DrawTerrain(); });
            ASSERT_FALSE(polygons.empty());
            int wobbled = 0;
            for (const auto& polygon : polygons)
                for (const auto& v : polygon) {
                    const float x = std::round(view.X(v));
                    const float z = std::round(view.Z(v));
                    const float span = FoggedWorld::kN * 32.0f;
                    // Texture 0 covers the cells of columns 0..7.
                    float tx = x;
                    float tz = z;
                    const bool leftCell = polygon[0].x + polygon[1].x + polygon[2].x < 3 * (kTestWindowWidth / 2.0f) - 1;
                    if (fog && leftCell) {
                        tx = x + 100.0f * std::cos(e / 4.0f + x / 20.0f);
                        tz = z + 100.0f * std::sin(e / 4.0f + z / 20.0f);
                        ++wobbled;
                    }
                    ASSERT_NEAR(v.s, 256.0f * tx / span, 2e-2) << x << "," << z;
                    ASSERT_NEAR(v.t, 256.0f * tz / span, 2e-2) << x << "," << z;
                }
            EXPECT_EQ(wobbled > 0, fog);
        }
    }
}

// A column drawn on its own: ascending and descending corner orders, and
// nothing for columns or rows off the grid.
TEST_F(WorldDraw, ColumnsDrawTheirRowsInEitherDirection) {
    WorkDir dir("drawcolumn");
    MessageRecorder messages;
    const int n = 8;
    MapFileData m = BasicMap(n);
    const std::string path = WriteWedgeWorld(m, Flat(n, 0));
    CMap map(path.c_str());
    TopView view(n * 32.0f);
    const struct {
        int a, b, c;
        bool parity;
        std::vector<int> rows;  // in drawing order
    } cases[] = {
        {2, 5, 3, true, {2, 3, 4}},
        {5, 2, 3, false, {4, 3, 2}},
        {-3, 2, 0, true, {0, 1}},
        {4, 40, 6, false, {6, 5, 4}},
        {2, 5, -1, true, {}},
        {2, 5, 7, true, {}},
        {3, 3, 2, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        map.columnParity = c.parity;
        const auto polygons = CapturePolygons([&] { map.DrawColumn(c.a, c.b, c.c); });
        ASSERT_EQ(polygons.size(), 2 * c.rows.size());
        for (size_t k = 0; k < c.rows.size(); ++k) {
            const auto corners = CellCorners(c.c, c.rows[k], c.parity);
            for (int t = 0; t < 2; ++t)
                for (int v = 0; v < 3; ++v) {
                    ASSERT_NEAR(view.X(polygons[2 * k + t][v]), corners[3 * t + v].i * 32.0f, 0.01f);
                    ASSERT_NEAR(view.Z(polygons[2 * k + t][v]), corners[3 * t + v].j * 32.0f, 0.01f);
                }
        }
    }
}

// ---- objects ------------------------------------------------------------------------

// A flat plate (half-size 8 at height 1) and a '*' object only the fogged
// drawing shows.
void WritePlate(const std::string& path) {
    ThreeDsModel plate;
    ThreeDsObject top;
    top.name = "plate";
    top.vertices = {CVector(-8, 1, -8), CVector(8, 1, -8), CVector(8, 1, 8), CVector(-8, 1, 8)};
    top.faces = {{0, 1, 2}, {0, 2, 3}};
    plate.objects.push_back(top);
    ThreeDsObject hidden = top;
    hidden.name = "*under";
    plate.objects.push_back(hidden);
    ASSERT_TRUE(Write3dsFile(path, plate));
}

TEST_F(WorldDraw, ObjectsTakeTheShadeOfTheirPointTimesTheTint) {
    WorkDir dir("drawobjects");
    MessageRecorder messages;
    const int n = 8;
    for (bool fog : {false, true}) {
        SCOPED_TRACE(fog);
        MapFileData m = BasicMap(n);
        m.shadowMode = 0;
        m.fog = fog;
        m.fogHeight = 50.0f;
        m.textures = {{"base/w/a.jpg", false, false}, {"base/w/b.jpg", false, true}};
        m.meshFiles = {"base/w/plate.3ds", "base/w/lamp.3ds"};
        WritePlate("base/w/plate.3ds");
        ThreeDsModel lamp;
        lamp.objects.push_back(LightObject("l", CVector(0, 0, 0), 1, 1, 1, 1));
        ASSERT_TRUE(Write3dsFile("base/w/lamp.3ds", lamp));
        std::vector<uint8_t> indices = Flat(n, 0);
        indices[5 * n + 3] = 1;  // ground fog under the second plate
        const std::string path = WriteWorld(m, Flat(n, 0), indices,
                                            {{0, CVector(2.5f * 32, 0, 4.2f * 32)}, {0, CVector(3.9f * 32, 0, 5.1f * 32)},
                                             {1, CVector(500, 0, 500)}});
        std::vector<uint8_t> shade(3 * n * n, 0);
        shade[4 * n + 2] = 200;                  // red at (2, 4)
        shade[n * n + 4 * n + 2] = 100;          // green
        shade[2 * n * n + 4 * n + 2] = 50;       // blue
        shade[5 * n + 3] = 255;
        shade[n * n + 5 * n + 3] = 255;
        shade[2 * n * n + 5 * n + 3] = 255;
        ASSERT_TRUE(WriteShadeCache(m.shadeFile, n, true, shade));
        CMap map(path.c_str());
        ASSERT_TRUE(map.hasLights);
        map.skyBox->worldTint[1] = 0.5f;
        map.visibleObjects = {0, 1};
        map.visibleCount = 2;
        TopView view(n * 32.0f);
        const auto polygons = CapturePolygons([&] { map.DrawObjects(); });
        // The plates: 2 triangles each, and the '*' object under the fogged one.
        ASSERT_EQ(polygons.size(), fog ? 6u : 4u);
        for (int t = 0; t < 2; ++t) {
            EXPECT_NEAR(polygons[t][0].r, 200 / 255.0f, 1e-3);
            EXPECT_NEAR(polygons[t][0].g, 100 / 255.0f * 0.5f, 1e-3);
            EXPECT_NEAR(polygons[t][0].b, 50 / 255.0f, 1e-3);
            EXPECT_NEAR(view.X(polygons[t][0]), 2.5f * 32 - 8, 0.01f);
        }
        EXPECT_NEAR(polygons[2][0].g, 0.5f, 1e-3);
        EXPECT_NEAR(view.X(polygons[2][0]), 3.9f * 32 - 8, 0.01f);
    }
}

TEST_F(WorldDraw, OnlyObjectsInTheFrustumAreDrawn) {
    WorkDir dir("drawcull");
    MessageRecorder messages;
    const int n = 32;
    MapFileData m = BasicMap(n);
    m.viewDistance = 30.0f;
    m.meshFiles = {"base/w/plate.3ds"};
    WritePlate("base/w/plate.3ds");
    const std::string path = WriteWorld(m, Flat(n, 0), Flat(n, 0),
                                        {{0, CVector(500, 0, 700)},     // ahead
                                         {0, CVector(500, 0, 300)},     // behind
                                         {0, CVector(500, 0, 900)},     // ahead, further
                                         {0, CVector(900, 0, 520)},     // far to the side
                                         {0, CVector(500, 0, 50000)}}); // beyond the far plane
    CMap map(path.c_str());
    map.camera->Set(500, 60, 500, 500, 50, 600, 0, 1, 0);
    map.Draw();
    ASSERT_EQ(map.visibleCount, 2);
    EXPECT_EQ(map.visibleObjects[0], 0);
    EXPECT_EQ(map.visibleObjects[1], 2);
    // The drawing leaves the camera's modelview behind.
    GLfloat drawn[16], looked[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, drawn);
    glLoadIdentity();
    map.camera->Look();
    glGetFloatv(GL_MODELVIEW_MATRIX, looked);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(drawn[k], looked[k], 1e-3) << k;
}

TEST_F(WorldDraw, GroundClampFollowsTheCameraMode) {
    WorkDir dir("drawclamp");
    MessageRecorder messages;
    const int n = 16;
    MapFileData m = BasicMap(n);
    const std::string path = WriteWorld(m, Flat(n, 40), Flat(n, 0));
    CMap map(path.c_str());
    const struct {
        int mode;
        CVector eye;
        float eyeY, targetY;  // after the clamp; the target starts at y = 100
    } cases[] = {
        {1, CVector(200, 10, 200), 60, 150},   // below: up to ground + 20, target moved alike
        {1, CVector(200, 300, 200), 60, -140},  // above: down to ground + 20
        {0, CVector(200, 10, 200), 60, 150},   // below: lifted
        {0, CVector(200, 300, 200), 300, 100},  // above: untouched
        {0, CVector(200, 60, 200), 60, 100},
        {1, CVector(10, 300, 200), 20, -180},  // on the outer ring the ground is 0
        {1, CVector(-900, 300, 200), 20, -180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.eye.x << " " << c.eye.y);
        map.camera->Set(c.eye.x, c.eye.y, c.eye.z, c.eye.x + 50, 100, c.eye.z + 50, 0, 1, 0);
        map.camera->groundMode = static_cast<unsigned char>(c.mode);
        map.Draw();
        EXPECT_FLOAT_EQ(map.camera->eye.y, c.eyeY);
        EXPECT_FLOAT_EQ(map.camera->target.y, c.targetY);
        EXPECT_FLOAT_EQ(map.camera->eye.x, c.eye.x);
        EXPECT_FLOAT_EQ(map.camera->target.x, c.eye.x + 50);
    }
}

TEST_F(WorldDraw, WaterIsASheetOfThirtyStripsAroundTheEye) {
    WorkDir dir("drawwater");
    MessageRecorder messages;
    const int n = 16;
    MapFileData m = BasicMap(n);
    m.water = true;
    m.waterPicture = "base/w/water.jpg";
    const std::string path = WriteWorld(m, Flat(n, 0), Flat(n, 0));
    CMap map(path.c_str());
    map.camera->Set(3000, 50, 4000, 3000, 50, 4100, 0, 1, 0);
    OrthoBox box(-10000, 10000, -10000, 10000, 10000);
    glPushMatrix();
    const GLfloat m2[16] = {1, 0, 0, 0, 0, 0, 0.01f, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    glLoadMatrixf(m2);
    const auto polygons = CapturePolygons([&] { map.DrawWater(); });
    glPopMatrix();
    ASSERT_EQ(polygons.size(), 30u * 29u * 2u);
    float low = 1e9f, high = -1e9f, west = 1e9f, east = -1e9f, south = 1e9f, north = -1e9f;
    for (const auto& p : polygons)
        for (const auto& v : p) {
            const float x = static_cast<float>(box.X(v));
            const float z = static_cast<float>(box.Y(v));
            const float y = static_cast<float>(box.Z(v)) * 100.0f;
            low = std::min(low, y);
            high = std::max(high, y);
            west = std::min(west, x);
            east = std::max(east, x);
            south = std::min(south, z);
            north = std::max(north, z);
            ASSERT_NEAR(v.a, 0.985f, 1e-3);
        }
    EXPECT_GE(low, 6.0f - 0.1f);
    EXPECT_LE(high, 14.0f + 0.1f);
    EXPECT_NEAR(west, 3000 - 2100, 0.5);
    EXPECT_NEAR(east, 3000 - 2100 + 140 * 29, 0.5);
    EXPECT_NEAR(south, 4000 - 2100, 0.5);
    EXPECT_NEAR(north, 4000 - 1960 + 140 * 29, 0.5);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// ---- the sun -------------------------------------------------------------------------

class SunWorld {
public:
    // A flat map of 64 x 64 points at height 0 (or with a hill) and the
    // wall meshes for the occlusion tests.
    explicit SunWorld(float sunAngle, bool hill = false) {
        const int n = 64;
        MapFileData m = BasicMap(n);
        m.shadowMode = 0;
        m.sunAngle = sunAngle;
        m.meshFiles = {"base/w/wall.3ds", "base/w/glow.3ds", "base/w/leaf.3ds"};
        ThreeDsModel wall;
        wall.objects.push_back(Wall("wall", 40, 40, ""));
        EXPECT_TRUE(Write3dsFile("base/w/wall.3ds", wall));
        ThreeDsModel glow;
        glow.objects.push_back(Wall("%glow", 40, 40, ""));
        EXPECT_TRUE(Write3dsFile("base/w/glow.3ds", glow));
        // The leaf's mask is dark (opaque) where u < 0.5, that is toward -z.
        std::vector<uint8_t> mask(16 * 16 * 3, 255);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                for (int k = 0; k < 3; ++k) mask[(y * 16 + x) * 3 + k] = 0;
        EXPECT_TRUE(WriteJpeg("base/w/@eaf.jpg", 16, 16, 3, mask.data(), 100));
        meshfix::WriteFlatJpeg("base/w/leaf.jpg", 16, 16, 0, 200, 0);
        ThreeDsModel leaf;
        leaf.objects.push_back(Wall("%%leaf", 40, 40, "w/leaf.jpg"));
        EXPECT_TRUE(Write3dsFile("base/w/leaf.3ds", leaf));
        std::vector<uint8_t> heights = Flat(n, 0);
        if (hill)
            for (int j = 0; j < n; ++j) heights[j * n + 40] = 200;
        const std::string path = WriteWorld(m, heights, Flat(n, 0),
                                            {{0, CVector(1000, 0, 1000)}, {1, CVector(1000, 0, 1200)},
                                             {2, CVector(1000, 0, 1400)}});
        map = std::make_unique<CMap>(path.c_str());
        map->visibleObjects = {0, 1, 2};
        map->visibleCount = 3;
    }
    std::unique_ptr<CMap> map;
};

TEST_F(WorldDraw, SunVisibility) {
    WorkDir dir("drawsun");
    MessageRecorder messages;
    // Below the horizon on the far side: hidden whatever else.
    for (float angle : {-3.18f, -1.0f, -0.4f}) {
        SunWorld world(angle);
        EXPECT_EQ(world.map->SunVisibility(), -200.0f) << angle;
    }
    // A high sun is only tested against objects.
    {
        SunWorld world(1.2f);
        world.map->camera->Set(500, 30, 500, 600, 30, 500, 0, 1, 0);
        world.map->skyBox->sunPosition = CVector(std::cos(1.2f) * 100, std::sin(1.2f) * 100, 0);
        EXPECT_EQ(world.map->SunVisibility(), 10000.0f);
        // Behind the plain wall (x = 1000, y 0..80, z 960..1040).
        world.map->camera->Set(990, 20, 1000, 1100, 20, 1000, 0, 1, 0);
        EXPECT_EQ(world.map->SunVisibility(), -200.0f);
    }
    // A low sun over flat ground: the smallest clearance is just before the
    // eye, where the ray has climbed sin(0.2) over one unit.
    {
        SunWorld world(0.2f);
        world.map->camera->Set(500, 30, 500, 600, 30, 500, 0, 1, 0);
        world.map->skyBox->sunPosition = CVector(std::cos(0.2f) * 100, std::sin(0.2f) * 100, 0);
        EXPECT_NEAR(world.map->SunVisibility(), 30.0f + std::sin(0.2f), 1e-3);
    }
    // A ridge at x = 1280 toward the sun, higher than the ray there.
    {
        SunWorld world(0.2f, true);
        world.map->camera->Set(1100, 30, 500, 1200, 30, 500, 0, 1, 0);
        world.map->skyBox->sunPosition = CVector(std::cos(0.2f) * 100, std::sin(0.2f) * 100, 0);
        EXPECT_EQ(world.map->SunVisibility(), -10.0f);
    }
}

TEST_F(WorldDraw, CutOutsBlockTheSunOnlyWhereTheirMaskIsOpaque) {
    WorkDir dir("drawcutout");
    MessageRecorder messages;
    SunWorld world(0.0f);
    world.map->skyBox->sunPosition = CVector(100, 0, 0);
    const struct {
        float z;
        bool blocked;
    } cases[] = {
        {1000 - 20, true},   // plain wall
        {1000 + 20, true},
        {1200 - 20, false},  // glowing: never
        {1200 + 20, false},
        {1400 - 24, true},   // cut-out, opaque half (u 0.2)
        {1400 + 24, false},  // cut-out, clear half (u 0.8)
        {1100, false},       // between the walls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        world.map->camera->Set(900, 40, c.z, 1000, 40, c.z, 0, 1, 0);
        EXPECT_EQ(world.map->SunBlockedByObjects(), c.blocked);
    }
}

TEST_F(WorldDraw, LensFlareGlowDimsWithLowClearance) {
    WorkDir dir("drawflare");
    MessageRecorder messages;
    SunWorld world(0.0f);
    world.map->visibleCount = 0;
    world.map->skyBox->sunPosition = CVector(100, 0, 0);
    // Eye 5 above flat ground looking at the sun: clearance 5, brightness 0.5.
    world.map->camera->Set(500, 5, 500, 501, 5, 500, 0, 1, 0);
    ASSERT_FLOAT_EQ(world.map->SunVisibility(), 5.0f);
    OrthoBox box(-200, 200, -150, 150, 500);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(-500, -5, -500);  // eye space = world - eye, unrotated
    const auto polygons = CapturePolygons([&] { world.map->DrawLensFlare(); });
    glPopMatrix();
    // Glow then four rings: corners of each square sprite around its centre.
    const struct {
        float x, size, grey;
    } sprites[] = {{100, 35, 0.5f}, {5, 0.5f, 1}, {7, 1, 1}, {9, 0.5f, 1}, {11, 0.4f, 1}};
    std::vector<FeedbackVertex> corners;
    for (const auto& p : polygons)
        for (const auto& v : p) corners.push_back(v);
    ASSERT_FALSE(corners.empty());
    size_t next = 0;
    for (const auto& s : sprites) {
        SCOPED_TRACE(s.x);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        int count = 0;
        for (; next < corners.size() && std::fabs(box.X(corners[next]) - s.x) <= s.size + 0.01f; ++next, ++count) {
            minX = std::min(minX, static_cast<float>(box.X(corners[next])));
            maxX = std::max(maxX, static_cast<float>(box.X(corners[next])));
            minY = std::min(minY, static_cast<float>(box.Y(corners[next])));
            maxY = std::max(maxY, static_cast<float>(box.Y(corners[next])));
            EXPECT_NEAR(corners[next].r, s.grey, 1e-3);
        }
        EXPECT_GE(count, 4);
        EXPECT_NEAR(minX, s.x - s.size, 0.01f);
        EXPECT_NEAR(maxX, s.x + s.size, 0.01f);
        EXPECT_NEAR(minY, -s.size, 0.01f);
        EXPECT_NEAR(maxY, s.size, 0.01f);
    }
    EXPECT_EQ(next, corners.size());
    // A sun hidden below the far horizon draws no flare.
    world.map->skyBox->sunAngle = -1.0f;
    EXPECT_TRUE(CapturePolygons([&] { world.map->DrawLensFlare(); }).empty());
}

}  // namespace
