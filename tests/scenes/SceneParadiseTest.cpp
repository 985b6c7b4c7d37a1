// The paradise: who is in the shot around the 13.2 s switch, the angel's
// slide and the man's rise, and the light shape's triangles and lightning
// (GL feedback) against the wobble and the random draws worked out here.
#include "scenes/SceneParadise.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "math/Random.h"
#include "display/SceneClock.h"
#include "meshes/Mesh.h"
#include "meshes/MeshFixtures.h"
#include "paths/CCamera.h"
#include "paths/PathWriters.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"
#include "text/Feedback.h"

namespace {

TEST(ParadiseCast, TheStandingManTakesOverAtExactly13Point2AndTheLightJustAfter) {
    struct Case {
        float t;
        bool flying, standing, light;
    };
    const Case cases[] = {
        {0.2f, true, false, false},
        {13.19f, true, false, false},
        {13.2f, false, true, false},  // the switch itself: the man stands, no light yet
        {13.21f, false, true, true},
        {26.2f, false, true, true},
    };
    for (const Case& c : cases) {
        const paradise::Cast cast = paradise::CastAt(c.t);
        EXPECT_EQ(cast.flyingMan, c.flying) << c.t;
        EXPECT_EQ(cast.standingMan, c.standing) << c.t;
        EXPECT_EQ(cast.light, c.light) << c.t;
    }
}

TEST(ParadiseCast, TheAngelSlidesInAndOutAndTheManRisesEightyUnits) {
    const std::array<std::array<float, 2>, 6> angel = {{
        {2.2f, 3.0f},                                          // out of view on the left
        {3.2f, 3.0f - 3.0f * std::sin(1.0f * 3.14f / 4.0f)},   // half-way in
        {4.2f, 0.0f},                                          // in place (sin of 1.57)
        {8.0f, 0.0f},
        {11.2f, 0.0f},
        {13.2f, 3.0f * std::sin(2.0f * 3.14f / 4.0f)},         // out again
    }};
    for (const auto& [t, offset] : angel) EXPECT_NEAR(paradise::AngelOffset(t), offset, 1e-5f) << t;
    EXPECT_EQ(paradise::RiseHeight(22.19f), 0.0f);
    EXPECT_FLOAT_EQ(paradise::RiseHeight(22.2f), 0.0f);
    EXPECT_NEAR(paradise::RiseHeight(26.2f), 80.0f, 1e-4f);
}

// ---- the light shape -------------------------------------------------------------

MeshObject Geometry(const std::vector<CVector>& points, const std::vector<std::array<uint16_t, 3>>& faces) {
    MeshObject o;
    std::strcpy(o.name, "ball");
    o.type = kMeshObjectTriangles;
    o.vertices = points;
    o.vertexCount = static_cast<uint16_t>(points.size());
    o.texCoords.assign(points.size(), MeshTexCoord{});
    for (const auto& f : faces) o.faces.push_back({f[0], f[1], f[2], 0, 0});
    o.faceCount = static_cast<uint16_t>(o.faces.size());
    return o;
}

struct Line {
    CVector a, b;
    float greyA, greyB;
};

// Lines of a feedback run, in eye coordinates of the box.
std::vector<Line> CaptureLines(const OrthoBox& box, const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<Line> lines;
    auto vertexAt = [&](GLint i, float& grey) {
        FeedbackVertex v;
        v.x = buffer[i];
        v.y = buffer[i + 1];
        v.z = buffer[i + 2];
        grey = buffer[i + 3];
        return CVector(static_cast<float>(box.X(v)), static_cast<float>(box.Y(v)), static_cast<float>(box.Z(v)));
    };
    constexpr GLint kVertex = 7;  // x y z r g b a
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            Line l;
            l.a = vertexAt(i, l.greyA);
            l.b = vertexAt(i + kVertex, l.greyB);
            lines.push_back(l);
            i += 2 * kVertex;
        } else if (token == GL_POLYGON_TOKEN) {
            i += 1 + static_cast<GLint>(buffer[i]) * kVertex;
        } else {
            i += kVertex;
        }
    }
    return lines;
}

CVector Wobbled(const CVector& v, float t) {
    CVector w;
    w.x = 25 * v.x + 10 * v.x * std::cos(v.y / 5 + t);
    w.y = 25 * v.y + 10 * v.y * std::sin(v.z / 5 + t);
    w.z = 25 * v.z + 10 * v.z * std::sin(w.y / 5 + t);
    return w;
}

TEST(ParadiseLight, EachBallFaceBecomesAWobblingTriangleAndAJitteredBolt) {
    ASSERT_TRUE(EnsureGLTestContext());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    Mesh ball;
    ball.objects.push_back(Geometry({{1, 0, 0.5f}, {0, 1.5f, 0}, {0.5f, 0.5f, 1}, {-1, -0.5f, 0}},
                                    {{0, 1, 2}, {3, 1, 0}}));
    ball.objects[0].position = CVector(2, -3, 1);
    ball.objectCount = 1;
    ball.FirstObject();
    const CVector light(10, 20, -40);
    const float t = 14.5f;
    OrthoBox box(-400, 400, -400, 400, 400);

    SeedRand(31);
    const auto triangles = CapturePolygons([&] { paradise::HeavenLight(ball, light, t); });
    SeedRand(31);
    const auto lines = CaptureLines(box, [&] { paradise::HeavenLight(ball, light, t); });

    ASSERT_EQ(triangles.size(), 2u);
    ASSERT_EQ(lines.size(), 2u * 99u);  // a strip of 100 points per face
    SeedRand(31);
    const CVector at = light + ball.objects[0].position;
    for (size_t f = 0; f < 2; ++f) {
        const MeshFace& face = ball.objects[0].faces[f];
        const CVector* v = ball.objects[0].vertices.data();
        const CVector A = Wobbled(v[face.a], t), B = Wobbled(v[face.b], t), C = Wobbled(v[face.c], t) * 5.0f;
        const CVector corners[3] = {A, B, C};
        for (int k = 0; k < 3; ++k) {
            const FeedbackVertex& fv = triangles[f][k];
            EXPECT_NEAR(box.X(fv), corners[k].x + at.x, 2e-2) << f << " " << k;
            EXPECT_NEAR(box.Y(fv), corners[k].y + at.y, 2e-2) << f << " " << k;
            EXPECT_NEAR(fv.s, (corners[k].y + corners[k].x) / 30.0f, 1e-4f);
            EXPECT_NEAR(fv.t, (corners[k].z - corners[k].y) / 30.0f, 1e-4f);
        }
        // The bolt: point k lies k / 80 of the way from A to C (past C at the
        // end), every coordinate moved by one draw of 2.5 - r(100) / 20.
        for (int k = 0; k < 100; ++k) {
            CVector p = A + (C - A) * (static_cast<float>(k) / 80.0f);
            p += 2.5f - static_cast<float>(Rand() % 100) / 20.0f;
            p = p + at;
            const float grey = 1.0f - static_cast<float>(k) / 200.0f;
            // Point k ends segment k - 1 and starts segment k.
            if (k > 0) {
                const Line& l = lines[f * 99 + static_cast<size_t>(k) - 1];
                EXPECT_NEAR(l.b.x, p.x, 2e-2) << f << " " << k;
                EXPECT_NEAR(l.b.y, p.y, 2e-2) << f << " " << k;
                EXPECT_NEAR(l.b.z, p.z, 2e-2) << f << " " << k;
                EXPECT_NEAR(l.greyB, grey, 3e-3f);
            }
            if (k < 99) {
                const Line& l = lines[f * 99 + static_cast<size_t>(k)];
                EXPECT_NEAR(l.a.x, p.x, 2e-2) << f << " " << k;
                EXPECT_NEAR(l.greyA, grey, 3e-3f);
            }
        }
    }
    // Depth writes come back on, blending off.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

}  // namespace

TEST(ParadiseFlight, TheManIsReadAheadOfTheCameraThenUnderTheChase) {
    const paradise::FlightReadings ahead = paradise::FlightReadingsAt(5.69f);
    EXPECT_FLOAT_EQ(ahead.a, 0.2f);
    EXPECT_FLOAT_EQ(ahead.b, 0.3f);
    EXPECT_FLOAT_EQ(ahead.c, 0.4f);
    for (const float t : {5.7f, 9.0f}) {
        const paradise::FlightReadings under = paradise::FlightReadingsAt(t);
        EXPECT_FLOAT_EQ(under.a, -0.4f) << t;
        EXPECT_FLOAT_EQ(under.b, -0.2f) << t;
        EXPECT_FLOAT_EQ(under.c, 0.0f) << t;
    }
}

// 360 minus the heading from the first reading toward the third, the
// heading negated toward -x: every term's sign shows in one direction.
TEST(ParadiseFlight, TheManFacesFromTheFirstReadingTowardTheThird) {
    const float right = std::acos(0.0f) * 180.0f / 3.14f;  // the show's 90 degrees
    const float back = std::acos(-1.0f) * 180.0f / 3.14f;
    const struct {
        const char* toward;
        CVector d;
        float turn;
    } cases[] = {
        {"+z", {0, 5, 10}, 360.0f},
        {"-z", {0, 0, -10}, 360.0f - back},
        {"+x", {10, 0, 0}, 360.0f - right},
        {"-x", {-10, -3, 0}, 360.0f + right},
    };
    const CVector from(100, 50, 200);
    for (const auto& c : cases)
        EXPECT_NEAR(paradise::FlightTurn(from, from + c.d), c.turn, 1e-3f) << c.toward;
}

// The chase view looks at where the camera path was 0.2 s ago, from 70
// behind on x and z and 50 above; the scene clock is put back.
TEST(ParadiseFlight, TheChaseViewLooksAtThePathALittleBehindFromBehindAndAbove) {
    meshfix::WorkDir dir{"paradise-chase"};
    CamAnimData anim;
    CamPathData glide;
    glide.name = "base/paradi/glide.cmp";
    glide.groundFlag = 0;
    // The camera glides along x at 10 units a second and rises 2 a second.
    for (float t = -1.0f; t <= 30.0f; t += 1.0f)
        glide.keys.push_back({{10.0f * t, 300.0f + 2.0f * t, 500.0f}, {0, 0, 0}, {0, 1, 0}, t});
    anim.paths.push_back(glide);
    anim.segments.push_back({0.0f, 0});
    anim.endTime = 30.0f;
    ASSERT_TRUE(WriteCamAnimFiles(".", "base/paradi/paradi.cam", anim));
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim("base/paradi/paradi.cam"));

    SceneClock clock;
    clock.Start(26.2f);
    camera.clock = &clock;
    for (const float t : {6.0f, 9.5f}) {
        clock.elapsed = t;
        paradise::ChaseView(camera, clock);
        EXPECT_EQ(clock.elapsed, t);
        const CVector target(10.0f * (t - 0.2f), 300.0f + 2.0f * (t - 0.2f), 500.0f);
        EXPECT_NEAR(camera.target.x, target.x, 0.05f) << t;
        EXPECT_NEAR(camera.target.y, target.y, 0.05f) << t;
        EXPECT_NEAR(camera.target.z, target.z, 0.05f) << t;
        EXPECT_NEAR(camera.eye.x, target.x - 70.0f, 0.05f) << t;
        EXPECT_NEAR(camera.eye.y, target.y + 50.0f, 0.05f) << t;
        EXPECT_NEAR(camera.eye.z, target.z - 70.0f, 0.05f) << t;
    }
}
