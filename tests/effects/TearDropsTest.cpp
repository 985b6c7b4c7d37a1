// The tear drops: where Move puts each drop and when it draws a new place
// across the face, what the surface probe finds on a hand-made face, and the
// streaks Draw sends (GL feedback) for drops whose probes hit or miss.
#include "effects/TearDrops.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "math/Random.h"
#include "meshes/Mesh.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"

namespace {

using TearDrops::Drops;

class TearDropTable : public ::testing::Test {
protected:
    void SetUp() override { Init_Ball(); }
    void TearDown() override { Free_Ball(); }
};

TEST_F(TearDropTable, InitMakesEightDropsWithRisingSpeedsAndFreeEmptiesIt) {
    ASSERT_EQ(Drops.count, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(Drops.speeds[i], 10.0f + 5.0f * i);
        EXPECT_EQ(Drops.wraps[i], 0);
        EXPECT_EQ(Drops.drops[i].x, 0.0f);
    }
    Free_Ball();
    EXPECT_EQ(Drops.count, 0);
    EXPECT_TRUE(Drops.drops.empty());
    TearDrops::Move(3.0f);  // nothing left to move
    Init_Ball();
}

// The x the next Rand() gives a drop.
float NextAcross() { return -static_cast<float>(Rand() % 10000) / 200.0f; }

TEST_F(TearDropTable, EachDropFoldsBackToTheTopAndDrawsANewPlaceOnlyWhenItWraps) {
    // The first frame: every drop is on its first pass and draws its place,
    // in drop order.
    SeedRand(77);
    std::array<float, 8> x{};
    for (float& v : x) v = NextAcross();
    SeedRand(77);
    TearDrops::Move(0.0f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(Drops.drops[i].x, x[i]) << i;
        EXPECT_NEAR(Drops.drops[i].y, -0.2f, 1e-5f) << i;
        EXPECT_EQ(Drops.drops[i].z, 0.0f);
        EXPECT_EQ(Drops.wraps[i], 1);
    }

    // At 2 s the three fastest drops (35, 40, 45 units a second) have passed
    // the bottom once more; only they draw, slowest first.
    SeedRand(5);
    const float x5 = NextAcross(), x6 = NextAcross(), x7 = NextAcross();
    SeedRand(5);
    TearDrops::Move(2.0f);
    for (int i = 0; i < 8; ++i) {
        const float s = 10.0f + 5.0f * i;
        const int passes = i >= 5 ? 2 : 1;
        EXPECT_EQ(Drops.wraps[i], passes) << i;
        EXPECT_NEAR(Drops.drops[i].y, -70.2f - 2.0f * s + 70.0f * passes, 1e-4f) << i;
        EXPECT_GE(Drops.drops[i].y, -70.0f);
        EXPECT_LT(Drops.drops[i].y, 0.0f);
        if (i < 5) {
            EXPECT_FLOAT_EQ(Drops.drops[i].x, x[i]) << i;
        }
    }
    EXPECT_FLOAT_EQ(Drops.drops[5].x, x5);
    EXPECT_FLOAT_EQ(Drops.drops[6].x, x6);
    EXPECT_FLOAT_EQ(Drops.drops[7].x, x7);

    // The same time again draws nothing.
    SeedRand(9);
    const int untouched = Rand();
    SeedRand(9);
    TearDrops::Move(2.0f);
    EXPECT_EQ(Rand(), untouched);
}

TEST_F(TearDropTable, AcrossPlacesStayWithinTheFace) {
    SeedRand(1);
    for (int frame = 0; frame < 400; ++frame) {
        TearDrops::Move(0.1f * frame);
        for (int i = 0; i < 8; ++i) {
            EXPECT_GT(Drops.drops[i].x, -50.0f);
            EXPECT_LE(Drops.drops[i].x, 0.0f);
        }
    }
}

// ---- a hand-made face ------------------------------------------------------------

MeshObject Object(const char* name, const std::vector<CVector>& points,
                  const std::vector<std::array<uint16_t, 3>>& faces) {
    MeshObject o;
    std::strncpy(o.name, name, MeshObject::kNameSize - 1);
    o.type = kMeshObjectTriangles;
    o.vertices = points;
    o.vertexCount = static_cast<uint16_t>(points.size());
    o.texCoords.assign(points.size(), MeshTexCoord{});
    o.texCoordCount = o.vertexCount;
    for (const auto& f : faces) o.faces.push_back({f[0], f[1], f[2], 0, 0});
    o.faceCount = static_cast<uint16_t>(o.faces.size());
    return o;
}

// The cheek: a slanted sheet (z = 0.5 + 0.1 y) over x -0.6..0.3, y -1..0.4.
float CheekDepth(float y) { return 0.5f + 0.1f * y; }
MeshObject Cheek(const char* name) {
    return Object(name,
                  {{-0.6f, -1.0f, CheekDepth(-1.0f)}, {0.3f, -1.0f, CheekDepth(-1.0f)},
                   {0.3f, 0.4f, CheekDepth(0.4f)}, {-0.6f, 0.4f, CheekDepth(0.4f)}},
                  {{0, 1, 2}, {0, 2, 3}});
}

void Finish(Mesh& mesh) {
    mesh.objectCount = static_cast<uint16_t>(mesh.objects.size());
    mesh.FirstObject();
}

TEST(TearSurface, TheProbeFindsTheFirstConsideredFaceOfTheHeadObject) {
    Mesh face;
    // Hair in front of everything: not the head, never probed.
    face.objects.push_back(Object("hair", {{-2, -2, 9}, {2, -2, 9}, {0, 2, 9}}, {{0, 1, 2}}));
    MeshObject head = Cheek("head");
    // Before the cheek: a brow face reaching above y = 0.5 and one behind
    // the face (z < 0), both over the probe and both left out; after it, a
    // face nearer the viewer that comes too late.
    const std::vector<CVector> more = {
        {-1.0f, -1.0f, 3.0f}, {0.2f, -1.0f, 3.0f}, {-0.4f, 0.6f, 3.0f},     // brow
        {-1.0f, -1.0f, -0.5f}, {0.2f, -1.0f, -0.5f}, {-0.4f, 0.3f, -0.5f},  // back
        {-1.0f, -1.0f, 2.0f}, {0.2f, -1.0f, 2.0f}, {-0.4f, 0.3f, 2.0f},     // late
    };
    const uint16_t base = static_cast<uint16_t>(head.vertices.size());
    head.vertices.insert(head.vertices.end(), more.begin(), more.end());
    head.vertexCount = static_cast<uint16_t>(head.vertices.size());
    head.texCoords.assign(head.vertices.size(), MeshTexCoord{});
    const MeshFace brow{base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), 0, 0};
    const MeshFace back{static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 4),
                        static_cast<uint16_t>(base + 5), 0, 0};
    const MeshFace late{static_cast<uint16_t>(base + 6), static_cast<uint16_t>(base + 7),
                        static_cast<uint16_t>(base + 8), 0, 0};
    head.faces.insert(head.faces.begin(), {brow, back});
    head.faces.push_back(late);
    head.faceCount = static_cast<uint16_t>(head.faces.size());
    face.objects.push_back(head);
    Finish(face);

    struct Case {
        float x, y, depth;
    };
    const Case cases[] = {
        {-0.3f, -0.5f, CheekDepth(-0.5f)},
        {0.0f, 0.0f, CheekDepth(0.0f)},
        {-0.5f, 0.3f, CheekDepth(0.3f)},
        {-1.2f, -0.5f, -1000.0f},  // beside the cheek
        {0.0f, -1.5f, -1000.0f},   // below it
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(TearDrops::SurfaceDepth(face, c.x, c.y), c.depth, 1e-4f) << c.x << " " << c.y;
        EXPECT_EQ(face.cursor, &face.objects[0]);
    }
}

TEST(TearSurface, AFaceWithoutAHeadObjectIsNeverHit) {
    Mesh face;
    face.objects.push_back(Cheek("face"));
    face.objects.push_back(Cheek("Head"));  // the name test is case-sensitive
    Finish(face);
    EXPECT_EQ(TearDrops::SurfaceDepth(face, -0.3f, -0.5f), -1000.0f);
    Mesh empty;
    Finish(empty);
    EXPECT_EQ(TearDrops::SurfaceDepth(empty, -0.3f, -0.5f), -1000.0f);
}

// ---- the streaks -----------------------------------------------------------------

class TearStreaks : public TearDropTable {
protected:
    void SetUp() override {
        TearDropTable::SetUp();
        ASSERT_TRUE(EnsureGLTestContext());
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        face_.objects.push_back(Cheek("head"));
        Finish(face_);
        // The ball: an earlier object that is not drawn, and the last one,
        // which is current after loading.
        ball_.objects.push_back(Object("first", {{9, 9, 9}, {9, 8, 9}, {8, 9, 9}}, {{0, 1, 2}}));
        ball_.objects.push_back(
            Object("drop", {{0, 0, 4}, {4, 0, 0}, {0, 4, 0}, {-4, 0, 0}}, {{0, 1, 2}, {1, 3, 2}}));
        ball_.objectCount = 2;
        ball_.cursor = &ball_.objects.back();
        // Every drop off the face but the ones a test places.
        for (CVector& d : Drops.drops) d = CVector(-49.0f, -10.0f, 0.0f);
    }

    // The streaks drawn, with every corner also in eye coordinates (eye_).
    std::vector<FeedbackPolygon> DrawDrops() {
        OrthoBox box(-2, 2, -2, 2, 10);
        auto drawn = CapturePolygons([&] { TearDrops::Draw(face_, ball_); });
        eye_.clear();
        for (const FeedbackPolygon& p : drawn)
            for (const FeedbackVertex& v : p) eye_.push_back(CVector(box.X(v), box.Y(v), box.Z(v)));
        return drawn;
    }

    Mesh face_;
    Mesh ball_;
    std::vector<CVector> eye_;
};

TEST_F(TearStreaks, ADropOnTheCheekBecomesOneThinTrianglePerBallFace) {
    const CVector p(-10.0f, -21.0f, 0.0f);
    Drops.drops[3] = p;
    const auto drawn = DrawDrops();
    ASSERT_EQ(drawn.size(), 2u);
    const float a = p.y / 70.0f + 1.0f;
    const float c = 40.0f * (1.0f - a) + 40.0f;
    const float b = CheekDepth(p.y / 35.0f);
    const float d = CheekDepth(p.y / c);
    const MeshObject& shape = ball_.objects.back();
    for (size_t k = 0; k < drawn.size(); ++k) {
        const CVector& u = shape.vertices[shape.faces[k].a];
        const CVector& w = shape.vertices[shape.faces[k].b];
        const CVector expected[3] = {
            {(u.x + p.x) / 40.0f, (u.y + p.y) / 35.0f, b + (u.z + p.z) / 40.0f},
            {(w.x + p.x) / 40.0f, (w.y + p.y) / 35.0f, b + (w.z + p.z) / 40.0f},
            {p.x / 40.0f, p.y / c, d + p.z / 40.0f},
        };
        const float grey[3] = {a / 2.0f, a / 2.0f, a / 4.0f};
        ASSERT_EQ(drawn[k].size(), 3u);
        for (int n = 0; n < 3; ++n) {
            const CVector e = eye_[k * 3 + static_cast<size_t>(n)];
            EXPECT_NEAR(e.x, expected[n].x, 2e-4f) << k << " " << n;
            EXPECT_NEAR(e.y, expected[n].y, 2e-4f) << k << " " << n;
            EXPECT_NEAR(e.z, expected[n].z, 2e-3f) << k << " " << n;
            EXPECT_NEAR(drawn[k][n].r, grey[n], 1e-3f);
            EXPECT_NEAR(drawn[k][n].s, expected[n].z, 1e-4f);
            EXPECT_NEAR(drawn[k][n].t, expected[n].y, 1e-4f);
        }
    }
}

TEST_F(TearStreaks, ADropIsLeftOutWhenEitherProbeMissesTheFace) {
    struct Case {
        const char* what;
        CVector place;
        size_t triangles;
    };
    const Case cases[] = {
        {"both probes on the cheek", {-10, -21, 0}, 2},
        {"beside the cheek", {-40, -21, 0}, 0},
        // Near the bottom the drop itself (y / 35 = -1.71) is below the
        // cheek while its tail (y / 74.3) is still on it.
        {"drop below, tail on the cheek", {-10, -60, 0}, 0},
    };
    for (const Case& c : cases) {
        Drops.drops[0] = c.place;
        EXPECT_EQ(DrawDrops().size(), c.triangles) << c.what;
    }
}

// A damaged pleur.3ds or ball.3ds: an object with faces but no vertices
// (the reader set its face indices to 0, still out of range) is left out,
// by the probe as by the drawing.
TEST_F(TearStreaks, ObjectsWithFacesButNoVerticesAreLeftOut) {
    Drops.drops[0] = CVector(-10.0f, -21.0f, 0.0f);
    MeshObject hollow = Cheek("head");
    hollow.vertices.clear();
    hollow.vertexCount = 0;
    hollow.texCoords.clear();
    hollow.texCoordCount = 0;
    for (MeshFace& f : hollow.faces) f.a = f.b = f.c = 0;

    Mesh damagedFace;
    damagedFace.objects.push_back(hollow);
    Finish(damagedFace);
    EXPECT_EQ(TearDrops::SurfaceDepth(damagedFace, -0.3f, -0.5f), -1000.0f);
    OrthoBox box(-2, 2, -2, 2, 10);
    EXPECT_TRUE(CapturePolygons([&] { TearDrops::Draw(damagedFace, ball_); }).empty());

    hollow.name[0] = 'd';
    ball_.objects.back() = hollow;
    ball_.cursor = &ball_.objects.back();
    EXPECT_TRUE(DrawDrops().empty());
}

}  // namespace
