/*
 * Plays camera animations read from small text files against a hand-set clock and compares eye,
 * target, up and ground flag with keys or spline points. Loading gives a path an offset that puts
 * its second key at the start of the first row naming it. Playing picks a row by clock time,
 * computes local time as (clock - offset) * speed, and from that finds a key segment k and a
 * position u on it. An animation has to be loaded before Animate can move the camera; without a
 * clock, time counts as 0.
 */
#include "paths/CCamera.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

#include "display/SceneClock.h"
#include "paths/PathFixtures.h"
#include "paths/PathWriters.h"

namespace {

using pathfix::MessageRecorder;
using pathfix::TempDir;

// Exact equality works because expected points come from the same spline function with the same
// keys, or are keys themselves.
void ExpectVectorEq(const CVector& actual, const CVector& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// Six keys at times 0..5 in no pattern; ground flag 7, speed 1.
const char* const kSixKeys =
    "[cam_path]\n7\n1\n6\n"
    "1 2 3     0 0 -1   0 1 0     0\n"
    "-4 7 2.5  1 0 -1   0.5 1 0   1\n"
    "6 -1 8    2 1 -2   0 1 0.5   2\n"
    "3 3 -5    3 -1 0   -0.5 1 0  3\n"
    "12 0.5 4  4 2 1    0 1 -0.5  4\n"
    "-2 9 1    5 0 2    0.25 1 0  5\n";
// The keys of kSixKeys again as numbers; a row there holds eye, target, up and time. Text and
// arrays have to be changed together.
const CVector kEye[6] = {{1, 2, 3},  {-4, 7, 2.5f}, {6, -1, 8},
                         {3, 3, -5}, {12, 0.5f, 4}, {-2, 9, 1}};
const CVector kTarget[6] = {{0, 0, -1}, {1, 0, -1}, {2, 1, -2}, {3, -1, 0}, {4, 2, 1}, {5, 0, 2}};
const CVector kUp[6] = {{0, 1, 0},     {0.5f, 1, 0},    {0, 1, 0.5f},
                        {-0.5f, 1, 0}, {0, 1, -0.5f}, {0.25f, 1, 0}};

// The same keys at speed 2, ground flag 0.
std::string SixKeysAtSpeed2() {
    std::string text = kSixKeys;
    text.replace(text.find("\n7\n1\n"), 5, "\n0\n2\n");
    return text;
}

// A CamAnim of one CamPath and one segment from `start` to 20.
std::string OneSegmentAnim(const std::string& camPath, const std::string& start) {
    // One CamPath, then one row of start time and path index 0. The final 20 is the end time and
    // has no index. The path is read as a single token, so it must not contain a space.
    return "[cam_anim]\n1\n" + camPath + "\n[segments]\n1\n" + start + " 0\n20\n";
}

// The camera on the spline of key segment k at u, each control point that
// does not exist replaced by the nearest key.
void ExpectOnSegment(const CCamera& camera, int k, double u) {
    // With six keys, k = 3 uses keys 2 to 5 and k = 0 uses key 0 twice. k may be 4 at most, since
    // key k + 1 is read without a limit.
    const int k0 = std::max(k - 1, 0);
    const int k3 = std::min(k + 2, 5);
    ExpectVectorEq(camera.eye, CatmullRomPoint(kEye[k0], kEye[k], kEye[k + 1], kEye[k3], u));
    ExpectVectorEq(camera.target, CatmullRomPoint(kTarget[k0], kTarget[k], kTarget[k + 1],
                                                  kTarget[k3], u));
    ExpectVectorEq(camera.up, CatmullRomPoint(kUp[k0], kUp[k], kUp[k + 1], kUp[k3], u));
}

void ExpectOnKey(const CCamera& camera, int k) {
    ExpectVectorEq(camera.eye, kEye[k]);
    ExpectVectorEq(camera.target, kTarget[k]);
    ExpectVectorEq(camera.up, kUp[k]);
}

TEST(CCameraBasics, ConstructionAndSet) {
    CCamera camera;
    EXPECT_EQ(camera.groundMode, 1);
    ExpectVectorEq(camera.eye, CVector(0, 0, 1));
    ExpectVectorEq(camera.target, CVector(0, 0, 0));
    ExpectVectorEq(camera.up, CVector(0, 1, 0));
    EXPECT_EQ(camera.clock, nullptr);
    EXPECT_EQ(camera.camPathCount, 0);
    EXPECT_EQ(camera.segmentCount, 0);

    camera.Set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    ExpectVectorEq(camera.eye, CVector(1, 2, 3));
    ExpectVectorEq(camera.target, CVector(4, 5, 6));
    ExpectVectorEq(camera.up, CVector(7, 8, 9));

    // No animation: Animate leaves everything alone.
    camera.Animate();
    ExpectVectorEq(camera.eye, CVector(1, 2, 3));
    EXPECT_EQ(camera.groundMode, 1);
}

TEST(CCameraLoad, CamPathFields) {
    TempDir dir;
    MessageRecorder messages;
    CamPath path;
    ASSERT_TRUE(CCamera::LoadCamPath(dir.Write("six.pth", kSixKeys).c_str(), path));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(path.groundMode, 1);  // flag 7
    EXPECT_EQ(path.speed, 1.0f);
    // Loading a path by itself does not anchor it; that happens when an animation's rows name it.
    EXPECT_EQ(path.timeOffset, 0.0f);
    ASSERT_EQ(path.keyCount, 6);
    ASSERT_EQ(path.keyTimes.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        ExpectVectorEq(path.eyeKeys[k], kEye[k]);
        ExpectVectorEq(path.targetKeys[k], kTarget[k]);
        ExpectVectorEq(path.upKeys[k], kUp[k]);
        EXPECT_EQ(path.keyTimes[k], static_cast<float>(k));
    }

    // The same object is loaded again, so the values of the first file have to be overwritten.
    ASSERT_TRUE(CCamera::LoadCamPath(dir.Write("fast.pth", SixKeysAtSpeed2()).c_str(), path));
    EXPECT_EQ(path.groundMode, 0);
    EXPECT_EQ(path.speed, 2.0f);
}

TEST(CCameraLoad, CamAnimTablesAndAnchoring) {
    TempDir dir;
    MessageRecorder messages;
    const std::string six = dir.Write("six.pth", kSixKeys);
    const std::string fast = dir.Write("fast.pth", SixKeysAtSpeed2());
    const std::string anim = "[cam_anim] 2 " + six + " " + fast +
                             " [segments] 3  10 0  15.5 1  18 0  21.25";
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("two.cam", anim).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(camera.camPathCount, 2);
    ASSERT_EQ(camera.camPaths.size(), 2u);
    ASSERT_EQ(camera.segmentCount, 3);
    // One entry more than there are rows: the last is the end time.
    EXPECT_EQ(camera.segmentStart, (std::vector<float>{10, 15.5f, 18, 21.25f}));
    EXPECT_EQ(camera.segmentPath, (std::vector<int>{0, 1, 0}));
    // The third row names path 0 again at 18 s but leaves its anchor alone. Speed plays no part in
    // anchoring either, as path 1 shows below.
    EXPECT_EQ(camera.camPaths[0].timeOffset, 9.0f);   // 10 - key time 1
    EXPECT_EQ(camera.camPaths[1].timeOffset, 14.5f);  // 15.5 - key time 1
    EXPECT_EQ(camera.camPaths[1].speed, 2.0f);
    // Loading does not move the camera.
    ExpectVectorEq(camera.eye, CVector(0, 0, 1));
}

// Key selection on the six keys anchored by a segment starting at 10 s
// (time offset 9).
struct KeyCase {
    float clock;
    int k;     // key segment, or -1 for the last key
    // Keys are one second apart, so u is local time less k. It may lie below 0 or above 1, where
    // the curve is continued past its segment.
    double u;
};

// gtest finds this overload by argument lookup and prints the clock instead of the struct's raw
// bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << "clock " << c.clock; }

class SixKeysAt10 : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SixKeysAt10, Speed1) {
    TempDir dir;
    const std::string six = dir.Write("six.pth", kSixKeys);
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("a.cam", OneSegmentAnim(six, "10")).c_str()));
    ASSERT_EQ(camera.camPaths[0].timeOffset, 9.0f);
    SceneClock clock;
    camera.clock = &clock;
    // The default is 1 already, so it is cleared to show that Animate sets it.
    camera.groundMode = 0;

    const KeyCase& c = GetParam();
    clock.elapsed = c.clock;
    camera.Animate();
    if (c.k < 0)
        ExpectOnKey(camera, 5);
    else
        ExpectOnSegment(camera, c.k, c.u);
    EXPECT_EQ(camera.groundMode, 1);  // the path's flag 7
}

// Local time is clock - 9. k stops at 3 so that key k + 2 exists; local 4.5 is therefore k = 3, u
// = 1.5. From local 5 on the camera stays on key 5. There is no such hold before key 0: local -1
// gives u = -1 on the first segment.
INSTANTIATE_TEST_SUITE_P(Cases, SixKeysAt10,
                         ::testing::Values(KeyCase{10.0f, 1, 0.0},   // exactly key 1
                                           KeyCase{10.5f, 1, 0.5},
                                           KeyCase{12.5f, 3, 0.5},
                                           KeyCase{13.5f, 3, 1.5},   // k stops at n - 3
                                           KeyCase{14.0f, -1, 0.0},  // sits on key 5
                                           KeyCase{30.0f, -1, 0.0},
                                           // Before key 1: key 0 is its own predecessor.
                                           KeyCase{9.5f, 0, 0.5},
                                           KeyCase{9.0f, 0, 0.0},
                                           KeyCase{8.0f, 0, -1.0}));

// The case at 10 s above compares with the spline function, this one with key 1 itself: at u = 0
// the curve meets its key without rounding.
TEST(SixKeysAt10Exactly, KeyOneAtTheAnchor) {
    TempDir dir;
    const std::string six = dir.Write("six.pth", kSixKeys);
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("a.cam", OneSegmentAnim(six, "10")).c_str()));
    SceneClock clock;
    clock.elapsed = 10.0f;
    camera.clock = &clock;
    camera.Animate();
    ExpectOnKey(camera, 1);
}

class SixKeysAt10Speed2 : public ::testing::TestWithParam<KeyCase> {};

// The anchor assumes speed 1: local time is (clock - 9) * 2.
TEST_P(SixKeysAt10Speed2, RunsTwiceAsFast) {
    TempDir dir;
    const std::string fast = dir.Write("fast.pth", SixKeysAtSpeed2());
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("a.cam", OneSegmentAnim(fast, "10")).c_str()));
    // Still 10 - 1 = 9 with speed left out, so at 10 s the path is at (10 - 9) * 2 = 2, on key 2
    // and not on key 1.
    ASSERT_EQ(camera.camPaths[0].timeOffset, 9.0f);
    SceneClock clock;
    camera.clock = &clock;

    const KeyCase& c = GetParam();
    clock.elapsed = c.clock;
    camera.Animate();
    if (c.k < 0)
        ExpectOnKey(camera, 5);
    else
        ExpectOnSegment(camera, c.k, c.u);
    EXPECT_EQ(camera.groundMode, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SixKeysAt10Speed2,
                         ::testing::Values(KeyCase{10.0f, 2, 0.0},    // local 2
                                           KeyCase{10.75f, 3, 0.5},   // local 3.5
                                           KeyCase{11.25f, 3, 1.5},   // local 4.5
                                           KeyCase{11.5f, -1, 0.0},   // local 5
                                           KeyCase{9.75f, 1, 0.5}));  // local 1.5

TEST(CCameraAnimate, WithoutAClockTheTimeIsZero) {
    TempDir dir;
    const std::string six = dir.Write("six.pth", kSixKeys);
    CCamera camera;
    // Anchored at 1 s: time offset 0, so local time 0 is key 0.
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("a.cam", OneSegmentAnim(six, "1")).c_str()));
    ASSERT_EQ(camera.clock, nullptr);
    camera.Animate();
    ExpectOnKey(camera, 0);
}

// Between two visits to 12.25 s the clock goes before the start and close to the end. A key index
// or time remembered by Animate would show as a difference.
TEST(CCameraAnimate, ReplayingGivesTheSameCamera) {
    TempDir dir;
    const std::string six = dir.Write("six.pth", kSixKeys);
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("a.cam", OneSegmentAnim(six, "10")).c_str()));
    SceneClock clock;
    camera.clock = &clock;
    clock.elapsed = 12.25f;
    camera.Animate();
    const CVector eye = camera.eye, target = camera.target, up = camera.up;
    clock.elapsed = 3.0f;
    camera.Animate();
    clock.elapsed = 19.0f;
    camera.Animate();
    clock.elapsed = 12.25f;
    camera.Animate();
    ExpectVectorEq(camera.eye, eye);
    ExpectVectorEq(camera.target, target);
    ExpectVectorEq(camera.up, up);
}

// CamPaths whose keys all hold one eye point, told apart by it: path j is at
// x = 100 (j + 1); ground flags 0, 1, 0.
CamPathData HoldPath(const std::string& name, int j) {
    CamPathData path;
    path.name = name;
    path.groundFlag = j % 2;
    // A spline through equal points is that point at any u, so the eye names the path whatever its
    // offset and key segment.
    for (int k = 0; k < 5; ++k)
        path.keys.push_back({CVector(100.0f * (j + 1), 0, 0), CVector(), CVector(0, 1, 0),
                             static_cast<float>(k)});
    return path;
}

struct SegmentCase {
    float clock;
    int path;
};

void PrintTo(const SegmentCase& c, std::ostream* os) { *os << "clock " << c.clock; }

class SegmentSelection : public ::testing::TestWithParam<SegmentCase> {};

// The row that plays is the last one starting earlier than the clock: 5.0 still belongs to row 0,
// 5.01 to row 1. Before the first start row 0 plays, and past the end time 12 the last row goes
// on.
TEST_P(SegmentSelection, StartsAt0And5And9EndAt12) {
    TempDir dir;
    CamAnimData anim;
    for (int j = 0; j < 3; ++j) anim.paths.push_back(HoldPath("p" + std::to_string(j), j));
    anim.segments = {{0, 0}, {5, 1}, {9, 2}};
    anim.endTime = 12;
    ASSERT_TRUE(WriteCamAnimFiles(dir.Root(), "s.cam", anim));
    // The CamPaths are named relative to the working directory.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Root());
    CCamera camera;
    const bool loaded = camera.LoadCamAnim("s.cam");
    // Put back before the ASSERT, since a failed one leaves the test at once and later tests would
    // run in this directory.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded);

    SceneClock clock;
    camera.clock = &clock;
    const SegmentCase& c = GetParam();
    clock.elapsed = c.clock;
    camera.groundMode = 7;  // overwritten by the playing path's flag
    camera.Animate();
    EXPECT_EQ(camera.eye.x, 100.0f * (c.path + 1));
    EXPECT_EQ(camera.groundMode, c.path % 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentSelection,
                         ::testing::Values(SegmentCase{-3.0f, 0}, SegmentCase{4.0f, 0},
                                           SegmentCase{5.0f, 0},  // strict comparison
                                           SegmentCase{5.01f, 1}, SegmentCase{9.0f, 1},
                                           SegmentCase{9.5f, 2}, SegmentCase{12.0f, 2},
                                           SegmentCase{20.0f, 2}));

// Six keys at times 0, step, ..., 5 step with the eye at x = 100 j + 10 t:
// the spline through evenly spaced points on a line is the line itself, so
// eye.x tells which path plays and at which local time.
CamPathData LinePath(const std::string& name, int j, float step) {
    // The line also holds where u exceeds 1, so a capped k does not disturb the reading: with step
    // 3, local 13 is k = 3, u = 4/3, and 90 + 30 * 4/3 = 130.
    CamPathData path;
    path.name = name;
    for (int k = 0; k < 6; ++k) {
        const float t = step * k;
        path.keys.push_back({CVector(100.0f * j + 10.0f * t, 0, 0), CVector(), CVector(0, 1, 0), t});
    }
    return path;
}

// EXPECT is used because ASSERT needs a function returning void. The CamPaths are read during
// LoadCamAnim, so the directory can be put back at once. The returned camera has no clock; the
// caller binds one.
CCamera LoadFrom(const TempDir& dir, const CamAnimData& anim) {
    EXPECT_TRUE(WriteCamAnimFiles(dir.Root(), "a.cam", anim));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Root());
    CCamera camera;
    EXPECT_TRUE(camera.LoadCamAnim("a.cam"));
    std::filesystem::current_path(previous);
    return camera;
}

// Row 0 anchors path 0 at -3, so at 10 s its local time is 10 + 3 = 13 and x is 130. Anchoring it
// again by row 2 would give offset 9 - 3 = 6, local 4 and x 40.
TEST(CCameraAnchoring, APathNamedTwiceIsAnchoredByItsFirstRow) {
    TempDir dir;
    CamAnimData anim;
    anim.paths = {LinePath("p0", 0, 3.0f), LinePath("p1", 1, 1.0f)};
    anim.segments = {{0, 0}, {5, 1}, {9, 0}};
    anim.endTime = 20;
    CCamera camera = LoadFrom(dir, anim);
    EXPECT_EQ(camera.camPaths[0].timeOffset, -3.0f);  // 0 - key time 3
    EXPECT_EQ(camera.camPaths[1].timeOffset, 4.0f);
    SceneClock clock;
    camera.clock = &clock;
    clock.elapsed = 10.0f;  // third row: path 0 at local time 13
    camera.Animate();
    EXPECT_FLOAT_EQ(camera.eye.x, 130.0f);
}

// An offset can be 0 by plain arithmetic, so 0 cannot mark a path as not yet anchored. If it did,
// row 2 would set the offset to 6 and the eye would be at 40 instead of 100.
TEST(CCameraAnchoring, AnOffsetOfZeroStillCountsAsAnchored) {
    TempDir dir;
    CamAnimData anim;
    anim.paths = {LinePath("p0", 0, 3.0f), LinePath("p1", 1, 1.0f)};
    anim.segments = {{3, 0}, {5, 1}, {9, 0}};  // 3 - key time 3 = 0
    anim.endTime = 20;
    CCamera camera = LoadFrom(dir, anim);
    EXPECT_EQ(camera.camPaths[0].timeOffset, 0.0f);
    SceneClock clock;
    camera.clock = &clock;
    clock.elapsed = 10.0f;
    camera.Animate();
    EXPECT_FLOAT_EQ(camera.eye.x, 100.0f);
}

// The rows name the paths in reverse, so going by row number would play the wrong one. At 2 s path
// 1 is at local 2 + 1 = 3, x 100 + 30; at 7 s path 0 is at 7 - 4 = 3, x 30.
TEST(CCameraAnchoring, ASegmentPlaysThePathItsRowNames) {
    TempDir dir;
    CamAnimData anim;
    anim.paths = {LinePath("p0", 0, 1.0f), LinePath("p1", 1, 1.0f)};
    anim.segments = {{0, 1}, {5, 0}};
    anim.endTime = 12;
    CCamera camera = LoadFrom(dir, anim);
    EXPECT_EQ(camera.camPaths[1].timeOffset, -1.0f);
    EXPECT_EQ(camera.camPaths[0].timeOffset, 4.0f);
    SceneClock clock;
    camera.clock = &clock;
    clock.elapsed = 2.0f;  // row 0: path 1 at local 3
    camera.Animate();
    EXPECT_FLOAT_EQ(camera.eye.x, 130.0f);
    clock.elapsed = 7.0f;  // row 1: path 0 at local 3
    camera.Animate();
    EXPECT_FLOAT_EQ(camera.eye.x, 30.0f);
}

// CamPaths too short for a full spline, anchored at 0 s (offset -1 when
// there is a second key). Expected eye.x worked out from the cubic with the
// missing neighbours replaced by the nearest key.
struct ShortCase {
    const char* keys;  // "x time" pairs
    float clock;
    float eyeX;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
    *os << "keys " << c.keys << " at clock " << c.clock;
}

class ShortCamPaths : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortCamPaths, GiveFinitePoints) {
    const ShortCase& c = GetParam();
    // Two words make one key. The count has to match the rows written below, or the reader would
    // stop early or run short.
    std::string text = "[cam_path] 1 1 " + std::to_string(pathfix::CountTokens(c.keys) / 2) + "\n";
    std::vector<std::string> words;
    std::string word;
    // No end condition: the terminating zero has to pass through the body once, so that the last
    // word is stored before the break.
    for (const char* p = c.keys;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    for (size_t i = 0; i + 1 < words.size(); i += 2)
        text += words[i] + " 0 0  0 0 -1  0 1 0  " + words[i + 1] + "\n";
    TempDir dir;
    MessageRecorder messages;
    const std::string path = dir.Write("short.pth", text);
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("a.cam", OneSegmentAnim(path, "0")).c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    SceneClock clock;
    clock.elapsed = c.clock;
    camera.clock = &clock;
    camera.Animate();
    EXPECT_FLOAT_EQ(camera.eye.x, c.eyeX);
    // Target and up are the same in all keys, so they come out unchanged as long as the spline
    // weights are finite and add up to 1. A division by a zero key interval would show here.
    EXPECT_FLOAT_EQ(camera.target.z, -1.0f);
    EXPECT_FLOAT_EQ(camera.up.y, 1.0f);
}

// With four keys, clock 1.5 is local 2.5; k stops at 4 - 3 = 1, so u is 1.5 and x is 10 + 1.5 * 10
// = 25. With keys at 0, 0 and 1 s the offset is 0 and clock -1 lies before the pair. Their
// interval is zero, so no u can be had by division, and the first key is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortCamPaths,
    ::testing::Values(
        ShortCase{"5 3", -4.0f, 5.0f},  // one key holds the camera
        ShortCase{"5 3", 9.0f, 5.0f},
        // x = 0, 0, 10, 10 at u = 0.5: 0.5 (5 + 7.5 - 2.5)
        ShortCase{"0 0 10 1", -0.5f, 5.0f},
        ShortCase{"0 0 10 1", 0.0f, 10.0f},  // at the last key
        // k stays 0: x = 0, 0, 10, 20 at u = 1.5: 0.5 (15 + 45 - 33.75)
        ShortCase{"0 0 10 1 20 2", 0.5f, 13.125f},
        // k = 1 with keys 0..3 on a line: the line
        ShortCase{"0 0 10 1 20 2 30 3", 1.5f, 25.0f},
        // two keys at one time: the first
        ShortCase{"0 0 10 0 20 1", -1.0f, 0.0f},
        // at a time two keys share, the later key
        ShortCase{"0 0 10 1 20 1 30 2 40 3", 0.0f, 20.0f}));

TEST(ShortCamPathsEmpty, APathWithoutKeysLeavesTheCameraAlone) {
    TempDir dir;
    const std::string path = dir.Write("none.pth", "[cam_path] 0 1 0");
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("a.cam", OneSegmentAnim(path, "0")).c_str()));
    camera.Set(1, 2, 3, 4, 5, 6, 0, 1, 0);
    SceneClock clock;
    clock.elapsed = 2.0f;
    camera.clock = &clock;
    camera.Animate();
    ExpectVectorEq(camera.eye, CVector(1, 2, 3));
    // The path's flag is 0, so the 1 left from construction shows that Animate does not apply the
    // flag of a path without keys.
    EXPECT_EQ(camera.groundMode, 1);
}

TEST(CCameraErrors, RowsNamingMissingPathsAreReportedAndLeftOut) {
    TempDir dir;
    MessageRecorder messages;
    CamAnimData anim;
    anim.paths = {HoldPath("p0", 0), HoldPath("p1", 1)};
    // Called for the path files p0 and p1 it writes; ok.cam itself is not loaded.
    ASSERT_TRUE(WriteCamAnimFiles(dir.Root(), "ok.cam", anim));
    const std::string text = "[cam_anim] 2 " + dir.File("p0") + " " + dir.File("p1") +
                             " [segments] 4  0 0  3 5  6 -1  9 1  12";
    CCamera camera;
    // False tells of the faulty rows, yet the good ones stay usable. Both bad rows together give
    // one report, and -1 tests the lower bound of the index.
    EXPECT_FALSE(camera.LoadCamAnim(dir.Write("bad.cam", text).c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].first, "Error");
    EXPECT_EQ(messages.Messages()[0].second.rfind("Zub Error (CCamera::LoadCamAnim) : ", 0), 0u);
    EXPECT_NE(messages.Messages()[0].second.find("names CamPath 5"), std::string::npos);
    EXPECT_EQ(camera.segmentCount, 2);
    // Rows left out take their start times with them, so row 0 now lasts until 9 s instead of 3.
    EXPECT_EQ(camera.segmentStart, (std::vector<float>{0, 9, 12}));
    EXPECT_EQ(camera.segmentPath, (std::vector<int>{0, 1}));
    SceneClock clock;
    camera.clock = &clock;
    clock.elapsed = 5.0f;  // the first row plays on
    camera.Animate();
    EXPECT_EQ(camera.eye.x, 100.0f);
    clock.elapsed = 10.0f;
    camera.Animate();
    EXPECT_EQ(camera.eye.x, 200.0f);
}

TEST(CCameraErrors, AMissingCamPathIsReportedAndTheRestLoads) {
    TempDir dir;
    MessageRecorder messages;
    CamAnimData anim;
    anim.paths = {HoldPath("p0", 0)};
    ASSERT_TRUE(WriteCamAnimFiles(dir.Root(), "ok.cam", anim));
    const std::string missing = dir.File("gone.pth");
    const std::string text = "[cam_anim] 2 " + missing + " " + dir.File("p0") +
                             " [segments] 2  0 0  5 1  10";
    CCamera camera;
    EXPECT_FALSE(camera.LoadCamAnim(dir.Write("a.cam", text).c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].second,
              "Zub Error (CCamera::LoadCamPath) : CamPath file unfound : " + missing);
    // The path that failed keeps its place, without keys, so index 1 in the rows still means p0.
    ASSERT_EQ(camera.camPathCount, 2);
    EXPECT_EQ(camera.camPaths[0].keyCount, 0);
    EXPECT_EQ(camera.segmentCount, 2);

    SceneClock clock;
    camera.clock = &clock;
    camera.Set(1, 2, 3, 0, 0, 0, 0, 1, 0);
    clock.elapsed = 2.0f;  // the missing path: nothing moves
    camera.Animate();
    ExpectVectorEq(camera.eye, CVector(1, 2, 3));
    EXPECT_EQ(camera.groundMode, 1);
    clock.elapsed = 7.0f;
    camera.Animate();
    EXPECT_EQ(camera.eye.x, 100.0f);
    EXPECT_EQ(camera.groundMode, 0);
}

// A good animation is loaded first, so the zero counts at the end show that a failed load clears
// what was there. The eye is still in its initial place because that animation was not played.
TEST(CCameraErrors, AMissingCamAnimIsReportedAndLeavesNoAnimation) {
    TempDir dir;
    MessageRecorder messages;
    const std::string six = dir.Write("six.pth", kSixKeys);
    CCamera camera;
    ASSERT_TRUE(camera.LoadCamAnim(dir.Write("a.cam", OneSegmentAnim(six, "10")).c_str()));
    const std::string missing = dir.File("gone.cam");
    EXPECT_FALSE(camera.LoadCamAnim(missing.c_str()));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].first, "Error");
    EXPECT_EQ(messages.Messages()[0].second,
              "Zub Error (CCamera::LoadCamAnim) : CamAnim file unfound : " + missing);
    EXPECT_EQ(camera.camPathCount, 0);
    EXPECT_EQ(camera.segmentCount, 0);
    camera.Animate();
    ExpectVectorEq(camera.eye, CVector(0, 0, 1));
}

}  // namespace
