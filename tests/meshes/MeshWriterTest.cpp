// The format writers: what they write reads back through the loaders, and
// models that do not fit the formats are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "meshes/Mdk.h"
#include "meshes/MdkWriter.h"
#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "meshes/MeshLightingWriter.h"
#include "meshes/MeshWriter.h"
#include "support/GLTestContext.h"

namespace {

using namespace meshfix;

// Builds small models and light maps in memory, runs them through the writers, and checks the
// result either by loading it with Mesh or by comparing raw bytes. The sample model made here
// feeds the .3ds tests: two boxes sharing one material, a spotlight between them, and nodes that
// animate the second box and the light. Refusal tests start from valid data and spoil one thing at
// a time, so a false result can be pinned to that change. The light map and character tests build
// their own data and spell out the expected file contents.
ThreeDsModel SampleModel() {
    ThreeDsModel model;
    ThreeDsObject box;
    box.name = "box";
    box.vertices = {{0, 0, 0}, {1, 2, 3}, {-4, 5, -6}, {7, -8, 9}};
    box.faces = {{0, 1, 2, 7}, {0, 2, 3, 3}};
    box.material = "wood.jpg";
    box.texCoords = {{0, 0}, {1, 0}, {0.5f, 1}, {0.25f, 0.75f}};
    ThreeDsObject lamp;
    lamp.name = "lamp";
    lamp.isLight = true;
    lamp.light.position = {1, 10, 2};
    lamp.light.colour[0] = 0.5f;
    lamp.light.spot = true;
    lamp.light.target = {1, 10, 7};
    lamp.light.hotspot = 20;
    lamp.light.falloff = 40;
    ThreeDsObject lid = box;
    lid.name = "lid";
    lid.material = "wood.jpg";
    model.objects = {box, lamp, lid};
    ThreeDsNode node;
    node.name = "lid";
    node.positions = {{0, {0, 1, 0}}, {10, {0, 2, 0}}, {20, {0, 3, 0}}, {30, {0, 4, 0}}};
    node.rotations = {{0, 0, {0, 1, 0}}, {10, 0.5f, {0, 1, 0}}, {20, 0.5f, {1, 0, 0}},
                      {30, 0.5f, {0, 0, 1}}};
    ThreeDsNode spot;
    spot.name = "lamp";
    spot.spotlight = true;
    spot.positions = {{0, {1, 10, 2}}};
    model.nodes = {node, spot};
    return model;
}

TEST(MeshWriter, ThreeDsReadsBackInShowAxes) {
    ASSERT_TRUE(EnsureGLTestContext());
    WorkDir dir("write3ds");
    MessageRecorder messages;
    WriteFlatJpeg("base/wood.jpg", 4, 4, 90, 60, 30);
    const ThreeDsModel model = SampleModel();
    ASSERT_TRUE(Write3dsFile("models/sample.3ds", model));
    Mesh mesh;
    ASSERT_TRUE(mesh.Load("models/sample.3ds"));
    EXPECT_TRUE(messages.Messages().empty());
    // Fatal on a mismatch, because objects 0 to 2 are indexed below.
    ASSERT_EQ(mesh.objectCount, 3);
    const MeshObject& box = mesh.objects[0];
    EXPECT_STREQ(box.name, "box");
    ASSERT_EQ(box.vertexCount, 4);
    // The tolerance is zero: the coordinates are small whole numbers that a float holds exactly,
    // so any axis swap or sign change made on writing must be undone exactly on reading.
    for (size_t i = 0; i < 4; ++i) ExpectNear(box.vertices[i], model.objects[0].vertices[i], 0.0f);
    ASSERT_EQ(box.faceCount, 2);
    EXPECT_EQ(box.faces[1].c, 3);
    EXPECT_EQ(box.faces[1].edgeFlags, 3);
    EXPECT_EQ(box.texCoords[3].v, 0.75f);
    EXPECT_EQ(mesh.materialCount, 1);
    EXPECT_STREQ(mesh.materials[0].path, "base/wood.jpg");
    // The lid names the same picture as the box, so both must point at material 0 instead of each
    // getting an entry of its own.
    EXPECT_EQ(mesh.objects[2].material, 0);

    const MeshObject& lamp = mesh.objects[1];
    EXPECT_EQ(lamp.type, kMeshObjectLight);
    ExpectNear(lamp.lightPosition, CVector(1, 10, 2), 0.0f);
    ExpectNear(lamp.spotTarget, CVector(1, 10, 7), 0.0f);
    // The range is the distance from the light to its target: from (1, 10, 2) to (1, 10, 7) only z
    // differs, by 5.
    EXPECT_FLOAT_EQ(lamp.spotRange, 5.0f);
    EXPECT_EQ(lamp.lightColour[0], 0.5f);
    EXPECT_EQ(lamp.hotspot, 20.0f);
    EXPECT_EQ(lamp.falloff, 40.0f);
    EXPECT_EQ(mesh.lightCount, 1);
    EXPECT_EQ(lamp.positionTrack.keyCount, 1u);

    const MeshObject& lid = mesh.objects[2];
    ASSERT_EQ(lid.positionTrack.keyCount, 4u);
    ExpectNear(lid.positionTrack.keys[3], CVector(0, 4, 0), 0.0f);
    EXPECT_EQ(lid.positionTrack.frames[3], 30);
    ASSERT_EQ(lid.rotationTrack.keyCount, 4u);
    // Rotation keys add up. The four keys turn by 0, then 0.5 radians about y, x and z in turn, so
    // the last one holds 0.5 radians on each axis, about 28.649 degrees. The short value 3.1415
    // matters: full pi gives about 28.648, which is further off than the 1e-4 allowed.
    const float degrees = static_cast<float>(0.5f * 180.0f / 3.1415);
    ExpectNear(lid.rotationTrack.keys[3], CVector(degrees, degrees, degrees), 1e-4f);
    EXPECT_TRUE(mesh.animated);
    EXPECT_EQ(mesh.minFrame, 0);
    EXPECT_EQ(mesh.maxFrame, 30);
}

// The ids of the chunks directly inside [from, end) of the bytes.
std::vector<uint16_t> ChildIds(const Bytes& b, size_t from, size_t end) {
    std::vector<uint16_t> ids;
    // A chunk starts with a 2-byte id and a 4-byte length, both little-endian. The length counts
    // the 6-byte header and any nested chunks, so adding it to the start lands on the next
    // sibling.
    while (from + 6 <= end) {
        const uint16_t id = static_cast<uint16_t>(b[from] | (b[from + 1] << 8));
        // The top byte is widened to unsigned before the shift, as moving it up 24 bits could
        // overflow a signed int.
        const uint32_t length = b[from + 2] | (b[from + 3] << 8) | (b[from + 4] << 16) |
                                (static_cast<uint32_t>(b[from + 5]) << 24);
        ids.push_back(id);
        // A length below 6 cannot cover its own header, and a length of 0 would keep the loop on
        // the same chunk for ever. The id is already recorded by then, so a broken chunk still
        // shows up in the comparison.
        if (length < 6) break;
        from += length;
    }
    return ids;
}

TEST(MeshWriter, ThreeDsLayoutHasMaterialBlocksAndAKeyframer) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Encode3ds(SampleModel(), bytes));
    // Main chunk length is the file length.
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 0x4D4D);
    // Three length bytes are enough for a file below 16 MB, which this small sample is.
    EXPECT_EQ(bytes[2] | (bytes[3] << 8) | (bytes[4] << 16), static_cast<int>(bytes.size()));
    EXPECT_EQ(ChildIds(bytes, 6, bytes.size()), (std::vector<uint16_t>{0x0002, 0x3D3D, 0xB000}));
    // The editor chunk starts at byte 16: 6 bytes of main header, then a version chunk of 6 header
    // bytes and a 4-byte value.
    const size_t editor = 6 + 10;
    const uint32_t editorLength = bytes[editor + 2] | (bytes[editor + 3] << 8);
    // One material block (0xAFFF) serves two objects that share a picture, and the light is an
    // object chunk (0x4000) like the boxes.
    EXPECT_EQ(ChildIds(bytes, editor + 6, editor + editorLength),
              (std::vector<uint16_t>{0x3D3E, 0xAFFF, 0x4000, 0x4000, 0x4000}));
    // The one material block names its texture map.
    const std::string text(bytes.begin(), bytes.end());
    // Id 0xA300 is stored low byte first, so the search text begins with a zero. The explicit
    // length 2 keeps that zero from ending the string.
    const size_t map = text.find(std::string("\x00\xA3", 2));
    ASSERT_NE(map, std::string::npos);
    // Skipping the 6-byte header leads to the name: 8 characters and the closing zero make 9
    // bytes.
    EXPECT_EQ(text.substr(map + 6, 9), std::string("wood.jpg\0", 9));
    // A model without nodes has no keyframer.
    ThreeDsModel still = SampleModel();
    still.nodes.clear();
    ASSERT_TRUE(Encode3ds(still, bytes));
    EXPECT_EQ(ChildIds(bytes, 6, bytes.size()), (std::vector<uint16_t>{0x0002, 0x3D3D}));
}

TEST(MeshWriter, ModelsThatDoNotFitAreRefused) {
    std::vector<uint8_t> bytes;
    ThreeDsModel model = SampleModel();
    model.objects[0].faces[0].b = 4;  // no vertex 4
    EXPECT_FALSE(Encode3ds(model, bytes));
    model = SampleModel();
    model.objects[0].name = std::string(80, 'x');
    EXPECT_FALSE(Encode3ds(model, bytes));
    model = SampleModel();
    // One more than 65535, the largest count that 16 bits can hold.
    model.objects[0].vertices.resize(65536);
    EXPECT_FALSE(Encode3ds(model, bytes));
    model = SampleModel();
    // The explicit length keeps the zero inside the name. Stored as zero-terminated text it would
    // read back as just "a".
    model.nodes[0].name = std::string("a\0b", 3);
    EXPECT_FALSE(Encode3ds(model, bytes));
    // The unspoiled sample still encodes, which shows that the refusals above come from the
    // changes made.
    EXPECT_TRUE(Encode3ds(SampleModel(), bytes));
}

TEST(MeshWriter, LightingFilesHoldExactlyWhatTheReadersTake) {
    std::vector<uint8_t> bytes;
    LightMapObject a;
    a.vertexLevels = {0.5f, 1.0f};
    a.faces = {LightMapFace{2, {1, 2, 3}}, LightMapFace{}};
    LightMapObject b;
    b.vertexLevels = {0.25f};
    b.vertexLitOnly = true;
    b.faces = {LightMapFace{1, {9}}};  // not written
    ASSERT_TRUE(EncodeLightMapFile({a, b}, bytes));
    // The levels of both objects come first, then the faces of the first: a 1 byte, the size 2 and
    // its three texels for the lit face, a single 0 byte for the empty one. The second object adds
    // no face bytes because it is lit by vertex only.
    const Bytes expected = Cat({F32s({0.5f, 1.0f, 0.25f}), Bytes{1}, U32(2), Bytes{1, 2, 3}, Bytes{0}});
    EXPECT_EQ(bytes, expected);
    // Two texels no longer match size 2, which had three above.
    a.faces[0].texels.pop_back();
    EXPECT_FALSE(EncodeLightMapFile({a}, bytes));
    a.faces[0] = LightMapFace{-1, {}};
    EXPECT_FALSE(EncodeLightMapFile({a}, bytes));
}

TEST(MeshWriter, CharacterFiles) {
    WorkDir dir("writemdk");
    const std::vector<CVector> frames = {{1, 2, 3}, {4, 5, 6}};
    ASSERT_TRUE(WriteFramesFile("c/run.frm", 2, 1, frames));
    std::ifstream in("c/run.frm", std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two counts of 4 bytes and six floats, 32 bytes in all, with no other header.
    EXPECT_EQ(written, Cat({U32(2), U32(1), F32s({1, 2, 3, 4, 5, 6})}));
    // 3 times 1 asks for three vectors, but only two are given.
    EXPECT_FALSE(WriteFramesFile("c/bad.frm", 3, 1, frames));
    // Here the counts and the empty list agree, yet a file with no frames is still refused.
    EXPECT_FALSE(WriteFramesFile("c/bad.frm", 0, 0, {}));

    ShdData shd;
    shd.framesPath = "base/c/run.frm";
    shd.folder = "c/";
    shd.modelPath = "base/c/run.3ds";
    shd.fps = 12.5f;
    shd.scale = 0.1f;
    ASSERT_TRUE(WriteShdFile("c/run.shd", shd));
    std::ifstream text("c/run.shd");
    const std::string content((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    // The lone 0 stands where a colour file would be named. The floats are written in short form,
    // so 0.1f must come out as 0.1 and not with its rounding error.
    EXPECT_EQ(content, "[MDK]\nbase/c/run.frm\nc/\nbase/c/run.3ds\n0\n12.5\n0.1\n");
    shd.colourPath = "base/c/run.col";
    ASSERT_TRUE(WriteShdFile("c/lit.shd", shd));
    std::ifstream lit("c/lit.shd");
    const std::string litContent((std::istreambuf_iterator<char>(lit)), std::istreambuf_iterator<char>());
    // With a colour path set, the 0 line becomes a 1 followed by the path. The newlines in the
    // search text make sure it fills a line of its own.
    EXPECT_NE(litContent.find("\n1 base/c/run.col\n"), std::string::npos);
    shd.folder = "two words";
    EXPECT_FALSE(WriteShdFile("c/bad.shd", shd));
    // The folder is made valid again so that the NaN rate is the only reason left to refuse.
    shd.folder = "c/";
    shd.fps = NAN;
    EXPECT_FALSE(WriteShdFile("c/bad.shd", shd));
}

}  // namespace
