// What loading and freeing a terrain world tell the loading console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/LoadingConsole.h"
#include "platform/Platform.h"
#include "platform/Time.h"
#include "support/GLTestContext.h"
#include "text/FontPictures.h"
#include "text/Fonts.h"
#include "world/CMap.h"
#include "world/WorldFixtures.h"

namespace {

using namespace worldfix;

// Reads through g_console without a null check, so the console must exist first. Blank slots are
// dropped and the rest keep their index order, which InOrder relies on.
std::vector<std::string> ConsoleLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < LoadingConsole::kLines; ++i)
        if (g_console->Line(i)[0] != '\0') lines.push_back(g_console->Line(i));
    return lines;
}

// Whether `wanted` appear in this order among `lines` (others may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    // One forward pass: `next` moves on only when the line it points at turns up, so a console
    // line satisfies at most one wanted entry, and a text wanted twice must be logged twice. An
    // empty `wanted` succeeds.
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < wanted.size() && line == wanted[next]) ++next;
    if (next == wanted.size()) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& line : lines) all += "\n  " + line;
    // `next` is still below wanted.size() here, so it names the first entry not found in its
    // place.
    return ::testing::AssertionFailure() << "missing '" << wanted[next] << "' in:" << all;
}

TEST(WorldConsole, LoadingAndFreeingAMapLogTheirSteps) {
    ASSERT_TRUE(EnsureGLTestContext());
    platform::UseFixedFrameRate(30);
    FontPictureDir pictures;  // the working folder while it lives
    MessageRecorder messages;
    BuildFonts();
    CreateLoadingConsole();
    ASSERT_NE(g_console, nullptr);

    MapFileData m = BasicMap(8);
    // Mode 2 makes the first map calculate its shadow and write it to the cache that the second
    // map reads.
    m.shadowMode = 2;
    m.sunAngle = 4.0f;
    m.meshFiles = {"base/w/lamp.3ds"};
    ThreeDsModel lamp;
    lamp.objects.push_back(LightObject("warm", CVector(0, 50, 0), 1, 1, 1, 60));
    ASSERT_TRUE(Write3dsFile("base/w/lamp.3ds", lamp));
    const std::string path = WriteWorld(m, Flat(8, 0), Flat(8, 0), {{0, CVector(100, 0, 100)}});
    {
        CMap map(path.c_str());
        // Lines are compared whole, so each text must match the logged spelling exactly, "ligths"
        // included.
        EXPECT_TRUE(InOrder(ConsoleLines(), {"*** Loading CMap base/w/w.map", "- Loading CSkyBox", "... base/w/cloud.jpg",
                                             "... base/w/glow.jpg", "- Loading Mesh base/meshes/sky.3ds",
                                             "- Loading Mesh base/meshes/cloud.3ds", "- loading HeightMaps",
                                             "... base/w/h.raw", "... base/w/i.raw", "- loading textures",
                                             "... base/w/ground.jpg", "- Loading CObjects base/w/w.obj",
                                             "... loading 3DS base/w/lamp.3ds", "- Loading Mesh base/w/lamp.3ds",
                                             "*** Precalculating shadow ... ", "... calculating sun-shadow",
                                             "... calculating ligths"}));
        EXPECT_EQ(g_console->progress, 0);
    }
    // The map's scope has closed, so its destructor has logged the freeing steps.
    EXPECT_TRUE(InOrder(ConsoleLines(), {"... writing shadow", "*** Freeing CMap", "- Freeing CObjects",
                                         "- Freeing Mesh", "- Freeing CSkyBox"}));
    EXPECT_EQ(g_console->progress, 0);
    EXPECT_TRUE(messages.Messages().empty());

    // Reading the cache back logs its name.
    m.shadowMode = 0;
    // Only the map file is rewritten; the shadow cache from the first run stays on disk.
    ASSERT_TRUE(WriteMapFile(path, m));
    { CMap again(path.c_str()); }
    // The first map's freeing line may still be in the console, but the match must come after the
    // cache line, so it has to be the second map's.
    EXPECT_TRUE(InOrder(ConsoleLines(), {"... loading shadow base/w/w.shd", "*** Freeing CMap"}));

    DestroyLoadingConsole();
    DeleteFonts();
    // The frame rate is process-wide, so it is reset for later tests.
    platform::UseFixedFrameRate(0);
}

}  // namespace
