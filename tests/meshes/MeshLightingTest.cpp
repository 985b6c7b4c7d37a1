// Baked lighting: vertex-colour files and light-map files read into a mesh.
#include <gtest/gtest.h>

#include <string>

#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "meshes/MeshLightingWriter.h"
#include "support/GLTestContext.h"

namespace {

using namespace meshfix;

std::vector<std::array<float, 3>> Points(int n) {
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < n; ++i) points.push_back({static_cast<float>(i), 0, 0});
    return points;
}

// Objects A (3 vertices, 1 face), a light, B (2 vertices, no faces).
Bytes ThreeObjects() {
    // The light takes index 1, so B is objects[2]. The two meshes have 3 + 2 vertices, which at
    // three floats each makes 60 bytes of colour data.
    return Main({Editor({SimpleObject("A", Points(3), {{0, 1, 2}}),
                         ObjectBlock("lamp", {Light(0, 0, 0)}),
                         ObjectBlock("B", {TriMesh({Vertices(Points(2))})})})});
}

// A file longer than the mesh needs gives the colours it needs, in order;
// what follows them is not read.
TEST(MeshColours, ColoursFollowTheTriangleMeshesInOrder) {
    WorkDir dir("colours");
    MessageRecorder messages;
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("m.3ds", ThreeObjects()).c_str()));
    Bytes file;
    // Float number i holds 0.05 * i, so a value read back tells which place in the file it came
    // from. The 15 floats are exactly what the five vertices need.
    for (int i = 0; i < 15; ++i) file = Cat({file, F32(0.05f * i)});
    // The tails are nothing, one float, two whole colours and 5 bytes that do not divide into
    // floats. None of them may cause a message or a failure.
    for (const Bytes& more : {Bytes{}, F32(0.9f), F32s({0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f}), Bytes(5, 0xFF)}) {
        SCOPED_TRACE(std::to_string(more.size()) + " bytes more");
        messages.Clear();
        // Colours, the light-map flag and the cursor are all moved off their expected values
        // before each load. Without this the results of the previous pass would satisfy the checks
        // below.
        for (MeshObject& o : mesh.objects)
            for (MeshColour& c : o.colours) c = {1.0f, 1.0f, 1.0f};
        mesh.objects[0].faces[0].hasLightMap = 1;
        mesh.NextObject();
        ASSERT_TRUE(mesh.LoadColors(dir.Write("m.col", Cat({file, more})).c_str()));
        EXPECT_TRUE(messages.Messages().empty());
        const MeshObject& a = mesh.objects[0];
        const MeshObject& b = mesh.objects[2];
        EXPECT_FLOAT_EQ(a.colours[0].r, 0.0f);
        // Three floats per vertex in r, g, b order: the green of vertex 1 is float 1 * 3 + 1 = 4,
        // and the blue of vertex 2 is float 8.
        EXPECT_FLOAT_EQ(a.colours[1].g, 0.05f * 4);
        EXPECT_FLOAT_EQ(a.colours[2].b, 0.05f * 8);
        // B starts at float 9, straight after A's three vertices, which shows that the light
        // between them uses up no colours. Its last blue is 9 + 3 + 2 = 14.
        EXPECT_FLOAT_EQ(b.colours[0].r, 0.05f * 9);
        EXPECT_FLOAT_EQ(b.colours[1].b, 0.05f * 14);
        EXPECT_EQ(a.faces[0].hasLightMap, 0);
        EXPECT_EQ(mesh.cursor, &mesh.objects[0]);
    }
}

TEST(MeshColours, MissingOrMismatchedFilesAreReportedAndChangeNothing) {
    WorkDir dir("colourfail");
    MessageRecorder messages;
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("m.3ds", ThreeObjects()).c_str()));
    EXPECT_FALSE(mesh.LoadColors("none.col"));
    // Fatal, because the next check indexes the first message.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].second,
              "Zub Error (Mesh::LoadColors) : vertex-colour file unfound : none.col");
    // 56 bytes are 14 floats where 15 are needed.
    for (size_t bytes : {0u, 56u}) {  // empty, one float short
        messages.Clear();
        EXPECT_FALSE(mesh.LoadColors(dir.Write("bad.col", Bytes(bytes, 0)).c_str()));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_NE(messages.Messages()[0].second.find("the mesh needs 60"), std::string::npos);
    }
    // The rejected files hold zero bytes only, so even a partial copy would turn these from white
    // to 0.
    EXPECT_EQ(mesh.objects[0].colours[0].r, 1.0f);
    EXPECT_EQ(mesh.objects[2].colours[1].b, 1.0f);
}

// Level 0 of a light-map texture as rows of grey values.
std::vector<std::vector<int>> ReadGrey(GLuint texture, int size) {
    // The texture stays bound on return, and callers query its parameters afterwards without
    // binding it again.
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<uint8_t> rgb(static_cast<size_t>(size * size * 3));
    // With the default alignment of 4, the 6-byte rows of a 2 x 2 picture would start 8 bytes
    // apart and no longer match the tightly packed buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::vector<std::vector<int>> rows(static_cast<size_t>(size));
    for (int l = 0; l < size; ++l) {
        for (int j = 0; j < size; ++j) {
            const uint8_t* t = &rgb[static_cast<size_t>((l * size + j) * 3)];
            // All three channels must agree, since only the red one is kept as the grey value.
            EXPECT_TRUE(t[0] == t[1] && t[1] == t[2]);
            rows[static_cast<size_t>(l)].push_back(t[0]);
        }
    }
    return rows;
}

class MeshLightMaps : public testing::Test {
protected:
    // The loaders create textures, so a context must exist first. A fatal failure here keeps the
    // test body from running.
    void SetUp() override { ASSERT_TRUE(EnsureGLTestContext()); }
};

TEST_F(MeshLightMaps, FourByFourPictureIsFilledRightThenColumnThenRowWrap) {
    WorkDir dir("lm4");
    MessageRecorder messages;
    Mesh mesh;
    // Without this flag the per-face texture names stay 0 and the pictures live in shared pages,
    // as the lean mesh further down shows.
    mesh.keepFaceLightMaps = true;  // read back below
    ASSERT_TRUE(mesh.Load(dir.Write("m.3ds", Main({Editor({SimpleObject("w", Points(3), {{0, 1, 2}})})})).c_str()));
    // a0..a3 = 1..4, b0..b2 = 11..13, c0 c1 = 21 22, d0 = 31.
    const Bytes file = Cat({F32s({0.25f, 0.5f, 1.0f}), Bytes{1}, U32(4),
                            Bytes{1, 2, 3, 4, 11, 12, 13, 21, 22, 31}});
    ASSERT_TRUE(mesh.LoadLightMaps(dir.Write("m.zub", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    const MeshObject& o = mesh.objects[0];
    EXPECT_FLOAT_EQ(o.colours[1].g, 0.5f);
    EXPECT_FLOAT_EQ(o.colours[2].r, 1.0f);
    ASSERT_EQ(o.faces[0].hasLightMap, 1);
    ASSERT_EQ(o.lightMaps.size(), 1u);
    // The last three rows, here 1 to 3, take row 0 from their first unread column on. Row 2 has 21
    // and 22 stored, so its columns 2 and 3 become 3 and 4.
    const std::vector<std::vector<int>> expected = {
        {1, 2, 3, 4}, {11, 12, 13, 4}, {21, 22, 3, 4}, {31, 2, 3, 4}};
    EXPECT_EQ(ReadGrey(o.lightMaps[0], 4), expected);
    GLint filter = 0;
    // Queries the texture that ReadGrey left bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    // Starts at -1 so that a query that writes nothing cannot pass for the width 0 of an undefined
    // level.
    GLint level1 = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(level1, 0);  // no mipmaps
}

TEST_F(MeshLightMaps, EightByEightRowsShowTheExtensionLimits) {
    WorkDir dir("lm8");
    MessageRecorder messages;
    Mesh mesh;
    mesh.keepFaceLightMaps = true;  // read back below
    ASSERT_TRUE(mesh.Load(dir.Write("m.3ds", Main({Editor({SimpleObject("w", Points(3), {{0, 1, 2}})})})).c_str()));
    LightMapObject lm;
    lm.vertexLevels = {1, 1, 1};
    LightMapFace face;
    face.size = 8;
    for (int l = 0; l < 8; ++l) {
        // Row l stores 8 - l texels, 36 in all. The value 10 * l + j names its own row and column,
        // so the expected rows below show where each filled texel was copied from.
        for (int j = 0; j < 8 - l; ++j) face.texels.push_back(static_cast<uint8_t>(10 * l + j));
    }
    lm.faces = {face};
    // The bare name lands in the scratch folder because dir has made it the working folder.
    ASSERT_TRUE(WriteLightMapFile("m.zub", {lm}));
    ASSERT_TRUE(mesh.LoadLightMaps("m.zub"));
    const auto rows = ReadGrey(mesh.objects[0].lightMaps[0], 8);
    // Row 0 as read.
    EXPECT_EQ(rows[0], (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Row 2: last read column 5, extended 2 to the right, then the two last
    // columns take column 0.
    EXPECT_EQ(rows[2], (std::vector<int>{20, 21, 22, 23, 24, 25, 20, 20}));
    // Row 4: extended 4, the three last columns take column 0.
    EXPECT_EQ(rows[4], (std::vector<int>{40, 41, 42, 43, 43, 40, 40, 40}));
    // Rows 5, 6, 7 take row 0 from columns 3, 2, 1 on.
    EXPECT_EQ(rows[5], (std::vector<int>{50, 51, 52, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rows[6], (std::vector<int>{60, 61, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rows[7], (std::vector<int>{70, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(MeshLightMaps, FlagsVertexOnlyObjectsAndGlowingObjects) {
    WorkDir dir("lmflags");
    MessageRecorder messages;
    // The outcome differs by name: @lamp takes vertex levels but has no face records in the file,
    // while %glow has its records read and still ends up white and unmapped. The light takes index
    // 2, so %glow is objects[3].
    const Bytes model = Main({Editor({
        SimpleObject("plain", Points(3), {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}}),
        SimpleObject("@lamp", Points(3), {{0, 1, 2}}),
        ObjectBlock("light", {Light(0, 0, 0)}),
        SimpleObject("%glow", Points(3), {{0, 1, 2}}),
    })});
    Mesh mesh;
    mesh.keepFaceLightMaps = true;  // read back below
    ASSERT_TRUE(mesh.Load(dir.Write("m.3ds", model).c_str()));
    // Section 1: 9 levels. Section 2: plain's three faces (flag 0; flag 2;
    // a 1 x 1 picture), nothing for @lamp, one 2 x 2 picture for %glow.
    const Bytes file = Cat({F32s({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}),
                            Bytes{0}, Bytes{2}, Bytes{1}, U32(1), Bytes{77},
                            Bytes{1}, U32(2), Bytes{5, 6, 7}});
    ASSERT_TRUE(mesh.LoadLightMaps(dir.Write("m.zub", file).c_str()));
    // This also proves the byte count: had @lamp been expected to have a face record, the reader
    // would have run out of step with the file.
    EXPECT_TRUE(messages.Messages().empty());
    const MeshObject& plain = mesh.objects[0];
    EXPECT_EQ(plain.faces[0].hasLightMap, 0);
    EXPECT_EQ(plain.faces[1].hasLightMap, 2);  // kept, drawn by vertex colour
    EXPECT_EQ(plain.faces[2].hasLightMap, 1);
    // Pictures are indexed by face, so the one for face 2 is at index 2 even though faces 0 and 1
    // have none.
    EXPECT_EQ(ReadGrey(plain.lightMaps[2], 1), (std::vector<std::vector<int>>{{77}}));
    const MeshObject& lamp = mesh.objects[1];
    // The levels run on across objects: plain takes the first three, so the third vertex of @lamp
    // gets the sixth, 0.6.
    EXPECT_FLOAT_EQ(lamp.colours[2].r, 0.6f);
    EXPECT_TRUE(lamp.lightMaps.empty());
    EXPECT_EQ(lamp.faces[0].hasLightMap, 0);
    const MeshObject& glow = mesh.objects[3];
    EXPECT_EQ(glow.colours[0].r, 1.0f);  // values read, then white
    EXPECT_EQ(glow.colours[2].g, 1.0f);
    EXPECT_EQ(glow.faces[0].hasLightMap, 0);
    // Three texels are stored for size 2; the fourth is taken from row 0, column 1, which gives 6.
    EXPECT_EQ(ReadGrey(glow.lightMaps[0], 2), (std::vector<std::vector<int>>{{5, 6}, {7, 6}}));

    // Without the faces' own textures: the page holds plain's picture, and
    // neither it nor the glowing object (never drawn with its light map)
    // has a texture of its own.
    Mesh lean;
    // Loads the two files written above, which are still in the working folder.
    ASSERT_TRUE(lean.Load("m.3ds"));
    ASSERT_TRUE(lean.LoadLightMaps("m.zub"));
    ASSERT_EQ(lean.lightMapPages.size(), 1u);
    const MeshObject& leanPlain = lean.objects[0];
    // There is still one entry per face, with 0 where no texture was made.
    ASSERT_EQ(leanPlain.lightMaps.size(), 3u);
    EXPECT_EQ(leanPlain.lightMaps[2], 0u);
    EXPECT_EQ(lean.objects[3].lightMaps, std::vector<GLuint>{0u});
    const MeshLightMapTile& tile = leanPlain.lightMapTiles[2];
    ASSERT_EQ(tile.page, 0);
    GLint page = 0;
    glBindTexture(GL_TEXTURE_2D, lean.lightMapPages[0]);
    // The page size is asked of GL rather than assumed. Only the width is read, and ReadGrey uses
    // it for both sides, so the page has to be square.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &page);
    const auto pageRows = ReadGrey(lean.lightMapPages[0], page);
    // The tile start is stored as a fraction of the page. Multiplying by the page size and
    // dropping the fraction gives the texel column, and the next line does the same for the row.
    const auto x = static_cast<size_t>(tile.st[0] * static_cast<float>(page));
    const auto y = static_cast<size_t>(tile.st[1] * static_cast<float>(page));
    EXPECT_EQ(pageRows[y][x], 77);
}

TEST_F(MeshLightMaps, DamagedFilesAreReportedWithoutReadingPastThem) {
    WorkDir dir("lmbad");
    MessageRecorder messages;
    const Bytes model = Main({Editor({SimpleObject("a", Points(3), {{0, 1, 2}, {0, 2, 1}}),
                                      SimpleObject("b", Points(3), {{0, 1, 2}})})});
    // The cuts below rely on these offsets: levels in bytes 0 to 23, flag of a's face 0 at 24, its
    // size at 25 to 28, its texels at 29 to 31, the 0 flag of face 1 at 32, then b's record from
    // 33 to 47.
    const Bytes whole = Cat({F32s({1, 1, 1, 1, 1, 1}), Bytes{1}, U32(2), Bytes{9, 9, 9}, Bytes{0},
                             Bytes{1}, U32(4), Bytes(10, 50)});
    // The problem text is both the trace label and the part the message must contain. The two
    // flags tell whether face 0 of a and of b still has its light map after the failed load.
    struct Case {
        Bytes file;
        const char* problem;
        bool firstMapped;
        bool secondMapped = false;
    };
    // Cutting at 24 leaves no flag byte, at 30 just one of three texels, and one byte off the end
    // leaves b nine of ten. The last two cases announce huge sizes with no texels behind them, and
    // the size itself must be refused.
    const Case cases[] = {
        {Bytes(20, 0), "the vertex levels alone need 24", false},
        {Bytes(whole.begin(), whole.begin() + 24), "ends before face 0 of object \"a\"", false},
        {Bytes(whole.begin(), whole.begin() + 30), "light map of face 0 of object \"a\" is cut short", false},
        {Bytes(whole.begin(), whole.end() - 1), "light map of face 0 of object \"b\" is cut short", true},
        {Cat({whole, Bytes{0}}), "1 bytes more than the mesh needs", true, true},
        {Cat({F32s({1, 1, 1, 1, 1, 1}), Bytes{1}, U32(0xFFFFFFFF)}), "impossible size", false},
        {Cat({F32s({1, 1, 1, 1, 1, 1}), Bytes{1}, U32(1 << 20)}), "impossible size", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        messages.Clear();
        // A new mesh for each case, so flags set by an earlier file cannot carry over.
        Mesh mesh;
        ASSERT_TRUE(mesh.Load(dir.Write("m.3ds", model).c_str()));
        EXPECT_FALSE(mesh.LoadLightMaps(dir.Write("m.zub", c.file).c_str()));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_NE(messages.Messages()[0].second.find(c.problem), std::string::npos)
            << messages.Messages()[0].second;
        // Failure does not undo finished work: when b's picture is cut short a keeps its map, and
        // with one surplus byte both are kept although the load returns false.
        EXPECT_EQ(mesh.objects[0].faces[0].hasLightMap, c.firstMapped ? 1 : 0);
        EXPECT_EQ(mesh.objects[1].faces[0].hasLightMap, c.secondMapped ? 1 : 0);
    }
    messages.Clear();
    Mesh mesh;
    // The model file from the loop is still in the folder, so only the light-map file is absent
    // here.
    ASSERT_TRUE(mesh.Load("m.3ds"));
    EXPECT_FALSE(mesh.LoadLightMaps("missing.zub"));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].second,
              "Zub Error (Mesh::LoadLightMaps) : light-map file unfound : missing.zub");
}

}  // namespace
