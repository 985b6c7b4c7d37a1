// Reading 3DS files into a Mesh: chunk traversal, axis conversion, names and
// material paths, lights, keyframer nodes and tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "launcher/EngineDefaults.h"
#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "support/GLTestContext.h"

namespace {

using namespace meshfix;

// Restores the process-wide texture prefix.
class PrefixGuard {
public:
    // The initializer copies the old prefix before the body overwrites it; the other way round the
    // guard would restore its own value.
    explicit PrefixGuard(const std::string& prefix) : saved_(TexturePrefix) { TexturePrefix = prefix; }
    // Runs at the end of the scope, also when a failed ASSERT leaves the test early, so later
    // tests do not inherit the prefix.
    ~PrefixGuard() { TexturePrefix = saved_; }

private:
    // A copy of its own and not a reference, since the global string changes while the guard
    // lives.
    std::string saved_;
};

// The unnamed namespace keeps this constant and the next local to the file, so other test files
// can use the same names.
const std::vector<std::array<uint16_t, 3>> kOneFace = {{0, 1, 2}};
const std::vector<std::array<float, 3>> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// A chunk's length counts its own six header bytes and all that it contains. From the inside out:
// 6 + 2 for the count + 12 for three floats = 20, then 26 for the mesh, 6 + 2 for the name + 26 =
// 34 for the object, 40 and 46. Changing the data means changing every length around it.
TEST(MeshReader, HandMadeBytesGiveOneObjectWithItsVertexInShowAxes) {
    // Main > editor > object "a" > triangle mesh > one vertex (1, 2, 3).
    const Bytes file = {0x4D, 0x4D, 0x2E, 0x00, 0x00, 0x00,              // main, 46 bytes
                        0x3D, 0x3D, 0x28, 0x00, 0x00, 0x00,              // editor, 40
                        0x00, 0x40, 0x22, 0x00, 0x00, 0x00, 'a', 0x00,   // object block, 34
                        0x00, 0x41, 0x1A, 0x00, 0x00, 0x00,              // triangle mesh, 26
                        0x10, 0x41, 0x14, 0x00, 0x00, 0x00, 0x01, 0x00,  // vertex list, 20
                        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40};
    WorkDir dir("handmade");
    MessageRecorder messages;
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("one.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(mesh.objectCount, 1);
    ASSERT_EQ(mesh.objects.size(), 1u);
    const MeshObject& o = mesh.objects[0];
    EXPECT_STREQ(o.name, "a");
    EXPECT_EQ(o.type, kMeshObjectTriangles);
    ASSERT_EQ(o.vertexCount, 1);
    // The file's (1, 2, 3) becomes (x, z, -y) = (1, 3, -2). The tolerance of zero is fine because
    // the values are just swapped and negated.
    ExpectNear(o.vertices[0], CVector(1, 3, -2), 0.0f);
    // The file gives no vertex colours, so each vertex starts out white.
    EXPECT_EQ(o.colours[0].r, 1.0f);
    EXPECT_EQ(o.colours[0].g, 1.0f);
    EXPECT_EQ(o.colours[0].b, 1.0f);
    EXPECT_EQ(mesh.faceTotal, 0);
    EXPECT_EQ(mesh.materialCount, 0);
    EXPECT_FALSE(mesh.animated);
}

TEST(MeshReader, MissingFileOrOtherFirstChunkIsFalseAndSilent) {
    WorkDir dir("notmain");
    MessageRecorder messages;
    Mesh missing;
    EXPECT_FALSE(missing.Load("nothing-here.3ds"));
    Mesh other;
    // The editor chunk is valid inside a main chunk but not as the first one, so the file is
    // refused before anything is read from it.
    EXPECT_FALSE(other.Load(dir.Write("other.3ds", Chunk(0x3D3D, {})).c_str()));
    Mesh tiny;
    // A single byte is shorter than the six-byte chunk header, so the reader must check the size
    // before it looks at the ID.
    EXPECT_FALSE(tiny.Load(dir.Write("tiny.3ds", {0x4D}).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    // A refused file leaves the mesh empty, with no objects and a null cursor.
    EXPECT_EQ(other.objectCount, 0);
    EXPECT_EQ(other.cursor, nullptr);
}

TEST(MeshReader, FacesMappingAndObjectsInFileOrder) {
    WorkDir dir("faces");
    MessageRecorder messages;
    const Bytes file = Main({Editor({
        ObjectBlock("first", {TriMesh({Vertices(kTriangle), Faces({{0, 1, 2}, {2, 1, 0}}),
                                       Mapping({{0.25f, 0.5f}, {1, 0}, {0, 1}})})}),
        SimpleObject("second", kTriangle, kOneFace),
    })});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("f.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(mesh.objectCount, 2);
    EXPECT_STREQ(mesh.objects[0].name, "first");
    EXPECT_STREQ(mesh.objects[1].name, "second");
    // The total runs over all objects: two faces in the first and one in the second.
    EXPECT_EQ(mesh.faceTotal, 3);
    const MeshObject& o = mesh.objects[0];
    ASSERT_EQ(o.faceCount, 2);
    // The second face lists its corners backwards, which shows that their order is kept and not
    // sorted or turned round.
    EXPECT_EQ(o.faces[1].a, 2);
    EXPECT_EQ(o.faces[1].b, 1);
    EXPECT_EQ(o.faces[1].c, 0);
    EXPECT_EQ(o.faces[1].edgeFlags, 7);
    EXPECT_EQ(o.faces[1].hasLightMap, 0);
    ASSERT_EQ(o.texCoordCount, 3);
    EXPECT_EQ(o.texCoords[0].u, 0.25f);  // mapping is stored unchanged
    EXPECT_EQ(o.texCoords[0].v, 0.5f);
    // No mapping chunk: zero coordinates for every vertex.
    EXPECT_EQ(mesh.objects[1].texCoordCount, 0);
    // The array has one entry for each vertex even without mapping, so it can be indexed by vertex
    // number. Whether the file had any mapping can be told from texCoordCount, which stays 0.
    ASSERT_EQ(mesh.objects[1].texCoords.size(), 3u);
    EXPECT_EQ(mesh.objects[1].texCoords[2].u, 0.0f);
}

TEST(MeshReader, UnknownChunksAreSkippedByTheirLength) {
    WorkDir dir("skip");
    MessageRecorder messages;
    const Bytes junk = Chunk(0x4150, Bytes(10, 0x41));  // smoothing groups
    // Unknown chunks are placed at every level: in the main chunk, the editor, the object block,
    // the triangle mesh and behind the face list. One of them comes before the vertices, so a
    // wrong skip would lose the geometry. The 0xAFFF chunk has a child, which must be passed over
    // together with it.
    const Bytes file = Main({Chunk(0x0002, U32(3)),
                             Editor({Chunk(0xAFFF, Chunk(0xA000, Str("mat"))), junk,
                                     ObjectBlock("o", {Chunk(0x4160, Bytes(48, 0)),
                                                       TriMesh({junk, Vertices(kTriangle),
                                                                Faces(kOneFace, junk)})})}),
                             Chunk(0x1234, Bytes(3, 0xFF))});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("s.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(mesh.objectCount, 1);
    EXPECT_EQ(mesh.objects[0].vertexCount, 3);
    EXPECT_EQ(mesh.objects[0].faceCount, 1);
}

TEST(MeshReader, ChildrenAreOnlyReadInsideTheirContainer) {
    WorkDir dir("scope");
    MessageRecorder messages;
    // A vertex list right after the triangle mesh belongs to the object block,
    // which does not read vertex lists: it is skipped.
    const Bytes file = Main({Editor({ObjectBlock(
        "o", {TriMesh({Vertices(kTriangle)}), Vertices({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}})})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("c.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    // Reading the stray list into the object would give four vertices, all made from (9, 9, 9).
    ASSERT_EQ(mesh.objects[0].vertexCount, 3);
    ExpectNear(mesh.objects[0].vertices[1], CVector(1, 0, 0), 0.0f);
}

TEST(MeshReader, ChunkLongerThanItsContainerIsReportedAndReadAsFarAsItGoes) {
    WorkDir dir("overrun");
    MessageRecorder messages;
    // The vertex list claims 100 more bytes than the triangle mesh holds.
    Bytes vertices = Vertices(kTriangle);
    // The length sits at offset 2, behind the two-byte ID. The real list is 6 + 2 + 3 * 12 = 44
    // bytes and now claims 144, while the chunks around it keep their true lengths.
    const Bytes longer = U32(static_cast<uint32_t>(vertices.size() + 100));
    std::copy(longer.begin(), longer.end(), vertices.begin() + 2);
    const Bytes file = Main({Editor({ObjectBlock("o", {TriMesh({vertices})}),
                                     SimpleObject("next", kTriangle, kOneFace)})});
    Mesh mesh;
    // A damaged length inside the file is reported but does not make Load fail.
    ASSERT_TRUE(mesh.Load(dir.Write("o.3ds", file).c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].first, "Error");
    EXPECT_NE(messages.Messages()[0].second.find("Zub Error (Mesh::Load) : o.3ds : chunk 0x4110"),
              std::string::npos)
        << messages.Messages()[0].second;
    // Its vertices fit in what there is; the next object is still read.
    ASSERT_EQ(mesh.objectCount, 2);
    // The read stops at the end of the container, so the 36 bytes of vertices that are there are
    // all used. The walk then goes on at the container's end and not at the claimed one, which is
    // how the next object is found.
    EXPECT_EQ(mesh.objects[0].vertexCount, 3);
    EXPECT_EQ(mesh.objects[1].vertexCount, 3);
}

TEST(MeshReader, ImpossibleChunkLengthEndsTheWalkWithAMessage) {
    WorkDir dir("zero");
    MessageRecorder messages;
    // After a good object comes an object block header with length 2. A chunk cannot be shorter
    // than its own six-byte header, and stepping on by such a length would land inside the header
    // again.
    const Bytes file =
        Main({Editor({SimpleObject("a", kTriangle, kOneFace), U16(0x4000), U32(2), Bytes(8, 0)})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("z.3ds", file).c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].second.find("impossible length 2"), std::string::npos);
    // The walk stops at the bad header without counting an object for it, and what was read before
    // is kept.
    EXPECT_EQ(mesh.objectCount, 1);
}

TEST(MeshReader, NamesAreCutAt79Characters) {
    WorkDir dir("names");
    MessageRecorder messages;
    const std::string longName(100, 'n');
    const Bytes file = Main({Editor({SimpleObject(longName, kTriangle, kOneFace)})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("n.3ds", file).c_str()));
    // The object keeps 79 characters, but the reader has to consume all 100 and the closing zero.
    // If it stopped at the cut, it would take the rest of the name for a chunk header.
    EXPECT_EQ(std::string(mesh.objects[0].name), std::string(79, 'n'));
    // The children after the long name are found all the same.
    EXPECT_EQ(mesh.objects[0].vertexCount, 3);
}

TEST(MeshReader, MaterialPathsAreSharedAndFollowThePrefixAndHairRules) {
    ASSERT_TRUE(EnsureGLTestContext());
    WorkDir dir("materials");
    MessageRecorder messages;
    // Each picture has its own size or colour, so the width and pixel checks below show which file
    // was really loaded.
    WriteFlatJpeg("base/wood.jpg", 8, 8, 200, 100, 50);
    WriteFlatJpeg("base/girl/wood.jpg", 4, 4, 10, 20, 30);
    WriteFlatJpeg("base/hair", 2, 2, 1, 2, 3);
    WriteFlatJpeg("base/tex_1.jpg", 2, 2, 9, 9, 9);
    // An object name with a, i, r at 6 to 8 or 7 to 9 gets the shared hair picture in place of its
    // own material name. In plain "hair" the letters stand at 1 to 3, so that object keeps its own
    // name, with ':' turned into '_'.
    const Bytes file = Main({Editor({
        SimpleObject("table", kTriangle, kOneFace, "wood.jpg"),
        SimpleObject("chair", kTriangle, kOneFace, "wood.jpg"),
        SimpleObject("girl_hair", kTriangle, kOneFace, "scalp.jpg"),  // a, i, r at 6..8
        SimpleObject("1234567air", kTriangle, kOneFace, "other.jpg"), // a, i, r at 7..9
        SimpleObject("hair", kTriangle, kOneFace, "tex:1.jpg"),
    })});
    const std::string path = dir.Write("m.3ds", file);
    {
        // A prefix of one space adds nothing to the path. The guard comes before Load, which reads
        // the prefix while building the paths.
        PrefixGuard prefix(" ");
        Mesh mesh;
        mesh.keepPixelCopies = true;
        ASSERT_TRUE(mesh.Load(path.c_str()));
        EXPECT_TRUE(messages.Messages().empty());
        // Five objects share three materials: the two wood ones use the first, and both hair ones
        // the second, although the file names scalp.jpg and other.jpg for them. Objects store an
        // index into this list and not a texture of their own.
        ASSERT_EQ(mesh.materialCount, 3);
        EXPECT_STREQ(mesh.materials[0].path, "base/wood.jpg");
        EXPECT_STREQ(mesh.materials[1].path, "base/hair");
        EXPECT_STREQ(mesh.materials[2].path, "base/tex_1.jpg");
        EXPECT_EQ(mesh.objects[0].material, 0);
        EXPECT_EQ(mesh.objects[1].material, 0);
        EXPECT_EQ(mesh.objects[2].material, 1);
        EXPECT_EQ(mesh.objects[3].material, 1);
        EXPECT_EQ(mesh.objects[4].material, 2);
        const MeshMaterial& wood = mesh.materials[0];
        EXPECT_NE(wood.texture, 0u);
        EXPECT_TRUE(glIsTexture(wood.texture));
        EXPECT_FALSE(wood.alphaBuilt);
        EXPECT_EQ(wood.width, 8);
        // An ordinary texture keeps three bytes a pixel, here 192. The colours are compared with a
        // tolerance because JPEG does not store them exactly.
        ASSERT_EQ(wood.pixels.size(), 8u * 8u * 3u);
        EXPECT_NEAR(wood.pixels[0], 200, 3);
        EXPECT_NEAR(wood.pixels[1], 100, 3);
        EXPECT_NEAR(wood.pixels[2], 50, 3);
        GLint minFilter = 0;
        glBindTexture(GL_TEXTURE_2D, wood.texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        // This filter needs mipmaps; without a complete set of them GL treats the texture as
        // incomplete.
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    }
    {
        // The prefix goes between "base/" and the name. The girl folder holds only wood.jpg, 4
        // pixels wide against 8 for the plain one, so the hair and tex_1 pictures are missing
        // here. There is no fallback to the files directly in base.
        PrefixGuard prefix("girl/");
        Mesh mesh;
        ASSERT_TRUE(mesh.Load(path.c_str()));
        EXPECT_STREQ(mesh.materials[0].path, "base/girl/wood.jpg");
        EXPECT_EQ(mesh.materials[0].width, 4);
        EXPECT_STREQ(mesh.materials[1].path, "base/girl/hair");
        // Neither exists: reported with the path, left untextured.
        ASSERT_EQ(messages.Messages().size(), 2u);
        EXPECT_EQ(messages.Messages()[0], std::make_pair(std::string("-=(Status)=-"),
                                                         std::string("base/girl/hair")));
        // Texture 0 is GL's name for no texture. The material keeps its place in the list all the
        // same, so the indices held by the objects stay valid.
        EXPECT_EQ(mesh.materials[1].texture, 0u);
        EXPECT_EQ(mesh.materials[1].width, 0);
        EXPECT_TRUE(mesh.materials[1].pixels.empty());
    }
    {
        PrefixGuard prefix("");
        Mesh mesh;
        ASSERT_TRUE(mesh.Load(path.c_str()));
        EXPECT_STREQ(mesh.materials[0].path, "base/wood.jpg");
    }
}

TEST(MeshReader, LightsWithColourAndSpotData) {
    WorkDir dir("lights");
    MessageRecorder messages;
    const Bytes file = Main({Editor({
        ObjectBlock("omni", {Light(1, 2, 3, {LightColour(-0.5f, 0.25f, -1)})}),
        SimpleObject("box", kTriangle, kOneFace),
        ObjectBlock("spot", {Light(0, 0, 0, {LightColour(1, 1, 1), Spot(3, 0, 4, 20, 30)})}),
    })});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("l.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(mesh.lightCount, 2);
    ASSERT_EQ(mesh.lights.size(), 2u);
    // The list points into the objects array and skips the box in between. Code that moves or
    // resizes that array must rebuild the list, or the pointers dangle.
    EXPECT_EQ(mesh.lights[0], &mesh.objects[0]);
    EXPECT_EQ(mesh.lights[1], &mesh.objects[2]);
    const MeshObject& omni = mesh.objects[0];
    EXPECT_EQ(omni.type, kMeshObjectLight);
    ExpectNear(omni.lightPosition, CVector(1, 3, -2), 0.0f);
    // The place is stored both as the light position and as the object position, in show axes in
    // both cases.
    ExpectNear(omni.position, CVector(1, 3, -2), 0.0f);
    // Negative colour parts lose their sign: -0.5 becomes 0.5 and -1 becomes 1, and neither is cut
    // off at zero.
    EXPECT_EQ(omni.lightColour[0], 0.5f);
    EXPECT_EQ(omni.lightColour[1], 0.25f);
    EXPECT_EQ(omni.lightColour[2], 1.0f);
    EXPECT_EQ(omni.spotRange, 0.0f);  // no spotlight chunk
    const MeshObject& spot = mesh.objects[2];
    ExpectNear(spot.spotTarget, CVector(3, 4, 0), 0.0f);
    // The range is the distance from the light to its target: from the origin to (3, 4, 0) it is
    // the root of 9 + 16, which is 5.
    EXPECT_FLOAT_EQ(spot.spotRange, 5.0f);
    EXPECT_EQ(spot.hotspot, 20.0f);
    EXPECT_EQ(spot.falloff, 30.0f);
}

TEST(MeshReader, RotationKeysAccumulateDegreesThroughTheDivisor) {
    WorkDir dir("rotation");
    MessageRecorder messages;
    const float halfPi = 1.5707963f;
    // Each rotation key holds a frame, an angle in radians and an axis. The second and third turn
    // about the file's z axis, which is y after loading.
    const Bytes file = Main({Editor({SimpleObject("o", kTriangle, kOneFace)}),
                             Keyframer({Node(0xB002, {NodeName("o"),
                                                      RotationTrack({{0, 0.7f, 1, 0, 0},
                                                                     {10, halfPi, 0, 0, 1},
                                                                     {20, halfPi, 0, 0, 1}})})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("r.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    const MeshTrack& track = mesh.objects[0].rotationTrack;
    ASSERT_EQ(track.keyCount, 3u);
    // The first key is stored as zero even though the file gives it an angle of 0.7, so the sums
    // start from nothing.
    ExpectNear(track.keys[0], CVector(0, 0, 0), 0.0f);
    // 1.5707963 * 180 / 3.1415 is about 90.00265, and the next key adds the same again. The
    // tolerance is much smaller than the excess of 0.00265, so a change to a more exact pi would
    // fail here.
    ExpectNear(track.keys[1], CVector(0, 90.00265f, 0), 2e-4f);
    ExpectNear(track.keys[2], CVector(0, 180.00531f, 0), 4e-4f);
    // Full pi would give 90 exactly; the divisor 3.1415 gives more.
    EXPECT_GT(track.keys[1].y, 90.002f);
    EXPECT_EQ(track.frames[2], 20);
}

TEST(MeshReader, KeyFlagBitsZeroToFourAnnounceSplineFloats) {
    WorkDir dir("flags");
    MessageRecorder messages;
    // The extra floats stand between the flags and the position. If they were not skipped, 77 and
    // 88 would be read as x and y, and every later key would start at the wrong byte.
    PosKey flagged{5, 1, 2, 3, 0x0009, {77, 88}};   // bits 0 and 3: two floats
    PosKey high{6, 4, 5, 6, 0xFFE0, {}};              // bits 5..15: nothing
    PosKey all{7, 7, 8, 9, 0x001F, {1, 2, 3, 4, 5}};  // bits 0..4: five floats
    // Frames are kept in 16 bits, so 70000 wraps to 70000 - 65536 = 4464. Such a key ends up with
    // a number that no longer matches its place in the file.
    PosKey big{70000, 0, 0, 1, 0, {}};
    const Bytes file = Main({Editor({SimpleObject("o", kTriangle, kOneFace)}),
                             Keyframer({Node(0xB002, {NodeName("o"),
                                                      PositionTrack({flagged, high, all, big})})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("k.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    const MeshTrack& track = mesh.objects[0].positionTrack;
    ASSERT_EQ(track.keyCount, 4u);
    ExpectNear(track.keys[0], CVector(1, 3, -2), 0.0f);
    ExpectNear(track.keys[1], CVector(4, 6, -5), 0.0f);
    ExpectNear(track.keys[2], CVector(7, 9, -8), 0.0f);
    EXPECT_EQ(track.frames[0], 5);
    EXPECT_EQ(track.frames[3], 4464);  // 70000 in 16 bits
}

TEST(MeshReader, NodesSelectTheirObjectByName) {
    WorkDir dir("nodes");
    MessageRecorder messages;
    // The "ghost" node matches no object and the 0xB003 node is a camera, so both are passed over
    // without a message, and neither may touch the tracks of a. The name chunk comes first in each
    // node and selects the object for the chunks behind it.
    const Bytes file = Main({
        Editor({SimpleObject("a", kTriangle, kOneFace), SimpleObject("b", kTriangle, kOneFace),
                SimpleObject("b", kTriangle, kOneFace)}),
        Keyframer({
            Chunk(0xB00A, Cat({U16(5), Str(""), U32(100)})),
            Node(0xB002, {NodeName("ghost"), Pivot(5, 5, 5), PositionTrack({{0, 9, 9, 9}})}),
            Node(0xB002, {NodeName("a"), PositionTrack({{0, 1, 1, 1}, {1, 2, 2, 2}}),
                          RotationTrack({{0, 1, 0, 0, 1}, {5, 1, 0, 0, 1}})}),
            Node(0xB003, {NodeName("a"), PositionTrack({{0, 8, 8, 8}})}),  // camera node
            Node(0xB007, {NodeName("b"), Pivot(0, 0, 0), PositionTrack({{3, 4, 5, 6}})}),
            // A second node for "a" replaces both of its tracks.
            Node(0xB002, {NodeName("a"), Pivot(1, 2, 3), PositionTrack({{2, 7, 0, 0}})}),
        }),
    });
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("n.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    const MeshObject& a = mesh.objects[0];
    ASSERT_EQ(a.positionTrack.keyCount, 1u);
    ExpectNear(a.positionTrack.keys[0], CVector(7, 0, 0), 0.0f);
    // The second node brings no rotation track, yet the old one is gone: a node clears both tracks
    // of its object before filling them.
    EXPECT_EQ(a.rotationTrack.keyCount, 0u);
    // The pivot-point chunk lands in the rotation.
    ExpectNear(a.rotation, CVector(1, 3, -2), 0.0f);
    // The first object named "b" takes the spot light node.
    EXPECT_EQ(mesh.objects[1].positionTrack.keyCount, 1u);
    // The search by name stops at the first match, so a second object with the same name cannot be
    // reached by a node.
    EXPECT_EQ(mesh.objects[2].positionTrack.keyCount, 0u);
    // The first node for a had two keys in each track, but they were replaced by a single position
    // key. Whether the mesh is animated is thus judged by the tracks left at the end.
    EXPECT_FALSE(mesh.animated);
}

TEST(MeshReader, KeyCountBeyondTheChunkKeepsTheWholeKeysAndReports) {
    WorkDir dir("keys");
    MessageRecorder messages;
    Bytes track = PositionTrack({{0, 1, 1, 1}, {3, 2, 2, 2}});
    // The count follows the six-byte chunk header and ten more bytes, hence offset 16. The chunk's
    // own length stays true, so the reader can see that a million keys do not fit.
    const Bytes claimed = U32(1000000);  // key count at offset 6 + 10
    std::copy(claimed.begin(), claimed.end(), track.begin() + 16);
    const Bytes file = Main({Editor({SimpleObject("o", kTriangle, kOneFace)}),
                             Keyframer({Node(0xB002, {NodeName("o"), track})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("k.3ds", file).c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].second.find("holds 2 of its 1000000 keys"), std::string::npos)
        << messages.Messages()[0].second;
    // keyCount is the number of keys actually read and not the claimed one, so loops over the
    // track stay inside its data.
    EXPECT_EQ(mesh.objects[0].positionTrack.keyCount, 2u);
}

TEST(MeshReader, FaceNamingAMissingVertexIsReportedAndDrawsNothing) {
    WorkDir dir("badface");
    MessageRecorder messages;
    // The object has vertices 0 to 2, so index 9 in the second face points past the end of the
    // array.
    const Bytes file = Main({Editor({SimpleObject("o", kTriangle, {{0, 1, 2}, {0, 1, 9}})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("b.3ds", file).c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].second.find("face 1 of object \"o\" names vertex 9"),
              std::string::npos);
    ASSERT_EQ(mesh.objects[0].faceCount, 2);  // kept, so light-map files still line up
    // The bad index becomes 0. The first corner is 0 already, so two corners fall together and the
    // face has no area.
    EXPECT_EQ(mesh.objects[0].faces[1].c, 0);
    // The sound face beside it keeps its indices; the repair touches just the face that was
    // reported.
    EXPECT_EQ(mesh.objects[0].faces[0].c, 2);
}

}  // namespace
