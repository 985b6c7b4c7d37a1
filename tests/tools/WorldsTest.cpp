// The generated terrain worlds and particle systems: every map and ".pst" of
// the show loads through the engine without a message, the maps hold what
// the scenes rely on (ground heights at the fixed places, cut-out trees,
// glowing objects, lamps with lights, fog, water), and each world draws a
// view with ground below the horizon and sky above it. The shared building
// blocks (ground rule, shade bake, mask paths) are checked on small cases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/Pack.h"
#include "content/WorldKit.h"
#include "content/Worlds.h"
#include "display/GLWindow.h"
#include "launcher/EngineDefaults.h"
#include "particles/CPart_System.h"
#include "platform/GL.h"
#include "platform/Platform.h"
#include "platform/Time.h"
#include "support/GLTestContext.h"
#include "support/TestFiles.h"
#include "world/CMap.h"

namespace fs = std::filesystem;
using content::worlds::Caster;
using content::worlds::Pool;
using content::worlds::ShadeLook;
using content::worlds::Terrain;

namespace {

// ------------------------------------------------------------ building blocks

TEST(WorldKit, GroundMeetsThePointsAndBlendsHalfwayAsTheShowDoes) {
    Terrain t(8, 2.0f);
    t.Shape([](float x, float z) { return x + z / 4; });
    t.Store();
    // Point (3, 2): x 96, z 64 -> 112 world units, byte 56.
    EXPECT_EQ(t.Byte(3, 2), 56);
    EXPECT_FLOAT_EQ(t.Ground(96, 64), 112.0f);
    // Halfway between two points along x: their mean.
    EXPECT_FLOAT_EQ(t.Ground(96 + 16, 64), (t.Height(3, 2) + t.Height(4, 2)) / 2);
    // On the outer ring and outside the grid: 0.
    for (float x : {0.0f, 10.0f, 7 * 32.0f, 300.0f, -20.0f}) EXPECT_EQ(t.Ground(x, 64), 0.0f) << x;
    // Bytes are clamped, vertex heights truncated.
    Terrain high(4, 1.5f);
    high.Shape([](float x, float) { return x < 40 ? 1000.0f : 13.0f; });
    high.Store();
    EXPECT_EQ(high.Byte(0, 0), 255);
    EXPECT_EQ(high.Byte(3, 0), 9);          // 13 / 1.5 rounds to 9
    EXPECT_EQ(high.GridHeight(3, 0), 13);   // 9 * 1.5 = 13.5 truncates
    EXPECT_EQ(high.GridHeight(9, 0), 0);
}

TEST(WorldKit, MaskPathReplacesTheLetterAfterTheSecondSlash) {
    EXPECT_EQ(content::worlds::MaskPath("base/foret/foliage.jpg"), "base/foret/@oliage.jpg");
    EXPECT_EQ(content::worlds::MaskPath("base/a/b/c.jpg"), "base/a/@/c.jpg");
}

class ShadeBake : public testing::Test {
protected:
    ShadeBake() : flat(24, 1.0f) {
        flat.Shape([](float, float) { return 40.0f; });
        flat.Store();
        look.sunAngle = 0.5f;  // the sun toward +x, about 29 degrees up
        look.direct = 0.4f;
        look.ambient = 0.4f;
    }
    uint8_t At(const std::vector<uint8_t>& shade, int i, int j, int plane = 0) const {
        return shade[static_cast<size_t>(plane) * 24 * 24 + flat.Index(i, j)];
    }
    Terrain flat;
    ShadeLook look;
};

TEST_F(ShadeBake, FlatOpenGroundIsEvenlyLit) {
    const std::vector<uint8_t> shade = content::worlds::BakeShade(flat, look, {}, {}, false);
    ASSERT_EQ(shade.size(), 24u * 24u);
    for (uint8_t v : shade) EXPECT_EQ(v, 204);  // ambient 0.4 + direct 0.4
}

TEST_F(ShadeBake, ARidgeAndAnObjectCastShadowsAwayFromTheSun) {
    // A wall of height 200 along column 16: the ground west of it (toward
    // -x, away from the sun) lies in its shadow for about 200 / tan(0.5)
    // = 366 units (11 cells); east of it stays lit.
    Terrain ridge(24, 1.0f);
    ridge.Shape([](float x, float) { return std::fabs(x - 16 * 32) < 1 ? 240.0f : 40.0f; });
    ridge.Store();
    look.penumbra = 0.02f;
    const std::vector<uint8_t> shade = content::worlds::BakeShade(ridge, look, {}, {}, false);
    const int lit = shade[ridge.Index(20, 12)];
    EXPECT_LT(shade[ridge.Index(14, 12)], lit / 2 + 20);
    EXPECT_LT(shade[ridge.Index(8, 12)], lit / 2 + 20);
    EXPECT_GT(shade[ridge.Index(2, 12)], lit - 5);

    // A soft sphere 100 units over point (12, 12): its shadow falls about
    // 100 / tan(0.5) = 183 units toward -x, near point (6, 12).
    const Caster ball{{12 * 32.0f, 140.0f, 12 * 32.0f}, 30.0f, 1.0f};
    const std::vector<uint8_t> shaded = content::worlds::BakeShade(flat, look, {ball}, {}, false);
    EXPECT_LT(At(shaded, 6, 12), 200);
    EXPECT_EQ(At(shaded, 18, 12), 204);
    EXPECT_EQ(At(shaded, 6, 4), 204);
}

TEST_F(ShadeBake, ColouredMapsKeepThreePlanesAndLampsTintTheirPools) {
    Pool rose;
    rose.position = {12 * 32.0f, 60, 12 * 32.0f};
    rose.colour[0] = 0.5f;
    rose.colour[1] = 0.1f;
    rose.colour[2] = 0.3f;
    rose.radius = 200;
    const std::vector<uint8_t> shade = content::worlds::BakeShade(flat, look, {}, {rose}, true);
    ASSERT_EQ(shade.size(), 3u * 24u * 24u);
    // Far away: grey. Under the lamp: red above green, blue in between.
    EXPECT_EQ(At(shade, 2, 2, 0), At(shade, 2, 2, 1));
    EXPECT_EQ(At(shade, 2, 2, 1), At(shade, 2, 2, 2));
    EXPECT_GT(At(shade, 12, 12, 0), At(shade, 12, 12, 2));
    EXPECT_GT(At(shade, 12, 12, 2), At(shade, 12, 12, 1));
    EXPECT_LT(At(shade, 12, 12, 1), At(shade, 2, 2, 1));
}

// ------------------------------------------------------------ the pack

// The worlds, the particle systems and the sky meshes, written once per test
// process into a private folder that is removed when the process ends.
const fs::path& WorldFolder() {
    static fs::path dir = [] {
        content::PackOptions options;
        for (const content::ModelJob& job : content::WorldJobs()) options.only.push_back(job.name);
        for (const content::ModelJob& job : content::ParticleJobs()) options.only.push_back(job.name);
        options.only.push_back("base/meshes/sky.3ds");
        options.only.push_back("base/meshes/cloud.3ds");
        static testsupport::TempDir folder("worlds-test");
        std::string error;
        if (!content::WritePack(folder.Path(), content::BuildPack(options), error)) ADD_FAILURE() << error;
        return folder.Root();
    }();
    return dir;
}

std::vector<std::string> g_messages;
void Record(const char* caption, const char* text) {
    g_messages.push_back(std::string(caption) + ": " + text);
    std::fprintf(stderr, "message: %s: %s\n", caption, text);
}

// A map that fails to load ends the process, so the loads run in a child
// that reports by its exit code.
constexpr int kAllGood = 7;
[[noreturn]] void Finish(bool ok) { std::_Exit(ok && g_messages.empty() ? kAllGood : 1); }

bool Check(bool ok, const std::string& what) {
    if (!ok) std::fprintf(stderr, "failed: %s\n", what.c_str());
    return ok;
}

void EnterWorldFolder() {
    fs::current_path(WorldFolder());
    platform::SetInteractiveMessages(false);
    platform::SetMessageObserver(Record);
    TexturePrefix = " ";
    if (!EnsureGLTestContext()) Finish(false);
}

// How many objects of the map's meshes are of a kind.
int CountObjects(const CMap& map, bool (*kind)(const MeshObject&)) {
    int n = 0;
    for (const auto& mesh : map.objects->meshes)
        for (const MeshObject& o : mesh->objects) n += kind(o) ? 1 : 0;
    return n;
}
bool CutOut(const MeshObject& o) { return o.alphaTested && o.type == kMeshObjectTriangles; }
bool Glowing(const MeshObject& o) { return o.glow && o.type == kMeshObjectTriangles; }

void LoadEverything() {
    EnterWorldFolder();
    bool ok = true;
    const std::vector<std::string> maps = content::WorldMapFiles();
    std::vector<std::unique_ptr<CMap>> loaded;
    for (const std::string& path : maps) loaded.push_back(std::make_unique<CMap>(path.c_str()));
    const CMap& forest = *loaded[0];
    const CMap& paradise = *loaded[1];
    const CMap& valley = *loaded[2];

    // The forest: big enough, the ground where the girl falls and lies,
    // cut-out trees and glowing wisps, a shade read from its cache.
    ok = Check(forest.gridSize >= 384, "forest size") && ok;
    ok = Check(forest.shadowMode == 0 || forest.shadowMode == 2, "forest shadow mode") && ok;
    ok = Check(std::fabs(forest.GroundHeight(11174.21f, 8834.44f) - 58.27f) < 1.0f, "ground where she falls") && ok;
    ok = Check(std::fabs(forest.GroundHeight(11162.45f, 8885.14f) - 56.85f) < 1.2f, "ground where she lies") && ok;
    ok = Check(forest.skyBox->sunAngle > 0.2f && forest.skyBox->sunAngle < 0.6f, "a low sun") && ok;
    ok = Check(CountObjects(forest, CutOut) >= 3 && CountObjects(forest, Glowing) >= 1, "forest objects") && ok;
    ok = Check(forest.objects->objectCount > 500, "a forest of trees") && ok;

    // The paradise: the man's glade, coloured lamps, ground fog that wobbles.
    ok = Check(paradise.gridSize >= 260, "paradise size") && ok;
    const float man = paradise.GroundHeight(8192, 7296);
    ok = Check(man > 20 && man < 60, "ground under the man") && ok;
    ok = Check(paradise.hasLights && paradise.objects->worldLightCount >= 4, "lamps with lights") && ok;
    ok = Check(paradise.fogEnabled && paradise.fogHeight > man, "ground fog over the glade") && ok;
    bool wobble = false, fogged = false;
    for (int k = 0; k < paradise.textureCount; ++k) {
        wobble = wobble || paradise.textureWobble[k];
        fogged = fogged || paradise.textureGroundFog[k];
    }
    ok = Check(wobble && fogged, "wobbling, fogged ground") && ok;
    ok = Check(CountObjects(paradise, Glowing) >= 1 && CountObjects(paradise, CutOut) >= 1, "paradise objects") && ok;
    bool colour = false;
    const size_t plane = static_cast<size_t>(paradise.gridSize) * paradise.gridSize;
    for (size_t k = 0; k < plane && !colour; ++k)
        colour = paradise.shade[k] != paradise.shade[plane + k] || paradise.shade[k] != paradise.shade[2 * plane + k];
    ok = Check(colour, "coloured shade") && ok;

    // The valley: the meeting place on the ground, water, cut-out trees.
    ok = Check(valley.gridSize >= 256, "valley size") && ok;
    ok = Check(std::fabs(valley.GroundHeight(7507.45f, 4243.17f) - 40.01f) < 1.0f, "ground at the meeting place") && ok;
    ok = Check(valley.waterEnabled, "water") && ok;
    int underWater = 0;
    for (uint8_t h : valley.heights) underWater += h * valley.heightScale < 8 ? 1 : 0;
    ok = Check(underWater > 500, "a river below the water's level") && ok;
    ok = Check(CountObjects(valley, CutOut) >= 3, "valley trees") && ok;

    // Every texture index names a loaded texture.
    for (const auto& map : loaded)
        for (uint8_t t : map->textureIndices) ok = Check(t < map->textureCount, "texture index") && ok;

    for (const std::string& path : content::ParticleSystemFiles()) {
        CPart_System system(path.c_str());
        ok = Check(system.capacity > 0 && system.lifetime > 0 && system.texture[0] != 0, path) && ok;
    }
    Finish(ok);
}

TEST(WorldsPack, EveryWorldAndParticleSystemLoadsWithoutAMessage) {
    ASSERT_FALSE(WorldFolder().empty());
    EXPECT_EXIT(LoadEverything(), testing::ExitedWithCode(kAllGood), "");
}

// Clears to `clear`, draws the map from `eye` toward `target` with a 45
// degree view and returns the frame's RGBA pixels, bottom row first.
void SetTestView() {
    glViewport(0, 0, kTestWindowWidth, kTestWindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, static_cast<double>(kTestWindowWidth) / kTestWindowHeight, 2, 1500);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

std::vector<uint8_t> ReadTestView() {
    glFinish();
    std::vector<uint8_t> px(static_cast<size_t>(kTestWindowWidth) * kTestWindowHeight * 4);
    glReadPixels(0, 0, kTestWindowWidth, kTestWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

std::vector<uint8_t> DrawView(CMap& map, const CVector& eye, const CVector& target, const CVector& clear) {
    SetTestView();
    glClearColor(clear.x, clear.y, clear.z, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    map.camera->groundMode = 0;
    map.camera->Set(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
    map.Draw();
    return ReadTestView();
}

// Draws the map from `eye` toward `target` and checks the frame: no pixel of
// the lower third left at the clear colour (ground everywhere near the eye),
// and a sky above that is neither black nor the ground.
bool DrawsGroundAndSky(CMap& map, const CVector& eye, const CVector& target, const char* name) {
    const std::vector<uint8_t> px = DrawView(map, eye, target, CVector(0, 0, 0));
    int blackBelow = 0;
    double skyLight = 0;
    int skyCount = 0;
    for (int y = 0; y < kTestWindowHeight; ++y)
        for (int x = 0; x < kTestWindowWidth; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * kTestWindowWidth + x) * 4];
            if (y < kTestWindowHeight / 3 && p[0] == 0 && p[1] == 0 && p[2] == 0) ++blackBelow;
            if (y > kTestWindowHeight - 20) {
                skyLight += p[0] + p[1] + p[2];
                ++skyCount;
            }
        }
    const double sky = skyLight / skyCount / 3;
    return Check(blackBelow == 0, std::string(name) + ": ground near the eye") &&
           Check(sky > 40, std::string(name) + ": sky above");
}

// Draws the map from high above, looking down at a slant past the terrain's
// drawn range: the sky dome has to fill everything the terrain leaves open
// below the horizon, so no pixel may keep the (magenta) clear colour.
bool LeavesNoHoleSeenFromAbove(CMap& map, const CVector& eye, const CVector& target, const char* name) {
    const std::vector<uint8_t> px = DrawView(map, eye, target, CVector(1, 0, 1));
    int holes = 0;
    for (size_t i = 0; i < px.size(); i += 4) holes += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 255;
    return Check(holes == 0, std::string(name) + ": " + std::to_string(holes) + " pixels of nothing seen from above");
}

void DrawEveryWorld() {
    EnterWorldFolder();
    bool ok = true;
    const std::vector<std::string> maps = content::WorldMapFiles();
    {
        CMap forest(maps[0].c_str());
        // Standing in the clearing, looking west along the level floor.
        ok = DrawsGroundAndSky(forest, {11300, 90, 8860}, {11000, 90, 8860}, "forest") && ok;
        ok = LeavesNoHoleSeenFromAbove(forest, {11300, 500, 8860}, {10800, 330, 8860}, "forest") && ok;
    }
    {
        CMap paradise(maps[1].c_str());
        const float g = paradise.GroundHeight(8192, 7296);
        ok = DrawsGroundAndSky(paradise, {8000, g + 40, 7100}, {8400, g + 40, 7500}, "paradise") && ok;
        ok = LeavesNoHoleSeenFromAbove(paradise, {8000, g + 400, 7100}, {8400, g + 230, 7500}, "paradise") && ok;
    }
    {
        CMap valley(maps[2].c_str());
        ok = DrawsGroundAndSky(valley, {7300, 70, 4243}, {7800, 70, 4243}, "valley") && ok;
        ok = LeavesNoHoleSeenFromAbove(valley, {7300, 450, 4243}, {7800, 280, 4243}, "valley") && ok;
    }
    Finish(ok);
}

TEST(WorldsPack, EachWorldDrawsGroundBelowTheHorizonAndSkyAbove) {
    ASSERT_FALSE(WorldFolder().empty());
    EXPECT_EXIT(DrawEveryWorld(), testing::ExitedWithCode(kAllGood), "");
}

// The frame as it was drawn when the sky came first and the ground covered
// it: the map's own steps in that order.
std::vector<uint8_t> DrawSkyFirst(CMap& map, const CVector& eye, const CVector& target) {
    SetTestView();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    map.camera->groundMode = 0;
    map.camera->Set(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
    map.KeepAboveGround();
    glLoadIdentity();
    map.camera->Look();
    map.frustum.Update();
    map.CullObjects();
    const CVector at = map.camera->eye;
    glTranslatef(at.x, at.y, at.z);
    map.skyBox->Draw();
    glTranslatef(-at.x, -at.y, -at.z);
    if (map.skyBox->sunShadowEachFrame) map.UpdateSunShadow();
    map.DrawTerrain();
    return ReadTestView();
}

// Each world from the ground and from above, with the GL as a frame leaves
// it and with fog, a texture matrix and untextured drawing left switched on
// before the map: the map's frame (the sky behind the ground) must be the
// sky-first frame, pixel for pixel.
bool SkyBehindMatchesSkyFirst(CMap& map, const CVector& eye, const CVector& target, const std::string& name) {
    bool ok = true;
    for (const bool odd : {false, true}) {
        auto enter = [&] {
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            if (odd) glScalef(3, 3, 1);
            glMatrixMode(GL_MODELVIEW);
            odd ? glEnable(GL_FOG) : glDisable(GL_FOG);
            odd ? glDisable(GL_TEXTURE_2D) : glEnable(GL_TEXTURE_2D);
            glFogi(GL_FOG_MODE, GL_LINEAR);
            glFogf(GL_FOG_START, 0);
            glFogf(GL_FOG_END, 100);
            glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
            if (ext::glFogCoordfEXT) ext::glFogCoordfEXT(odd ? 60.0f : 0.0f);
        };
        enter();
        const std::vector<uint8_t> first = DrawSkyFirst(map, eye, target);
        enter();
        const std::vector<uint8_t> behind = DrawView(map, eye, target, CVector(0, 0, 0));
        size_t differ = 0;
        for (size_t i = 0; i < first.size(); ++i) differ += first[i] != behind[i];
        ok = Check(differ == 0, name + (odd ? " (odd state)" : "") + ": " + std::to_string(differ) +
                                    " channels differ from the sky-first frame") && ok;
    }
    return ok;
}

void CompareEveryWorld() {
    EnterWorldFolder();
    platform::UseFixedFrameRate(30);  // the clouds hold still between the two frames
    bool ok = true;
    const std::vector<std::string> maps = content::WorldMapFiles();
    const char* names[] = {"forest", "paradise", "valley"};
    for (size_t m = 0; m < maps.size() && m < 3; ++m) {
        CMap map(maps[m].c_str());
        const float c = static_cast<float>(map.gridSize * map.cellSize) / 2.0f;
        const float g = map.GroundHeight(c, c);
        // Across the ground toward the horizon, and down from high above.
        ok = SkyBehindMatchesSkyFirst(map, {c, g + 40, c}, {c + 400, g + 60, c + 300}, names[m]) && ok;
        ok = SkyBehindMatchesSkyFirst(map, {c, g + 500, c}, {c + 500, g + 300, c}, names[m]) && ok;
    }
    Finish(ok);
}

TEST(WorldsPack, SkyDrawnBehindTheGroundGivesTheSkyFirstFrame) {
    ASSERT_FALSE(WorldFolder().empty());
    EXPECT_EXIT(CompareEveryWorld(), testing::ExitedWithCode(kAllGood), "");
}

}  // namespace
