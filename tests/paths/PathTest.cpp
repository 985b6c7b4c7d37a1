/*
 * Checks how Path loads point files, evaluates its spline at a given time and reports what it
 * cannot load. Most tests write text into a TempDir, load it and compare PointAt with expected
 * values; where a MessageRecorder is used, it is created before Load so that it catches that
 * load's messages. The straight path goes with values worked by hand, the bent one with direct
 * calls of CatmullRomPoint, which reveal the segment, neighbours and u that PointAt chose.
 */
#include "paths/Path.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "paths/PathFixtures.h"

namespace {

using pathfix::MessageRecorder;
using pathfix::TempDir;

// EXPECT_FLOAT_EQ allows four units in the last place, which is almost no slack around zero: an
// expected 0 fails against 1e-6.
void ExpectVectorEq(const CVector& actual, const CVector& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// Six points along the line y = 10 at x = 0, 10, ..., 50, times 0..5. The
// second triple of each point is noise the reader must skip.
const char* const kLinePath =
    "[path]\n6\n"
    "0 10 0  9 9 9  0\n"
    "10 10 0  9 9 9  1\n"
    "20 10 0  9 9 9  2\n"
    "30 10 0  9 9 9  3\n"
    "40 10 0  9 9 9  4\n"
    "50 10 0  9 9 9  5\n";

// Six points in no pattern at uneven times, so that every segment and every
// choice of neighbours gives a different curve.
const char* const kBentPath =
    "[path] 6\n"
    "1 2 3      0 0 0 0\n"
    "-4 7 2.5   0 0 0 1\n"
    "6 -1 8     0 0 0 2.5\n"
    "3 3 -5     0 0 0 3\n"
    "12 0.5 4   0 0 0 4.25\n"
    "-2 9 1     0 0 0 6\n";
// Must match kBentPath row by row, since the tests compare loaded points with it and compute
// expected curves from it.
const CVector kBent[6] = {{1, 2, 3},  {-4, 7, 2.5f}, {6, -1, 8},
                          {3, 3, -5}, {12, 0.5f, 4}, {-2, 9, 1}};
// These values are exact in binary, so the text and the literals give the same floats and
// EXPECT_EQ can compare them.
const float kBentTimes[6] = {0, 1, 2.5f, 3, 4.25f, 6};

TEST(PathLoad, NewPathIsEmptyAndAtTheOrigin) {
    Path path;
    EXPECT_EQ(path.pointCount, 0);
    // The ASSERTs end the test if a vector has the wrong size, before the loop indexes up to
    // kMaxPoints.
    ASSERT_EQ(path.points.size(), 2000u);
    ASSERT_EQ(path.pointTimes.size(), 2000u);
    for (int i = 0; i < Path::kMaxPoints; ++i) {
        ExpectVectorEq(path.points[i], CVector());
        EXPECT_EQ(path.pointTimes[i], 0.0f);
    }
    ExpectVectorEq(path.PointAt(3.0f), CVector());
}

TEST(PathLoad, ReadsPointsAndTimesAndLeavesTheRestZero) {
    TempDir dir;
    MessageRecorder messages;
    Path path;
    // The temporary that Write returns lives until the end of the full expression, so the pointer
    // stays valid during Load.
    ASSERT_TRUE(path.Load(dir.Write("bent.pat", kBentPath).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(path.pointCount, 6);
    for (int i = 0; i < 6; ++i) {
        ExpectVectorEq(path.points[i], kBent[i]);
        EXPECT_EQ(path.pointTimes[i], kBentTimes[i]);
    }
    // Unused slots must stay zero because slot 6 serves as the fourth control point of the last
    // segment.
    for (int i = 6; i < Path::kMaxPoints; ++i) ExpectVectorEq(path.points[i], CVector());
}

TEST(PathLoad, ReloadingReplacesEveryPoint) {
    TempDir dir;
    Path path;
    ASSERT_TRUE(path.Load(dir.Write("bent.pat", kBentPath).c_str()));
    // This file has fewer points than the first, so old points would show through if Load
    // overwrote only the slots it reads: slot 2 held (6, -1, 8) at time 2.5.
    ASSERT_TRUE(path.Load(dir.Write("two.pat", "[path] 2  5 5 5 0 0 0 0  6 6 6 0 0 0 1").c_str()));
    EXPECT_EQ(path.pointCount, 2);
    ExpectVectorEq(path.points[1], CVector(6, 6, 6));
    ExpectVectorEq(path.points[2], CVector());
    EXPECT_EQ(path.pointTimes[2], 0.0f);
}

// Values worked out by hand from the Catmull-Rom cubic
// p(u) = 0.5 (2 p1 + (p2 - p0) u + (2 p0 - 5 p1 + 4 p2 - p3) u^2 + (3 p1 - p0 - 3 p2 + p3) u^3).
struct LineCase {
    float t;
    CVector expected;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineCase; a failing case then prints its time and reason.
void PrintTo(const LineCase& c, std::ostream* os) { *os << "t " << c.t << ": " << c.why; }

class PathOnALine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PathOnALine, PointAt) {
    TempDir dir;
    Path path;
    ASSERT_TRUE(path.Load(dir.Write("line.pat", kLinePath).c_str()));
    const LineCase& c = GetParam();
    ExpectVectorEq(path.PointAt(c.t), c.expected);
}

// At t = 4.5, x has control values 30, 40, 50, 0 and u = 0.5, so 0.5 (80 + 10 + 15 - 7.5) = 48.75.
// Times outside 0..5 are not clamped: at t = 7 the last segment runs on with u = 7 - 4 = 3, giving
// 0.5 (80 + 60 + 540 - 1620) = -470.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathOnALine,
    ::testing::Values(
        LineCase{2.5f, {25, 10, 0}, "between points 2 and 3"},
        LineCase{2.0f, {20, 10, 0}, "exactly point 2"},
        // Last segment: the empty slot after point 5, (0, 0, 0), is the
        // fourth control point.
        LineCase{4.5f, {48.75f, 10.625f, 0}, "last segment bends toward the origin"},
        LineCase{7.0f, {-470, -80, 0}, "past the end: last segment with u = 3"},
        // First segment: point 0 is its own predecessor.
        LineCase{0.5f, {4.375f, 10, 0}, "first segment"},
        LineCase{-1.0f, {10, 10, 0}, "before the start: first segment with u = -1"}));

// Which segment and u a parameter selects, checked on uneven points.
struct BentCase {
    float t;
    // Indices into kBent of the four control points; the curve runs between the middle two.
    int before, from, to, after;  // -1 for the empty slot
    // Share of the segment's time that has passed: t = 3.625 lies between times 3 and 4.25, so u =
    // 0.625 / 1.25 = 0.5.
    double u;
};

void PrintTo(const BentCase& c, std::ostream* os) { *os << "t " << c.t; }

class PathSegments : public ::testing::TestWithParam<BentCase> {};

TEST_P(PathSegments, PointAtUsesTheSegmentAndNeighbours) {
    TempDir dir;
    Path path;
    ASSERT_TRUE(path.Load(dir.Write("bent.pat", kBentPath).c_str()));
    const BentCase& c = GetParam();
    auto at = [](int i) { return i < 0 ? CVector() : kBent[i]; };
    const CVector expected = CatmullRomPoint(at(c.before), at(c.from), at(c.to), at(c.after), c.u);
    const CVector actual = path.PointAt(c.t);
    // Exact comparison, not a tolerance: the same control points and u must lead PointAt to the
    // same floats.
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// A time equal to a point's selects the segment that starts there, so t = 1 gives points 1 to 2
// with u = 0. No segment starts at the last point, so t = 6 ends the one from 4 to 5 with u = 1,
// and t = 7.75 extends it to u = 3.5 / 1.75 = 2.
INSTANTIATE_TEST_SUITE_P(Cases, PathSegments,
                         ::testing::Values(BentCase{0.5f, 0, 0, 1, 2, 0.5},
                                           BentCase{1.0f, 0, 1, 2, 3, 0.0},
                                           BentCase{1.75f, 0, 1, 2, 3, 0.5},
                                           BentCase{2.75f, 1, 2, 3, 4, 0.5},
                                           BentCase{3.625f, 2, 3, 4, 5, 0.5},
                                           BentCase{5.125f, 3, 4, 5, -1, 0.5},
                                           BentCase{6.0f, 3, 4, 5, -1, 1.0},
                                           BentCase{7.75f, 3, 4, 5, -1, 2.0}));

TEST(PathPointAt, KeepsNoState) {
    TempDir dir;
    Path path;
    ASSERT_TRUE(path.Load(dir.Write("bent.pat", kBentPath).c_str()));
    const CVector first = path.PointAt(2.75f);
    // These times fall in the last segment and before the first, so a segment remembered between
    // calls could change the repeated result at 2.75.
    path.PointAt(5.5f);
    path.PointAt(-3.0f);
    const CVector again = path.PointAt(2.75f);
    EXPECT_EQ(first.x, again.x);
    EXPECT_EQ(first.y, again.y);
    EXPECT_EQ(first.z, again.z);
}

// Short paths and repeated times have no spline of their own; they must give
// finite, sensible points.
struct ShortCase {
    const char* text;
    float t;
    CVector expected;
    const char* why;
};

void PrintTo(const ShortCase& c, std::ostream* os) { *os << "t " << c.t << ": " << c.why; }

class ShortPaths : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortPaths, PointAt) {
    TempDir dir;
    MessageRecorder messages;
    Path path;
    const ShortCase& c = GetParam();
    ASSERT_TRUE(path.Load(dir.Write("short.pat", c.text).c_str()));
    // Too few points and repeated times count as valid input, so loading them reports nothing.
    EXPECT_TRUE(messages.Messages().empty());
    ExpectVectorEq(path.PointAt(c.t), c.expected);
}

// A repeated time makes a segment of zero length, for which u would divide by zero. In the
// three-point path the last segment has it, and its first point (2, 2, 2) is expected. In the
// four-point path t = 1 selects the segment from point 2 to point 3 with u = 0, which gives (3, 3,
// 3).
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortPaths,
    ::testing::Values(
        ShortCase{"[path] 0", 1.0f, {0, 0, 0}, "no point: the origin"},
        ShortCase{"[path] 1  4 5 6 0 0 0 2", -7.0f, {4, 5, 6}, "one point is the path"},
        ShortCase{"[path] 1  4 5 6 0 0 0 2", 9.0f, {4, 5, 6}, "one point is the path"},
        // Two points: point 0 before, the empty slot after.
        // x: p = 0, 0, 10, 0 -> 0.5 (10 u + 40 u^2 - 30 u^3) = 5.625 at u = 0.5
        ShortCase{"[path] 2  0 0 0 0 0 0 0  10 0 0 0 0 0 1", 0.5f, {5.625f, 0, 0}, "two points"},
        ShortCase{"[path] 2  1 2 3 0 0 0 4  10 0 0 0 0 0 4", 4.0f, {1, 2, 3},
                  "two points at one time: the first"},
        ShortCase{"[path] 3  1 1 1 0 0 0 0  2 2 2 0 0 0 1  3 3 3 0 0 0 1", 5.0f, {2, 2, 2},
                  "repeated last time: the point where it repeats"},
        ShortCase{"[path] 4  1 1 1 0 0 0 0  2 2 2 0 0 0 1  3 3 3 0 0 0 1  4 4 4 0 0 0 2", 1.0f,
                  {3, 3, 3}, "repeated time: the later point"}));

TEST(PathLimits, AFullPathUsesTheOriginPastItsLastPoint) {
    // 2000 points: the slot after the last one does not exist.
    std::string text = "[path] 2000\n";
    for (int i = 0; i < Path::kMaxPoints; ++i)
        text += std::to_string(i) + " 1 0 0 0 0 " + std::to_string(i) + "\n";
    TempDir dir;
    MessageRecorder messages;
    Path path;
    ASSERT_TRUE(path.Load(dir.Write("full.pat", text).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(path.pointCount, 2000);
    // The fourth control point is the origin, as for shorter paths. For x this gives 0.5 (3996 + 1
    // + 500 - 250) = 2123.5, far from the 1998.5 of a straight line.
    const CVector expected = CatmullRomPoint({1997, 1, 0}, {1998, 1, 0}, {1999, 1, 0}, {}, 0.5);
    ExpectVectorEq(path.PointAt(1998.5f), expected);
}

TEST(PathLimits, MoreThan2000PointsKeepsTheFirst2000AndReports) {
    std::string text = "[path] 2003\n";
    for (int i = 0; i < 2003; ++i)
        text += std::to_string(i) + " 2 3 0 0 0 " + std::to_string(i) + "\n";
    TempDir dir;
    MessageRecorder messages;
    Path path;
    // False does not mean an empty path here: the points that fit are kept, and the single message
    // names the count of 2003.
    EXPECT_FALSE(path.Load(dir.Write("long.pat", text).c_str()));
    EXPECT_EQ(path.pointCount, 2000);
    ExpectVectorEq(path.points[1999], CVector(1999, 2, 3));
    EXPECT_EQ(path.pointTimes[1999], 1999.0f);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].first, "Error");
    EXPECT_NE(messages.Messages()[0].second.find("Zub Error (Path::Load) : "), std::string::npos);
    EXPECT_NE(messages.Messages()[0].second.find("2003 points"), std::string::npos);
}

TEST(PathLoad, MissingFileIsReportedAndLeavesAnEmptyPath) {
    TempDir dir;
    MessageRecorder messages;
    Path path;
    // Loading a good file first shows that the failed load clears the path, rather than finding it
    // empty from construction.
    ASSERT_TRUE(path.Load(dir.Write("bent.pat", kBentPath).c_str()));
    const std::string missing = dir.File("nowhere.pat");
    EXPECT_FALSE(path.Load(missing.c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].first, "Error");
    EXPECT_EQ(messages.Messages()[0].second,
              "Zub Error (Path::Load) : path file unfound : " + missing);
    EXPECT_EQ(path.pointCount, 0);
    ExpectVectorEq(path.PointAt(1.0f), CVector());
}

}  // namespace
