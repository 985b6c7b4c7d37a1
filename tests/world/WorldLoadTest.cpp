// Loading terrain worlds: the ".map" token stream in reader order, the raw
// grids, the object set and its light list, the height queries, and what
// happens with missing or broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "display/GLWindow.h"
#include "support/GLTestContext.h"
#include "world/CMap.h"
#include "world/WorldFixtures.h"

namespace {

using namespace worldfix;

// Gives each test a GL context before its body runs. The tests then share one pattern: enter a
// work folder, write a world, damage or replace single files where needed, and construct a CMap,
// whose constructor does all the loading.
class WorldLoad : public testing::Test {
protected:
    void SetUp() override {
        // The threadsafe style starts the test program afresh for a death test instead of only
        // forking, which matters once a GL driver may have threads running. The child repeats the
        // test body up to the death test, so the file setup before it must be repeatable.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A fatal failure in SetUp keeps the test body from running, so no map is built without a
        // context for its textures.
        ASSERT_TRUE(EnsureGLTestContext());
    }
};

// Finds a part anywhere in the text of any recorded message, so a check does not depend on how
// many messages came or in which order.
bool HasMessage(const MessageRecorder& messages, const std::string& part) {
    for (const auto& m : messages.Messages())
        if (m.second.find(part) != std::string::npos) return true;
    return false;
}

// A rock: one wall of half-size 10 standing 10 above its foot.
void WriteRock(const std::string& path) {
    // The wall spans the heights 0 to 20. Its material is empty, so no picture has to be written
    // for it.
    ThreeDsModel rock;
    rock.objects.push_back(Wall("rock", 10, 10, ""));
    ASSERT_TRUE(Write3dsFile(path, rock));
}

// A lamp with three lights: an omni light and two spot lights.
void WriteLamp(const std::string& path) {
    ThreeDsModel lamp;
    lamp.objects.push_back(Wall("post", 5, 5, ""));
    // The last argument decides the kind of light: 0 gives the omni light, while 100 and 40 give
    // spots whose targets lie at heights 50 - 100 = -50 and 20 - 40 = -20.
    lamp.objects.push_back(LightObject("omni", CVector(1, 2, 3), 1, 1, 1, 0));
    lamp.objects.push_back(LightObject("warm", CVector(0, 50, 0), 1.0f, 0.5f, 0.25f, 100));
    lamp.objects.push_back(LightObject("cold", CVector(-4, 20, 6), 0.0f, 0.0f, 1.0f, 40));
    ASSERT_TRUE(Write3dsFile(path, lamp));
}

TEST_F(WorldLoad, WrittenMapLoadsEveryField) {
    WorkDir dir("worldfields");
    MessageRecorder messages;
    MapFileData m = BasicMap(8);
    // Most of these values differ from BasicMap's, so a field that is skipped or read from its
    // neighbour's token shows up in the checks below.
    m.heightScale = 0.5f;
    m.shadowMode = 1;
    m.sunAngle = 0.75f;
    m.viewHalfAngle = 0.4f;
    m.viewDistance = 12.0f;
    m.viewBackOffset = 3.0f;
    m.viewFourth = 7.0f;
    m.water = true;
    m.waterPicture = "base/w/water.jpg";
    m.fog = true;
    m.fogColour[0] = 0.25f;
    m.fogColour[1] = 0.5f;
    m.fogColour[2] = 0.75f;
    m.fogHeight = 40.0f;
    m.textures = {{"base/w/t0.jpg", true, false}, {"base/w/t1.jpg", false, true}, {"base/w/t2.jpg", true, true}};
    m.meshFiles = {"base/w/rock.3ds"};
    WriteRock("base/w/rock.3ds");
    std::vector<uint8_t> heights(64), indices(64);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            // The heights run from 0 to 63 without repeats, so swapping rows and columns would be
            // noticed. The indices stay within 0..2, the valid range for three textures.
            heights[j * 8 + i] = static_cast<uint8_t>(j * 8 + i);
            indices[j * 8 + i] = static_cast<uint8_t>((i + j) % 3);
        }
    const std::string path =
        WriteWorld(m, heights, indices, {{0, CVector(40, 5, 60)}, {0, CVector(100, 7, 120)}});
    CMap map(path.c_str());
    // Indexing the first message is fine here because gtest evaluates the streamed part only when
    // the check fails, that is, when there is at least one message.
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages()[0].second;

    EXPECT_EQ(map.gridSize, 8);
    // Grid points lie 32 world units apart, so point (i, j) sits at x = 32 * i, z = 32 * j; the
    // ground height tests build their coordinates from this.
    EXPECT_EQ(map.cellSize, 32);
    EXPECT_EQ(map.textureRepeat, 128);
    EXPECT_FLOAT_EQ(map.heightScale, 0.5f);
    EXPECT_EQ(map.heights, heights);
    EXPECT_EQ(map.textureIndices, indices);
    // The shade holds three bytes for each of the 8 * 8 grid points.
    EXPECT_EQ(map.shade.size(), 3u * 64u);
    EXPECT_EQ(map.shadowMode, 1);
    EXPECT_EQ(map.shadowFileName, "base/w/w.shd");
    EXPECT_FLOAT_EQ(map.skyBox->sunAngle, 0.75f);
    EXPECT_TRUE(map.skyBox->sunShadowEachFrame);
    EXPECT_FLOAT_EQ(map.viewHalfAngle, 0.4f);
    EXPECT_FLOAT_EQ(map.viewDistance, 12.0f);
    EXPECT_FLOAT_EQ(map.viewBackOffset, 3.0f);
    EXPECT_TRUE(map.waterEnabled);
    EXPECT_TRUE(glIsTexture(map.waterTexture[0]));
    EXPECT_TRUE(map.fogEnabled);
    EXPECT_FLOAT_EQ(map.fogColour[0], 0.25f);
    EXPECT_FLOAT_EQ(map.fogColour[1], 0.5f);
    EXPECT_FLOAT_EQ(map.fogColour[2], 0.75f);
    // The map gives only three fog components; the fourth is set to 1 by the loader.
    EXPECT_FLOAT_EQ(map.fogColour[3], 1.0f);
    EXPECT_FLOAT_EQ(map.fogHeight, 40.0f);
    EXPECT_EQ(map.textureCount, 3);
    const bool wobble[3] = {true, false, true};
    const bool groundFog[3] = {false, true, true};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(map.textureWobble[k], wobble[k]) << k;
        EXPECT_EQ(map.textureGroundFog[k], groundFog[k]) << k;
        EXPECT_TRUE(glIsTexture(map.terrainTextures[k])) << k;
    }
    // The slot after the last texture in use must hold 0, which is never a texture name in GL.
    EXPECT_EQ(map.terrainTextures[3], 0u);
    EXPECT_EQ(map.objectsFileName, "base/w/w.obj");
    ASSERT_EQ(map.objects->objectCount, 2);
    EXPECT_EQ(map.objects->meshCount, 1);
    // The list has one entry per placement, not per mesh: both placements use mesh 0.
    EXPECT_EQ(map.visibleObjects.size(), 2u);
    EXPECT_FALSE(map.hasLights);
    meshfix::ExpectNear(map.camera->eye, CVector(280, 35, 225));
    // The target lies one unit from the eye along +x, so the camera starts out looking level in
    // that direction.
    meshfix::ExpectNear(map.camera->target, CVector(281, 35, 225));
    meshfix::ExpectNear(map.camera->up, CVector(0, 1, 0));
    EXPECT_EQ(map.clock, nullptr);

    // The projection: 45 degrees over the window's aspect, near 2, far 12 * 1400 / 55.
    GLfloat p[16];
    // GL returns the matrix by columns, with p[10] = (f + n) / (n - f) and p[14] = 2fn / (n - f).
    // Dividing p[14] by p[10] - 1 therefore leaves n, and by p[10] + 1 leaves f.
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    const double nearPlane = p[14] / (p[10] - 1.0);
    const double farPlane = p[14] / (p[10] + 1.0);
    EXPECT_NEAR(nearPlane, 2.0, 1e-3);
    // The far plane is about 305.45. The tolerance is wider than for the near plane because p[10]
    // + 1 is only about -0.013, a small difference of nearly equal numbers that magnifies the
    // rounding of the float matrix.
    EXPECT_NEAR(farPlane, 12.0 * 1400.0 / 55.0, 0.05);
    EXPECT_NEAR(p[5] / p[0], static_cast<double>(kTestWindowWidth) / kTestWindowHeight, 1e-4);
    // p[5] is the cotangent of half the vertical angle, about 2.414 for 22.5 degrees; p[0] is the
    // same value divided by the aspect, hence the ratio checked before it.
    EXPECT_NEAR(p[5], 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-4);
    // Ground fog set up at once, from the fog coordinate.
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLint mode = 0, source = 0;
    GLfloat end = 0.0f;
    glGetIntegerv(GL_FOG_MODE, &mode);
    glGetIntegerv(GL_FOG_COORDINATE_SOURCE_EXT, &source);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_EQ(mode, GL_LINEAR);
    EXPECT_EQ(source, GL_FOG_COORDINATE_EXT);
    // The fog ends at the map's fog height, since the fog coordinate and not the eye distance
    // drives it.
    EXPECT_FLOAT_EQ(end, 40.0f);
    // Fog is state of the GL context rather than of the map object, so it is switched off to keep
    // it from reaching later drawing on the same context.
    glDisable(GL_FOG);
}

// Tokens as a person writes them: all on one line, odd spacing, no water
// token after a water flag of 0, no fog tokens after a fog flag of 0, flags
// other than 1 meaning off.
TEST_F(WorldLoad, HandWrittenTokensWithoutWaterOrFog) {
    WorkDir dir("worldtokens");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    m.textures = {{"base/w/t0.jpg"}, {"base/w/t1.jpg"}};
    // Supplies the grids, pictures and placement file that both handwritten maps name; the w.map
    // it also writes is not loaded here. Index 1 is valid because the map has two textures.
    WriteWorld(m, Flat(4, 9), Flat(4, 1));
    // After the texture count comes the fog flag, then for each texture its path, wobble flag and
    // ground fog flag. So "1 2" means wobble on and ground fog off, and "7 1" means the reverse.
    dir.WriteText("base/w/hand.map",
                  "sky base/w/cloud.jpg base/w/dome.jpg   spr base/w/sun.jpg base/w/ring1.jpg "
                  "base/w/ring2.jpg\tbase/w/ring3.jpg base/w/ring4.jpg base/w/glow.jpg map 4 "
                  "base/w/h.raw base/w/i.raw 2.5 shadow 0 base/w/w.shd 0.3 view 0.5 10 2 0 water 0 "
                  "textures 2 0 base/w/t0.jpg 1 2 base/w/t1.jpg 7 1 objects base/w/w.obj meshes 0");
    {
        // The inner block destroys this map before the second one is constructed.
        CMap map("base/w/hand.map");
        EXPECT_FALSE(map.waterEnabled);
        EXPECT_FALSE(map.fogEnabled);
        EXPECT_FLOAT_EQ(map.heightScale, 2.5f);
        EXPECT_EQ(map.shadowMode, 0);
        EXPECT_FALSE(map.skyBox->sunShadowEachFrame);
        EXPECT_FLOAT_EQ(map.skyBox->sunAngle, 0.3f);
        EXPECT_EQ(map.textureCount, 2);
        EXPECT_TRUE(map.textureWobble[0]);
        EXPECT_FALSE(map.textureGroundFog[0]);
        EXPECT_FALSE(map.textureWobble[1]);
        EXPECT_TRUE(map.textureGroundFog[1]);
        EXPECT_EQ(map.objects->meshCount, 0);
        EXPECT_EQ(map.objects->objectCount, 0);
        EXPECT_EQ(map.GridHeight(1, 1), 22);  // 9 * 2.5 = 22.5
        // No cache yet: reported, and the ground stays at full brightness.
        EXPECT_TRUE(HasMessage(messages, "Zub Error (CMap::ReadShadowCache) : base/w/w.shd : shadow file unfound !"));
        // 255 is full brightness, so a missing cache must not leave the ground black.
        for (uint8_t s : map.shade) ASSERT_EQ(s, 255);
    }
    // A water flag other than 1 has no picture token either; line breaks
    // and the label words themselves carry no meaning.
    dir.WriteText("base/w/hand2.map",
                  "a\nbase/w/cloud.jpg\nbase/w/dome.jpg\nb\nbase/w/sun.jpg\nbase/w/ring1.jpg\n"
                  "base/w/ring2.jpg\nbase/w/ring3.jpg\nbase/w/ring4.jpg\nbase/w/glow.jpg\nc\n4\n"
                  "base/w/h.raw\nbase/w/i.raw\n1\nd\n1\nbase/w/w.shd\n1.0\ne\n0.5\n10\n2\n0\nf\n2\n"
                  "g\n1\n3\nbase/w/t0.jpg\n0\n0\nh\nbase/w/w.obj\ni\n0\n");
    // The flags 2 for water and 3 for fog are both off. If the reader took a picture or fog values
    // after them, every later token would shift, and the texture count and placement path below
    // would come out wrong.
    CMap second("base/w/hand2.map");
    EXPECT_FALSE(second.waterEnabled);
    EXPECT_FALSE(second.fogEnabled);
    EXPECT_EQ(second.textureCount, 1);
    EXPECT_EQ(second.objectsFileName, "base/w/w.obj");
}

TEST_F(WorldLoad, ShadowModeSetsThePerFrameFlag) {
    WorkDir dir("worldmodes");
    MessageRecorder messages;
    // Only mode 1 turns on the per-frame sun shadow. Both other valid modes are checked too, so
    // treating the mode as a plain "not zero" would fail on mode 2.
    const struct {
        int mode;
        bool eachFrame;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MapFileData m = BasicMap(4);
        m.shadowMode = c.mode;
        // Each round overwrites the same files; the map of the round before has already been
        // destroyed.
        const std::string path = WriteWorld(m, Flat(4, 0), Flat(4, 0));
        CMap map(path.c_str());
        EXPECT_EQ(map.skyBox->sunShadowEachFrame, c.eachFrame);
        EXPECT_EQ(map.shadowFileName, "base/w/w.shd");
    }
}

TEST_F(WorldLoad, FaultsInTheGridsAreReportedAndLoadingGoesOn) {
    WorkDir dir("worldgrids");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    m.textures = {{"base/w/t0.jpg"}, {"base/w/t1.jpg"}};
    // Writes a sound world first, so that the two grids replaced afterwards are its only faults.
    WriteWorld(m, Flat(4, 7), Flat(4, 1));
    // A height file 10 bytes long, and texture indices 2 and 9 with only two textures.
    dir.Write("base/w/h.raw", meshfix::Bytes(10, 7));
    meshfix::Bytes indices(16, 1);
    // 2 is the smallest index that is out of range with two textures, and so tests the boundary
    // itself; 9 lies well beyond it.
    indices[3] = 2;
    indices[5] = 9;
    dir.Write("base/w/i.raw", indices);
    CMap map("base/w/w.map");
    EXPECT_TRUE(HasMessage(messages, "base/w/h.raw : the height file holds 10 bytes, the grid needs 16"));
    // The first 2 counts the bad indices and the second is the number of textures, so the report
    // sums up the grid instead of giving one message per point.
    EXPECT_TRUE(HasMessage(messages, "base/w/i.raw : 2 texture indices at or above 2"));
    for (int k = 0; k < 16; ++k) {
        // The 10 bytes present are kept and the 6 missing ones read as 0. A bad texture index
        // becomes 0 while its neighbours keep their 1.
        EXPECT_EQ(map.heights[k], k < 10 ? 7 : 0) << k;
        EXPECT_EQ(map.textureIndices[k], (k == 3 || k == 5) ? 0 : 1) << k;
    }
}

TEST_F(WorldLoad, MissingRawFilesAreReportedAndLeaveZeros) {
    WorkDir dir("worldnoraw");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    const std::string path = WriteWorld(m, Flat(4, 7), Flat(4, 0));
    // Removing the file after WriteWorld leaves a map that still names it, so the fault appears
    // only when the grid is read.
    std::filesystem::remove("base/w/h.raw");
    CMap map(path.c_str());
    EXPECT_TRUE(HasMessage(messages, "Zub Error (LoadRawFile) : raw file unfound !"));
    for (uint8_t h : map.heights) EXPECT_EQ(h, 0);
}

TEST_F(WorldLoad, MoreThanFortyTexturesKeepTheStreamInStep) {
    WorkDir dir("world41");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    m.meshFiles = {"base/w/rock.3ds"};
    WriteRock("base/w/rock.3ds");
    WriteWorld(m, Flat(4, 0), Flat(4, 0), {{0, CVector(64, 0, 64)}});
    // The writer refuses more than 40; the reader must cope with them.
    std::string text = MapFileText(m);
    const std::string entry = "base/w/ground.jpg 0 0\n";
    const size_t at = text.find("[textures] 1 0");
    // Without this stop, a label not found would pass npos to replace, which throws.
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of the text searched for. Only the count changes here; the fog flag stays
    // 0.
    text.replace(at, 14, "[textures] 41 0");
    // The search has to follow the replacement, which makes the text longer and moves everything
    // after it.
    const size_t list = text.find(entry);
    // Forty copies in front of the entry already there give the 41 that the count announces.
    for (int k = 0; k < 40; ++k) text.insert(list, entry);
    dir.WriteText("base/w/many.map", text);
    CMap map("base/w/many.map");
    EXPECT_EQ(map.textureCount, 40);
    EXPECT_TRUE(HasMessage(messages, "41 terrain textures, only the first 40 are used"));
    // Shows that the 41st entry was read and dropped. Left unread, its path would pass for the
    // objects label and its first flag for the placement path, giving "0" here.
    EXPECT_EQ(map.objectsFileName, "base/w/w.obj");
    EXPECT_EQ(map.objects->meshCount, 1);
    EXPECT_EQ(map.objects->objectCount, 1);
}

TEST_F(WorldLoad, AnUnknownShadowModeLeavesTheGroundUnshaded) {
    WorkDir dir("worldmode3");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    std::string text;
    WriteWorld(m, Flat(4, 0), Flat(4, 0));
    text = MapFileText(m);
    // Puts the mode into the finished text, so this test does not depend on whether the writer
    // accepts 3.
    text.replace(text.find("[shadow] 1"), 10, "[shadow] 3");
    dir.WriteText("base/w/w.map", text);
    CMap map("base/w/w.map");
    EXPECT_TRUE(HasMessage(messages, "shadow mode 3 is not 0, 1 or 2"));
    // Loading goes on after the report: the per-frame flag is off and the shade stays at full
    // brightness.
    EXPECT_FALSE(map.skyBox->sunShadowEachFrame);
    for (uint8_t s : map.shade) ASSERT_EQ(s, 255);
}

// ---- heights --------------------------------------------------------------------

TEST_F(WorldLoad, GridHeightTruncatesAndIsZeroOutside) {
    WorkDir dir("worldgrid");
    MessageRecorder messages;
    // 3 * 0.5 = 1.5 gives 1, and 3 * -0.5 = -1.5 gives -1 where rounding down would give -2. The
    // case 255 * 2 = 510 shows that the result is not held in a byte.
    const struct {
        float scale;
        uint8_t byte;
        int expected;
    } cases[] = {{0.5f, 3, 1}, {0.5f, 2, 1}, {1.7f, 10, 17}, {-0.5f, 3, -1}, {2.0f, 255, 510}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        MapFileData m = BasicMap(4);
        m.heightScale = c.scale;
        const std::string path = WriteWorld(m, Flat(4, c.byte), Flat(4, 0));
        CMap map(path.c_str());
        EXPECT_EQ(map.GridHeight(0, 0), c.expected);
        EXPECT_EQ(map.GridHeight(3, 3), c.expected);
        // Valid indices are 0 to 3, so -1 and 4 are the first ones outside on each axis. They must
        // give 0, not the height of the nearest edge point.
        for (const auto& outside : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {100, 100}})
            EXPECT_EQ(map.GridHeight(outside.first, outside.second), 0);
    }
}

TEST_F(WorldLoad, GroundHeightOnAndBetweenGridPoints) {
    WorkDir dir("worldground");
    MessageRecorder messages;
    MapFileData m = BasicMap(6);
    m.heightScale = 0.5f;
    std::vector<uint8_t> heights(36);
    // Each point has its own height, and the largest, 10 + 3 * 35 = 115, still fits in a byte.
    for (int k = 0; k < 36; ++k) heights[k] = static_cast<uint8_t>(10 + 3 * k);
    const std::string path = WriteWorld(m, heights, Flat(6, 0));
    CMap map(path.c_str());
    // The height as a float, row by row: h(2, 2) = (10 + 3 * 14) * 0.5 = 26 and h(1, 1) = 15.5,
    // which truncation would turn into 15.
    auto h = [&](int i, int j) { return heights[j * 6 + i] * 0.5f; };
    // Exactly on inner points: the point's own height, not truncated.
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(map.GroundHeight(i * 32.0f, j * 32.0f), h(i, j));
    // Halfway along x or z: the mean of the two points.
    EXPECT_FLOAT_EQ(map.GroundHeight(2.5f * 32, 3 * 32), (h(2, 3) + h(3, 3)) / 2);
    // A neighbour weighs 1 minus its distance in cells, here 0.5. The heights 35 at (2, 3) and 44
    // at (2, 4) give 39.5.
    EXPECT_FLOAT_EQ(map.GroundHeight(2 * 32, 3.5f * 32), (h(2, 3) + h(2, 4)) / 2);
    // A quarter of the way to (3, 2): only that neighbour weighs in (0.25);
    // the diagonal ones are further than one cell.
    EXPECT_NEAR(map.GroundHeight(2.25f * 32, 2 * 32), h(2, 2) + (h(3, 2) - h(2, 2)) * 0.25f, 1e-4);
    // Inside a cell, (u, v) = (2.5, 2.5): the three neighbours (2, 3), (3, 2)
    // and (3, 3) lie sqrt(0.5) away and weigh 1 - sqrt(0.5) each (not
    // normalised); the others lie more than one cell away.
    const float w = 1.0f - std::sqrt(0.5f);
    // The point at the lower corner of the cell is the base; each neighbour adds its difference
    // from that base times its weight.
    const float centre = h(2, 2);
    // With the base 26 the differences are 9, 1.5 and 10.5, so the result is 26 + 0.2929 * 21,
    // about 32.15. Ordinary bilinear interpolation would give the mean of the four corners, 31.25,
    // so it cannot replace this formula without changing heights.
    EXPECT_NEAR(map.GroundHeight(2.5f * 32, 2.5f * 32),
                centre + w * ((h(2, 3) - centre) + (h(3, 2) - centre) + (h(3, 3) - centre)), 1e-3);
}

TEST_F(WorldLoad, GroundHeightIsZeroOnTheOuterRingAndOutside) {
    WorkDir dir("worldring");
    MessageRecorder messages;
    MapFileData m = BasicMap(6);
    // The whole grid is 50 high, ring included, so a 0 below comes from the rule for the edge and
    // not from the data.
    const std::string path = WriteWorld(m, Flat(6, 50), Flat(6, 0));
    CMap map(path.c_str());
    EXPECT_FLOAT_EQ(map.GroundHeight(64, 64), 50.0f);
    const float ring[][2] = {{0, 64},   {5 * 32, 64}, {64, 0},       {64, 5 * 32},  {5.5f * 32, 64},
                             {31, 64},  {-31, 64},    {64, -0.5f},   {-100, -100},  {1e9f, 64},
                             {64, 1e9f}, {-1e9f, 64}, {NAN, 64},     {64, INFINITY}};
    // With 6 points per side only the cells 1 to 4 give a height: x = 31 is still in cell 0, and x
    // = 160 is already point 5. The huge, NaN and infinite values need rejecting before any
    // conversion to int, which is undefined in C++ for values that do not fit.
    for (const auto& p : ring) EXPECT_EQ(map.GroundHeight(p[0], p[1]), 0.0f) << p[0] << " " << p[1];
    // Just inside the ring.
    EXPECT_FLOAT_EQ(map.GroundHeight(32, 32), 50.0f);
    // x = 159.5 is still in cell 4. Its neighbour on the ring is also 50, so there is no
    // difference to add and the result is exactly 50.
    EXPECT_FLOAT_EQ(map.GroundHeight(4 * 32 + 31.5f, 64), 50.0f);
}

// ---- object sets --------------------------------------------------------------------

TEST_F(WorldLoad, TwoPlacementsOfALampGiveSixLights) {
    WorkDir dir("worldlights");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    m.meshFiles = {"base/w/rock.3ds", "base/w/lamp.3ds"};
    WriteRock("base/w/rock.3ds");
    WriteLamp("base/w/lamp.3ds");
    const CVector a(10, 20, 30), b(-100, 0, 500);
    const std::string path =
        WriteWorld(m, Flat(4, 0), Flat(4, 0), {{1, a}, {0, CVector(1, 1, 1)}, {1, b}});
    CMap map(path.c_str());
    const CObjects& objects = *map.objects;
    EXPECT_EQ(objects.objectCount, 3);
    ASSERT_EQ(objects.worldLightCount, 6);
    ASSERT_EQ(objects.worldLights.size(), 6u);
    EXPECT_TRUE(map.hasLights);
    // Lights come in placement order and, within one placement, in mesh order. Each position is
    // the light's own plus the placement's: the fifth is (0, 50, 0) + (-100, 0, 500) = (-100, 50,
    // 500).
    const struct {
        CVector position;
        float r, g, b, range;
    } expected[] = {
        {CVector(1, 2, 3) + a, 1, 1, 1, 0},        {CVector(0, 50, 0) + a, 1, 0.5f, 0.25f, 100},
        {CVector(-4, 20, 6) + a, 0, 0, 1, 40},     {CVector(1, 2, 3) + b, 1, 1, 1, 0},
        {CVector(0, 50, 0) + b, 1, 0.5f, 0.25f, 100}, {CVector(-4, 20, 6) + b, 0, 0, 1, 40},
    };
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const ObjectLight& l = objects.worldLights[k];
        meshfix::ExpectNear(l.position, expected[k].position, 1e-4f);
        EXPECT_FLOAT_EQ(l.colour[0], expected[k].r);
        EXPECT_FLOAT_EQ(l.colour[1], expected[k].g);
        EXPECT_FLOAT_EQ(l.colour[2], expected[k].b);
        // The fixture stores a target and no range, so 100 and 40 must be recovered from the
        // distance between light and target; the omni light keeps 0.
        EXPECT_NEAR(l.range, expected[k].range, 1e-4);
    }
}

TEST_F(WorldLoad, MeshListIsReadEvenWithoutPlacements) {
    WorkDir dir("worldnoplace");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    m.meshFiles = {"base/w/lamp.3ds", "base/w/missing.3ds"};
    WriteLamp("base/w/lamp.3ds");
    const std::string path = WriteWorld(m, Flat(4, 0), Flat(4, 0));
    CMap map(path.c_str());
    EXPECT_EQ(map.objects->meshCount, 2);
    // A mesh that cannot be loaded still takes its slot, so the mesh numbers in the placements
    // keep their meaning.
    ASSERT_EQ(map.objects->meshes.size(), 2u);
    EXPECT_EQ(map.objects->meshes[0]->lightCount, 3);
    EXPECT_EQ(map.objects->meshes[1]->objectCount, 0);  // missing: empty
    EXPECT_EQ(map.objects->objectCount, 0);
    // The loaded lamp has three lights of its own, but the world list is filled per placement and
    // stays empty without one.
    EXPECT_EQ(map.objects->worldLightCount, 0);
    EXPECT_FALSE(map.hasLights);
    EXPECT_TRUE(map.visibleObjects.empty());
}

TEST_F(WorldLoad, PlacementsNamingNoMeshAreLeftOut) {
    WorkDir dir("worldbadindex");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    m.meshFiles = {"base/w/rock.3ds", "base/w/lamp.3ds"};
    WriteRock("base/w/rock.3ds");
    WriteLamp("base/w/lamp.3ds");
    WriteWorld(m, Flat(4, 0), Flat(4, 0));
    // 258 has the low byte 2 (still no mesh); -1 and 2 name none either.
    dir.WriteText("base/w/w.obj", "[objects] 5\n0 1 2 3\n2 0 0 0\n1 4 5 6\n258 0 0 0\n-1 0 0 0\n");
    CMap map("base/w/w.map");
    const CObjects& objects = *map.objects;
    // The kept placements close up: the one at (4, 5, 6) is third in the file and second in the
    // object set, with its mesh index and position moved together.
    ASSERT_EQ(objects.objectCount, 2);
    EXPECT_EQ(objects.meshIndex[0], 0);
    EXPECT_EQ(objects.meshIndex[1], 1);
    meshfix::ExpectNear(objects.positions[1], CVector(4, 5, 6));
    EXPECT_EQ(objects.worldLightCount, 3);
    // Placements are counted from 0 in the message, which names the first bad one and gives the
    // total of those left out.
    EXPECT_TRUE(HasMessage(messages, "Zub Error (CObjects::constructor) : base/w/w.obj : 3 placement(s) left "
                                     "out; placement 1 names mesh 2 of 2 meshes"));
}

TEST_F(WorldLoad, ABrokenPlacementFileKeepsTheWholePlacementsBeforeTheFault) {
    WorkDir dir("worldbrokenplace");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    m.meshFiles = {"base/w/rock.3ds"};
    WriteRock("base/w/rock.3ds");
    WriteWorld(m, Flat(4, 0), Flat(4, 0));
    // The count in the file is only a promise: the first case announces 3 but holds one whole
    // placement, and just that one is kept. A count that cannot be used gives an empty object set,
    // and loading still goes on.
    const struct {
        const char* text;
        int kept;
        const char* message;
    } cases[] = {
        {"[objects] 3\n0 1 2 3\n0 4 5", 1, "truncated, a placement's z is missing"},
        {"[objects] 2\n0 1 2 3\n0 4 x 6", 1, "a placement's y is not a usable number ('x')"},
        {"[objects] lots", 0, "the number of placements is not a whole number"},
        {"[objects] -2", 0, "the number of placements is negative"},
        {"", 0, "truncated, the placement label is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the reports of earlier rounds, so that a match below must come from the file just
        // written.
        messages.Clear();
        dir.WriteText("base/w/w.obj", c.text);
        CMap map("base/w/w.map");
        EXPECT_EQ(map.objects->objectCount, c.kept);
        EXPECT_EQ(map.visibleObjects.size(), static_cast<size_t>(c.kept));
        EXPECT_TRUE(HasMessage(messages, c.message));
    }
}

// ---- files that end the run -------------------------------------------------------

TEST_F(WorldLoad, MissingMapEndsTheRun) {
    WorkDir dir("worldnomap");
    // The constructor ends the process itself, with status 0 although this is an error, so
    // EXPECT_EXIT runs it in a child process. The text is a regular expression matched against the
    // child's error output, which is why the brackets are escaped.
    EXPECT_EXIT(CMap("base/w/none.map"), testing::ExitedWithCode(0),
                "Zub Error \\(CMap::constructor\\) : file unfound !");
}

TEST_F(WorldLoad, MissingPlacementFileEndsTheRun) {
    WorkDir dir("worldnoobj");
    MessageRecorder messages;
    const std::string path = WriteWorld(BasicMap(4), Flat(4, 0), Flat(4, 0));
    // Unlike an empty placement file, which is reported and gives no objects, an absent one ends
    // the run.
    std::filesystem::remove("base/w/w.obj");
    EXPECT_EXIT(CMap(path.c_str()), testing::ExitedWithCode(0),
                "Zub Error \\(CObjects::constructor\\) : file unfound !");
}

TEST_F(WorldLoad, BrokenMapFilesEndTheRunWithTheirReason) {
    WorkDir dir("worldbroken");
    MessageRecorder messages;
    MapFileData m = BasicMap(4);
    WriteWorld(m, Flat(4, 0), Flat(4, 0));
    const std::string good = MapFileText(m);
    // Keeps what comes before the first occurrence. If the text is not found, find returns npos
    // and the whole map is kept unchanged.
    auto cut = [&](const std::string& before) { return good.substr(0, good.find(before)); };
    // Changes only the first occurrence, and the text must be present, since replace throws on
    // npos. That is why the height scale is looked up together with the label after it.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The messages follow the order of the stream and name the class reading at that point:
    // CSkyBox for the sky and sprites, CMap for the grid up to the textures, CObjects for the
    // meshes. A long path of 7 + 300 = 307 characters exceeds the limit of 255.
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "CSkyBox::constructor.*truncated, the sky label is missing"},
        {"cut in the sprites", cut("base/w/ring3.jpg"), "CSkyBox::constructor.*a sprite picture is missing"},
        {"cut before the grid", cut("4 base/w/h.raw"), "CMap::constructor.*the grid size is missing"},
        {"grid size not a number", replaced("[map] 4", "[map] four"), "the grid size is not a whole number"},
        {"grid too small", replaced("[map] 4", "[map] 1"), "the grid size is 1, it must lie between 2 and 4096"},
        {"grid too large", replaced("[map] 4", "[map] 5000"), "the grid size is 5000"},
        {"height scale huge", replaced(" 1\n[shadow]", " 1e30\n[shadow]"), "the height scale .* is out of range"},
        {"negative textures", replaced("[textures] 1", "[textures] -1"), "the number of terrain textures is -1"},
        {"long path", replaced("base/w/w.shd", "base/w/" + std::string(300, 's')),
         "the shade file is longer than 255 characters"},
        {"too many meshes", replaced("[meshes] 0", "[meshes] 300"), "CObjects::constructor.*the number of meshes is 300"},
        {"meshes missing", replaced("[meshes] 0", "[meshes] 2 base/w/a.3ds"), "CObjects::constructor.*a mesh file is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One file name serves all cases. It is rewritten before each child starts, and the parent
        // survives the exit and moves on to the next case.
        dir.WriteText("base/w/broken.map", c.text);
        EXPECT_EXIT(CMap("base/w/broken.map"), testing::ExitedWithCode(0), c.message);
    }
}

}  // namespace
