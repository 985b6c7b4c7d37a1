// The twisting mesh: the vertex rotation against a rotation-matrix product,
// the work buffer's size, and the drawn geometry of a small hand-made mesh
// (GL feedback) against the twist and placement worked out here in double.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "display/SceneClock.h"
#include "effects/TwistDeform.h"
#include "meshes/Mesh.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"

namespace {

// ---- independent rotation maths ------------------------------------------------

struct V3 {
    double x, y, z;
};
using M3 = std::array<std::array<double, 3>, 3>;

// Right-handed rotations by `angle` radians, as glRotatef turns.
M3 Rx(double a) { return {{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}}; }
M3 Ry(double a) { return {{{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}}}; }
M3 Rz(double a) { return {{{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}}}; }

M3 Mul(const M3& a, const M3& b) {
    M3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) m[r][c] += a[r][k] * b[k][c];
    return m;
}
V3 Apply(const M3& m, const V3& v) {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}
M3 Transposed(const M3& m) {
    M3 t{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t[r][c] = m[c][r];
    return t;
}
V3 Of(const CVector& v) { return {v.x, v.y, v.z}; }
constexpr double kDegree = M_PI / 180.0;

// The transpose of Rz(c) Ry(b) Rx(a), applied to v.
V3 Unrotated(const V3& v, double a, double b, double c) {
    return Apply(Transposed(Mul(Rz(c), Mul(Ry(b), Rx(a)))), v);
}

TEST(RotateVertex, IsTheTransposeOfRzRyRx) {
    const std::array<double, 3> angles[] = {
        {0, 0, 0}, {0.3, 0, 0}, {0, 0.7, 0}, {0, 0, -1.2}, {0.4, -1.1, 2.5}, {3.0, 1.0, -0.5},
    };
    const CVector points[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3.5f, -2.0f, 7.25f}};
    for (const auto& [a, b, c] : angles) {
        for (const CVector& p : points) {
            CVector v = p;
            RotateVertex(v, static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
            const V3 e = Unrotated(Of(p), a, b, c);
            EXPECT_NEAR(v.x, e.x, 2e-5) << a << " " << b << " " << c;
            EXPECT_NEAR(v.y, e.y, 2e-5) << a << " " << b << " " << c;
            EXPECT_NEAR(v.z, e.z, 2e-5) << a << " " << b << " " << c;
        }
    }
}

// ---- a hand-made mesh ------------------------------------------------------------

MeshObject Geometry(const std::vector<CVector>& points, const std::vector<std::array<uint16_t, 3>>& faces,
                    const CVector& pivot, const CVector& rotation, int material) {
    MeshObject o;
    o.type = kMeshObjectTriangles;
    o.vertices = points;
    o.vertexCount = static_cast<uint16_t>(points.size());
    for (size_t k = 0; k < points.size(); ++k)
        o.texCoords.push_back({0.1f * static_cast<float>(k), 1.0f - 0.05f * static_cast<float>(k)});
    o.texCoordCount = o.vertexCount;
    for (const auto& f : faces) o.faces.push_back({f[0], f[1], f[2], 0, 0});
    o.faceCount = static_cast<uint16_t>(o.faces.size());
    o.pivot = pivot;
    o.rotation = rotation;
    o.material = material;
    return o;
}

MeshObject LightObject() {
    MeshObject o;
    o.type = kMeshObjectLight;
    o.lightPosition = CVector(0, 50, 0);
    return o;
}

void Finish(Mesh& mesh) {
    mesh.objectCount = static_cast<uint16_t>(mesh.objects.size());
    mesh.FirstObject();
}

// Objects: 0 a six-point fan (never twisted), 1 a light (counted, not
// drawn), 2 an arm whose first point is its pivot, 3 a flat triangle
// pivoting on the origin.
void BuildTestMesh(Mesh& mesh) {
    mesh.objects.push_back(Geometry({{-30, -20, 5}, {30, -20, 5}, {30, 20, 5}, {-30, 20, 5}, {0, 0, 40}, {0, 0, -40}},
                                    {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {2, 3, 5}}, CVector(1, 2, 3),
                                    CVector(10, 20, 30), 0));
    mesh.objects.push_back(LightObject());
    mesh.objects.push_back(Geometry({{5, -4, 6}, {45, -4, 6}, {5, 36, -10}, {-25, 10, 40}},
                                    {{0, 1, 2}, {1, 2, 3}}, CVector(5, -4, 6), CVector(-15, 5, 40), 1));
    mesh.objects.push_back(Geometry({{50, 0, 0}, {0, 50, 0}, {-20, -30, 25}}, {{0, 1, 2}}, CVector(), CVector(),
                                    7));
    Finish(mesh);
}

// Where the effect puts an already twisted point of an object at time t.
V3 Placed(const MeshObject& o, const V3& twisted, double t) {
    V3 q{twisted.x - o.pivot.x, twisted.y - o.pivot.y, twisted.z - o.pivot.z};
    q = Apply(Ry((90 * std::cos(t / 6) + o.rotation.y) * kDegree), q);
    q = Apply(Rz((160 * std::sin(t / 3) + o.rotation.z) * kDegree), q);
    q = Apply(Rx((180 * std::sin(t / 6) + o.rotation.x) * kDegree), q);
    q.z -= 150;
    return q;
}

struct Angles {
    double a, b, c;
};
// The twist angles of a vertex of object i at time t.
Angles TwistAngles(const MeshObject& o, const CVector& v, int i, double t) {
    const double s = std::sqrt(std::pow(v.x - o.pivot.x, 2) + std::pow(v.y - o.pivot.y, 2) +
                               std::pow(v.z - o.pivot.z, 2)) /
                     400;
    const double k = i / 4.0;
    return {s * 7.14 * std::cos(1.5 * t + k) * k, s * 3.57 * std::sin(1.5 * t + k) * k,
            s * 7.14 * std::cos(0.7 * t + k) * k};
}

V3 Twisted(const MeshObject& o, const CVector& v, int i, double t) {
    if (i == 0) return Of(v);
    const Angles r = TwistAngles(o, v, i, t);
    return Unrotated(Of(v), r.a, r.b, r.c);
}

class Twist : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsureGLTestContext());
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        view_ = std::make_unique<OrthoBox>(-120, 120, -120, 120, 400);
    }
    void TearDown() override {
        TwistDeform::Free();
        view_.reset();
    }

    std::vector<FeedbackPolygon> DrawAt(float t) {
        clock_.elapsed = t;
        return CapturePolygons([&] { TwistDeform::Draw(clock_); });
    }

    // Holds the whole mesh, which floats 150 units in front.
    std::unique_ptr<OrthoBox> view_;
    SceneClock clock_;
};

// Every drawn triangle is a face of the geometry objects in order, each
// corner where the twist and the placement put it, with its own texture
// coordinates, in white.
void ExpectMeshDrawn(const Mesh& mesh, const std::vector<FeedbackPolygon>& drawn, double t, const OrthoBox& box,
                     bool twisted) {
    size_t n = 0;
    for (size_t i = 0; i < mesh.objects.size(); ++i) {
        const MeshObject& o = mesh.objects[i];
        if (o.type != kMeshObjectTriangles) continue;
        for (const MeshFace& f : o.faces) {
            ASSERT_LT(n, drawn.size());
            const FeedbackPolygon& p = drawn[n++];
            ASSERT_EQ(p.size(), 3u);
            const uint16_t corners[3] = {f.a, f.b, f.c};
            for (int k = 0; k < 3; ++k) {
                const CVector& v = o.vertices[corners[k]];
                const V3 e = Placed(o, twisted ? Twisted(o, v, static_cast<int>(i), t) : Of(v), t);
                EXPECT_NEAR(box.X(p[k]), e.x, 2e-3) << "object " << i << " t " << t;
                EXPECT_NEAR(box.Y(p[k]), e.y, 2e-3) << "object " << i << " t " << t;
                EXPECT_NEAR(box.Z(p[k]), e.z, 2e-3) << "object " << i << " t " << t;
                EXPECT_FLOAT_EQ(p[k].s, o.texCoords[corners[k]].u);
                EXPECT_FLOAT_EQ(p[k].t, o.texCoords[corners[k]].v);
                EXPECT_FLOAT_EQ(p[k].r, 1.0f);
                EXPECT_FLOAT_EQ(p[k].b, 1.0f);
            }
        }
    }
    EXPECT_EQ(n, drawn.size());
}

TEST_F(Twist, InitSizesTheBufferByTheObjectsAfterTheFirst) {
    Mesh mesh;
    BuildTestMesh(mesh);
    TwistDeform::Twist.work.assign(9, CVector(1, 1, 1));
    TwistDeform::Init(&mesh);
    EXPECT_EQ(TwistDeform::Twist.mesh, &mesh);
    // Object 0 has 6 points but is never twisted; the arm's 4 is the most.
    ASSERT_EQ(TwistDeform::Twist.work.size(), 4u);
    for (const CVector& v : TwistDeform::Twist.work) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
    // Indices count every object: after a light, the first geometry object
    // is object 1 and is twisted.
    Mesh lit;
    lit.objects.push_back(LightObject());
    lit.objects.push_back(Geometry({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}}, CVector(), CVector(), 0));
    Finish(lit);
    TwistDeform::Init(&lit);
    EXPECT_EQ(TwistDeform::Twist.work.size(), 3u);

    TwistDeform::Free();
    EXPECT_EQ(TwistDeform::Twist.mesh, nullptr);
    EXPECT_TRUE(TwistDeform::Twist.work.empty());
    clock_.elapsed = 1.0f;
    EXPECT_TRUE(CapturePolygons([&] { TwistDeform::Draw(clock_); }).empty());
}

// Times: the start; the moment cos(1.5 t + 2 / 4) = 0, when the arm's x
// twist vanishes while the others go on; and two more.
TEST_F(Twist, DrawnGeometryFollowsTheTwistAndThePlacement) {
    Mesh mesh;
    BuildTestMesh(mesh);
    GLuint textures[2];
    glGenTextures(2, textures);
    mesh.materials.resize(2);
    mesh.materials[0].texture = textures[0];
    mesh.materials[1].texture = textures[1];
    mesh.materialCount = 2;
    TwistDeform::Init(&mesh);

    const double vanish = (M_PI / 2 - 0.5) / 1.5;
    for (double t : {0.0, vanish, 2.3, 7.9}) {
        const float ft = static_cast<float>(t);
        const auto drawn = DrawAt(ft);
        ExpectMeshDrawn(mesh, drawn, ft, *view_, true);
        EXPECT_EQ(mesh.cursor, &mesh.objects[0]);
    }
    // The sanity of the cases themselves: at `vanish` the arm turns about y
    // and z only, the triangle (object 3) about all three; and the twist is
    // large enough to be seen.
    const MeshObject& arm = mesh.objects[2];
    const Angles still = TwistAngles(arm, arm.vertices[1], 2, static_cast<float>(vanish));
    EXPECT_NEAR(still.a, 0.0, 1e-6);
    EXPECT_GT(std::fabs(still.b), 0.05);
    EXPECT_GT(std::fabs(still.c), 0.05);
    EXPECT_GT(std::fabs(TwistAngles(mesh.objects[3], mesh.objects[3].vertices[0], 3, vanish).a), 0.05);
    const V3 moved = Twisted(arm, arm.vertices[3], 2, 2.3);
    EXPECT_GT(std::fabs(moved.x - arm.vertices[3].x) + std::fabs(moved.y - arm.vertices[3].y), 1.0);

    // The last object drawn binds its material (7: none, so no texture).
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    glDeleteTextures(2, textures);
}

TEST_F(Twist, ObjectZeroAndPivotPointsStayUntwisted) {
    Mesh mesh;
    BuildTestMesh(mesh);
    TwistDeform::Init(&mesh);
    for (float t : {0.4f, 3.3f, 11.0f}) {
        const auto drawn = DrawAt(t);
        // Object 0's four faces come first, exactly as if never twisted.
        const std::vector<FeedbackPolygon> first(drawn.begin(), drawn.begin() + 4);
        Mesh alone;
        alone.objects.push_back(mesh.objects[0]);
        Finish(alone);
        ExpectMeshDrawn(alone, first, t, *view_, false);
        // The arm's first point is its pivot: it lands on (0, 0, -150).
        const FeedbackVertex& pivot = drawn[4][0];
        EXPECT_NEAR(view_->X(pivot), 0.0, 2e-3) << t;
        EXPECT_NEAR(view_->Y(pivot), 0.0, 2e-3) << t;
        EXPECT_NEAR(view_->Z(pivot), -150.0, 2e-3) << t;
    }
}

TEST_F(Twist, ASingleGeometryObjectGetsNoBufferAndIsDrawnAsItIs) {
    Mesh mesh;
    mesh.objects.push_back(Geometry({{-40, -10, 0}, {40, -10, 0}, {0, 50, 20}}, {{0, 1, 2}}, CVector(3, 1, 0),
                                    CVector(0, 45, 0), 0));
    Finish(mesh);
    TwistDeform::Init(&mesh);
    EXPECT_EQ(TwistDeform::Twist.work.size(), 0u);
    const auto drawn = DrawAt(2.3f);
    ASSERT_EQ(drawn.size(), 1u);
    ExpectMeshDrawn(mesh, drawn, 2.3, *view_, false);
}

}  // namespace
