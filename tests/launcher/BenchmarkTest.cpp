// The benchmark: its statistics, what it records from a real load and a
// real scene (rows by kind, one entry per scene, frames counted as shown),
// the figures in fill units in the table and the JSON, and the fill
// measurement on the offscreen GL context (the state and the picture it
// leaves).
#include "launcher/Benchmark.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "display/GLWindow.h"
#include "launcher/LoadManifest.h"
#include "platform/GL.h"
#include "scenes/Storyboard.h"
#include "scenes/ShowFixture.h"
#include "support/GLTestContext.h"

namespace {

// The table's line that starts (after the indent) with `first`, split at
// blanks; empty when there is none.
std::vector<std::string> TableRow(const std::string& table, const std::string& first) {
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        std::string word;
        while (words >> word) row.push_back(word);
        // The whole first word is compared, so "7" does not find a row that starts with "70".
        // Blank lines give no words and are passed over, and the first match wins.
        if (!row.empty() && row[0] == first) return row;
    }
    return {};
}

TEST(Benchmark, MedianPercentileAndWorstOfTheFrames) {
    // The frames are out of order on purpose: the median and the percentiles have to rank them,
    // not take them by position.
    BenchSceneFigures f{3, {30, 10, 20, 50, 40}, {}};
    EXPECT_EQ(f.Median(), 30.0);
    EXPECT_EQ(f.Worst(), 50.0);
    // The rank is the share of the count, rounded up: 0.95 x 5 = 4.75 gives the 5th.
    EXPECT_EQ(f.Percentile(95.0), 50.0);  // nearest rank: the 5th of 5
    EXPECT_EQ(f.Percentile(60.0), 30.0);  // the 3rd of 5
    // The frames are in milliseconds: 30 + 10 + 20 + 50 + 40 = 150 ms.
    EXPECT_DOUBLE_EQ(f.Seconds(), 0.15);
    f.frames.push_back(60);
    // Ranked, the six frames are 10 to 60, and the middle two are 30 and 40.
    EXPECT_EQ(f.Median(), 35.0);  // an even count averages the middle two
    // 20 frames: the 95th percentile is the 19th.
    BenchSceneFigures many{1, {}, {}};
    // 0.95 x 20 is exactly 19, so nothing may be rounded up to the 20th here.
    for (int i = 1; i <= 20; ++i) many.frames.push_back(i);
    EXPECT_EQ(many.Percentile(95.0), 19.0);
    // A scene without frames gives 0, with no element to read.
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
    // The recording starts before LoadDemo, so that the load's rows are counted, and it goes on
    // filling `report` until StopBenchmark; the report must outlive that call.
    StartBenchmark(report, 1.0f);  // each scene cut short after a second
    LoadDemo();
    for (int scene : {4, 9}) {
        // Cleared before each scene, so that a flag still set from the scene before is not carried
        // into the next, and once more after the loop for the tests that follow.
        g_abortFlag = false;
        RunStoryboard(scene);
    }
    StopBenchmark();
    g_abortFlag = false;
    FreeDemo();

    int rows = 0;
    double byKind = 0.0;
    // The kinds together must make up the whole manifest: a row missed, or counted under two
    // kinds, would move the sum away from kManifestRows.
    for (int k = 0; k < kManifestKinds; ++k) {
        rows += report.rowsOfKind[k];
        byKind += report.byKindMs[k];
    }
    EXPECT_EQ(rows, kManifestRows);
    EXPECT_EQ(report.rowsOfKind[static_cast<int>(ManifestKind::Character)], 17);
    EXPECT_EQ(report.rowsOfKind[static_cast<int>(ManifestKind::Credit)], 3);
    // The load time is the time of all the rows plus the finishing work. The small tolerance is
    // for rounding, as the same times may be summed in a different order.
    EXPECT_NEAR(report.loadMs, byKind + report.finishingMs, 1e-6);
    // An assertion, since the lines below index both entries. They stand in the order the scenes
    // were played.
    ASSERT_EQ(report.scenes.size(), 2u);
    EXPECT_EQ(report.scenes[0].scene, 4);
    EXPECT_EQ(report.scenes[1].scene, 9);
    for (const BenchSceneFigures& s : report.scenes) {
        // Stopped on the first frame at or past a second on screen.
        EXPECT_GE(s.frames.size(), 1u) << s.scene;
        // Only the sign of a frame time can be checked, as its size depends on the machine.
        for (double ms : s.frames) EXPECT_GT(ms, 0.0) << s.scene;
        // Each frame with the scene time it showed, within the scene's clock.
        ASSERT_EQ(s.times.size(), s.frames.size()) << s.scene;
        // WorstAt gives the scene time shown by the longest frame. The lower bound is the scene's
        // own clockStart, as a scene's clock need not begin at zero.
        const SceneSpec& spec = StoryboardScene(s.scene);
        EXPECT_GE(s.WorstAt(), spec.clockStart) << s.scene;
        EXPECT_LE(s.WorstAt(), spec.duration) << s.scene;
    }

    const std::string table = BenchTable(report);
    // The blanks are part of the text searched for, so this also fixes the width of the columns.
    EXPECT_NE(table.find("characters         17 rows"), std::string::npos) << table;
    EXPECT_NE(table.find("scene  frames"), std::string::npos) << table;
    const std::string json = BenchJson(report);
    // The number of frames in a second varies from run to run, so the expected text is built from
    // the report itself.
    EXPECT_NE(json.find("\"scene\": 4, \"frames\": " + std::to_string(report.scenes[0].frames.size())),
              std::string::npos) << json;
    EXPECT_NE(json.find("\"characters\": {\"rows\": 17"), std::string::npos) << json;
    EXPECT_EQ(json.back(), '\n');
}

TEST(Benchmark, GivesTheMedianAndThe95thInFillUnitsOfTheMeanFillTime) {
    BenchReport report;
    report.width = 800;
    report.height = 600;
    report.loadMs = 1234.0;
    report.fillBeforeMs = 4.0;
    report.fillAfterMs = 6.0;  // the units are of the mean, 5 ms
    report.peakRssMb = 123.4;
    // The quotes and backslashes are there for the two outputs to treat differently: the table
    // prints them as they are, the JSON has to escape each one.
    report.gl = "1.5 (a \"layer\" on C:\\ES)";
    BenchSceneFigures scene{7, {}, {}};
    for (int i = 1; i <= 20; ++i) scene.frames.push_back(i);  // median 10.5, 95th 19, worst 20
    // Only the longest frame, the 20th, has the time 3.25; the others stay at or below 1.9, so a
    // wrong index into the times would show in worst_at_s.
    for (int i = 1; i <= 20; ++i) scene.times.push_back(i == 20 ? 3.25f : 0.1f * i);
    report.scenes.push_back(scene);
    report.scenes.push_back({8, {15, 25, 35}, {}});             // median 25, 95th 35

    EXPECT_DOUBLE_EQ(report.FillMs(), 5.0);
    // 10.5 ms divided by the mean fill of 5 ms.
    EXPECT_DOUBLE_EQ(report.InFillUnits(10.5), 2.1);

    const std::string table = BenchTable(report);
    EXPECT_NE(table.find("fill: before 4.000 ms, after 6.000 ms, mean 5.000 ms"), std::string::npos)
        << table;
    EXPECT_NE(table.find("median ms   95th ms   worst ms  median fill  95th fill\n"),
              std::string::npos) << table;
    // The cells are scene, frames, seconds, median, 95th, worst and the two figures in fill units.
    // The frames add up to 210 ms, shown as 0.2 s; 10.5 / 5 = 2.10 and 19 / 5 = 3.80.
    const std::vector<std::string> seven = {"7",     "20",    "0.2",  "10.50",
                                            "19.00", "20.00", "2.10", "3.80"};
    EXPECT_EQ(TableRow(table, "7"), seven) << table;
    // 15 + 25 + 35 = 75 ms rounds to 0.1 s. With three frames the 95th percentile is rank 2.85,
    // rounded up to the 3rd, so it equals the worst.
    const std::vector<std::string> eight = {"8",     "3",     "0.1",  "25.00",
                                            "35.00", "35.00", "5.00", "7.00"};
    EXPECT_EQ(TableRow(table, "8"), eight) << table;
    EXPECT_NE(table.find("\npeak resident set: 123.4 MB\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\nGL: 1.5 (a \"layer\" on C:\\ES)\nscenes at 800x600"), std::string::npos) << table;

    const std::string json = BenchJson(report);
    EXPECT_NE(json.find("\"load_ms\": 1234.000,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"fill_before_ms\": 4.000,\n  \"fill_after_ms\": 6.000,\n"
                        "  \"fill_ms\": 5.000,\n  \"peak_rss_mb\": 123.4,"),
              std::string::npos) << json;
    // In the file each quote of the GL string is preceded by one backslash and each backslash is
    // doubled; the literal here escapes that once more for C++.
    EXPECT_NE(json.find("\n  \"gl\": \"1.5 (a \\\"layer\\\" on C:\\\\ES)\",\n"), std::string::npos) << json;
    // The JSON keeps three decimals where the table rounds: 0.210 seconds here, 0.2 there.
    EXPECT_NE(json.find("{\"scene\": 7, \"frames\": 20, \"seconds\": 0.210, \"median_ms\": 10.500, "
                        "\"p95_ms\": 19.000, \"worst_ms\": 20.000, \"worst_at_s\": 3.250, \"median_fill\": 2.100, "
                        "\"p95_fill\": 3.800}"),
              std::string::npos) << json;
    EXPECT_NE(json.find("\"median_fill\": 5.000, \"p95_fill\": 7.000}"), std::string::npos) << json;
    // Scene 8 was recorded without its times.
    EXPECT_NE(json.find("\"worst_ms\": 35.000, \"worst_at_s\": -1.000,"), std::string::npos) << json;
}

TEST(Benchmark, CountsInTheOneFillTimeThereIsAndLeavesTheUnitsOutWithout) {
    BenchReport report;
    report.scenes.push_back({2, {12, 18, 24}, {}});
    // A fill time of 0 counts as not measured, so the mean is taken over the one that exists: 3
    // ms, not 1.5. The units follow from it, 18 / 3 = 6 and 24 / 3 = 8.
    report.fillAfterMs = 3.0;  // the first measurement missing
    EXPECT_DOUBLE_EQ(report.FillMs(), 3.0);
    EXPECT_NE(BenchJson(report).find("\"median_fill\": 6.000, \"p95_fill\": 8.000}"),
              std::string::npos) << BenchJson(report);

    // With neither measurement there is nothing to divide by. InFillUnits returns 0, but the
    // outputs must not show that as a figure: the table prints a dash and the JSON null.
    report.fillAfterMs = 0.0;
    EXPECT_EQ(report.FillMs(), 0.0);
    EXPECT_EQ(report.InFillUnits(18.0), 0.0);
    const std::vector<std::string> row = {"2", "3", "0.1", "18.00", "24.00", "24.00", "-", "-"};
    EXPECT_EQ(TableRow(BenchTable(report), "2"), row) << BenchTable(report);
    const std::string json = BenchJson(report);
    EXPECT_NE(json.find("\"fill_ms\": 0.000,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"median_fill\": null, \"p95_fill\": null}"), std::string::npos) << json;
}

TEST(Benchmark, PeakResidentSetCoversWhatTheProcessHasTouched) {
    // 64 MB written page by page is resident at once, so the peak is at
    // least that much above nothing.
    std::vector<uint8_t> block(64u << 20);
    // One write in every 4096 bytes touches each page of that size or larger. The value is the
    // page's number cut to a byte, so block[4096] holds 1.
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<uint8_t>(i >> 12);
    EXPECT_GE(PeakResidentMb(), 64.0);
    // Reading the block after the measurement keeps it in use until then, so that the writes have
    // an effect the program can observe.
    EXPECT_NE(block[4096], 0);
}

// The pieces of GL state MeasureFillMs changes on its way, read back.
struct FillState {
    std::array<GLint, 4> viewport{};
    std::array<GLfloat, 16> projection{}, modelview{}, textureMatrix{};
    std::array<GLfloat, 4> color{};
    GLint matrixMode = 0, activeUnit = 0, boundUnit0 = 0, boundUnit1 = 0;
    GLint envMode = 0, blendSrc = 0, blendDst = 0, unpackAlignment = 0, packAlignment = 0;
    GLboolean blend = 0, depth = 0, fog = 0, texture0 = 0, texture1 = 0;
    // Compares member by member, the floats exactly: a matrix or colour that comes back only
    // nearly the same counts as changed.
    bool operator==(const FillState&) const = default;
};

// Readable in a failure, rather than as bytes.
void PrintTo(const FillState& s, std::ostream* os) {
    // Generic over the array, as the lists differ in length (4 or 16) and in element type (GLint
    // or GLfloat).
    auto list = [os](const char* name, const auto& values) {
        *os << name << " {";
        for (const auto& v : values) *os << " " << v;
        *os << " } ";
    };
    list("viewport", s.viewport);
    list("projection", s.projection);
    list("modelview", s.modelview);
    list("texture matrix", s.textureMatrix);
    list("colour", s.color);
    *os << std::hex << "matrix mode 0x" << s.matrixMode << " active unit 0x" << s.activeUnit
        << " env 0x" << s.envMode << " blend 0x" << s.blendSrc << "/0x" << s.blendDst << std::dec
        << " bound " << s.boundUnit0 << "," << s.boundUnit1 << " alignment " << s.unpackAlignment
        << "/" << s.packAlignment << " enabled blend " << int(s.blend) << " depth " << int(s.depth)
        << " fog " << int(s.fog) << " texture " << int(s.texture0) << "," << int(s.texture1);
}

// Reads the state without changing it. Texture binding, texture enable, environment mode and
// texture matrix belong to the active unit, so the function has to switch units to see them, and
// it puts the caller's unit back at the end. The matrices are those on top of their stacks.
FillState ReadFillState() {
    FillState s;
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
    glGetFloatv(GL_CURRENT_COLOR, s.color.data());
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    // Must be read before the first switch below, or the caller's active unit would be lost.
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &s.activeUnit);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlignment);
    s.blend = glIsEnabled(GL_BLEND);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.fog = glIsEnabled(GL_FOG);
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundUnit1);
    s.texture1 = glIsEnabled(GL_TEXTURE_2D);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundUnit0);
    glGetFloatv(GL_TEXTURE_MATRIX, s.textureMatrix.data());
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
    s.texture0 = glIsEnabled(GL_TEXTURE_2D);
    ext::glActiveTextureARB(static_cast<GLenum>(s.activeUnit));
    return s;
}

// Leaves the pack alignment at 4 and the read buffer at GL_BACK, so a caller that compares the
// pack alignment must set or read it in the right order around this call. RGBA rows are a multiple
// of 4 bytes wide, so they have no padding and the vector's size is exact.
std::vector<uint8_t> ReadBackBuffer(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST(Benchmark, FillMeasurementLeavesTheGLStateAndThePictureAsItFoundThem) {
    ASSERT_TRUE(EnsureGLTestContext());
    int width = 0, height = 0;
    GetGLClientSize(width, height);
    ASSERT_GT(width, 0);

    // A picture the fill quad would show in: a clear and a red corner.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The scissor limits the second clear to the lower left ninth of the window. Two colours make
    // a shifted or partly restored picture differ as well as one painted over.
    glScissor(0, 0, width / 3, height / 3);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    // State unlike everything the measurement sets, as a scene might leave it.
    GLuint textures[2] = {};
    glGenTextures(2, textures);
    // Texturing is on in unit 1 and off in unit 0, the reverse of what the end of the test sets,
    // so a mix-up of the units shows.
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glEnable(GL_TEXTURE_2D);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(2.0f, 3.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    // Pushed so that the pops at the end can bring back the matrices the test found. The
    // measurement has to work with these entries already on the stacks.
    glPushMatrix();
    glTranslatef(1.0f, -2.0f, -7.0f);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glOrtho(-3.0, 5.0, -1.0, 2.0, 0.5, 9.0);
    glViewport(10, 20, 300, 200);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FOG);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);  // and the other unit active
    // GL may hold several error flags, and each call returns one. Emptying them first makes the
    // check after the measurement speak of the measurement alone.
    while (glGetError() != GL_NO_ERROR) {
    }

    const std::vector<uint8_t> picture = ReadBackBuffer(width, height);
    // Set after the picture is read, because ReadBackBuffer sets 4. For the same reason `after` is
    // read before the second ReadBackBuffer below.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    const FillState before = ReadFillState();
    GLuint probe = 0;  // a name free before the measurement
    // Generating and deleting a name shows which one is free now, without making a texture: a name
    // becomes a texture only when it is bound.
    glGenTextures(1, &probe);
    glDeleteTextures(1, &probe);

    const double fillMs = MeasureFillMs();

    // Zero is the value the report takes for a missing measurement.
    EXPECT_GT(fillMs, 0.0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const FillState after = ReadFillState();
    EXPECT_EQ(after, before);
    // The comparison above would also hold if the set-up had never taken effect. These four check
    // that the unusual values were really there.
    EXPECT_EQ(after.activeUnit, GL_TEXTURE1_ARB);
    EXPECT_EQ(after.boundUnit0, static_cast<GLint>(textures[0]));
    EXPECT_EQ(after.blendSrc, GL_ONE);
    EXPECT_EQ(after.viewport[2], 300);
    // Its texture is gone: no name from the probe's on is a texture.
    GLuint next = 0;
    glGenTextures(1, &next);
    // If names are handed out in rising order and the probe was 3, a texture left behind would
    // hold 3 and `next` would be 4, so the loop would find it. If it was deleted, `next` is 3
    // again and the loop has nothing to check.
    for (GLuint name = probe; name < next; ++name) EXPECT_FALSE(glIsTexture(name)) << name;
    glDeleteTextures(1, &next);
    EXPECT_TRUE(ReadBackBuffer(width, height) == picture) << "the back buffer was left changed";

    // Back to the context's start state for the tests after.
    glDeleteTextures(2, textures);
    // Unit 1 first, so that unit 0 is the active one afterwards and the environment mode and
    // texture matrix below are reset in the unit that was changed.
    ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    ext::glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // One pop for each push above. The modelview matrix comes last, which leaves it as the current
    // matrix mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(0, 0, width, height);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_FOG);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

}  // namespace
