#include "math/CFrustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/GL.h"
#include "support/GLTestContext.h"

namespace {

struct Vec3 {
  double x, y, z;
};

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }

double PlaneValue(const float* plane, const Vec3& p) {
  return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
}

void ExpectPlaneNear(const float* actual, const float (&expected)[4], float tolerance) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(actual[k], expected[k], tolerance) << "coefficient " << k;
  }
}

// Frustum tests run on the shared offscreen context and leave both matrices
// at identity.
class CFrustumGLTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGLTestContext());
    LoadIdentities();
  }
  void TearDown() override { LoadIdentities(); }

  static void LoadIdentities() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
};

const char* const kPlaneNames[CFrustum::kPlaneCount] = {"right", "left", "bottom",
                                                        "top",   "far",  "near"};

TEST_F(CFrustumGLTest, IdentityMatricesGiveTheUnitCube) {
  CFrustum frustum;
  frustum.Update();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const float expected[CFrustum::kPlaneCount][4] = {
      {-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
  for (int i = 0; i < CFrustum::kPlaneCount; ++i) {
    SCOPED_TRACE(kPlaneNames[i]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(frustum.Plane(i)[k], expected[i][k]);
  }
}

TEST_F(CFrustumGLTest, LoadedMatricesGiveNormalisedBoxPlanes) {
  // Orthographic box x in [-2, 2], y in [-4, 4], z in [-10, 10] in eye space,
  // seen through a modelview that translates by (1, 2, 3): the world box is
  // x in [-3, 1], y in [-6, 2], z in [-13, 7].
  const float projection[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
  const float modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelview);

  CFrustum frustum;
  frustum.Update();

  const float expected[CFrustum::kPlaneCount][4] = {
      {-1, 0, 0, 1}, {1, 0, 0, 3}, {0, 1, 0, 6}, {0, -1, 0, 2}, {0, 0, -1, 7}, {0, 0, 1, 13}};
  for (int i = 0; i < CFrustum::kPlaneCount; ++i) {
    SCOPED_TRACE(kPlaneNames[i]);
    ExpectPlaneNear(frustum.Plane(i), expected[i], 1e-5f);
  }
}

// A perspective camera looking along a diagonal: 60 degrees vertical field,
// 4:3, near 1, far 100, at (3, 2, 5) looking along (1, 0, -1) with y up.
class CFrustumPerspectiveTest : public CFrustumGLTest {
 protected:
  static constexpr double kFovY = 60.0;
  static constexpr double kAspect = 4.0 / 3.0;
  static constexpr double kNear = 1.0;
  static constexpr double kFar = 100.0;

  void SetUp() override {
    CFrustumGLTest::SetUp();
    if (HasFatalFailure()) return;
    glMatrixMode(GL_PROJECTION);
    gluPerspective(kFovY, kAspect, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(eye.x, eye.y, eye.z, eye.x + 1.0, eye.y, eye.z - 1.0, 0.0, 1.0, 0.0);
    frustum.Update();
  }

  // Point at `depth` along the view direction, offset sideways and upwards
  // by the given fractions of the half-width and half-height at that depth.
  Vec3 ViewPoint(double depth, double rightFraction, double upFraction) const {
    const double halfHeight = depth * std::tan(kFovY * 0.5 * 3.141592653589793 / 180.0);
    const double halfWidth = halfHeight * kAspect;
    return eye + forward * depth + right * (rightFraction * halfWidth) +
           up * (upFraction * halfHeight);
  }

  const Vec3 eye{3.0, 2.0, 5.0};
  const Vec3 forward{std::sqrt(0.5), 0.0, -std::sqrt(0.5)};
  const Vec3 right{std::sqrt(0.5), 0.0, std::sqrt(0.5)};
  const Vec3 up{0.0, 1.0, 0.0};
  CFrustum frustum;
};

TEST_F(CFrustumPerspectiveTest, PlanesAreUnitAndSitAtTheRightDistances) {
  for (int i = 0; i < CFrustum::kPlaneCount; ++i) {
    SCOPED_TRACE(kPlaneNames[i]);
    const float* p = frustum.Plane(i);
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0, 1e-5);
  }
  // The side planes pass through the eye; the near plane is 1 ahead of it
  // (the eye is behind it) and the far plane 100 ahead.
  for (int i : {CFrustum::kRight, CFrustum::kLeft, CFrustum::kBottom, CFrustum::kTop}) {
    SCOPED_TRACE(kPlaneNames[i]);
    EXPECT_NEAR(PlaneValue(frustum.Plane(i), eye), 0.0, 1e-4);
  }
  EXPECT_NEAR(PlaneValue(frustum.Plane(CFrustum::kNear), eye), -kNear, 1e-4);
  EXPECT_NEAR(PlaneValue(frustum.Plane(CFrustum::kFar), eye), kFar, 1e-2);

  // The near and far normals face along and against the view direction.
  const float* n = frustum.Plane(CFrustum::kNear);
  EXPECT_NEAR(n[0], forward.x, 1e-5);
  EXPECT_NEAR(n[1], forward.y, 1e-5);
  EXPECT_NEAR(n[2], forward.z, 1e-5);
  const float* f = frustum.Plane(CFrustum::kFar);
  EXPECT_NEAR(f[0], -forward.x, 1e-5);
  EXPECT_NEAR(f[2], -forward.z, 1e-5);
}

struct ViewPointCase {
  const char* name;
  double depth;
  double rightFraction;
  double upFraction;
  int outsidePlane;  // index of the one plane the point is outside, or -1
};

class CFrustumPointTest : public CFrustumPerspectiveTest,
                          public testing::WithParamInterface<ViewPointCase> {};

TEST_P(CFrustumPointTest, ClassifiedByTheRightPlane) {
  const ViewPointCase& c = GetParam();
  const Vec3 point = ViewPoint(c.depth, c.rightFraction, c.upFraction);
  for (int i = 0; i < CFrustum::kPlaneCount; ++i) {
    SCOPED_TRACE(kPlaneNames[i]);
    const double value = PlaneValue(frustum.Plane(i), point);
    if (i == c.outsidePlane) {
      EXPECT_LT(value, 0.0);
    } else {
      EXPECT_GT(value, 0.0);
    }
  }
  EXPECT_EQ(frustum.SphereVisible(static_cast<float>(point.x), static_cast<float>(point.y),
                                  static_cast<float>(point.z), 0.0f),
            c.outsidePlane < 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CFrustumPointTest,
    testing::Values(ViewPointCase{"Centre", 10.0, 0.0, 0.0, -1},
                    ViewPointCase{"InsideCorner", 50.0, 0.95, -0.95, -1},
                    ViewPointCase{"JustPastNear", 1.05, 0.0, 0.0, -1},
                    ViewPointCase{"JustBeforeFar", 99.0, 0.5, 0.5, -1},
                    ViewPointCase{"PastRight", 20.0, 1.05, 0.0, CFrustum::kRight},
                    ViewPointCase{"PastLeft", 20.0, -1.05, 0.0, CFrustum::kLeft},
                    ViewPointCase{"BelowBottom", 20.0, 0.0, -1.05, CFrustum::kBottom},
                    ViewPointCase{"AboveTop", 20.0, 0.0, 1.05, CFrustum::kTop},
                    ViewPointCase{"BeyondFar", 101.0, 0.0, 0.0, CFrustum::kFar},
                    ViewPointCase{"BeforeNear", 0.95, 0.0, 0.0, CFrustum::kNear}),
    [](const testing::TestParamInfo<ViewPointCase>& info) { return std::string(info.param.name); });

TEST_F(CFrustumPerspectiveTest, SphereVisibleUntilWhollyOutside) {
  // A centre 4 units to the right of the right edge at depth 20: the sphere
  // is visible once its radius exceeds the distance to the right plane.
  const Vec3 c = ViewPoint(20.0, 1.0, 0.0) + right * 4.0;
  const double s = PlaneValue(frustum.Plane(CFrustum::kRight), c);
  ASSERT_LT(s, -1.0);
  const float x = static_cast<float>(c.x);
  const float y = static_cast<float>(c.y);
  const float z = static_cast<float>(c.z);
  EXPECT_FALSE(frustum.SphereVisible(x, y, z, static_cast<float>(-s * 0.9)));
  EXPECT_TRUE(frustum.SphereVisible(x, y, z, static_cast<float>(-s * 1.1)));

  // 5 units behind the eye: rejected by the near plane (6 away) unless the
  // sphere reaches past it.
  const Vec3 b = eye + forward * -5.0;
  const float bx = static_cast<float>(b.x);
  const float by = static_cast<float>(b.y);
  const float bz = static_cast<float>(b.z);
  EXPECT_FALSE(frustum.SphereVisible(bx, by, bz, 2.0f));
  EXPECT_FALSE(frustum.SphereVisible(bx, by, bz, 5.9f));
  EXPECT_TRUE(frustum.SphereVisible(bx, by, bz, 6.1f));
}

struct SphereCase {
  const char* name;
  float x, y, z, radius;
  bool visible;
};

// Against the unit cube of identity matrices, where every plane value is
// computed exactly.
class CFrustumSphereTest : public CFrustumGLTest, public testing::WithParamInterface<SphereCase> {};

TEST_P(CFrustumSphereTest, RejectsOnlyWhollyOutsideSpheres) {
  CFrustum frustum;
  frustum.Update();
  const SphereCase& c = GetParam();
  EXPECT_EQ(frustum.SphereVisible(c.x, c.y, c.z, c.radius), c.visible);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kJustBelow2 = 1.99999988f;  // largest float below 2
const float kJustBelow1 = 0.99999994f;  // largest float below 1

INSTANTIATE_TEST_SUITE_P(
    Cases, CFrustumSphereTest,
    testing::Values(SphereCase{"Inside", 0, 0, 0, 0.5f, true},
                    SphereCase{"Straddling", 1.2f, 0, 0, 0.5f, true},
                    SphereCase{"AtMinusRadiusRight", 2, 0, 0, 1, false},
                    SphereCase{"JustInsideMinusRadiusRight", kJustBelow2, 0, 0, 1, true},
                    SphereCase{"AtMinusRadiusLeft", -2, 0, 0, 1, false},
                    SphereCase{"AtMinusRadiusBottom", 0, -2, 0, 1, false},
                    SphereCase{"AtMinusRadiusTop", 0, 2, 0, 1, false},
                    SphereCase{"AtMinusRadiusFar", 0, 0, 2, 1, false},
                    SphereCase{"AtMinusRadiusNear", 0, 0, -2, 1, false},
                    SphereCase{"PointOnPlane", 1, 0, 0, 0, false},
                    SphereCase{"PointJustInside", kJustBelow1, 0, 0, 0, true},
                    SphereCase{"PointOutside", 0, 0, 3, 0, false},
                    // Outside the cube's corner but within r of both planes.
                    SphereCase{"NearCornerPasses", 1.5f, 1.5f, 0, 0.6f, true},
                    SphereCase{"NaNCentre", kNaN, 0, 0, 1, true},
                    SphereCase{"NaNRadius", 5, 0, 0, kNaN, true}),
    [](const testing::TestParamInfo<SphereCase>& info) { return std::string(info.param.name); });

}  // namespace
