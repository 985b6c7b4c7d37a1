// The benchmark: its statistics, and what it records from a real load and a
// real scene (rows by kind, one entry per scene, frames counted as shown).
#include "launcher/Benchmark.h"

#include <gtest/gtest.h>

#include <string>

#include "display/GLWindow.h"
#include "launcher/LoadManifest.h"
#include "scenes/Storyboard.h"
#include "scenes/ShowFixture.h"

namespace {

TEST(Benchmark, MedianPercentileAndWorstOfTheFrames) {
    BenchSceneFigures f{3, {30, 10, 20, 50, 40}};
    EXPECT_EQ(f.Median(), 30.0);
    EXPECT_EQ(f.Worst(), 50.0);
    EXPECT_EQ(f.Percentile(95.0), 50.0);  // nearest rank: the 5th of 5
    EXPECT_EQ(f.Percentile(60.0), 30.0);  // the 3rd of 5
    EXPECT_DOUBLE_EQ(f.Seconds(), 0.15);
    f.frames.push_back(60);
    EXPECT_EQ(f.Median(), 35.0);  // an even count averages the middle two
    // 20 frames: the 95th percentile is the 19th.
    BenchSceneFigures many{1, {}};
    for (int i = 1; i <= 20; ++i) many.frames.push_back(i);
    EXPECT_EQ(many.Percentile(95.0), 19.0);
    EXPECT_EQ(BenchSceneFigures{}.Median(), 0.0);
    EXPECT_EQ(BenchSceneFigures{}.Percentile(95.0), 0.0);
}

TEST(Benchmark, RecordsEveryRowByKindAndEachScenesFrames) {
    showfix::StubShowData data("benchmark");
    showfix::ShowSession session(10);
    ASSERT_TRUE(session.Ready());
    BenchReport report;
    report.width = 640;
    report.height = 480;
    StartBenchmark(report, 1.0f);  // each scene cut short after a second
    LoadDemo();
    for (int scene : {4, 9}) {
        g_abortFlag = false;
        RunStoryboard(scene);
    }
    StopBenchmark();
    g_abortFlag = false;
    FreeDemo();

    int rows = 0;
    double byKind = 0.0;
    for (int k = 0; k < kManifestKinds; ++k) {
        rows += report.rowsOfKind[k];
        byKind += report.byKindMs[k];
    }
    EXPECT_EQ(rows, kManifestRows);
    EXPECT_EQ(report.rowsOfKind[static_cast<int>(ManifestKind::Character)], 17);
    EXPECT_EQ(report.rowsOfKind[static_cast<int>(ManifestKind::Credit)], 3);
    EXPECT_NEAR(report.loadMs, byKind + report.finishingMs, 1e-6);
    ASSERT_EQ(report.scenes.size(), 2u);
    EXPECT_EQ(report.scenes[0].scene, 4);
    EXPECT_EQ(report.scenes[1].scene, 9);
    for (const BenchSceneFigures& s : report.scenes) {
        // Stopped on the first frame at or past a second on screen.
        EXPECT_GE(s.frames.size(), 1u) << s.scene;
        for (double ms : s.frames) EXPECT_GT(ms, 0.0) << s.scene;
    }

    const std::string table = BenchTable(report);
    EXPECT_NE(table.find("characters         17 rows"), std::string::npos) << table;
    EXPECT_NE(table.find("scene  frames"), std::string::npos) << table;
    const std::string json = BenchJson(report);
    EXPECT_NE(json.find("\"scene\": 4, \"frames\": " + std::to_string(report.scenes[0].frames.size())),
              std::string::npos) << json;
    EXPECT_NE(json.find("\"characters\": {\"rows\": 17"), std::string::npos) << json;
    EXPECT_EQ(json.back(), '\n');
}

}  // namespace
