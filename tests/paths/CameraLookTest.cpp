/*
 * Checks what reaches OpenGL when a camera is applied: each case loads the identity, calls Look,
 * reads the modelview matrix back as doubles and tests it by its geometric effect. A separate test
 * pins the exact matrix of a camera that was never set. The last test loads a camera animation and
 * a path while the loading console exists, and checks the lines they log. All of them need the GL
 * test context first, since both the matrix queries and the console follow it.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "display/LoadingConsole.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "paths/PathFixtures.h"
#include "platform/GL.h"
#include "support/GLTestContext.h"

namespace {

struct LookCase {
    CVector eye, target, up;
};

void PrintTo(const LookCase& c, std::ostream* os) {
    *os << "eye " << c.eye.x << "," << c.eye.y << "," << c.eye.z << " target " << c.target.x
        << "," << c.target.y << "," << c.target.z;
}

// Column-major 4 x 4 matrix applied to a point.
void Transform(const GLdouble* m, const CVector& p, double out[3]) {
    // Column c starts at m[4 * c], so m[12] to m[14] hold the translation. The w result is not
    // computed; the test checks separately that the bottom row is 0 0 0 1.
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
}

class CameraLook : public ::testing::TestWithParam<LookCase> {};

// The view matrix gluLookAt builds is the rigid motion that takes the eye to
// the origin, the target onto the -z axis and the up vector into the upper
// half of the y-z plane. Those conditions fix it; each is checked on the
// matrix GL holds after Look.
TEST_P(CameraLook, ModelviewMovesTheEyeToTheOriginAndTheTargetOntoMinusZ) {
    ASSERT_TRUE(EnsureGLTestContext());
    const LookCase& c = GetParam();
    CCamera camera;
    camera.Set(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y,
               c.up.z);
    glMatrixMode(GL_MODELVIEW);
    // Starting from the identity means the matrix read back is Look's alone, with nothing left
    // from an earlier test.
    glLoadIdentity();
    camera.Look();
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A rotation: orthonormal columns, determinant +1, no projective part.
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            const double dot = m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] +
                               m[4 * a + 2] * m[4 * b + 2];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-5);
        }
    }
    const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                       m[8] * (m[1] * m[6] - m[5] * m[2]);
    EXPECT_NEAR(det, 1.0, 1e-5);
    EXPECT_EQ(m[3], 0.0);
    EXPECT_EQ(m[7], 0.0);
    EXPECT_EQ(m[11], 0.0);
    EXPECT_EQ(m[15], 1.0);

    const double dx = c.target.x - c.eye.x, dy = c.target.y - c.eye.y, dz = c.target.z - c.eye.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The error allowed grows with the eye's coordinates, because the translation is built from
    // them. For the eye at (11174, 78, 8834) it is about 0.02, while for (0, 0, 1) it is 0.000002.
    const double tolerance =
        1e-6 * (1.0 + std::fabs(c.eye.x) + std::fabs(c.eye.y) + std::fabs(c.eye.z));
    double p[3];
    Transform(m, c.eye, p);
    EXPECT_NEAR(p[0], 0.0, tolerance);
    EXPECT_NEAR(p[1], 0.0, tolerance);
    EXPECT_NEAR(p[2], 0.0, tolerance);
    Transform(m, c.target, p);
    EXPECT_NEAR(p[0], 0.0, tolerance);
    EXPECT_NEAR(p[1], 0.0, tolerance);
    EXPECT_NEAR(p[2], -distance, tolerance + 1e-6 * distance);
    // The eye maps to the origin, so this point shows the up vector after rotation. Its z is left
    // unchecked, as up may lean toward or away from the view.
    Transform(m, c.eye + c.up, p);
    EXPECT_NEAR(p[0], 0.0, tolerance);
    EXPECT_GT(p[1], 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraLook,
    ::testing::Values(LookCase{{0, 0, 1}, {0, 0, 0}, {0, 1, 0}},
                      LookCase{{3, -2, 7}, {-1, 4, 0.5f}, {0, 1, 0}},
                      LookCase{{1, 2, 3}, {1, 2, -3}, {0.3f, 1, 0.8f}},  // up leans toward the view
                      LookCase{{11174, 78, 8834}, {11162, 70, 8885}, {0, 1, 0}},
                      LookCase{{0, 10, 0}, {5, 10, 0}, {0, 0, -2}}));

TEST(CameraLookDefault, NewCameraLooksDownMinusZFromOneUnitBack) {
    ASSERT_TRUE(EnsureGLTestContext());
    CCamera camera;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    camera.Look();
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // Column-major, so the -1 at index 14 is the z translation: an eye at z = 1 moves to the
    // origin.
    const double expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1};
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(m[i], expected[i]) << i;
}

TEST(PathsLogging, LoadersLogToTheConsole) {
    ASSERT_TRUE(EnsureGLTestContext());
    pathfix::TempDir dir;
    pathfix::MessageRecorder messages;
    const std::string camPath =
        dir.Write("a.pth", "[cam_path] 1 1 2  0 0 1 0 0 0 0 1 0 0  0 0 2 0 0 0 0 1 0 1");
    const std::string anim = dir.Write(
        "a.cam", "[cam_anim] 1 " + camPath + " [segments] 1 0 0 5");
    const std::string path = dir.Write("a.pat", "[path] 1  1 2 3 0 0 0 0");

    CreateLoadingConsole();
    ASSERT_TRUE(g_consoleExists);
    CCamera camera;
    EXPECT_TRUE(camera.LoadCamAnim(anim.c_str()));
    Path p;
    EXPECT_TRUE(p.Load(path.c_str()));
    const int last = LoadingConsole::kLines - 1;
    // The lines are copied into strings before the console is destroyed. The newest is at the last
    // index, so the three run from oldest to newest.
    const std::string lines[3] = {g_console->Line(last - 2), g_console->Line(last - 1),
                                  g_console->Line(last)};
    DestroyLoadingConsole();
    EXPECT_EQ(lines[0], "*** Loading CamAnim " + anim);
    EXPECT_EQ(lines[1], "*** Loading CamPath " + camPath);
    EXPECT_EQ(lines[2], "*** Loading Path " + path);
}

}  // namespace
