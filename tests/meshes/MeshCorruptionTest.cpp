// Damaged files: every truncation and many single-byte corruptions of a
// small 3DS file and of a light-map file load without crashing, leave a
// model that is safe to animate and draw, and are reported. (The whole file
// is read into a buffer of its exact size, so a memory checker sees any read
// past the data.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/SceneClock.h"
#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "meshes/MeshLightingWriter.h"
#include "meshes/MeshWriter.h"
#include "support/GLTestContext.h"

namespace {

using namespace meshfix;

// Every kind of chunk the reader understands, with spline floats in a key.
Bytes SampleFile() {
    ThreeDsModel model;
    ThreeDsObject box;
    box.name = "%%box";
    box.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    box.faces = {{0, 1, 2, 7}, {1, 3, 2, 7}};
    // The %% prefix makes the object alpha-tested, which brings in a second picture for the mask.
    // The colon is read as an underscore and the mask has @ for the first letter, hence
    // base/t_x.jpg and base/@_x.jpg in the truncation test.
    box.material = "t:x.jpg";
    box.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    ThreeDsObject lamp;
    lamp.name = "lamp";
    lamp.isLight = true;
    lamp.light.spot = true;
    lamp.light.target = {0, -1, 0};
    model.objects = {box, lamp};
    ThreeDsNode node;
    node.name = "%%box";
    node.positions = {{0, {0, 0, 0}}, {5, {1, 0, 0}}, {10, {2, 0, 0}}, {15, {3, 0, 0}}};
    node.rotations = {{0, 0, {0, 1, 0}}, {15, 1, {0, 1, 0}}};
    model.nodes = {node};
    Bytes bytes;
    EXPECT_TRUE(Encode3ds(model, bytes));
    // A keyframer node with a flagged key, appended inside the main chunk.
    const Bytes extra = Keyframer({Node(0xB002, {NodeName("lamp"),
                                                 PositionTrack({{0, 1, 2, 3, 0x0011, {7, 8}},
                                                                {9, 4, 5, 6}})})});
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    // The appended node lies outside the main chunk until the chunk's length covers it. That
    // length sits in bytes 2 to 5, after the two-byte id, low byte first: 0x0234 is stored as 34
    // 02 00 00.
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    for (int k = 0; k < 4; ++k) bytes[2 + k] = static_cast<uint8_t>(length >> (8 * k));
    return bytes;
}

// The loaded model is consistent: drawing and animating stay inside its
// arrays.
void ExpectSound(const Mesh& mesh) {
    ASSERT_EQ(mesh.objects.size(), mesh.objectCount);
    ASSERT_EQ(mesh.materials.size(), static_cast<size_t>(mesh.materialCount));
    ASSERT_EQ(mesh.lights.size(), static_cast<size_t>(mesh.lightCount));
    for (const MeshObject* light : mesh.lights) {
        // Lights are pointers into mesh.objects, so they hold just as long as that vector is not
        // reallocated; this catches one left pointing elsewhere.
        ASSERT_GE(light, mesh.objects.data());
        ASSERT_LT(light, mesh.objects.data() + mesh.objects.size());
    }
    for (const MeshObject& o : mesh.objects) {
        ASSERT_EQ(o.vertices.size(), o.vertexCount);
        ASSERT_EQ(o.colours.size(), o.vertexCount);
        ASSERT_EQ(o.faces.size(), o.faceCount);
        // The mapping may be longer than the vertex list but not shorter, since a face uses the
        // same index for both.
        ASSERT_GE(o.texCoords.size(), o.vertexCount);
        // Without vertices no index could pass, so such an object may keep its faces.
        if (o.vertexCount > 0) {
            for (const MeshFace& f : o.faces) {
                ASSERT_LT(std::max({f.a, f.b, f.c}), o.vertexCount);
            }
        }
        for (const MeshTrack* t : {&o.positionTrack, &o.rotationTrack}) {
            ASSERT_EQ(t->keys.size(), t->keyCount);
            ASSERT_EQ(t->frames.size(), t->keyCount);
        }
        // With no materials at all the index has nothing to point at, and a value from 0 up is
        // accepted.
        ASSERT_TRUE(o.material >= 0 && (o.material < mesh.materialCount || mesh.materialCount == 0));
    }
}

void Exercise(Mesh& mesh) {
    // The clock lasts 1 second, so these times are the start, the middle, the end and well past
    // it.
    for (float e : {0.0f, 0.5f, 1.0f, 7.0f}) {
        SceneClock clock;
        clock.elapsed = e;
        clock.duration = 1.0f;
        mesh.Animate(&clock);
    }
    mesh.Draw(CVector(), CVector(10, 20, 30));
    mesh.DrawFogged(CVector(), CVector(), 5.0f);
    mesh.DrawLit(CVector(), CVector());
}

class MeshCorruption : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGLTestContext()); }
};

TEST_F(MeshCorruption, EveryTruncationIsReportedOnceAndLoadsSafely) {
    WorkDir dir("truncate");
    MessageRecorder messages;
    WriteFlatJpeg("base/t_x.jpg", 4, 4, 10, 20, 30);
    WriteFlatJpeg("base/@_x.jpg", 4, 4, 0, 0, 0);
    const Bytes whole = SampleFile();
    {
        Mesh mesh;
        ASSERT_TRUE(mesh.Load(dir.Write("whole.3ds", whole).c_str()));
        EXPECT_TRUE(messages.Messages().empty());
        ASSERT_EQ(mesh.objectCount, 2);
        // Two keys on the lamp prove that the appended node is really read, so the cuts inside it
        // below mean something.
        EXPECT_EQ(mesh.objects[1].positionTrack.keyCount, 2u);
        EXPECT_TRUE(mesh.objects[0].alphaTested);
    }
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(testing::Message() << "first " << length << " of " << whole.size() << " bytes");
        messages.Clear();
        Mesh mesh;
        const std::string path =
            dir.Write("cut.3ds", Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
        const bool loaded = mesh.Load(path.c_str());
        // Six bytes are one chunk header, a two-byte id and a four-byte length. A shorter file is
        // refused without a message; from there on the file loads as far as it goes, with exactly
        // one message.
        EXPECT_EQ(loaded, length >= 6);
        if (loaded) {
            ASSERT_EQ(messages.Messages().size(), 1u);
            EXPECT_EQ(messages.Messages()[0].second.rfind("Zub Error (Mesh::Load) : cut.3ds : ", 0), 0u)
                << messages.Messages()[0].second;
        } else {
            EXPECT_TRUE(messages.Messages().empty());
        }
        // Runs after a refused load too: the empty mesh must pass the same checks and draws.
        ExpectSound(mesh);
        Exercise(mesh);
    }
}

TEST_F(MeshCorruption, CorruptedBytesLoadSafely) {
    WorkDir dir("corrupt");
    MessageRecorder messages;
    WriteFlatJpeg("base/t_x.jpg", 4, 4, 10, 20, 30);
    const Bytes whole = SampleFile();
    for (size_t i = 0; i < whole.size(); ++i) {
        // Zero, all bits set, a small number and the top bit flipped push lengths, counts and
        // indices towards both extremes. A value may equal the byte it replaces or still be legal,
        // so the result of Load is not checked.
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x05}, uint8_t(whole[i] ^ 0x80)}) {
            SCOPED_TRACE(testing::Message() << "byte " << i << " = " << int(value));
            Bytes damaged = whole;
            damaged[i] = value;
            Mesh mesh;
            mesh.Load(dir.Write("bad.3ds", damaged).c_str());
            ExpectSound(mesh);
            Exercise(mesh);
        }
    }
}

TEST_F(MeshCorruption, EveryTruncatedLightMapFileIsReported) {
    WorkDir dir("lmcut");
    MessageRecorder messages;
    const Bytes model = Main({Editor({SimpleObject("a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                                   {{0, 1, 2}, {0, 2, 1}})})});
    LightMapObject lm;
    lm.vertexLevels = {1, 0.5f, 0};
    // A map of size n holds n * (n + 1) / 2 texels: 10 for size 4, 3 for size 2.
    lm.faces = {LightMapFace{4, Bytes(10, 60)}, LightMapFace{2, {1, 2, 3}}};
    std::vector<uint8_t> whole;
    ASSERT_TRUE(EncodeLightMapFile({lm}, whole));
    // Runs up to and including the full length, the one case that must load and stay silent.
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        messages.Clear();
        Mesh mesh;
        // A new mesh for each length keeps the light maps of an earlier round out of this one.
        ASSERT_TRUE(mesh.Load(dir.Write("m.3ds", model).c_str()));
        const bool whole_file = length == whole.size();
        EXPECT_EQ(mesh.LoadLightMaps(
                      dir.Write("m.zub", Bytes(whole.begin(), whole.begin() + static_cast<long>(length)))
                          .c_str()),
                  whole_file);
        EXPECT_EQ(messages.Messages().size(), whole_file ? 0u : 1u);
        mesh.DrawLit(CVector(), CVector());
    }
}

}  // namespace
