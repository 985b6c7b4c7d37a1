// The finishing pass of Mesh::Load (flags, pivots, bounds, frame range), the
// object cursor and keyframe animation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/SceneClock.h"
#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "support/GLTestContext.h"
#include "textures/JpegWriter.h"

namespace {

using namespace meshfix;

// The indices refer to the three vertices of kTriangle, so the two constants belong together: with
// fewer vertices the face would name one that does not exist.
const std::vector<std::array<uint16_t, 3>> kOneFace = {{0, 1, 2}};
// These points are in file axes. Loading turns (x, y, z) into (x, z, -y), so the third vertex (0,
// 1, 0) ends up at (0, 0, -1). Expected values in the tests are in the turned axes.
const std::vector<std::array<float, 3>> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Sets just the two fields the frame is computed from and leaves the rest of the clock at its
// defaults. What counts is the ratio: with a range of 0 to 100, ClockAt(5, 10) gives frame 50.
SceneClock ClockAt(float elapsed, float duration) {
    SceneClock clock;
    clock.elapsed = elapsed;
    clock.duration = duration;
    return clock;
}

TEST(MeshModel, NameFlags) {
    WorkDir dir("flags");
    MessageRecorder messages;
    // The objects are stored in file order, so the position of each name here must match its row
    // in the expected table below.
    const Bytes file = Main({Editor({
        SimpleObject("%glow", kTriangle, kOneFace), SimpleObject("%%leaves", kTriangle, kOneFace),
        SimpleObject("@lamp", kTriangle, kOneFace), SimpleObject("*shadow", kTriangle, kOneFace),
        SimpleObject("plain%", kTriangle, kOneFace)})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("f.3ds", file).c_str()));
    struct Row {
        bool glow, alphaTested, vertexLitOnly;
    };
    // A leading "%%" sets alphaTested and must not set glow as well, so the double sign has to be
    // told apart from the single one. '@' gives vertexLitOnly, while '*' sets none of these three
    // flags. In the last name the '%' stands at the end, which shows that a sign counts at the
    // start of the name.
    const Row expected[] = {{true, false, false}, {false, true, false}, {false, false, true},
                            {false, false, false}, {false, false, false}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(mesh.objects[i].name);
        EXPECT_EQ(mesh.objects[i].glow, expected[i].glow);
        EXPECT_EQ(mesh.objects[i].alphaTested, expected[i].alphaTested);
        EXPECT_EQ(mesh.objects[i].vertexLitOnly, expected[i].vertexLitOnly);
    }
}

TEST(MeshModel, SingleKeysPlaceObjectsWithoutAnimatingThem) {
    WorkDir dir("single");
    MessageRecorder messages;
    // One key per track is a placement, not a movement. Object b and the lamp get no node, and the
    // pivot chunk of a is zero, so a pivot of 10 can come from nowhere but the position key.
    const Bytes file =
        Main({Editor({SimpleObject("a", kTriangle, kOneFace), SimpleObject("b", kTriangle, kOneFace),
                      ObjectBlock("lamp", {Light(0, 0, 5)})}),
              Keyframer({Node(0xB002, {NodeName("a"), Pivot(0, 0, 0), PositionTrack({{0, 10, 0, 0}}),
                                       RotationTrack({{0, 0, 0, 0, 1}})})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("s.3ds", file).c_str()));
    EXPECT_FALSE(mesh.animated);
    // 20000 and 0 are the values the range holds when no track has widened it. The key at frame 0
    // would have pulled minFrame down to 0 if one-key tracks counted, so a minimum above the
    // maximum means that there is no range.
    EXPECT_EQ(mesh.minFrame, 20000);
    EXPECT_EQ(mesh.maxFrame, 0);
    EXPECT_EQ(mesh.frame, 0.0);
    ExpectNear(mesh.objects[0].position, CVector(10, 0, 0), 0.0f);
    // The pivot follows the position key and not the zero in the pivot chunk.
    ExpectNear(mesh.objects[0].pivot, CVector(10, 0, 0), 0.0f);
    ExpectNear(mesh.objects[1].position, CVector(), 0.0f);
    // The cursor is the index of the last key in the current group of four, so it starts at 3 even
    // though this track has a single key. Code that uses it as an index must check keyCount first.
    EXPECT_EQ(mesh.objects[0].positionTrack.cursor, 3);
}

TEST(MeshModel, TracksWithSeveralKeysSetPivotRotationAndFrameRange) {
    WorkDir dir("range");
    MessageRecorder messages;
    // The tracks cover frames 5 to 40, 3 to 30 and 0 to 90. The lamp supplies both ends of the
    // expected range with just two keys, so two are enough for a track to count, and light nodes
    // count like object nodes.
    const Bytes tracks = Keyframer({
        Node(0xB002, {NodeName("a"), PositionTrack({{5, 1, 0, 0}, {10, 2, 0, 0}, {20, 3, 0, 0},
                                                    {40, 4, 0, 0}})}),
        Node(0xB002, {NodeName("b"), RotationTrack({{3, 0, 0, 0, 1}, {9, 1, 0, 0, 1},
                                                    {12, 1, 0, 0, 1}, {30, 1, 0, 0, 1}})}),
        Node(0xB007, {NodeName("lamp"), PositionTrack({{0, 0, 0, 0}, {90, 0, 0, 9}})}),
    });
    const Bytes file = Main({Editor({SimpleObject("a", kTriangle, kOneFace),
                                     SimpleObject("b", kTriangle, kOneFace),
                                     ObjectBlock("lamp", {Light(0, 0, 5)})}),
                             tracks});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("r.3ds", file).c_str()));
    EXPECT_TRUE(mesh.animated);
    EXPECT_EQ(mesh.minFrame, 0);
    EXPECT_EQ(mesh.maxFrame, 90);
    // Pivot and position on the second key.
    ExpectNear(mesh.objects[0].position, CVector(2, 0, 0), 0.0f);
    // The first key has x = 1 and the second x = 2, so 2 proves which of them was taken.
    ExpectNear(mesh.objects[0].pivot, CVector(2, 0, 0), 0.0f);
    // The second rotation key holds a turn of about 57 degrees, yet the loaded rotation is zero:
    // the second-key rule for positions does not carry over to rotations.
    ExpectNear(mesh.objects[1].rotation, CVector(), 0.0f);
    EXPECT_EQ(mesh.objects[1].rotationTrack.cursor, 3);
    // The second key (0, 0, 9) in file axes is (0, 9, 0) here. It replaces the place given by the
    // light chunk, which would have been (0, 5, 0).
    ExpectNear(mesh.objects[2].position, CVector(0, 9, 0), 0.0f);

    // The same file with keyframes off: tracks are kept but not used.
    Mesh still;
    // Must be set before Load, because loading decides whether the mesh counts as animated and
    // whether keys move the objects.
    still.keyframesEnabled = false;
    ASSERT_TRUE(still.Load("r.3ds"));
    EXPECT_FALSE(still.animated);
    EXPECT_EQ(still.objects[0].positionTrack.keyCount, 4u);
    ExpectNear(still.objects[0].position, CVector(), 0.0f);
    // Even with a clock at half time and a four-key track in memory, Animate must leave the object
    // where loading put it, since the mesh is not marked as animated.
    const CVector before = still.objects[0].position;
    SceneClock clock = ClockAt(1, 2);
    still.Animate(&clock);
    ExpectNear(still.objects[0].position, before, 0.0f);
}

TEST(MeshModel, CentresAndRadii) {
    WorkDir dir("bounds");
    MessageRecorder messages;
    // a: (0,0,0) (2,0,0) (0,2,0) in file axes, placed at x + 4 by its key;
    // b: (0,0,0) (0,0,6) (0,0,-6): show y 0, 6, -6.
    const Bytes file = Main({Editor({SimpleObject("a", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, kOneFace),
                                     SimpleObject("b", {{0, 0, 0}, {0, 0, 6}, {0, 0, -6}}, kOneFace),
                                     ObjectBlock("empty", {TriMesh({})})}),
                             Keyframer({Node(0xB002, {NodeName("a"), PositionTrack({{0, 4, 0, 0}})})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("b.3ds", file).c_str()));
    const MeshObject& a = mesh.objects[0];
    const MeshObject& b = mesh.objects[1];
    // Show-axis points of a: (4,0,0) (6,0,0) (4,0,-2).
    ExpectNear(a.centre, CVector(14.0f / 3, 0, -2.0f / 3));
    // The radius reaches from the centre to the farthest vertex. For a the centre is the mean of
    // its three points, x = (4 + 6 + 4) / 3, and (6, 0, 0) lies farthest from it.
    EXPECT_NEAR(a.radius, Distance(a.centre, CVector(6, 0, 0)), 1e-5f);
    ExpectNear(b.centre, CVector(0, 0, 0));
    EXPECT_NEAR(b.radius, 6.0f, 1e-6f);
    ExpectNear(mesh.objects[2].centre, CVector());
    // An object without vertices gets a zero centre and radius; a plain mean would divide by zero.
    EXPECT_EQ(mesh.objects[2].radius, 0.0f);
    // The coordinates of the six vertices add up to x = 14 and z = -2. The empty object adds
    // nothing to the divisor, so it does not pull the centre of the mesh towards the origin.
    const CVector centre(14.0f / 6, 0, -2.0f / 6);
    ExpectNear(mesh.centre, centre);
    // The point (0, 6, 0) of b is about 6.45 from the common centre, while (6, 0, 0) of a is about
    // 3.7, so b decides the radius of the mesh.
    EXPECT_NEAR(mesh.radius, Distance(centre, CVector(0, 6, 0)), 1e-5f);
}

TEST(MeshModel, CursorWalk) {
    WorkDir dir("cursor");
    MessageRecorder messages;
    const Bytes file = Main({Editor({SimpleObject("a", kTriangle, kOneFace),
                                     SimpleObject("b", kTriangle, kOneFace),
                                     SimpleObject("c", kTriangle, kOneFace)})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("c.3ds", file).c_str()));
    EXPECT_EQ(mesh.cursor, &mesh.objects[2]);  // loading leaves it on the last object
    // FirstObject has to come before a walk, because the cursor stands on the last object after
    // loading.
    mesh.FirstObject();
    EXPECT_EQ(mesh.cursor, &mesh.objects[0]);
    // Three steps from the first of three objects is one more than there are. The extra step must
    // neither run past the array nor turn the cursor into null, so a loop cannot use null as its
    // end mark.
    mesh.NextObject();
    mesh.NextObject();
    mesh.NextObject();
    EXPECT_EQ(mesh.cursor, &mesh.objects[2]);  // stays on the last
    SceneClock clock = ClockAt(1, 2);
    // Animate puts the cursor back on the first object, even for a mesh without keys. A caller in
    // the middle of its own walk loses its place.
    mesh.Animate(&clock);
    EXPECT_EQ(mesh.cursor, &mesh.objects[0]);

    // A mesh that was never loaded has no object to point at, so every cursor call must cope with
    // null.
    Mesh empty;
    empty.FirstObject();
    empty.NextObject();
    EXPECT_EQ(empty.cursor, nullptr);
    empty.Animate(&clock);  // nothing animated, no frame range: returns
    EXPECT_EQ(empty.cursor, nullptr);
}

// One object with the given position track and, to stretch the frame range,
// a second object whose track runs from `first` to `last`.
Bytes AnimatedFile(const std::vector<PosKey>& keys, uint32_t first, uint32_t last) {
    // The object under test comes first, so tests find it at objects[0]. The second one stays at
    // the origin and matters only for its frames. Its keys are in rising order as long as `last`
    // is greater than first + 2.
    return Main({Editor({SimpleObject("o", kTriangle, kOneFace),
                         SimpleObject("range", kTriangle, kOneFace)}),
                 Keyframer({Node(0xB002, {NodeName("o"), PositionTrack(keys)}),
                            Node(0xB002, {NodeName("range"),
                                          PositionTrack({{first, 0, 0, 0}, {first + 1, 0, 0, 0},
                                                         {first + 2, 0, 0, 0}, {last, 0, 0, 0}})})})});
}

TEST(MeshAnimate, FrameFromTheClockAndItsWrap) {
    WorkDir dir("frames");
    MessageRecorder messages;
    struct Case {
        uint32_t first, last;
        float elapsed, duration;
        double frame;
    };
    // The frame is minFrame + (maxFrame - minFrame) * elapsed / duration. Row three gives 20 + 80
    // = 100, which is above 99, so 100 is taken off and 0 remains, below minFrame. In row five 250
    // needs two subtractions to reach 50, so the wrap has to repeat.
    const Case cases[] = {
        {0, 100, 5, 10, 50},     // half way
        {0, 100, 10, 10, 0},     // 100 > 99: wraps by maxFrame
        {20, 100, 10, 10, 0},    // wraps below minFrame
        {20, 100, 0, 10, 20},
        {0, 100, 25, 10, 50},    // 250 - 100 - 100
        {0, 100, -5, 10, -50},   // times before the start are not wrapped
        {0, 100, 5, 0, 0},       // a clock without duration stays on minFrame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " at " << c.elapsed << "/"
                                        << c.duration);
        // The keys start at c.first, as those of the range object do. Earlier ones would lower
        // minFrame and change every expected frame.
        const std::vector<PosKey> keys = {
            {c.first, 0, 0, 0}, {c.first + 1, 0, 0, 0}, {c.first + 2, 0, 0, 0}, {c.first + 3, 0, 0, 0}};
        Mesh mesh;
        ASSERT_TRUE(mesh.Load(dir.Write("a.3ds", AnimatedFile(keys, c.first, c.last)).c_str()));
        ASSERT_EQ(mesh.minFrame, static_cast<int32_t>(c.first));
        ASSERT_EQ(mesh.maxFrame, static_cast<int32_t>(c.last));
        SceneClock clock = ClockAt(c.elapsed, c.duration);
        mesh.Animate(&clock);
        EXPECT_NEAR(mesh.frame, c.frame, 1e-9);
    }
    const std::vector<PosKey> keys = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("a.3ds", AnimatedFile(keys, 0, 100)).c_str()));
    // A null clock is allowed and gives the first frame of the range, here 0.
    mesh.Animate(nullptr);  // no clock: elapsed 0
    EXPECT_EQ(mesh.frame, 0.0);
}

TEST(MeshAnimate, SevenKeyTrackUsesTheBezierGroupAroundTheFrame) {
    WorkDir dir("seven");
    MessageRecorder messages;
    // File points (x, y, z) become show (x, z, -y); keys lie along show x with
    // a bend in y so that every key matters.
    std::vector<PosKey> keys;
    // Key i stands at frame 10 * i with show position (i * i, i % 2, 0); key 3, for example, is
    // (9, 1, 0) at frame 30. The uneven steps in x make a straight blend between neighbouring keys
    // miss the expected point.
    for (uint32_t i = 0; i < 7; ++i) {
        keys.emplace_back(10 * i, static_cast<float>(i * i), 0.0f, static_cast<float>(i % 2));
    }
    Mesh mesh;
    // The second object stretches the range to 120, so the clock can pass frame 60, where the
    // track of the first object ends.
    ASSERT_TRUE(mesh.Load(dir.Write("s.3ds", AnimatedFile(keys, 0, 120)).c_str()));
    ASSERT_EQ(mesh.maxFrame, 120);
    // Rebuilds a key in show axes, where the file's z has become y, so the expected curve is
    // worked out independently of the loaded track.
    auto key = [&](int i) { return CVector(static_cast<float>(i * i), static_cast<float>(i % 2), 0); };
    MeshObject& o = mesh.objects[0];

    // 120 * 3 / 8 = 45. The groups are keys 0 to 3 and 3 to 6, sharing key 3 so that the path
    // stays joined. Frame 45 lies in the second, between frames 30 and 60, hence t = (45 - 30) /
    // 30 = 0.5.
    SceneClock clock = ClockAt(3, 8);  // frame 45: keys 3..6, t = 0.5
    mesh.Animate(&clock);
    EXPECT_EQ(mesh.frame, 45.0);
    const CVector at45 = BezierPoint(key(3), key(4), key(5), key(6), 0.5f);
    ExpectNear(o.position, at45, 0.0f);
    EXPECT_EQ(o.positionTrack.cursor, 6);

    // Frame 60 is exactly on the last key and already counts as past the end: the object keeps the
    // point computed for frame 45 and does not jump to key 6 at x = 36.
    for (float e : {4.0f, 5.0f}) {  // frames 60 and 75: the track has ended, the object stays
        clock = ClockAt(e, 8);
        mesh.Animate(&clock);
        ExpectNear(o.position, at45, 0.0f);
    }

    // The cursor stands at 6 from the earlier calls, and frame 15 lies before that group. Without
    // going back to 3 the object would be computed from the wrong four keys.
    clock = ClockAt(1, 8);  // frame 15, back in time: the cursor restarts
    mesh.Animate(&clock);
    ExpectNear(o.position, BezierPoint(key(0), key(1), key(2), key(3), 0.5f), 0.0f);
    EXPECT_EQ(o.positionTrack.cursor, 3);

    clock = ClockAt(2, 8);  // frame 30, on key 3: t = 0 of the second group
    mesh.Animate(&clock);
    ExpectNear(o.position, key(3), 1e-5f);
}

TEST(MeshAnimate, RotationIsTheNegatedCurveAndLightsFollowTheirPosition) {
    WorkDir dir("rotate");
    MessageRecorder messages;
    const float quarter = 1.5707963f;
    // Each rotation key adds to the one before, so the four keys stand for about 0, 90, 180 and
    // 270 degrees. The file's z axis becomes the show's y axis.
    const Bytes file = Main({Editor({SimpleObject("o", kTriangle, kOneFace),
                                     ObjectBlock("lamp", {Light(0, 0, 0)})}),
                             Keyframer({Node(0xB002, {NodeName("o"),
                                                      RotationTrack({{0, 0, 0, 0, 1},
                                                                     {10, quarter, 0, 0, 1},
                                                                     {20, quarter, 0, 0, 1},
                                                                     {30, quarter, 0, 0, 1}})}),
                                        Node(0xB007, {NodeName("lamp"),
                                                      PositionTrack({{0, 0, 0, 0}, {10, 1, 0, 0},
                                                                     {20, 2, 0, 0}, {30, 3, 0, 0}})})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("r.3ds", file).c_str()));
    SceneClock clock = ClockAt(1, 2);  // frame 15
    mesh.Animate(&clock);
    const MeshTrack& track = mesh.objects[0].rotationTrack;
    // The expected curve uses the stored keys, so this checks the blend and its sign and not the
    // conversion to degrees.
    const CVector curve = BezierPoint(track.keys[0], track.keys[1], track.keys[2], track.keys[3], 0.5f);
    ExpectNear(mesh.objects[0].rotation, CVector(-curve.x, -curve.y, -curve.z), 0.0f);
    // The curve at t = 0.5 is (0 + 3 * 90 + 3 * 180 + 270) / 8 = 135 degrees, so the negated value
    // is near -135. This guards against both sides of the check above being zero.
    EXPECT_LT(mesh.objects[0].rotation.y, -100.0f);
    const MeshObject& lamp = mesh.objects[1];
    // The lamp uses the same weights: (0 + 3 * 1 + 3 * 2 + 3) / 8 = 1.5.
    ExpectNear(lamp.position, CVector(1.5f, 0, 0), 1e-6f);
    // A light holds its place twice, and Animate must update both, or the light would stay behind
    // its object.
    ExpectNear(lamp.lightPosition, lamp.position, 0.0f);
}

TEST(MeshAnimate, ShortTracksUseTheirLastKeyForMissingHandles) {
    WorkDir dir("short");
    MessageRecorder messages;
    // Two keys cannot fill a group of four. The second object takes the range to 100, so the clock
    // below gives frame 25, half way between frames 0 and 50.
    const std::vector<PosKey> two = {{0, 0, 0, 0}, {50, 10, 0, 0}};
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("t.3ds", AnimatedFile(two, 0, 100)).c_str()));
    SceneClock clock = ClockAt(25, 100);
    mesh.Animate(&clock);
    const CVector a(0, 0, 0), b(10, 0, 0);
    // The last key stands in for both handles and the end point, which gives x = 10 * 7 / 8 = 8.75
    // at t = 0.5 and not the 5 of an even movement.
    ExpectNear(mesh.objects[0].position, BezierPoint(a, b, b, b, 0.5f), 0.0f);
}

TEST(MeshModel, SharedCutOutMaterialIsBuiltOnceFromItsMask) {
    // Load creates the textures, so a GL context must be current before it runs.
    ASSERT_TRUE(EnsureGLTestContext());
    WorkDir dir("alpha");
    MessageRecorder messages;
    // 16 x 16 pictures in 8 x 8 blocks of one colour each (exact in JPEG).
    std::vector<uint8_t> mask(16 * 16 * 3), colour(16 * 16 * 3);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* m = &mask[(y * 16 + x) * 3];
            // The left half is black, the upper right block white and the lower right one grey.
            // White, with a sum of 765, is cut out, while black and the grey with 360 stay opaque,
            // so the limit lies between 360 and 765.
            const uint8_t level = x < 8 ? 0 : (y < 8 ? 255 : 120);  // 120 * 3 = 360: opaque
            m[0] = m[1] = m[2] = level;
            uint8_t* c = &colour[(y * 16 + x) * 3];
            c[0] = 40;
            c[1] = 160;
            c[2] = 90;
        }
    }
    // The path is relative, so the WorkDir must exist before this line.
    std::filesystem::create_directories("base/trees");
    ASSERT_TRUE(WriteJpeg("base/trees/@eaf.jpg", 16, 16, 3, mask.data(), 100));
    ASSERT_TRUE(WriteJpeg("base/trees/leaf.jpg", 16, 16, 3, colour.data(), 100));
    const Bytes file = Main({Editor({SimpleObject("%%leaves", kTriangle, kOneFace, "trees/leaf.jpg"),
                                     SimpleObject("%%more", kTriangle, kOneFace, "trees/leaf.jpg")})});
    Mesh mesh;
    // Set before Load, because the checks below read the pixel copy that loading keeps.
    mesh.keepPixelCopies = true;
    ASSERT_TRUE(mesh.Load(dir.Write("a.3ds", file).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(mesh.materialCount, 1);
    const MeshMaterial& m = mesh.materials[0];
    EXPECT_TRUE(m.alphaBuilt);
    EXPECT_EQ(m.width, 16);
    ASSERT_EQ(m.pixels.size(), 256u);  // one alpha byte a pixel
    // The three samples hit one block each: x = 0 is black in the mask, x = 12 in row 0 is white,
    // and x = 12 in row 12 is grey.
    EXPECT_EQ(m.pixels[0], 255);
    EXPECT_EQ(m.pixels[12], 0);
    EXPECT_EQ(m.pixels[12 * 16 + 12], 255);
    glBindTexture(GL_TEXTURE_2D, m.texture);
    GLint format = 0;
    // GL accepts the plain component count 4 as an internal format as well as GL_RGBA, so either
    // answer means that the texture has an alpha channel.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_TRUE(format == 4 || format == GL_RGBA) << format;
    std::vector<uint8_t> rgba(16 * 16 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(rgba[12 * 4 + 3], 0);
    EXPECT_NEAR(rgba[12 * 4 + 1], 160, 3);  // colour kept under the transparent part
    // Both objects use the one texture.
    EXPECT_EQ(mesh.objects[0].material, mesh.objects[1].material);
}

TEST(MeshModel, CutOutWithoutItsMaskKeepsThePlainTexture) {
    ASSERT_TRUE(EnsureGLTestContext());
    WorkDir dir("nomask");
    MessageRecorder messages;
    WriteFlatJpeg("base/trees/bark.jpg", 8, 8, 100, 100, 100);
    // The "%%" in the object name is what makes the loader look for a mask. Only the colour
    // picture was written, so that search has to fail.
    const Bytes file = Main({Editor({SimpleObject("%%bark", kTriangle, kOneFace, "trees/bark.jpg")})});
    Mesh mesh;
    mesh.keepPixelCopies = true;
    ASSERT_TRUE(mesh.Load(dir.Write("n.3ds", file).c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0],
              std::make_pair(std::string("-=(Status)=-"), std::string("base/trees/@ark.jpg")));
    // A missing mask is reported with its path but does not cost the object its texture. The copy
    // stays at three bytes a pixel, 8 * 8 * 3 = 192, where a built cut-out would have one.
    EXPECT_NE(mesh.materials[0].texture, 0u);
    EXPECT_EQ(mesh.materials[0].pixels.size(), 8u * 8u * 3u);
}

TEST(MeshModel, MaskPaths) {
    // The character after the second '/' becomes '@', or the one after the first if there is no
    // second. In the second row this hits the folder b, not the file name. When the path ends at
    // that '/', the '@' is appended.
    const std::pair<const char*, const char*> cases[] = {
        {"base/trees/leaf.jpg", "base/trees/@eaf.jpg"},
        {"base/a/b/leaf.jpg", "base/a/@/leaf.jpg"},  // the second '/', not the last
        {"base/leaf.jpg", "base/@eaf.jpg"},          // only one '/': after it
        {"base/trees/", "base/trees/@"},
    };
    for (const auto& [path, mask] : cases) EXPECT_EQ(AlphaMaskPath(path), mask) << path;
}

}  // namespace
