// Drawing meshes on the offscreen GL context: exact geometry through GL
// feedback, and pixels for fog, light maps, vertex colours, cut-outs and the
// additive pass.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "display/GLWindow.h"
#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "meshes/MeshLightingWriter.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"
#include "textures/JpegWriter.h"

namespace {

using namespace meshfix;

// File axes of a point given in show axes: (x, y, z) -> (x, -z, y).
std::array<float, 3> File(float x, float y, float z) { return {x, -z, y}; }

// A square of side 2h facing +z at depth z, corners counter-clockwise from
// the bottom left, mapped 0..1.
Bytes Square(const std::string& name, float h, float z, const std::string& material) {
    // The points go out in file axes and the loader turns them back. With h = 1 and z = 0.5 the
    // first corner (-1, -1, 0.5) is written as (-1, -0.5, -1).
    const std::vector<std::array<float, 3>> points = {File(-h, -h, z), File(h, -h, z), File(h, h, z),
                                                      File(-h, h, z)};
    const Bytes materialChunk = material.empty() ? Bytes{} : FaceMaterial(material, 2);
    return ObjectBlock(name, {TriMesh({Vertices(points), Faces({{0, 1, 2}, {0, 2, 3}}, materialChunk),
                                       Mapping({{0, 0}, {1, 0}, {1, 1}, {0, 1}})})});
}

// A level square of side 2h at height y (in the x-z plane).
Bytes LevelSquare(const std::string& name, float h, float y, const std::string& material) {
    // The near edge comes first, so the square faces up; a turn of +90 degrees about x brings that
    // side round to the viewer.
    const std::vector<std::array<float, 3>> points = {File(-h, y, h), File(h, y, h), File(h, y, -h),
                                                      File(-h, y, -h)};
    return ObjectBlock(name, {TriMesh({Vertices(points),
                                       Faces({{0, 1, 2}, {0, 2, 3}}, FaceMaterial(material, 2)),
                                       Mapping({{0, 0}, {1, 0}, {1, 1}, {0, 1}})})});
}

struct Rgb {
    int r, g, b;
};

// The pixel at box coordinates (x, y) of a (-4..4, -3..3) box.
Rgb PixelAt(double x, double y) {
    // Maps the box linearly onto the window: (0, 0) is the middle. Rows count upwards in GL, so y
    // needs no flip. x = 4 or y = 3 would fall one pixel outside the window, so points must stay
    // below those edges.
    const int px = static_cast<int>((x + 4.0) / 8.0 * kTestWindowWidth);
    const int py = static_cast<int>((y + 3.0) / 6.0 * kTestWindowHeight);
    uint8_t rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// The small default tolerance leaves room for JPEG loss and for rounding in GL.
void ExpectRgb(const Rgb& actual, int r, int g, int b, int tolerance = 2) {
    EXPECT_NEAR(actual.r, r, tolerance);
    EXPECT_NEAR(actual.g, g, tolerance);
    EXPECT_NEAR(actual.b, b, tolerance);
}

// Fresh frame, identity modelview, white.
void StartFrame() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The current colour tints what is drawn, so one left over from an earlier draw would spoil
    // the pixels read back.
    glColor3f(1, 1, 1);
}

// v turned by `degrees` about the unit axis (Rodrigues), as glRotatef does.
CVector Turned(const CVector& v, float degrees, const CVector& axis) {
    // The axis must have length 1. Turning (1, 0, 0) by 90 degrees about kZ leaves just the cross
    // product, (0, 1, 0), the counter-clockwise sense of glRotatef.
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const CVector k = axis;
    const CVector kxv = Cross(k, v);
    const double kv = Dot(k, v);
    return CVector(static_cast<float>(v.x * c + kxv.x * s + k.x * kv * (1 - c)),
                   static_cast<float>(v.y * c + kxv.y * s + k.y * kv * (1 - c)),
                   static_cast<float>(v.z * c + kxv.z * s + k.z * kv * (1 - c)));
}

const CVector kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// Entries 0, 5, 10 and 15 are the diagonal. The callers start from the identity, so a matrix that
// a draw does not put back shows up here, a stray translation in entries 12 to 14.
void ExpectModelviewIdentity() {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
}

class MeshDraw : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so its GL calls do not run without a
    // context.
    void SetUp() override { ASSERT_TRUE(EnsureGLTestContext()); }
};

TEST_F(MeshDraw, SingleKeyObjectsSitAtTheirFilePositionPlusP) {
    WorkDir dir("drawplain");
    MessageRecorder messages;
    // Object a has a key away from the origin and b has no node, yet both must appear at their
    // file position. The single key sets pivot and position alike, and with no turn the two
    // cancel: v - pivot + position + p is v + p.
    const Bytes file = Main({Editor({Square("a", 1, 0, ""), Square("b", 0.5f, 2, "")}),
                             Keyframer({Node(0xB002, {NodeName("a"), Pivot(0, 0, 0),
                                                      PositionTrack({{0, 3, -4, 5}})})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("p.3ds", file).c_str()));
    OrthoBox box(-20, 20, -15, 15, 50);
    StartFrame();
    const CVector p(1, 2, 3);
    const auto polygons = CapturePolygons([&] { mesh.Draw(p, CVector()); });
    ASSERT_EQ(polygons.size(), 4u);
    // Polygons come in file order, two per object, so entry i names the object and i % 2 picks the
    // triangle.
    const MeshObject* objects[] = {&mesh.objects[0], &mesh.objects[0], &mesh.objects[1],
                                   &mesh.objects[1]};
    const uint16_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(polygons[i].size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const uint16_t index = corners[i % 2][k];
            const CVector v = objects[i]->vertices[index] + p;
            const FeedbackVertex& f = polygons[i][k];
            EXPECT_NEAR(box.X(f), v.x, 1e-3);
            EXPECT_NEAR(box.Y(f), v.y, 1e-3);
            EXPECT_NEAR(box.Z(f), v.z, 1e-3);
            EXPECT_FLOAT_EQ(f.s, objects[i]->texCoords[index].u);
            EXPECT_FLOAT_EQ(f.t, objects[i]->texCoords[index].v);
        }
    }
    ExpectModelviewIdentity();
    EXPECT_EQ(mesh.cursor, &mesh.objects[0]);
}

// One square whose rotation comes from its pivot-point chunk and whose
// position and pivot from a single key.
Bytes TurnedSquareFile(const std::string& name) {
    // Pivot chunk (30, -50, 40) is stored as the rotation (30, 40, 50).
    return Main({Editor({Square(name, 1, 0.5f, "")}),
                 Keyframer({Node(0xB002, {NodeName(name), Pivot(30, -50, 40),
                                          PositionTrack({{0, 2, -1, 3}})})})});
}

TEST_F(MeshDraw, DrawAndDrawLitTurnAboutXThenZThenYAroundThePivot) {
    WorkDir dir("drawturn");
    MessageRecorder messages;
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("t.3ds", TurnedSquareFile("sq")).c_str()));
    const MeshObject& o = mesh.objects[0];
    // File axes (x, y, z) become (x, z, -y) on loading: the pivot chunk (30, -50, 40) turns into
    // the rotation (30, 40, 50), and the key (2, -1, 3) into the pivot (2, 3, 1).
    ExpectNear(o.rotation, CVector(30, 40, 50), 0.0f);
    ExpectNear(o.pivot, CVector(2, 3, 1), 0.0f);
    const CVector p(-1, 0.5f, 2), r(5, 6, 7);
    OrthoBox box(-20, 20, -15, 15, 50);
    for (bool lit : {false, true}) {
        SCOPED_TRACE(lit ? "DrawLit" : "Draw");
        StartFrame();
        const auto polygons = CapturePolygons([&] {
            if (lit) {
                mesh.DrawLit(p, r);
            } else {
                mesh.Draw(p, r);
            }
        });
        ASSERT_EQ(polygons.size(), 2u);
        const uint16_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 3; ++k) {
                // GL applies the turn issued last to the vertex first, so the X, Z, Y of the
                // test's name is replayed backwards: Y, then Z, then X. The caller's angles add to
                // the object's: 6 + 40 = 46 degrees about y, 7 + 50 = 57 about z, 5 + 30 = 35
                // about x.
                CVector v = o.vertices[corners[i][k]] - o.pivot;
                v = Turned(v, r.y + o.rotation.y, kY);
                v = Turned(v, r.z + o.rotation.z, kZ);
                v = Turned(v, r.x + o.rotation.x, kX);
                v = v + o.position + p;
                EXPECT_NEAR(box.X(polygons[i][k]), v.x, 2e-3);
                EXPECT_NEAR(box.Y(polygons[i][k]), v.y, 2e-3);
                EXPECT_NEAR(box.Z(polygons[i][k]), v.z, 2e-3);
            }
        }
        ExpectModelviewIdentity();
    }
}

TEST_F(MeshDraw, DrawFoggedTranslatesFirstThenTurnsAboutXYZ) {
    WorkDir dir("drawfogturn");
    MessageRecorder messages;
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("t.3ds", TurnedSquareFile("*sq")).c_str()));
    const MeshObject& o = mesh.objects[0];
    const CVector p(-1, 0.5f, 2), r(5, 6, 7);
    OrthoBox box(-20, 20, -15, 15, 50);
    StartFrame();
    const auto polygons = CapturePolygons([&] { mesh.DrawFogged(p, r, 0.0f); });
    ASSERT_EQ(polygons.size(), 2u);  // '*' objects are drawn here
    for (int k = 0; k < 3; ++k) {
        // Unlike in Draw, the pivot is taken off after the turns, so the object turns about its
        // own origin and not about the pivot. The issued order X, Y, Z again reaches the vertex
        // backwards, Z first.
        CVector v = o.vertices[k];
        v = Turned(v, r.z + o.rotation.z, kZ);
        v = Turned(v, r.y + o.rotation.y, kY);
        v = Turned(v, r.x + o.rotation.x, kX);
        v = v + o.position + p - o.pivot;
        EXPECT_NEAR(box.X(polygons[0][k]), v.x, 2e-3);
        EXPECT_NEAR(box.Y(polygons[0][k]), v.y, 2e-3);
        EXPECT_NEAR(box.Z(polygons[0][k]), v.z, 2e-3);
    }
    ExpectModelviewIdentity();
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(MeshDraw, StarredObjectsAreLeftOutOfDrawAndDrawLit) {
    WorkDir dir("drawstar");
    MessageRecorder messages;
    const Bytes file = Main({Editor({Square("*shadow", 1, 0, ""), Square("body", 1, 1, ""),
                                     ObjectBlock("lamp", {Light(0, 0, 0)})})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("s.3ds", file).c_str()));
    OrthoBox box(-4, 4, -3, 3, 10);
    StartFrame();
    // Two triangles of the body; the shadow's two join in just for DrawFogged, and the lamp gives
    // none.
    EXPECT_EQ(CapturePolygons([&] { mesh.Draw(CVector(), CVector()); }).size(), 2u);
    EXPECT_EQ(CapturePolygons([&] { mesh.DrawLit(CVector(), CVector()); }).size(), 2u);
    EXPECT_EQ(CapturePolygons([&] { mesh.DrawFogged(CVector(), CVector(), 0); }).size(), 4u);
}

// Writes a w x w picture of one colour at base/<name>.
void FlatTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
    WriteFlatJpeg("base/" + name, 8, 8, r, g, b);
}

TEST_F(MeshDraw, GlowingObjectsAreAddedInTheSecondPass) {
    WorkDir dir("drawglow");
    MessageRecorder messages;
    FlatTexture("red.jpg", 255, 0, 0);
    FlatTexture("blue.jpg", 0, 0, 255);
    // The glowing square comes first in the file and lies in front of the
    // wall: drawn first and opaque, it would hide the wall behind it.
    const Bytes file =
        Main({Editor({Square("%halo", 1, 0.5f, "red.jpg"), Square("wall", 2, 0, "blue.jpg")})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("g.3ds", file).c_str()));
    ASSERT_TRUE(mesh.objects[0].glow);
    OrthoBox box(-4, 4, -3, 3, 10);
    for (int routine = 0; routine < 2; ++routine) {
        SCOPED_TRACE(routine == 0 ? "Draw" : "DrawLit");
        StartFrame();
        if (routine == 0) {
            mesh.Draw(CVector(), CVector());
        } else {
            mesh.DrawLit(CVector(), CVector());
        }
        // The halo spans -1 to 1 and the wall -2 to 2, so the three probes hit both squares, the
        // wall alone and the empty background.
        ExpectRgb(PixelAt(0, 0), 255, 0, 255);    // red added onto blue
        ExpectRgb(PixelAt(1.5, 0), 0, 0, 255);    // the wall alone
        ExpectRgb(PixelAt(3, 0), 0, 0, 0);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        // A depth mask left off would also keep the next glClear from clearing the depth buffer.
        // The variable starts as GL_FALSE so that a failed query does not pass.
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_TRUE(depthMask);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    }
}

TEST_F(MeshDraw, CutOutObjectsAreAlphaTested) {
    WorkDir dir("drawcut");
    MessageRecorder messages;
    std::vector<uint8_t> mask(16 * 16 * 3);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Black keeps a texel and white cuts it out. The square spans -2 to 2, so the probe at
            // x = -1 reads column 4, in the black half, and the one at x = 1 reads column 12, in
            // the white half.
            for (int c = 0; c < 3; ++c) mask[(y * 16 + x) * 3 + c] = x < 8 ? 0 : 255;
        }
    }
    std::filesystem::create_directories("base/trees");
    // The mask is found by name: the picture's own name with @ for the first letter.
    ASSERT_TRUE(WriteJpeg("base/trees/@eaf.jpg", 16, 16, 3, mask.data(), 100));
    WriteFlatJpeg("base/trees/leaf.jpg", 16, 16, 0, 255, 0);
    const Bytes file = Main({Editor({Square("%%leaf", 2, 0, "trees/leaf.jpg")})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("c.3ds", file).c_str()));
    OrthoBox box(-4, 4, -3, 3, 10);
    StartFrame();
    glBindTexture(GL_TEXTURE_2D, mesh.materials[0].texture);
    // Nearest filtering keeps texels of the two halves from mixing. The filter belongs to the
    // texture, so the texture has to be bound first.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    mesh.Draw(CVector(), CVector());
    ExpectRgb(PixelAt(-1, 0), 0, 255, 0);
    ExpectRgb(PixelAt(1, 0), 0, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
}

TEST_F(MeshDraw, FogCoordinateIsTheDepthBelowTheLevel) {
    WorkDir dir("drawfog");
    MessageRecorder messages;
    FlatTexture("white.jpg", 255, 255, 255);
    const Bytes file = Main({Editor({LevelSquare("ground", 2, 0, "white.jpg")})});
    Mesh mesh;
    ASSERT_TRUE(mesh.Load(dir.Write("f.3ds", file).c_str()));
    OrthoBox box(-4, 4, -3, 3, 10);
    const GLfloat red[4] = {1, 0, 0, 1};
    // Linear fog from 0 to 10 in red on a white square: red stays 255 throughout, while green and
    // blue fall as the coordinate grows. The last call makes GL take the coordinate given with the
    // vertices instead of the fragment depth.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 10);
    glFogfv(GL_FOG_COLOR, red);
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    struct Case {
        float height;  // of the square, through p.y
        int g;         // green left by fog: 255 * (10 - coordinate) / 10
    };
    // The fog level is 10. A height of 4 lies 6 below it and keeps 255 * 4 / 10 = 102; heights of
    // 10 and 12 are at or above it and stay clear; height 0 has coordinate 10, full fog.
    for (const Case& c : {Case{4, 102}, Case{12, 255}, Case{10, 255}, Case{0, 0}}) {
        SCOPED_TRACE(c.height);
        StartFrame();
        // p.y sets the fog depth, so the height is taken out again in the modelview matrix, which
        // must not change the fog.
        glTranslatef(0, -c.height, 0);  // keep the square in view
        // Turned to face the viewer; the fog height ignores the turn.
        mesh.DrawFogged(CVector(0, c.height, 0), CVector(90, 0, 0), 10.0f);
        ExpectRgb(PixelAt(0, 0), 255, c.g, c.g);
        EXPECT_FALSE(glIsEnabled(GL_FOG));
    }
    // The fog source is global GL state, so it goes back to the GL default for the tests that
    // follow.
    glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FRAGMENT_DEPTH_EXT);
}

// A light map of size 4 with the texel values 10, 20, ..., 100 row by row.
LightMapFace CountingLightMap() {
    // Rows shrink by one texel, 4 + 3 + 2 + 1 = 10: row 0 holds 10 to 40, row 1 holds 50 to 70,
    // row 2 holds 80 and 90, row 3 just 100.
    LightMapFace face;
    face.size = 4;
    for (int i = 1; i <= 10; ++i) face.texels.push_back(static_cast<uint8_t>(10 * i));
    return face;
}

TEST_F(MeshDraw, DrawLitShowsLightMapsWhiteModulatedAndOtherFacesByVertexColour) {
    WorkDir dir("drawlit");
    MessageRecorder messages;
    FlatTexture("white.jpg", 255, 255, 255);
    const Bytes file = Main({Editor({Square("room", 2.5f, 0, "white.jpg")})});
    Mesh mesh;
    // Set before the light maps are loaded, so that the faces keep textures of their own beside
    // the pages; o.lightMaps[0] is read below.
    mesh.keepFaceLightMaps = true;  // draws both ways below
    ASSERT_TRUE(mesh.Load(dir.Write("l.3ds", file).c_str()));
    LightMapObject lm;
    lm.vertexLevels = {0.5f, 0.5f, 0.5f, 0.5f};
    // The second entry has no size and no texels, which leaves face 1 without a light map.
    lm.faces = {CountingLightMap(), LightMapFace{}};
    ASSERT_TRUE(WriteLightMapFile("l.zub", {lm}));
    ASSERT_TRUE(mesh.LoadLightMaps("l.zub"));
    MeshObject& o = mesh.objects[0];
    ASSERT_EQ(o.faces[0].hasLightMap, 1);
    ASSERT_EQ(o.faces[1].hasLightMap, 0);
    // Sample the light map texel by texel to see which texels the corners
    // use, from the face's own texture and from the page.
    ASSERT_EQ(mesh.lightMapPages.size(), 1u);
    for (GLuint texture : {o.lightMaps[0], mesh.lightMapPages[0]}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    for (MeshColour& c : o.colours) c = {1, 0, 0};  // ignored by the light-mapped face

    OrthoBox box(-4, 4, -3, 3, 10);
    const double h = 2.5;
    // The centre of face 0, the mean of its corners. Reading exactly on a corner could miss the
    // triangle, so inside() moves 5 percent towards the centre: corner (-2.5, -2.5) is read at
    // about (-2.33, -2.42).
    const double cx = h / 3, cy = -h / 3;
    auto inside = [&](double x, double y) { return PixelAt(x + 0.05 * (cx - x), y + 0.05 * (cy - y)); };
    for (bool pages : {true, false}) {
        SCOPED_TRACE(pages ? "from the pages" : "from the faces' own textures");
        mesh.batchLightMaps = pages;
        StartFrame();
        glColor3f(0, 0, 1);  // DrawLit sets its own colours
        mesh.DrawLit(CVector(), CVector());
        // Face 0 has corners a (-2.5, -2.5), b (2.5, -2.5), c (2.5, 2.5).
        ExpectRgb(inside(-h, -h), 10, 10, 10);   // a: texel (0, 0)
        ExpectRgb(inside(h, -h), 40, 40, 40);    // b: texel (row 0, column 3)
        ExpectRgb(inside(h, h), 100, 100, 100);  // c: texel (row 3, column 0)
        // Face 1 by its (red) vertex colours.
        ExpectRgb(PixelAt(-h / 3, h / 3), 255, 0, 0);
        GLint unit = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
        EXPECT_EQ(unit, GL_TEXTURE0_ARB);
        // glIsEnabled(GL_TEXTURE_2D) answers for the active unit, so unit 1 is selected to ask and
        // unit 0 selected again afterwards.
        ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        ext::glActiveTextureARB(GL_TEXTURE0_ARB);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        GLfloat current[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, current);
        EXPECT_EQ(current[0], 1.0f);  // the last face's last vertex colour
        EXPECT_EQ(current[1], 0.0f);
    }
    mesh.batchLightMaps = true;

    // After vertex colours are loaded every face uses them.
    std::vector<MeshColour> green(4, MeshColour{0, 1, 0});
    ASSERT_TRUE(WriteVertexColourFile("l.col", green));
    ASSERT_TRUE(mesh.LoadColors("l.col"));
    StartFrame();
    mesh.DrawLit(CVector(), CVector());
    ExpectRgb(inside(-h, -h), 0, 255, 0);
    ExpectRgb(PixelAt(-h / 3, h / 3), 0, 255, 0);
}

// Light-mapped faces of every picture size, mixed with vertex-coloured
// faces, seen in perspective: drawing from the pages gives the picture of
// drawing every face from its own texture.
TEST_F(MeshDraw, LightMapPagesDrawLikeTheFacesOwnTextures) {
    WorkDir dir("drawpages");
    MessageRecorder messages;
    std::vector<uint8_t> stripes(16 * 16 * 3);
    for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<uint8_t>(120 + (i * 37) % 136);
    std::filesystem::create_directories("base");
    ASSERT_TRUE(WriteJpeg("base/stone.jpg", 16, 16, 3, stripes.data(), 100));
    const int n = 12;  // a grid of n x n quads, two faces each
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> uv;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) {
            // The grid is buckled in depth by 0 to 1.2, which gives the faces different slopes and
            // sizes on screen.
            points.push_back(File(x - n / 2.0f, y - n / 2.0f, 0.3f * ((x * 7 + y * 3) % 5)));
            uv.push_back({x / 4.0f, y / 4.0f});
        }
    }
    std::vector<std::array<uint16_t, 3>> faces;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // a is the lower left corner of the quad and a + n + 1 the point above it. The first
            // quad has a = 0 and gives the faces (0, 1, 14) and (0, 14, 13).
            const uint16_t a = static_cast<uint16_t>(y * (n + 1) + x);
            faces.push_back({a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + n + 2)});
            faces.push_back({a, static_cast<uint16_t>(a + n + 2), static_cast<uint16_t>(a + n + 1)});
        }
    }
    const Bytes file = Main({Editor({ObjectBlock(
        "wall", {TriMesh({Vertices(points), Faces(faces, FaceMaterial("stone.jpg", 0)), Mapping(uv)})})})});
    Mesh mesh;
    mesh.keepFaceLightMaps = true;  // the way the pages are compared with
    ASSERT_TRUE(mesh.Load(dir.Write("w.3ds", file).c_str()));
    LightMapObject lm;
    for (size_t i = 0; i < points.size(); ++i) lm.vertexLevels.push_back(0.2f + 0.05f * (i % 13));
    // Seven entries taken in turn over 288 faces, so each size comes up 41 or 42 times, and the 0
    // puts faces without a light map, drawn by vertex colour, in between.
    const int sizes[] = {1, 2, 4, 8, 16, 32, 0};
    for (size_t i = 0; i < faces.size(); ++i) {
        LightMapFace face;
        face.size = sizes[i % 7];
        for (int k = 0; k < face.size * (face.size + 1) / 2; ++k) {
            face.texels.push_back(static_cast<uint8_t>((k * 53 + i * 29) % 256));
        }
        lm.faces.push_back(face);
    }
    ASSERT_TRUE(WriteLightMapFile("w.zub", {lm}));
    ASSERT_TRUE(mesh.LoadLightMaps("w.zub"));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(mesh.lightMapPages.size(), 1u);

    glMatrixMode(GL_PROJECTION);
    // Saved here and popped after both passes, so the perspective does not reach later tests.
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(45.0, 4.0 / 3.0, 0.5, 100.0);
    glMatrixMode(GL_MODELVIEW);
    std::vector<uint8_t> frames[2];
    for (int pass = 0; pass < 2; ++pass) {
        mesh.batchLightMaps = pass == 0;
        StartFrame();
        // Has to follow StartFrame, which loads the identity and would wipe the view.
        gluLookAt(1.5, -2.0, 9.0, 0.5, 0.3, 0.0, 0, 1, 0);
        mesh.DrawLit(CVector(), CVector(-20, 10, 5));
        frames[pass].resize(static_cast<size_t>(kTestWindowWidth * kTestWindowHeight * 3));
        // The buffer is packed tightly at three bytes a pixel; the default alignment of 4 could
        // pad the rows past its end.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGB, GL_UNSIGNED_BYTE,
                     frames[pass].data());
    }
    mesh.batchLightMaps = true;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    size_t differing = 0, covered = 0;
    int largest = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) {
        const int d = std::abs(frames[0][i] - frames[1][i]);
        largest = std::max(largest, d);
        differing += d != 0;
        covered += frames[1][i] != 0;
    }
    // Without this, two black frames would pass as equal.
    EXPECT_GT(covered, frames[0].size() / 4);  // the wall fills much of the frame
    // The two ways may round differently by one step, in fewer than 1 percent of the colour
    // values.
    EXPECT_LE(largest, 1);
    EXPECT_LT(differing, frames[0].size() / 100);
    std::printf("pages against own textures: %zu of %zu values differ, by at most %d\n", differing,
                frames[0].size(), largest);
}

}  // namespace
