/*
 * Exercises the vector maths helpers with GoogleTest, from component operators through angles and
 * planes to polygon tests, segment distances and spline curves. The later groups build on the
 * earlier ones: the polygon cases depend on how angles are measured, and the segment hits depend
 * on both the plane and the polygon behaviour. Results that floats can hold, or that must be
 * returned bit for bit, are compared exactly, and the rest within a tolerance. The tests share
 * only constant geometry, so they can run in any order. Parameterised suites take tables of named
 * cases, and each name becomes part of the test's name.
 */
#include "math/CVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.141592653589793;

// Plain equality, with no allowance for rounding: a last-bit difference fails and so does a NaN,
// while -0.0 matches 0.0. Use it only where the expected floats are exact.
void ExpectVectorEq(const CVector& actual, const CVector& expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

// The tolerance is absolute and applies to each component separately, so it has to suit the size
// of the coordinates. Near 1, 1e-6 is about eight float steps.
void ExpectVectorNear(const CVector& actual, const CVector& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---------------------------------------------------------------------------
// Construction and operators

TEST(CVectorOperators, ConstructionAndFill) {
  ExpectVectorEq(CVector(), CVector(0.0f, 0.0f, 0.0f));
  ExpectVectorEq(CVector(2.5f), CVector(2.5f, 2.5f, 2.5f));

  CVector v(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 2.0f);
  EXPECT_EQ(v.z, 3.0f);
  v.Fill(-4.0f);
  ExpectVectorEq(v, CVector(-4.0f, -4.0f, -4.0f));
}

TEST(CVectorOperators, BinaryOperatorsAreComponentWise) {
  const CVector a(1.0f, -2.0f, 3.0f);
  const CVector b(4.0f, 5.0f, -6.0f);
  ExpectVectorEq(a + b, CVector(5.0f, 3.0f, -3.0f));
  ExpectVectorEq(a - b, CVector(-3.0f, -7.0f, 9.0f));
  ExpectVectorEq(a * 2.0f, CVector(2.0f, -4.0f, 6.0f));
  ExpectVectorEq(b / 2.0f, CVector(2.0f, 2.5f, -3.0f));
  // Difference takes the second argument from the first; with the order swapped this would be (3,
  // 7, -9).
  ExpectVectorEq(Difference(a, b), a - b);
}

TEST(CVectorOperators, CompoundAssignment) {
  CVector v(1.0f, 2.0f, 3.0f);
  v += 2.0;  // a scalar: added to every component
  ExpectVectorEq(v, CVector(3.0f, 4.0f, 5.0f));

  v += CVector(1.0f, -1.0f, 0.5f);
  ExpectVectorEq(v, CVector(4.0f, 3.0f, 5.5f));

  v *= 2.0f;
  ExpectVectorEq(v, CVector(8.0f, 6.0f, 11.0f));

  v /= 4.0f;
  ExpectVectorEq(v, CVector(2.0f, 1.5f, 2.75f));

  // Compound operators return the vector itself for chaining.
  CVector w(1.0f);
  (w += 1.0f) *= 3.0f;
  ExpectVectorEq(w, CVector(6.0f));
}

// ---------------------------------------------------------------------------
// Products, lengths, normalisation

TEST(CVectorProducts, DotAddsTheYzPairBeforeX) {
  // 4 - 10 + 18 = 12. Whole numbers this small add exactly in either order, so only the next check
  // can tell which pair is summed first.
  EXPECT_EQ(Dot(CVector(1.0f, 2.0f, 3.0f), CVector(4.0f, -5.0f, 6.0f)), 12.0f);
  // 1 + (1e8 - 1e8) is 1, whereas (1 + 1e8) - 1e8 loses the 1 in float.
  EXPECT_EQ(Dot(CVector(1.0f, 1e8f, -1e8f), CVector(1.0f, 1.0f, 1.0f)), 1.0f);
}

TEST(CVectorProducts, CrossFollowsRightHandRule) {
  const CVector x(1.0f, 0.0f, 0.0f);
  const CVector y(0.0f, 1.0f, 0.0f);
  const CVector z(0.0f, 0.0f, 1.0f);
  ExpectVectorEq(Cross(x, y), z);
  ExpectVectorEq(Cross(y, z), x);
  ExpectVectorEq(Cross(z, x), y);
  ExpectVectorEq(Cross(y, x), CVector(0.0f, 0.0f, -1.0f));

  const CVector a(1.0f, 2.0f, 3.0f);
  const CVector b(-2.0f, 0.5f, 4.0f);
  // Starts from 99 in each component so that one left unwritten by CrossTo would show up.
  CVector out(99.0f);
  CrossTo(a, b, out);
  // x = 2 * 4 - 3 * 0.5 = 6.5, y = 3 * -2 - 1 * 4 = -10, z = 1 * 0.5 - 2 * -2 = 4.5.
  ExpectVectorEq(out, CVector(6.5f, -10.0f, 4.5f));
  ExpectVectorEq(out, Cross(a, b));
}

TEST(CVectorLength, LengthAndDistance) {
  EXPECT_EQ(Length(CVector(0.0f, 3.0f, 4.0f)), 5.0f);
  EXPECT_EQ(Length(CVector(-2.0f, -3.0f, 6.0f)), 7.0f);
  EXPECT_EQ(Length(CVector()), 0.0f);
  EXPECT_EQ(Distance(CVector(1.0f, 1.0f, 1.0f), CVector(1.0f, 4.0f, 5.0f)), 5.0f);
  // Length(1, 1, 1) is sqrt(3) rounded to float.
  EXPECT_EQ(Length(CVector(1.0f)), static_cast<float>(std::sqrt(3.0)));
}

TEST(CVectorLength, Normalized) {
  // A zero vector comes back as zero. Dividing by its length would give NaN components, which fail
  // the equality check.
  ExpectVectorEq(Normalized(CVector()), CVector());
  ExpectVectorEq(Normalized(CVector(0.0f, 3.0f, 4.0f)), CVector(0.0f, 0.6f, 0.8f));
  ExpectVectorEq(Normalized(CVector(0.0f, 0.0f, -7.0f)), CVector(0.0f, 0.0f, -1.0f));
  // The input is only about 0.0023 long, so this also shows that short vectors are still scaled to
  // unit length and not treated as zero.
  EXPECT_NEAR(Length(Normalized(CVector(1e-3f, -2e-3f, 5e-4f))), 1.0f, 1e-6f);
}

TEST(CVectorWrappers, SinglePrecisionWrappers) {
  EXPECT_EQ(SqrtF(16.0f), 4.0f);
  EXPECT_EQ(SqrtF(2.0f), static_cast<float>(std::sqrt(2.0)));
  EXPECT_EQ(ACosF(1.0f), 0.0f);
  EXPECT_EQ(ACosF(-1.0f), static_cast<float>(kPi));
  // 1.5 is outside the domain of acos and the wrapper does not clamp it, so callers must keep the
  // argument within [-1, 1]. The check uses isnan because a NaN never equals anything.
  EXPECT_TRUE(std::isnan(ACosF(1.5f)));
  EXPECT_EQ(CosF(0.0f), 1.0f);
  EXPECT_EQ(SinF(0.0f), 0.0f);
  // kPi / 2 is not exact in float, but sine is so flat at its peak that the error vanishes when
  // the result is rounded to float.
  EXPECT_EQ(SinF(static_cast<float>(kPi / 2)), 1.0f);
}

TEST(CVectorWrappers, SwapInts) {
  int a = 3;
  int b = -7;
  SwapInts(a, b);
  EXPECT_EQ(a, -7);
  EXPECT_EQ(b, 3);
}

// ---------------------------------------------------------------------------
// Angles

struct AngleCase {
  const char* name;
  CVector a;
  CVector b;
  // In radians, and double because the 1e-7 tolerance is finer than the spacing of floats near pi,
  // which is about 2.4e-7.
  double expected;
};

class CVectorAngleBetweenTest : public testing::TestWithParam<AngleCase> {};

TEST_P(CVectorAngleBetweenTest, ReturnsExpectedAngle) {
  const AngleCase& c = GetParam();
  EXPECT_NEAR(AngleBetween(c.a, c.b), c.expected, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CVectorAngleBetweenTest,
    testing::Values(AngleCase{"Perpendicular", {1, 0, 0}, {0, 2, 0}, kPi / 2},
                    AngleCase{"FortyFive", {0, 0, 1}, {1, 0, 1}, kPi / 4},
                    AngleCase{"Obtuse", {1, 0, 0}, {-1, 1, 0}, 3 * kPi / 4},
                    AngleCase{"ParallelUnit", {0, 1, 0}, {0, 1, 0}, 0.0},
                    AngleCase{"ParallelScaled", {3, 0, 0}, {0.5f, 0, 0}, 0.0}),
    [](const testing::TestParamInfo<AngleCase>& info) { return std::string(info.param.name); });

// A zero vector has no direction, so a fixed 1.57 is returned. The comparison is exact: neither
// kPi / 2 nor 1.57f would pass. The polygon case for a point on a vertex depends on this value.
TEST(CVectorAngleBetween, ZeroVectorGivesPlain157) {
  EXPECT_EQ(AngleBetween(CVector(), CVector(1.0f, 2.0f, 3.0f)), 1.57);
  EXPECT_EQ(AngleBetween(CVector(1.0f, 2.0f, 3.0f), CVector()), 1.57);
  EXPECT_EQ(AngleBetween(CVector(), CVector()), 1.57);
}

// Both cosines are exactly -1, the second as -8 / (2 * 4). The result must stay in double, since
// pi rounded to float differs from kPi by about 9e-8 and would fail.
TEST(CVectorAngleBetween, OppositeUnitVectorsGiveFullPrecisionPi) {
  EXPECT_EQ(AngleBetween(CVector(1.0f, 0.0f, 0.0f), CVector(-1.0f, 0.0f, 0.0f)), kPi);
  EXPECT_EQ(AngleBetween(CVector(0.0f, 0.0f, 2.0f), CVector(0.0f, 0.0f, -4.0f)), kPi);
}

TEST(CVectorAngleBetween, CosineRoundedPastOneGivesZero) {
  // For (0.1, 0.1, 0.1) the float dot product exceeds the rounded product of
  // the lengths, so acos would be NaN; the result is 0 instead -- for the
  // nearly opposite pair as well, not pi.
  const CVector a(0.1f, 0.1f, 0.1f);
  const CVector minusA = a * -1.0f;
  // Rounding the product to float before the double division is what lets the ratio land slightly
  // beyond 1.
  const double m = static_cast<float>(Length(a) * Length(a));
  // These two asserts confirm that the chosen input really pushes the cosine out of range both
  // ways. Without them the test could pass or fail for unrelated reasons if the inputs were
  // changed.
  ASSERT_GT(static_cast<double>(Dot(a, a)) / m, 1.0);
  ASSERT_LT(static_cast<double>(Dot(a, minusA)) / m, -1.0);

  EXPECT_EQ(AngleBetween(a, a), 0.0);
  EXPECT_EQ(AngleBetween(a, minusA), 0.0);
}

TEST(CVectorVectorAngle, FloatArrays) {
  const float x[3] = {2.0f, 0.0f, 0.0f};
  const float y[3] = {0.0f, 3.0f, 0.0f};
  const float diag[3] = {1.0f, 1.0f, 0.0f};
  const float minusX[3] = {-1.0f, 0.0f, 0.0f};
  EXPECT_EQ(VectorAngle(x, y), static_cast<float>(kPi / 2));
  EXPECT_NEAR(VectorAngle(x, diag), static_cast<float>(kPi / 4), 1e-6f);
  EXPECT_EQ(VectorAngle(x, minusX), static_cast<float>(kPi));
}

// Unlike AngleBetween, this function has no fallback for a zero length and yields NaN, so a caller
// has to rule out zero vectors beforehand.
TEST(CVectorVectorAngle, ZeroLengthArgumentIsNotGuarded) {
  const float zero[3] = {0.0f, 0.0f, 0.0f};
  const float x[3] = {1.0f, 0.0f, 0.0f};
  EXPECT_TRUE(std::isnan(VectorAngle(zero, x)));
  EXPECT_TRUE(std::isnan(VectorAngle(x, zero)));
}

// ---------------------------------------------------------------------------
// Planes

// Triangle in the plane z = 2; its normal is (0, 0, -1) because the second
// edge is crossed with the first.
const CVector kRaisedTri[3] = {{0, 0, 2}, {4, 0, 2}, {0, 4, 2}};

TEST(CVectorPlanes, TriangleNormalCrossesSecondEdgeWithFirstCrossedWithFirst) {
  const CVector tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ExpectVectorEq(TriangleNormal(tri), CVector(0.0f, 0.0f, -1.0f));
  // Swapping the last two points reverses the winding and so flips the normal. Code that depends
  // on which side a triangle faces must keep its point order.
  const CVector flipped[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  ExpectVectorEq(TriangleNormal(flipped), CVector(0.0f, 0.0f, 1.0f));
  // The edges are 8 and 4 long, so the raw cross product has length 32; the unit result shows that
  // the normal is normalised.
  const CVector big[3] = {{1, 1, 1}, {1, 1, 9}, {1, 5, 1}};
  ExpectVectorEq(TriangleNormal(big), CVector(1.0f, 0.0f, 0.0f));
}

TEST(CVectorPlanes, PlaneOffsetZeroOnThePlane) {
  const CVector n(0.0f, 0.6f, 0.8f);
  // The offset is minus the dot product of normal and point: -(0.6 * 5 + 0.8 * 0) = -3. Adding it
  // to the dot product of any point on the plane then gives zero.
  const float d = PlaneOffset(n, CVector(7.0f, 5.0f, 0.0f));
  EXPECT_NEAR(d, -3.0f, 1e-6f);
  // Another point of the same plane: 0.6 * 1 + 0.8 * 3 = 3.
  EXPECT_NEAR(Dot(n, CVector(-2.0f, 1.0f, 3.0f)) + d, 0.0f, 1e-6f);
}

struct SegmentCase {
  const char* name;
  CVector start;
  CVector end;
  // Its meaning depends on the suite: whether the segment crosses the triangle's infinite plane,
  // or whether it passes through the triangle itself.
  bool expected;
};

// Shared by both suites that use SegmentCase. GoogleTest needs the names within a suite to be
// unique and made of letters, digits or underscores.
std::string SegmentCaseName(const testing::TestParamInfo<SegmentCase>& info) {
  return info.param.name;
}

class CVectorSegmentCrossesPlaneTest : public testing::TestWithParam<SegmentCase> {};

TEST_P(CVectorSegmentCrossesPlaneTest, StrictlyOppositeSides) {
  const SegmentCase& c = GetParam();
  const CVector seg[2] = {c.start, c.end};
  // The normal and offset are outputs; starting them at 5 makes sure the values checked below were
  // written by the call.
  CVector n(5.0f);
  float d = 5.0f;
  EXPECT_EQ(SegmentCrossesPlane(kRaisedTri, seg, n, d), c.expected);
  // The plane is handed back whatever the answer.
  ExpectVectorEq(n, CVector(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(d, 2.0f);
}

// With normal (0, 0, -1) and offset 2, a point's plane value is 2 - z. Downward goes from -3 to 3,
// so the signs differ and it crosses. StartOnPlane goes from 0 to 6, and a zero counts as neither
// side, so it does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CVectorSegmentCrossesPlaneTest,
    testing::Values(SegmentCase{"Downward", {1, 1, 5}, {1, 1, -1}, true},
                    SegmentCase{"Upward", {1, 1, 0}, {1, 1, 3}, true},
                    SegmentCase{"OutsideTriangleStillCrossesPlane", {50, 50, 3}, {50, 50, 1}, true},
                    SegmentCase{"BothAbove", {1, 1, 5}, {1, 1, 3}, false},
                    SegmentCase{"BothBelow", {1, 1, 0}, {1, 1, 1}, false},
                    SegmentCase{"StartOnPlane", {1, 1, 2}, {1, 1, -4}, false},
                    SegmentCase{"EndOnPlane", {1, 1, 5}, {1, 1, 2}, false},
                    SegmentCase{"InsidePlane", {1, 1, 2}, {3, 0, 2}, false}),
    SegmentCaseName);

TEST(CVectorPlanes, LinePlanePointFollowsTheLine) {
  // Plane y = 2 (n = (0, 1, 0), d = -2); direction (0.6, -0.8, 0), 3.75 along.
  const CVector seg[2] = {{0, 5, 0}, {3, 1, 0}};
  // The start is 3 above the plane and each unit along the line drops 0.8, so the distance is 3 /
  // 0.8 = 3.75 and x becomes 0.6 * 3.75 = 2.25.
  ExpectVectorNear(LinePlanePoint(CVector(0.0f, 1.0f, 0.0f), seg, -2.0), CVector(2.25f, 2.0f, 0.0f),
                   1e-6f);

  // The line is followed past the segment's end, and backwards too.
  const CVector shortSeg[2] = {{1, 5, 3}, {1, 4, 3}};
  // The segment is only 1 long, yet the point is 5 along it. The next call, for the plane y = 7,
  // goes 2 units back from the start.
  ExpectVectorEq(LinePlanePoint(CVector(0.0f, 1.0f, 0.0f), shortSeg, 0.0), CVector(1.0f, 0.0f, 3.0f));
  ExpectVectorEq(LinePlanePoint(CVector(0.0f, 1.0f, 0.0f), shortSeg, -7.0),
                 CVector(1.0f, 7.0f, 3.0f));
}

TEST(CVectorPlanes, LinePlanePointParallelGivesStart) {
  const CVector seg[2] = {{1, 5, 3}, {4, 5, -2}};
  // The direction (3, 0, -5) is perpendicular to the normal, so there is no distance to divide
  // out. The start is returned although it lies 5 off the plane, so a caller cannot recognise a
  // parallel line from the result alone.
  ExpectVectorEq(LinePlanePoint(CVector(0.0f, 1.0f, 0.0f), seg, 0.0), seg[0]);
}

// The hit is on the infinite line: the first segment stops at z = 8 and still yields the point at
// z = 2. Whether the segment gets there has to be tested separately, as SegmentCrossesPlane does.
TEST(CVectorPlanes, SegmentPlaneHitWhetherOrNotSegmentReaches) {
  const CVector falls[2] = {{1, 1, 9}, {1, 1, 8}};
  ExpectVectorEq(SegmentPlaneHit(kRaisedTri, falls, 3), CVector(1.0f, 1.0f, 2.0f));
  const CVector through[2] = {{0, 0, 0}, {2, 2, 4}};
  ExpectVectorNear(SegmentPlaneHit(kRaisedTri, through, 3), CVector(1.0f, 1.0f, 2.0f), 1e-6f);
  const CVector parallel[2] = {{1, 1, 0}, {3, 1, 0}};
  ExpectVectorEq(SegmentPlaneHit(kRaisedTri, parallel, 3), parallel[0]);
}

// ---------------------------------------------------------------------------
// Polygons

struct PolygonPointCase {
  const char* name;
  CVector point;
  bool inside;
};

const CVector kTri[3] = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};

class CVectorPointInPolygonTest : public testing::TestWithParam<PolygonPointCase> {};

TEST_P(CVectorPointInPolygonTest, AngleSum) {
  const PolygonPointCase& c = GetParam();
  EXPECT_EQ(PointInPolygon(c.point, kTri, 3), c.inside);
}

// A point is inside when the angles it sees between neighbouring corners add up to a full turn.
// OnEdgeMidpoint sees pi along its own edge and pi over the other two, so it counts as inside.
// OutsideInPlane sees 45 + 90 + 45 = 180 degrees and is rejected. Points off the plane see less
// than a full turn, so no separate plane check is needed for them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CVectorPointInPolygonTest,
    testing::Values(PolygonPointCase{"Centroid", {1, 1, 0}, true},
                    PolygonPointCase{"NearCorner", {0.1f, 0.1f, 0}, true},
                    PolygonPointCase{"OnEdgeMidpoint", {1.5f, 0, 0}, true},
                    PolygonPointCase{"OutsideInPlane", {3, 3, 0}, false},
                    PolygonPointCase{"BehindVertex", {-1, -1, 0}, false},
                    PolygonPointCase{"AboveCentroid", {1, 1, 1}, false},
                    PolygonPointCase{"BelowCentroid", {1, 1, -2}, false},
                    // Two zero-length edge vectors count 1.57 each, and the
                    // corner adds pi / 2: well short of a full turn.
                    PolygonPointCase{"OnVertex", {0, 0, 0}, false}),
    [](const testing::TestParamInfo<PolygonPointCase>& info) {
      return std::string(info.param.name);
    });

TEST(CVectorPolygons, PointInPolygonUsesAllCountPoints) {
  const CVector quad[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
  EXPECT_TRUE(PointInPolygon(CVector(3.5f, 0.0f, 3.5f), quad, 4));
  // Inside the square but outside the triangle of its first three points.
  EXPECT_TRUE(PointInPolygon(CVector(0.5f, 0.0f, 3.0f), quad, 4));
  // The first three points keep only the half where z is at most x, and here z = 3 against x =
  // 0.5.
  EXPECT_FALSE(PointInPolygon(CVector(0.5f, 0.0f, 3.0f), quad, 3));
  EXPECT_FALSE(PointInPolygon(CVector(5.0f, 0.0f, 2.0f), quad, 4));
}

class CVectorSegmentHitsPolygonTest : public testing::TestWithParam<SegmentCase> {};

TEST_P(CVectorSegmentHitsPolygonTest, CrossesInsideTheTriangle) {
  const SegmentCase& c = GetParam();
  const CVector seg[2] = {c.start, c.end};
  EXPECT_EQ(SegmentHitsPolygon(kRaisedTri, seg, 3), c.expected);
}

// A hit needs both a strict plane crossing and a crossing point inside the triangle, where x + y
// is at most 4. Slanted meets the plane at (1, 1, 2) and passes; CrossesPlaneOutside meets it at
// (3, 3, 2), where the sum is 6. Touching the triangle with an end is not a hit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CVectorSegmentHitsPolygonTest,
    testing::Values(SegmentCase{"StraightThrough", {1, 1, 5}, {1, 1, -5}, true},
                    SegmentCase{"Slanted", {0, 0, 0}, {2, 2, 4}, true},
                    SegmentCase{"CrossesPlaneOutside", {3, 3, 5}, {3, 3, -5}, false},
                    SegmentCase{"StopsShort", {1, 1, 5}, {1, 1, 2.5f}, false},
                    SegmentCase{"StartsOnTriangle", {1, 1, 2}, {1, 1, -5}, false},
                    SegmentCase{"EndsOnTriangle", {1, 1, 5}, {1, 1, 2}, false}),
    SegmentCaseName);

// ---------------------------------------------------------------------------
// Closest points and sphere contact

struct ClosestCase {
  const char* name;
  CVector point;
  CVector expected;
};

class CVectorClosestPointTest : public testing::TestWithParam<ClosestCase> {};

// Segment of length 5 along (0.6, 0.8, 0).
const CVector kSegA(1.0f, 2.0f, 3.0f);
const CVector kSegB(4.0f, 6.0f, 3.0f);

TEST_P(CVectorClosestPointTest, ClampsToTheEnds) {
  const ClosestCase& c = GetParam();
  ExpectVectorNear(ClosestPointOnSegment(kSegA, kSegB, c.point), c.expected, 1e-6f);
}

// The point is projected on the unit direction and the distance is clamped to 0..5. Middle is
// (2.5, 4, 3) moved by (4, -3, 0), which is perpendicular to the segment, so it projects to 2.5.
// BehindA projects to -5 and becomes the start; PerpendicularAtB projects to exactly 5 and becomes
// the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, CVectorClosestPointTest,
    testing::Values(ClosestCase{"Middle", {2.5f + 4, 4 - 3, 3}, {2.5f, 4, 3}},
                    ClosestCase{"OffPlane", {1.6f, 2.8f, 10}, {1.6f, 2.8f, 3}},
                    ClosestCase{"BehindA", {-2, -2, 0}, kSegA},
                    ClosestCase{"PerpendicularAtA", {1 - 4, 2 + 3, 3}, kSegA},
                    ClosestCase{"BeyondB", {10, 10, 10}, kSegB},
                    ClosestCase{"PerpendicularAtB", {4 + 4, 6 - 3, 3}, kSegB}),
    [](const testing::TestParamInfo<ClosestCase>& info) { return std::string(info.param.name); });

TEST(CVectorSegments, ClosestPointReturnsEndsExactly) {
  // Ends whose coordinates a + dir * len would not reproduce bit for bit.
  const CVector a(0.1f, 0.2f, 0.3f);
  const CVector b(0.7f, -1.3f, 2.9f);
  // The point lies one segment length before a, so the clamp applies and must hand back the end
  // itself, not a recomputed position. The next line does the same beyond b.
  ExpectVectorEq(ClosestPointOnSegment(a, b, a + (a - b)), a);
  ExpectVectorEq(ClosestPointOnSegment(a, b, b + (b - a)), b);
}

TEST(CVectorSegments, SphereTouchesEdgesIsStrict) {
  const CVector seg[2] = {{0, 0, 0}, {2, 0, 0}};
  const CVector centre(1.0f, 1.0f, 0.0f);  // exactly 1 from the edge
  EXPECT_FALSE(SphereTouchesEdges(centre, seg, 2, 1.0f));
  // The next float above 1 is already enough, so contact requires the distance to be strictly less
  // than the radius.
  EXPECT_TRUE(SphereTouchesEdges(centre, seg, 2, std::nextafter(1.0f, 2.0f)));
  EXPECT_FALSE(SphereTouchesEdges(centre, seg, 2, 0.5f));
}

// With two points the closing edge runs back over the same segment, so it adds no new contacts.
TEST(CVectorSegments, SphereTouchesTwoPointPolygon) {
  const CVector seg[2] = {{0, 0, 0}, {0, 0, 10}};
  EXPECT_TRUE(SphereTouchesEdges(CVector(0.5f, 0.0f, 5.0f), seg, 2, 1.0f));
  // Near either end only.
  EXPECT_TRUE(SphereTouchesEdges(CVector(0.0f, 0.0f, -0.5f), seg, 2, 1.0f));
  // The nearest point is clamped to the end at z = 10, which is 0.5 away; the centre at 11.5 is
  // 1.5 away and misses.
  EXPECT_TRUE(SphereTouchesEdges(CVector(0.0f, 0.0f, 10.5f), seg, 2, 1.0f));
  EXPECT_FALSE(SphereTouchesEdges(CVector(0.0f, 0.0f, 11.5f), seg, 2, 1.0f));
}

TEST(CVectorSegments, SphereTouchesEdgesNotTheFace) {
  const CVector tri[3] = {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}};
  // Centre in the middle of the face, far from every edge.
  EXPECT_FALSE(SphereTouchesEdges(CVector(8.0f, 8.0f, 0.0f), tri, 3, 2.0f));
  // Each edge, including the closing one from the last point to the first.
  EXPECT_TRUE(SphereTouchesEdges(CVector(15.0f, -1.0f, 0.0f), tri, 3, 2.0f));
  // The slanted edge is the line x + y = 30, so the centre is 2 / sqrt(2), about 1.41, away from
  // it.
  EXPECT_TRUE(SphereTouchesEdges(CVector(16.0f, 16.0f, 0.0f), tri, 3, 2.0f));
  EXPECT_TRUE(SphereTouchesEdges(CVector(-1.0f, 15.0f, 0.0f), tri, 3, 2.0f));
  // Lifting the centre by 3 makes the distance to the closing edge sqrt(1 + 9), about 3.16, which
  // is more than the radius.
  EXPECT_FALSE(SphereTouchesEdges(CVector(-1.0f, 15.0f, 3.0f), tri, 3, 2.0f));
}

// ---------------------------------------------------------------------------
// Curves

const CVector kP0(0.0f, 1.0f, -2.0f);
const CVector kP1(1.0f, 3.0f, 0.5f);
const CVector kP2(2.0f, -1.0f, 4.0f);
const CVector kP3(10.0f, 0.0f, 1.0f);

TEST(CVectorCurves, BezierEndsAndMiddle) {
  // At either end one weight is 1 and the others are 0, so the outer control points come back
  // exactly; the inner two only pull the curve and are not generally on it.
  ExpectVectorEq(BezierPoint(kP0, kP1, kP2, kP3, 0.0f), kP0);
  ExpectVectorEq(BezierPoint(kP0, kP1, kP2, kP3, 1.0f), kP3);
  // Weights 1/8, 3/8, 3/8, 1/8.
  ExpectVectorNear(BezierPoint(kP0, kP1, kP2, kP3, 0.5f), CVector(2.375f, 0.875f, 1.5625f), 1e-6f);
  // A quarter of the way: weights 27/64, 27/64, 9/64, 1/64.
  ExpectVectorNear(BezierPoint(kP0, kP1, kP2, kP3, 0.25f),
                   CVector((27 * 1 + 9 * 2 + 10) / 64.0f, (27 + 27 * 3 - 9) / 64.0f,
                           (27 * -2 + 27 * 0.5f + 9 * 4 + 1) / 64.0f),
                   1e-6f);
}

TEST(CVectorCurves, CatmullRomPassesThroughInnerPoints) {
  // The curve runs from the second point to the third as t goes from 0 to 1. The outer two points
  // only shape it, so a longer path needs a neighbour on each side of every span.
  ExpectVectorEq(CatmullRomPoint(kP0, kP1, kP2, kP3, 0.0), kP1);
  ExpectVectorEq(CatmullRomPoint(kP0, kP1, kP2, kP3, 1.0), kP2);
  // x: 0.5 * (2 + 1 - 1.75 + 0.875)
  EXPECT_NEAR(CatmullRomPoint(kP0, kP1, kP2, kP3, 0.5).x, 1.0625f, 1e-6f);
}

TEST(CVectorCurves, CatmullRomReversedPointsGiveSameCurve) {
  // The last two values lie outside 0..1, so the test also covers extrapolation; clamping t would
  // break the next test, which expects the line to continue.
  for (double t : {0.0, 0.2, 0.5, 0.9, 1.0, -0.5, 1.7}) {
    SCOPED_TRACE(t);
    ExpectVectorNear(CatmullRomPoint(kP3, kP2, kP1, kP0, 1.0 - t),
                     CatmullRomPoint(kP0, kP1, kP2, kP3, t), 1e-4f);
  }
}

// With evenly spaced points the squared and cubed terms cancel, leaving p0 + step * (1 + t). So t
// = -1 gives the first point and t = 2 the last.
TEST(CVectorCurves, CatmullRomFollowsAndExtrapolatesEvenLine) {
  const CVector step(1.0f, -2.0f, 0.5f);
  const CVector p0(3.0f, 4.0f, 5.0f);
  for (double t : {-1.0, -0.25, 0.3, 0.75, 2.0}) {
    SCOPED_TRACE(t);
    ExpectVectorNear(CatmullRomPoint(p0, p0 + step, p0 + step * 2.0f, p0 + step * 3.0f, t),
                     p0 + step * static_cast<float>(1.0 + t), 1e-5f);
  }
}

}  // namespace
