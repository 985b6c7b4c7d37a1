// Broken camera animation, camera path and path files: each is reported
// through the show's message box and loading carries on without reading
// past the data.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <string>

#include "display/SceneClock.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "paths/PathFixtures.h"

namespace {

using pathfix::CountTokens;
using pathfix::MessageRecorder;
using pathfix::TempDir;

// Each small valid file ends in a one-character token, so that a prefix
// holds every token exactly when nothing was cut off.
const char* const kSmallPath =
    "[path]\n3\n"
    "1 2 3 0 0 0 0\n"
    "4.5 -5 6 1 1 1 1.5\n"
    "7 8 -9e1 0 0 0 3\n";
// Four header tokens (tag, ground mode flag, speed, number of keys) come before ten numbers per
// key, 24 tokens in all. The tenth number of a key is its time, here 0 and 4.
const char* const kSmallCamPath =
    "[cam_path]\n1\n1.5\n2\n"
    "0 0 1  0 0 0  0 1 0  0\n"
    "0 0 2.25  0 0 -1  0 1 0  4\n";

// Requires exactly one message, titled "Error", whose text begins with the reporting function's
// name and contains the fragment. The fatal size check comes first so that Messages()[0] is not
// read from an empty list; it leaves only this helper, and the calling test goes on.
void ExpectOneReport(const MessageRecorder& messages, const std::string& where,
                     const std::string& fragment, const std::string& context) {
    ASSERT_EQ(messages.Messages().size(), 1u) << context;
    EXPECT_EQ(messages.Messages()[0].first, "Error") << context;
    const std::string& text = messages.Messages()[0].second;
    // rfind with position 0 can only match at the start, so this is a starts-with test.
    EXPECT_EQ(text.rfind("Zub Error (" + where + ") : ", 0), 0u) << context << ": " << text;
    EXPECT_NE(text.find(fragment), std::string::npos) << context << ": " << text;
}

TEST(TruncatedFiles, EveryPrefixOfAPathFile) {
    const std::string full = kSmallPath;
    const int tokens = CountTokens(full);
    TempDir dir;
    // The bound is inclusive, so the run covers both the empty file and the full text.
    for (size_t length = 0; length <= full.size(); ++length) {
        const std::string prefix = full.substr(0, length);
        const std::string context = "prefix of " + std::to_string(length) + " characters";
        // A new recorder for each prefix keeps the message count to this one load.
        MessageRecorder messages;
        Path path;
        const bool whole = path.Load(dir.Write("cut.pat", prefix).c_str());
        // Completeness is judged by tokens, not by length: the full text without its final newline
        // still has all 23 tokens and must load.
        const bool complete = CountTokens(prefix) == tokens;
        EXPECT_EQ(whole, complete) << context;
        if (complete) {
            EXPECT_TRUE(messages.Messages().empty()) << context;
            EXPECT_EQ(path.pointCount, 3) << context;
            continue;
        }
        ExpectOneReport(messages, "Path::Load", "cut.pat : ", context);
        // Only whole points are kept, and the rest of the slots stay empty.
        const int wholePoints = std::max(0, (CountTokens(prefix) - 2) / 7);
        // Two header tokens come first, then seven per point. A prefix ending after "4.5 -5" has
        // 11 tokens, so (11 - 2) / 7 allows one point. The check is an upper bound, so keeping
        // fewer points also passes.
        EXPECT_LE(path.pointCount, wholePoints) << context;
        // This reads the slot just after the last kept point, so points must have an entry there
        // even when pointCount is 0.
        EXPECT_EQ(path.points[path.pointCount].x, 0.0f) << context;
        // Evaluating the path after a failed load must still give finite numbers, even for
        // prefixes that hold no whole point.
        const CVector p = path.PointAt(0.75f);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << context;
    }
}

TEST(TruncatedFiles, EveryPrefixOfACamPathFile) {
    const std::string full = kSmallCamPath;
    const int tokens = CountTokens(full);
    TempDir dir;
    for (size_t length = 0; length <= full.size(); ++length) {
        const std::string prefix = full.substr(0, length);
        const std::string context = "prefix of " + std::to_string(length) + " characters";
        MessageRecorder messages;
        CamPath path;
        // LoadCamPath is called without a camera and fills the CamPath passed to it, so its
        // partial contents can be inspected after a failure.
        const bool whole = CCamera::LoadCamPath(dir.Write("cut.pth", prefix).c_str(), path);
        const bool complete = CountTokens(prefix) == tokens;
        EXPECT_EQ(whole, complete) << context;
        if (complete) {
            EXPECT_TRUE(messages.Messages().empty()) << context;
            EXPECT_EQ(path.keyCount, 2) << context;
            continue;
        }
        ExpectOneReport(messages, "CCamera::LoadCamPath", "cut.pth : ", context);
        // With 23 of the 24 tokens, (23 - 4) / 10 gives one key: the second lacks its time and
        // must not be counted.
        EXPECT_LE(path.keyCount, std::max(0, (CountTokens(prefix) - 4) / 10)) << context;
        // The key times must stay in step with keyCount after a failure too, with no time left
        // over from a half-read key.
        EXPECT_EQ(path.keyTimes.size(), static_cast<size_t>(path.keyCount)) << context;
    }
}

TEST(TruncatedFiles, EveryPrefixOfACamAnimFile) {
    TempDir dir;
    // The CamPath file is written once, before the loop, and stays whole; only the CamAnim that
    // names it is cut.
    const std::string camPath = dir.Write("p.pth", kSmallCamPath);
    const std::string full = "[cam_anim]\n1\n" + camPath + "\n[segments]\n2\n0 0\n3.5 0\n9\n";
    const int tokens = CountTokens(full);
    for (size_t length = 0; length <= full.size(); ++length) {
        const std::string prefix = full.substr(0, length);
        const std::string context = "prefix of " + std::to_string(length) + " characters";
        MessageRecorder messages;
        CCamera camera;
        const bool whole = camera.LoadCamAnim(dir.Write("cut.cam", prefix).c_str());
        const int have = CountTokens(prefix);
        if (have == tokens) {
            EXPECT_TRUE(whole) << context;
            EXPECT_TRUE(messages.Messages().empty()) << context;
            EXPECT_EQ(camera.segmentCount, 2) << context;
            continue;
        }
        EXPECT_FALSE(whole) << context;
        // Fatal, because back() on an empty list would be undefined.
        ASSERT_GE(messages.Messages().size(), 1u) << context;
        // A cut CamPath name may name a file that does not exist; that is
        // reported first, then the cut CamAnim itself.
        const auto& last = messages.Messages().back();
        EXPECT_EQ(last.second.rfind("Zub Error (CCamera::LoadCamAnim) : ", 0), 0u)
            << context << ": " << last.second;
        // The file names a single CamPath, so there can be one report for it and one for the
        // CamAnim.
        EXPECT_LE(messages.Messages().size(), 2u) << context;
        // A cut CamAnim leaves no animation: nothing moves.
        EXPECT_EQ(camera.segmentCount, 0) << context;
        EXPECT_EQ(camera.camPathCount, 0) << context;
        SceneClock clock;
        // One second falls inside the 0 to 9 range of the full animation, so time alone gives no
        // reason for the camera to stand still. The eye must keep the z of 1 that a new camera
        // starts with.
        clock.elapsed = 1.0f;
        camera.clock = &clock;
        camera.Animate();
        EXPECT_EQ(camera.eye.z, 1.0f) << context;
    }
}

// One malformed file and a piece of the message it must cause. The fragment may be just part of
// the wording, such as the quoted token.
struct BadFile {
    const char* text;
    const char* fragment;  // expected in the message
};

// GoogleTest finds this by argument type and uses it to show a failing case by its expected
// message instead of by pointer values.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.fragment; }

class MalformedPathFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(MalformedPathFiles, AreReported) {
    TempDir dir;
    MessageRecorder messages;
    Path path;
    EXPECT_FALSE(path.Load(dir.Write("bad.pat", GetParam().text).c_str()));
    ExpectOneReport(messages, "Path::Load", GetParam().fragment, GetParam().text);
    // A rejected file must leave a path that can still be evaluated, including when no point was
    // read.
    const CVector p = path.PointAt(0.5f);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// Covers missing, negative and non-numeric counts, then bad point values. 99999999999 does not fit
// a 32-bit int and 1e60 does not fit a float; nan and inf are refused although the standard
// parsers accept them, and "3-" must not pass as 3. Points are numbered from 1 in the messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedPathFiles,
    ::testing::Values(
        BadFile{"", "the header is missing"},
        BadFile{"[path]", "the number of points is missing"},
        BadFile{"[path] -2 1 2 3 0 0 0 0", "the number of points is negative (-2)"},
        BadFile{"[path] two", "the number of points is not a whole number ('two')"},
        BadFile{"[path] 2.5 1 2 3 0 0 0 0", "not a whole number ('2.5')"},
        BadFile{"[path] 99999999999 1 2 3 0 0 0 0", "not a whole number"},
        BadFile{"[path] 1  1 2 x 0 0 0 0", "point 1 of 1 is not a usable number ('x')"},
        BadFile{"[path] 2  1 2 3 0 0 0 0  1 2 3 0 0 0 nan", "point 2 of 2 is not a usable"},
        BadFile{"[path] 1  1 2 inf 0 0 0 0", "point 1 of 1 is not a usable"},
        BadFile{"[path] 1  1 2 1e60 0 0 0 0", "point 1 of 1 is not a usable"},
        BadFile{"[path] 1  1 2 3- 0 0 0 0", "('3-')"},
        BadFile{"[path] 3  1 2 3 0 0 0 0", "point 2 of 3 is missing"},
        BadFile{"[path] 1000000  1 2 3 0 0 0 0", "point 2 of 1000000 is missing"}));

class MalformedCamPathFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(MalformedCamPathFiles, AreReported) {
    TempDir dir;
    MessageRecorder messages;
    CamPath path;
    EXPECT_FALSE(CCamera::LoadCamPath(dir.Write("bad.pth", GetParam().text).c_str(), path));
    ExpectOneReport(messages, "CCamera::LoadCamPath", GetParam().fragment, GetParam().text);
    EXPECT_EQ(path.keyTimes.size(), static_cast<size_t>(path.keyCount));
}

// A key with nine of its ten numbers is reported as missing as a whole. The last case claims
// 2147483647 keys, the largest 32-bit int, but holds one: the report must name key 2, so loading
// has to stop where the data ends whatever the count says.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedCamPathFiles,
    ::testing::Values(
        BadFile{"   \n\t ", "the header is missing"},
        BadFile{"[cam_path] yes 1 0", "the ground mode flag is not a whole number ('yes')"},
        BadFile{"[cam_path] 1 fast 0", "the speed is not a usable number ('fast')"},
        BadFile{"[cam_path] 1 1 -1", "the number of keys is negative (-1)"},
        BadFile{"[cam_path] 1 1", "the number of keys is missing"},
        BadFile{"[cam_path] 1 1 2  0 0 1 0 0 0 0 1 0 0", "key 2 of 2 is missing"},
        BadFile{"[cam_path] 1 1 1  0 0 1 0 0 0 0 1 0", "key 1 of 1 is missing"},
        BadFile{"[cam_path] 1 1 1  0 0 1 0 0 0 0 1 0 -nan", "key 1 of 1 is not a usable"},
        BadFile{"[cam_path] 1 1 2147483647  0 0 1 0 0 0 0 1 0 0", "key 2 of 2147483647"}));

class MalformedCamAnimFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(MalformedCamAnimFiles, AreReportedAndLeaveNoAnimation) {
    TempDir dir;
    MessageRecorder messages;
    // The CamPath must exist and be valid, otherwise a second message about it would break the
    // one-report check.
    dir.Write("p.pth", kSmallCamPath);
    std::string text = GetParam().text;
    // "@" stands for the absolute path of a valid CamPath file.
    const size_t at = text.find('@');
    // Only the first "@" is replaced; cases without one are written unchanged.
    if (at != std::string::npos) text.replace(at, 1, dir.File("p.pth"));
    CCamera camera;
    // An eye x of 1 differs from the 0 of a new camera, so the final check shows that the failed
    // load and Animate both left the pose as it was set.
    camera.Set(1, 2, 3, 0, 0, 0, 0, 1, 0);
    EXPECT_FALSE(camera.LoadCamAnim(dir.Write("bad.cam", text).c_str()));
    ExpectOneReport(messages, "CCamera::LoadCamAnim", GetParam().fragment, text);
    EXPECT_EQ(camera.camPathCount, 0);
    EXPECT_EQ(camera.segmentCount, 0);
    camera.Animate();
    EXPECT_EQ(camera.eye.x, 1.0f);
}

// The cases follow the order of the file: header, CamPath count and names, segments header,
// segment count, segments, end time. A segment is a number followed by a whole number, so "0 0.5"
// fails on its second value and "zero 0" on its first. With "1 0 0" the one segment is complete
// and only the end time is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedCamAnimFiles,
    ::testing::Values(
        BadFile{"", "the header is missing"},
        BadFile{"[cam_anim] -1 [segments] 0 5", "the number of CamPaths is negative (-1)"},
        BadFile{"[cam_anim] one @", "the number of CamPaths is not a whole number ('one')"},
        BadFile{"[cam_anim] 1", "CamPath file 1 of 1 is missing"},
        BadFile{"[cam_anim] 1 @", "the segments header is missing"},
        BadFile{"[cam_anim] 1 @ [segments]", "the number of segments is missing"},
        BadFile{"[cam_anim] 1 @ [segments] -3 0 0 5", "the number of segments is negative (-3)"},
        BadFile{"[cam_anim] 1 @ [segments] 2 0 0", "segment 2 of 2 is missing"},
        BadFile{"[cam_anim] 1 @ [segments] 1 0", "segment 1 of 1 is missing"},
        BadFile{"[cam_anim] 1 @ [segments] 1 0 0.5 9", "segment 1 of 1 is not a whole number"},
        BadFile{"[cam_anim] 1 @ [segments] 1 zero 0 9", "segment 1 of 1 is not a usable"},
        BadFile{"[cam_anim] 1 @ [segments] 1 0 0", "the end time is missing"},
        BadFile{"[cam_anim] 1 @ [segments] 1 0 0 end", "the end time is not a usable"}));

}  // namespace
