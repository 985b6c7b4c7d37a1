/*
 * Runs the music fade, the load manifest and the whole demo against stub data, and checks them by
 * the console log, the asset pointers and the session's clock. Manifest rows are numbered from 1;
 * loading a row fills its part of global tables such as DemoAssets, MainTextures, ScratchTable and
 * MetaballField, and FreeDemo empties the asset tables again in the same row order. A ShowSession
 * must report Ready before anything is loaded or presented. The console keeps a limited number of
 * lines, so the log checks either place a marker first or compare just the end.
 */
#include "launcher/LoadManifest.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/ScreenOverlays.h"
#include "effects/CMatrix_Effect.h"
#include "effects/Metaballs.h"
#include "effects/TearDrops.h"
#include "effects/TwistDeform.h"
#include "launcher/CommandLine.h"
#include "launcher/RunSequence.h"
#include "meshes/Mdk.h"
#include "meshes/Mesh.h"
#include "particles/CPart_System.h"
#include "paths/CCamera.h"
#include "paths/Path.h"
#include "platform/Time.h"
#include "scenes/SceneLoop.h"
#include "scenes/ShowFixture.h"
#include "textures/TextureTable.h"
#include "world/CMap.h"

namespace {

using showfix::ConsoleLines;
using showfix::ShowSession;
using showfix::StubShowData;

// ---- the music fade -----------------------------------------------------------

TEST(MusicFade, VolumeFallsLinearlyFrom150AndTruncates) {
    // The volume is 150 less 37.5 for each second, cut to an int, not rounded: 0.3 s gives 138.75
    // and so 138, and 3.99 s gives 0.375, which is already 0 just before the end.
    const struct {
        float elapsed;
        int volume;
    } cases[] = {
        {0.0f, 150}, {0.1f, 146}, {0.2f, 142}, {0.3f, 138}, {1.0f, 112},
        {2.0f, 75},  {2.5f, 56},  {3.9f, 3},   {3.99f, 0},  {4.0f, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MusicFadeVolume(c.elapsed), c.volume) << c.elapsed;
}

TEST(MusicFade, FourSecondsOfPresentedFramesWithTheVolumeOfEach) {
    // With 10, each presented frame moves the session's clock on by 0.1 s, so the times and
    // volumes below are exact and do not depend on the machine's speed.
    ShowSession session(10);
    ASSERT_TRUE(session.Ready());
    std::vector<int> volumes;
    // Read once the session is up, so that the difference taken at the end holds the fade's own
    // frames and none of the set-up. TickCount is in milliseconds.
    const double start = platform::TickCount();
    RunMusicFade([&](int v) { volumes.push_back(v); });
    // Frames at 0, 0.1, ... 4.0 s: the end is inclusive.
    ASSERT_EQ(volumes.size(), 41u);
    // A frame takes off 3.75, so the printed steps are 3 or 4. The fifth frame, at 0.4 s, is
    // exactly 135; the last four, from 3.7 s, are 11.25, 7.5, 3.75 and 0 before the cut.
    const std::vector<int> first = {150, 146, 142, 138, 135};
    const std::vector<int> last = {11, 7, 3, 0};
    EXPECT_EQ(std::vector<int>(volumes.begin(), volumes.begin() + 5), first);
    EXPECT_EQ(std::vector<int>(volumes.end() - 4, volumes.end()), last);
    // The frames between the two checked ends are held just to never getting louder.
    for (size_t i = 1; i < volumes.size(); ++i) EXPECT_LE(volumes[i], volumes[i - 1]);
    // One present a frame and nothing else: 41 frames of 0.1 s.
    EXPECT_NEAR(platform::TickCount() - start, 4100.0, 1e-6);
}

// ---- the manifest -------------------------------------------------------------

TEST(LoadManifest, RowsAndKindsInOrder) {
    using K = ManifestKind;
    // A sample of rows whose numbers the other tests rely on. For a file row the name is its path;
    // for a credit row it is the very text shown, which later turns up as credit->text; the
    // remaining kinds carry a plain description.
    const struct {
        int row;
        K kind;
        const char* name;
    } cases[] = {
        {1, K::Textures, "main TextureTable"},
        {2, K::Map, "base/foret/foret.map"},
        {3, K::MapCamera, "base/foret/foret.cam"},
        {11, K::Mesh, "base/death/death.3ds"},
        {12, K::Camera, "base/death/death.cam"},
        {18, K::Scratches, "ScratchTable"},
        {20, K::TwistBuffer, "TwistDeform work buffer"},
        {21, K::Credit, "Musics : Dol-K"},
        {22, K::Credit, "Engine : Tolven"},
        {23, K::Credit, "Grafix : Belun"},
        {29, K::TearDrops, "tear-drop table"},
        {35, K::Map, "base/paradi/paradi.map"},
        {41, K::MapCamera, "base/world/world.cam"},
        {49, K::Path, "base/world/end.pat"},
        {51, K::Particles, "base/world/end2.pst"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ManifestRow(c.row).kind, c.kind) << c.row;
        EXPECT_STREQ(ManifestRow(c.row).name, c.name) << c.row;
    }
    // The characters and particle systems, in their order.
    std::vector<std::string> characters, particles;
    // Rows run from 1 to kManifestRows inclusive. Gathering by kind makes a character or particle
    // row that is added, dropped or moved fail here, even if it is not in the sample above.
    for (int n = 1; n <= kManifestRows; ++n) {
        if (ManifestRow(n).kind == K::Character) characters.emplace_back(ManifestRow(n).name);
        if (ManifestRow(n).kind == K::Particles) particles.emplace_back(ManifestRow(n).name);
    }
    EXPECT_EQ(characters, showfix::CharacterFiles());
    EXPECT_EQ(particles, showfix::ParticleFiles());
}

// The first line each row logs, loading the rows one by one (empty: the row
// logs nothing).
TEST(LoadManifest, EachRowLogsItsOwnLinesInManifestOrder) {
    // Declared before the session and so destroyed after it: the stub data outlives whatever the
    // session still does while closing.
    StubShowData data("manifestorder");
    ShowSession session;
    ASSERT_TRUE(session.Ready());
    const std::vector<std::pair<int, std::string>> firstLines = {
        {1, "... base/picts/screen.jpg"},
        {2, "*** Loading CMap base/foret/foret.map"},
        {3, "*** Loading CamAnim base/foret/foret.cam"},
        {4, "*** Loading Mdk base/girl/girl_foret.shd"},
        {5, "*** Loading Mdk base/girl/girl_down.shd"},
        {6, "*** Loading Path base/foret/girl.pat"},
        {7, "*** Loading Mdk base/girl/girl_tombe.shd"},
        {8, "... Loading CPart_System base/title/title.pst"},
        {9, "... Loading CPart_System base/title/title2.pst"},
        {10, "*** Loading Path base/title/title.pat"},
        {11, "- Loading Mesh base/death/death.3ds"},
        {12, "*** Loading CamAnim base/death/death.cam"},
        {13, "*** Loading Mdk base/man/nman.shd"},
        {14, "*** Loading Mdk base/man/wman.shd"},
        {15, "*** Loading Path base/man/wman.pat"},
        {16, "*** Loading Mdk base/man/dman.shd"},
        {17, "*** Loading Path base/man/dman.pat"},
        {18, ""},
        {19, "- Loading Mesh base/meshes/deform.3ds"},
        {20, ""},  // the twist buffer logs nothing
        {21, "*** Loading CMatrix_Effect Musics : Dol-K"},
        {22, "*** Loading CMatrix_Effect Engine : Tolven"},
        {23, "*** Loading CMatrix_Effect Grafix : Belun"},
        {24, "- Loading Mesh base/grot/grot.3ds"},
        {25, "*** Loading CamAnim base/grot/grot.cam"},
        {26, "- Loading Mesh base/pleur/pleur.3ds"},
        {27, "- Loading Mesh base/meshes/ball.3ds"},
        {28, "*** Loading CamAnim base/pleur/pleur.cam"},
        {29, "... Init_Ball"},
        {30, "*** Loading CamAnim base/slow/slow.cam"},
        {31, "*** Loading Mdk base/slow/sgirl.shd"},
        {32, "*** Loading Mdk base/slow/sman.shd"},
        {33, "*** Loading Mdk base/slow/sdgirl.shd"},
        {34, "*** Loading Mdk base/head/head.shd"},
        {35, "*** Loading CMap base/paradi/paradi.map"},
        {36, "*** Loading CamAnim base/paradi/paradi.cam"},
        {37, "*** Loading Mdk base/man/mfly.shd"},
        {38, "*** Loading Mdk base/man/pman.shd"},
        {39, "*** Loading Mdk base/gus/gus.shd"},
        {40, "*** Loading CMap base/world/world.map"},
        {41, "*** Loading CamAnim base/world/world.cam"},
        {42, "... Loading CPart_System base/gus/gus.pst"},
        {43, "*** Loading Path base/world/girl.pat"},
        {44, "*** Loading Mdk base/acour/agirl.shd"},
        {45, "*** Loading Mdk base/acour/aman.shd"},
        {46, "... Loading CPart_System base/world/love.pst"},
        {47, "*** Loading Mdk base/acour/egirl.shd"},
        {48, "*** Loading Mdk base/acour/eman.shd"},
        {49, "*** Loading Path base/world/end.pat"},
        {50, "... Loading CPart_System base/world/end1.pst"},
        {51, "... Loading CPart_System base/world/end2.pst"},
    };
    // Ties the table to the manifest's length: a new row needs its own entry here, with an empty
    // string if it logs nothing.
    ASSERT_EQ(firstLines.size(), static_cast<size_t>(kManifestRows));
    for (const auto& [row, expected] : firstLines) {
        // The marker separates this row's lines from those of the row before, which are still on
        // the console. Without it a silent row such as 18 would seem to have logged its
        // predecessor's last line.
        const std::string marker = "row " + std::to_string(row);
        ConsoleLog("%s", marker.c_str());
        LoadManifestRow(row);
        const std::vector<std::string> lines = ConsoleLines();
        // Walks back until the line before 'at' is the marker, so 'at' is the row's first line.
        // With 40 lines and the marker at index 38, 'at' stops at 39; if the marker is the last
        // line, 'at' equals the size and the row was silent. Reaching 0 means that the marker has
        // scrolled off, and the first line with it.
        size_t at = lines.size();
        while (at > 0 && lines[at - 1] != marker) --at;
        ASSERT_GT(at, 0u) << marker << ": more than 39 lines";
        const std::string first = at < lines.size() ? lines[at] : "";
        EXPECT_EQ(first, expected) << marker;
    }
    // The mesh rows with light maps ask for them.
    bool askedForLightMaps = false;
    // The request for a light map shows in the session's recorded messages and not on the console,
    // so its path is looked for inside each message text.
    for (const auto& m : session.Messages().Messages())
        askedForLightMaps |= m.second.find("base/pleur/pleur8.zub") != std::string::npos;
    EXPECT_TRUE(askedForLightMaps);
    // The rows were loaded singly, so they are freed singly here instead of through FreeDemo. Row
    // 1, the texture table, is left out.
    for (int n = 2; n <= kManifestRows; ++n) FreeManifestRow(n);
}

TEST(LoadManifest, LoadDemoFillsTheTablesOwnsTheAssetsAndEndsQuiet) {
    StubShowData data("loaddemo");
    ShowSession session;
    ASSERT_TRUE(session.Ready());
    // Loads the whole manifest and then runs the 4 s fade, so the checks below see the tables as
    // the show would find them when it starts.
    LoadDemo();

    // Slot 0 is never filled; the render targets have their sizes.
    EXPECT_EQ(MainTextures[0], 0u);
    for (int slot = 1; slot < 20; ++slot) EXPECT_NE(MainTextures[slot], 0u) << slot;
    const std::pair<int, int> targets[] = {{1, 512}, {15, 512}, {16, 256}, {18, 512}};
    for (auto [slot, size] : targets) {
        // Starts at 0 so that a slot without an image at level 0 fails the size check. The query
        // reads whichever texture is bound, hence the bind before it.
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, MainTextures[slot]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, size) << slot;
    }
    EXPECT_EQ(ScratchTable.count, 600);
    for (int i = 0; i < ScratchTableRecord::kScratches; ++i) {
        ASSERT_GE(ScratchTable.speed[i], 0.1f);
        ASSERT_LE(ScratchTable.speed[i], 1.0901f);
    }

    // A reference, not a copy: after FreeDemo the same names read the live record again and must
    // give null. A copy would still hold the old pointers, and the checks at the end would fail.
    const DemoAssetRecord& a = DemoAssets;
    // Each world carries its camera, animated by the row after it.
    for (const CMap* m : {a.foretMap, a.paradiMap, a.worldMap}) {
        // Stops the test here, because the next lines read through the pointer; the loops that
        // just compare pointers can use EXPECT and carry on.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->gridSize, 8);
        EXPECT_NE(m->camera, nullptr);
    }
    for (const Mdk* m : {a.girlForet, a.girlDown, a.girlTombe, a.nman, a.wman, a.dman, a.sgirl,
                         a.sman, a.sdgirl, a.head, a.mfly, a.pman, a.gus, a.agirl, a.aman,
                         a.egirl, a.eman})
        EXPECT_NE(m, nullptr);
    for (const Path* p : {a.foretGirlPath, a.titlePath, a.wmanPath, a.dmanPath, a.worldGirlPath,
                          a.worldEndPath})
        EXPECT_NE(p, nullptr);
    for (const Mesh* m : {a.deathMesh, a.deformMesh, a.grotMesh, a.pleurMesh, a.ballMesh})
        EXPECT_NE(m, nullptr);
    for (const CCamera* c : {a.deathCamera, a.grotCamera, a.pleurCamera, a.slowCamera})
        EXPECT_NE(c, nullptr);
    for (const CPart_System* p : {a.titleParticles, a.title2Particles, a.gusParticles,
                                  a.loveParticles, a.end1Particles, a.end2Particles}) {
        ASSERT_NE(p, nullptr);
        // The capacity comes from the stub particle files, so it shows that a file was really read
        // and not just that an object was made.
        EXPECT_EQ(p->capacity, 4u);
    }
    // The credit lines with their windows, and the soul's surface: four
    // balls on a grid of 20, ball 1 first placed at x 0.5.
    const std::tuple<const CMatrix_Effect*, float, const char*> credits[] = {
        {a.musicsCredit, 0.0f, "Musics : Dol-K"},
        {a.engineCredit, 6.0f, "Engine : Tolven"},
        {a.grafixCredit, 12.0f, "Grafix : Belun"},
    };
    // The three windows are 6 s long and follow one another without a gap: 0 to 6, 6 to 12 and 12
    // to 18. These values are exact as floats, so plain equality is enough.
    for (const auto& [credit, start, text] : credits) {
        ASSERT_NE(credit, nullptr) << text;
        EXPECT_STREQ(credit->text, text);
        EXPECT_EQ(credit->windowStart, start);
        EXPECT_EQ(credit->windowEnd, start + 6.0f);
        EXPECT_EQ(credit->columnCount, 20);
    }
    EXPECT_EQ(MetaballField.gridSize, 20);
    EXPECT_EQ(MetaballField.ballCount, 4);
    EXPECT_EQ(MetaballField.balls[0].strength, 0.3f);
    EXPECT_EQ(MetaballField.balls[0].x, 0.5f);
    EXPECT_EQ(MetaballField.balls[3].strength, 0.22f);
    // The twist points at the mesh that row 19 loaded and has none of its own. Freeing that mesh
    // must therefore clear this pointer too, which is checked after FreeDemo.
    EXPECT_EQ(TwistDeform::Twist.mesh, a.deformMesh);

    // "Demo Loaded" is the last line; the console has slid away during the
    // 4 s fade and the fade logged nothing.
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "*** Demo Loaded ***");
    EXPECT_TRUE(g_console->Hidden());
    EXPECT_FALSE(g_console->Sliding());

    FreeDemo();
    EXPECT_EQ(ConsoleLines().back(), "*** Demo stopped ***");
    // The first and last character rows, 4 and 48; with the row 51 particles below, they show that
    // the teardown reaches both ends of the manifest.
    for (const Mdk* m : {a.girlForet, a.eman}) EXPECT_EQ(m, nullptr);
    EXPECT_EQ(a.deathMesh, nullptr);
    EXPECT_EQ(a.slowCamera, nullptr);
    EXPECT_EQ(a.end2Particles, nullptr);
    EXPECT_EQ(a.worldEndPath, nullptr);
    EXPECT_EQ(a.foretMap, nullptr);
    EXPECT_EQ(a.worldMap, nullptr);
    EXPECT_EQ(a.musicsCredit, nullptr);
    EXPECT_EQ(a.grafixCredit, nullptr);
    EXPECT_EQ(TwistDeform::Twist.mesh, nullptr);
    EXPECT_TRUE(TwistDeform::Twist.work.empty());
    EXPECT_EQ(ScratchTable.count, 0);
    // The console comes back for the teardown.
    EXPECT_FALSE(g_console->Hidden());
}

// Loads just seven rows, so FreeDemo also has to pass over the rows that hold nothing, and do so
// without logging.
TEST(LoadManifest, FreeDemoLogsInManifestOrderAroundTheScratchTable) {
    StubShowData data("freedemo");
    ShowSession session;
    ASSERT_TRUE(session.Ready());
    // A character before the scratch table; a mesh, the tear-drop table and a
    // character after it.
    for (int row : {4, 11, 12, 18, 19, 29, 48}) LoadManifestRow(row);
    // Marks where loading ends. Everything up to and including this line is dropped below; if it
    // had scrolled off, the loop would empty the list and the assertion after it would stop the
    // test.
    ConsoleLog("loaded");
    FreeDemo();
    std::vector<std::string> lines = ConsoleLines();
    while (!lines.empty() && lines.front() != "loaded") lines.erase(lines.begin());
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());
    const std::vector<std::string> expected = {
        "*** Stopping Demo ***",
        "- Freeing Mesh", "... freeing mats (0)",  // row 4, the character's model
        "- Freeing Mesh", "... freeing mats (0)",  // row 11 (row 12's camera logs nothing)
        "** Freeing bars",
        "- Freeing Mesh", "... freeing mats (0)",  // row 19
        "... Free_Ball",                           // row 29
        "- Freeing Mesh", "... freeing mats (0)",  // row 48
        "*** Demo stopped ***",
    };
    // Compares the whole list, so an extra line from a row that was not loaded fails just as a
    // wrong order does.
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(DemoAssets.girlForet, nullptr);
    // Freeing a camera logs nothing, so this pointer is the one sign that row 12 was freed.
    EXPECT_EQ(DemoAssets.deathCamera, nullptr);
    EXPECT_EQ(DemoAssets.eman, nullptr);
    EXPECT_EQ(TearDrops::Drops.count, 0);
    EXPECT_TRUE(TearDrops::Drops.speeds.empty());
}

// Escape while loading: nothing happens until the first scene, which ends
// at its first check, and every later scene returns at once; the teardown
// logs in full.
TEST(PlayDemo, AbortWhileLoadingUnwindsTheScenesAtOnceAndTearsDownInFull) {
    StubShowData data("abortplay");
    ShowSession session(10);
    ASSERT_TRUE(session.Ready());
    // Set before PlayDemo, so the abort is already pending while the first row loads.
    g_abortFlag = true;
    // Static so that the observer's lambda, which captures nothing, can still count in it. A
    // static is initialised just once in a process, so it is set back to 0 for a repeated run.
    static int sceneFrames = 0;
    sceneFrames = 0;
    SetSceneFrameObserver([](int, const SceneClock&) { ++sceneFrames; });
    RunOptions options;
    const double start = platform::TickCount();
    PlayDemo(options);
    // The observer is global and would otherwise stay in place for the tests that follow.
    SetSceneFrameObserver(nullptr);
    // Loading and the fade present frames; no scene does.
    EXPECT_EQ(sceneFrames, 0);
    // The fade alone takes 41 frames of 100 ms, or 4100 ms, so passing 4000 shows that the abort
    // did not cut it short.
    EXPECT_GT(platform::TickCount() - start, 4000.0);
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "*** Demo stopped ***");
    // The end of the teardown, from the paradise world on (row 35): each
    // world frees its object set and its sky box's two meshes; each character
    // its model.
    std::vector<std::string> tail;
    // The seventeen characters and three worlds alone log 17 x 2 + 3 x 7 = 55 lines, more than the
    // console keeps, so just the end is compared. The tail below has 2 x 7 lines for worlds, 7 x 2
    // for characters and the closing line: 29, which fits.
    auto model = [&] {
        tail.push_back("- Freeing Mesh");
        tail.push_back("... freeing mats (0)");
    };
    auto world = [&] {
        for (const char* line : {"*** Freeing CMap", "- Freeing CObjects", "- Freeing CSkyBox"})
            tail.push_back(line);
        model();
        model();
    };
    // The calls follow the manifest. The row numbers they skip are cameras, paths and particle
    // systems, which log nothing when freed.
    world();                               // 35
    for (int i = 0; i < 3; ++i) model();   // 37, 38, 39: characters
    world();                               // 40
    for (int i = 0; i < 4; ++i) model();   // 44, 45, 47, 48 (46 is a particle system)
    tail.push_back("*** Demo stopped ***");
    // Guards the iterator arithmetic below: with fewer lines than the tail it would step before
    // the start of the vector.
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
    // PlayDemo leaves the flag set, so whoever called it can still tell that the run was aborted.
    EXPECT_TRUE(g_abortFlag);
}

}  // namespace
