/*
 * Checks the path and camera writers in three ways: exact text of small files, values that survive
 * a trip through Path and CCamera, and input that must be refused. The round trips tie the writers
 * to the readers, so a change of layout on either side has to be matched on the other.
 */
#include "paths/PathWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "paths/CCamera.h"
#include "paths/Path.h"
#include "paths/PathFixtures.h"

namespace {

using pathfix::MessageRecorder;
using pathfix::TempDir;

// Binary mode keeps line endings as written. A file that cannot be opened yields empty text, which
// then fails the comparison.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PathWriters, PathFileLayout) {
    TempDir dir;
    // The 0.1f must come out as 0.1, without the extra digits of its binary value. The three zeros
    // before each time fill the triple that Path skips.
    ASSERT_TRUE(WritePathFile(dir.Root() / "a.pat",
                              {{{1.5f, -2, 0.1f}, 0}, {{11174, 78, 8834}, 9.9f}}));
    EXPECT_EQ(ReadText(dir.Root() / "a.pat"),
              "[path]\n2\n1.5 -2 0.1 0 0 0 0\n11174 78 8834 0 0 0 9.9\n");
}

TEST(PathWriters, CamAnimFilesLayout) {
    TempDir dir;
    CamAnimData anim;
    CamPathData path;
    path.name = "cams/one.pth";
    path.groundFlag = 0;
    path.speed = 0.5f;
    path.keys = {{{1, 2, 3}, {4, 5, 6}, {0, 1, 0}, 0}, {{7, 8, 9}, {1, 1, 1}, {0, 1, 0.25f}, 2.5f}};
    anim.paths = {path};
    anim.segments = {{0, 0}, {4.5f, 0}};
    anim.endTime = 12;
    // Both the camera file and the path names inside it are taken relative to the root. The test
    // does not create the folders scene and cams itself.
    ASSERT_TRUE(WriteCamAnimFiles(dir.Root(), "scene/a.cam", anim));
    // Each segment row holds a start time and an index into the list of paths; the end time stands
    // alone on the last line.
    EXPECT_EQ(ReadText(dir.Root() / "scene/a.cam"),
              "[cam_anim]\n1\ncams/one.pth\n[segments]\n2\n0 0\n4.5 0\n12\n");
    EXPECT_EQ(ReadText(dir.Root() / "cams/one.pth"),
              "[cam_path]\n0\n0.5\n2\n"
              "1 2 3 4 5 6 0 1 0 0\n"
              "7 8 9 1 1 1 0 1 0.25 2.5\n");
}

TEST(PathWriters, PathsReadBackExactly) {
    TempDir dir;
    std::vector<PathPoint> points;
    // Thirds, sevenths and tiny products have no short decimal form, so the exact comparisons
    // below fail if the writer drops digits.
    for (int i = 0; i < 40; ++i)
        points.push_back({{0.1f * i, 1.0f / (i + 3), -7.3e-5f * i * i}, 0.37f * i - 2.0f});
    ASSERT_TRUE(WritePathFile(dir.Root() / "b.pat", points));
    MessageRecorder messages;
    Path path;
    ASSERT_TRUE(path.Load((dir.Root() / "b.pat").c_str()));
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(path.pointCount, 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(path.points[i].x, points[i].point.x);
        EXPECT_EQ(path.points[i].y, points[i].point.y);
        EXPECT_EQ(path.points[i].z, points[i].point.z);
        EXPECT_EQ(path.pointTimes[i], points[i].time);
    }
}

TEST(PathWriters, CamAnimsReadBackExactly) {
    TempDir dir;
    CamAnimData anim;
    for (int j = 0; j < 2; ++j) {
        CamPathData path;
        path.name = "p" + std::to_string(j) + ".pth";
        path.groundFlag = j;
        path.speed = 1.0f + 0.1f * j;
        for (int k = 0; k < 6; ++k)
            path.keys.push_back({{0.3f * k, 1.0f / (k + 7), 3.0f * j},
                                 {-0.7f * k, 2, 1e-3f * k},
                                 {0, 1, 0.01f * k},
                                 0.45f * k});
        anim.paths.push_back(path);
    }
    anim.segments = {{0.2f, 0}, {3.3f, 1}};
    anim.endTime = 7.7f;
    ASSERT_TRUE(WriteCamAnimFiles(dir.Root(), "a.cam", anim));

    // The camera file and the path names in it are relative, so the reader needs the scratch
    // folder as its working directory. The old directory is restored before the ASSERT, which
    // would otherwise leave the test early and keep the change for later tests.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Root());
    MessageRecorder messages;
    CCamera camera;
    const bool loaded = camera.LoadCamAnim("a.cam");
    std::filesystem::current_path(previous);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(messages.Messages().empty());

    ASSERT_EQ(camera.camPathCount, 2);
    // The reader appends the end time to the starts, so two segments give three entries: the
    // second runs from 3.3 to 7.7.
    EXPECT_EQ(camera.segmentStart, (std::vector<float>{0.2f, 3.3f, 7.7f}));
    EXPECT_EQ(camera.segmentPath, (std::vector<int>{0, 1}));
    for (int j = 0; j < 2; ++j) {
        const CamPath& read = camera.camPaths[j];
        const CamPathData& written = anim.paths[j];
        EXPECT_EQ(read.groundMode, written.groundFlag);
        EXPECT_EQ(read.speed, written.speed);
        ASSERT_EQ(read.keyCount, 6);
        // The components compared here vary with k, so keys read in the wrong order would show.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(read.eyeKeys[k].y, written.keys[k].eye.y);
            EXPECT_EQ(read.targetKeys[k].z, written.keys[k].target.z);
            EXPECT_EQ(read.upKeys[k].z, written.keys[k].up.z);
            EXPECT_EQ(read.keyTimes[k], written.keys[k].time);
        }
    }
}

TEST(PathWriters, RefuseWhatTheReadersCannotRead) {
    TempDir dir;
    const float nan = std::nanf("");
    EXPECT_FALSE(WritePathFile(dir.Root() / "n.pat", {{{nan, 0, 0}, 0}}));
    // These two counts straddle the limit of Path: 2001 points are refused, 2000 accepted.
    EXPECT_FALSE(WritePathFile(dir.Root() / "t.pat", std::vector<PathPoint>(2001)));
    EXPECT_TRUE(WritePathFile(dir.Root() / "f.pat", std::vector<PathPoint>(2000)));

    CamAnimData anim;
    anim.paths.push_back({"p.pth", 1, 1.0f, {}});
    anim.segments = {{0, 0}};
    // The base data must be accepted, even with no keys, so that each refusal below comes from the
    // one thing changed.
    EXPECT_TRUE(WriteCamAnimFiles(dir.Root(), "ok.cam", anim));
    EXPECT_FALSE(WriteCamAnimFiles(dir.Root(), "two words.cam", anim));
    CamAnimData badRow = anim;
    // Index 1 points past the only path, which has index 0.
    badRow.segments = {{0, 1}};
    EXPECT_FALSE(WriteCamAnimFiles(dir.Root(), "row.cam", badRow));
    CamAnimData badName = anim;
    // A space would split the name into two tokens.
    badName.paths[0].name = "a b.pth";
    EXPECT_FALSE(WriteCamAnimFiles(dir.Root(), "name.cam", badName));
    CamAnimData badSpeed = anim;
    badSpeed.paths[0].speed = nan;
    EXPECT_FALSE(WriteCamAnimFiles(dir.Root(), "speed.cam", badSpeed));
}

}  // namespace
