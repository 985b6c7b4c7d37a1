// Loading, freeing and the height queries of a terrain world.
#include "world/CMap.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "display/GLWindow.h"
#include "display/LoadingConsole.h"
#include "display/Messages.h"
#include "display/PictureRect.h"
#include "display/SceneClock.h"
#include "world/WorldTokens.h"

namespace {

constexpr const char* kWhere = "CMap::constructor";

namespace fs = std::filesystem;

// The absolute path with links and dots resolved, or an empty path on failure. The weak form
// accepts a path whose last parts do not exist, as with a shade cache not yet written.
fs::path Canonical(const std::string& path) {
    std::error_code error;
    fs::path p = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path() : p;
}

// Whether `inner` lies in `folder` or below it (both canonical).
bool LiesIn(const fs::path& inner, const fs::path& folder) {
    // An empty path means that Canonical failed; it counts as lying outside.
    if (inner.empty() || folder.empty()) return false;
    auto f = folder.begin();
    auto i = inner.begin();
    for (; f != folder.end(); ++f, ++i) {
        if (f->empty()) continue;  // a trailing separator
        if (i == inner.end() || *i != *f) return false;
    }
    // Whole path components are compared, so /maps/ab does not lie in /maps/a. Something must be
    // left over after the folder's own components: the folder itself does not count as inside.
    return i != inner.end();
}

// Loads a raw grid of exactly `count` bytes; a file that holds fewer is
// reported (the bytes it has are kept, the rest stay 0).
void LoadGrid(const std::string& path, std::vector<uint8_t>& grid, size_t count, const char* what) {
    // The grid gets its full size before the read, so that a missing or short file still leaves
    // every index valid.
    grid.assign(count, 0);
    LoadRawFile(path.c_str(), count, grid.data());
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // When the file's size cannot be read nothing is added here, since LoadRawFile reports a file
    // it cannot open. Bytes beyond count are ignored without a message.
    if (!error && size < count) {
        const std::string text = path + " : the " + what + " holds " + std::to_string(size) +
                                 " bytes, the grid needs " + std::to_string(count);
        ReportError(kWhere, text.c_str());
    }
}

}  // namespace

// Builds the world in an order its parts depend on: ReadTerrain writes into the sky box, which
// must exist by then, and yields the placement file's name that the objects are made from. Both
// read from the same stream, so their order is also that of the map file. The shade is settled
// last, once the sun, the terrain and the objects are in place. A GL context must be current, as
// textures and the projection are set on the way.
CMap::CMap(const char* path) {
    WorldFile in(path);
    if (!in.Opened()) world::FailLoading(kWhere, "file unfound !");
    ConsoleLog("*** Loading CMap %s", in.path.c_str());

    skyBox = std::make_unique<CSkyBox>(in);
    ReadTerrain(in, in.path);

    objects = std::make_unique<CObjects>(objectsFileName.c_str(), in);
    visibleObjects.assign(static_cast<size_t>(objects->objectCount), 0);
    visibleCount = 0;

    camera = std::make_unique<CCamera>();
    camera->Set(280.0f, 35.0f, 225.0f, 281.0f, 35.0f, 225.0f, 0.0f, 1.0f, 0.0f);

    hasLights = objects->worldLightCount != 0;

    // Mode 2 is the one whose shade the destructor may write to shadowFileName, for a later run in
    // mode 0 to read. An unknown mode leaves the shade at the 255 that ReadTerrain filled in.
    switch (shadowMode) {
    case 0:
        ReadShadowCache(shadowFileName.c_str());
        break;
    case 1:
        FillSunShade();
        break;
    case 2:
        PrecalculateLighting();
        break;
    default: {
        const std::string text = in.path + " : shadow mode " + std::to_string(shadowMode) +
                                 " is not 0, 1 or 2; the ground is drawn unshaded";
        ReportError(kWhere, text.c_str());
        break;
    }
    }
}

// Reads the map file strictly in sequence: each read moves the stream on, so a value that is not
// needed must still be read and no two reads may change places. Labels are read only to get past
// them. After the reading come the tables derived from the grids and the check of where the shade
// cache may be written.
void CMap::ReadTerrain(WorldFile& in, const std::string& mapPath) {
    world::ReadLabel(in, kWhere, "the map label");
    const int n = world::ReadInt(in, kWhere, "the grid size");
    // The size is checked before it is used, because the lengths of all the grids below come from
    // n * n.
    if (n < kMinGridSize || n > kMaxGridSize) {
        world::FailLoading(kWhere, mapPath + " : the grid size is " + std::to_string(n) +
                                       ", it must lie between " + std::to_string(kMinGridSize) +
                                       " and " + std::to_string(kMaxGridSize));
    }
    gridSize = n;
    const size_t points = static_cast<size_t>(n) * static_cast<size_t>(n);
    const std::string heightPath = world::ReadPath(in, kWhere, "the height file");
    ConsoleLog("- loading HeightMaps");
    LoadGrid(heightPath, heights, points, "height file");
    textureRepeat = 128;
    // World units from one grid point to the next: x = 280 lies at 280 / 32 = 8.75, between
    // columns 8 and 9.
    cellSize = 32;
    const std::string indexPath = world::ReadPath(in, kWhere, "the texture index file");
    LoadGrid(indexPath, textureIndices, points, "texture index file");
    heightScale = world::ReadFloat(in, kWhere, "the height scale");
    if (std::fabs(heightScale) > kMaxHeightScale) {
        world::FailLoading(kWhere, mapPath + " : the height scale " + std::to_string(heightScale) +
                                       " is out of range");
    }

    world::ReadLabel(in, kWhere, "the shadow label");
    shadowMode = world::ReadInt(in, kWhere, "the shadow mode");
    shadowFileName = world::ReadPath(in, kWhere, "the shade file");
    skyBox->sunShadowEachFrame = shadowMode == 1;
    skyBox->sunAngle = world::ReadFloat(in, kWhere, "the sun angle");
    // The sun's place is known from here on (the shade passes at load need
    // it before the first sky draw).
    skyBox->sunPosition = CVector(std::cos(skyBox->sunAngle) * 100.0f,
                                  std::sin(skyBox->sunAngle) * 100.0f, 0.0f);

    shade.assign(3 * points, 255);

    world::ReadLabel(in, kWhere, "the view label");
    const float halfAngle = world::ReadFloat(in, kWhere, "the view half angle");
    const float distance = world::ReadFloat(in, kWhere, "the view distance");
    const float backOffset = world::ReadFloat(in, kWhere, "the view back offset");
    // Not used, but read so that the next label is found in its place.
    world::ReadFloat(in, kWhere, "the fourth view number");
    SetViewRange(halfAngle, distance, backOffset);

    world::ReadLabel(in, kWhere, "the water label");
    // The picture's path is read only when the flag is 1, so a map with another flag value must
    // not contain one. The fog numbers below follow the same rule.
    if (world::ReadInt(in, kWhere, "the water flag") == 1) {
        waterEnabled = true;
        ConsoleLog("- loading Water");
        const std::string water = world::ReadPath(in, kWhere, "the water picture");
        LoadTexture(waterTexture, water.c_str(), 0);
    }

    world::ReadLabel(in, kWhere, "the texture label");
    ConsoleLog("- loading textures");
    const int t = world::ReadInt(in, kWhere, "the number of terrain textures");
    if (t < 0) {
        world::FailLoading(kWhere, mapPath + " : the number of terrain textures is " + std::to_string(t));
    }
    // The fog block stands between the number of textures and their list, so t is kept until the
    // loop below.
    if (world::ReadInt(in, kWhere, "the fog flag") == 1) {
        fogEnabled = true;
        fogColour[0] = world::ReadFloat(in, kWhere, "the fog's red");
        fogColour[1] = world::ReadFloat(in, kWhere, "the fog's green");
        fogColour[2] = world::ReadFloat(in, kWhere, "the fog's blue");
        fogColour[3] = 1.0f;
        fogHeight = world::ReadFloat(in, kWhere, "the fog height");
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogfv(GL_FOG_COLOR, fogColour);
        glFogf(GL_FOG_START, 0.0f);
        // Linear fog from 0 to fogHeight, measured by the fog coordinate given with each vertex
        // instead of the depth. With fogHeight 40, a coordinate of 10 keeps (40 - 10) / 40 = 75%
        // of the surface's colour, 0 keeps all of it, and 40 or more shows fog alone.
        glFogf(GL_FOG_END, fogHeight);
        glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
    }
    // Every entry is read so that the stream stays in step; only the first
    // kMaxTextures are kept.
    for (int k = 0; k < t; ++k) {
        const std::string texture = world::ReadPath(in, kWhere, "a terrain texture");
        const int wobble = world::ReadInt(in, kWhere, "a texture's wobble flag");
        const int groundFog = world::ReadInt(in, kWhere, "a texture's ground-fog flag");
        if (k >= kMaxTextures) continue;
        textureWobble[k] = wobble == 1;
        textureGroundFog[k] = groundFog == 1;
        LoadTexture(terrainTextures, texture.c_str(), k);
    }
    textureCount = t < kMaxTextures ? t : kMaxTextures;
    if (t > kMaxTextures) {
        const std::string text = mapPath + " : " + std::to_string(t) +
                                 " terrain textures, only the first 40 are used";
        ReportError(kWhere, text.c_str());
    }

    world::ReadLabel(in, kWhere, "the objects label");
    objectsFileName = world::ReadPath(in, kWhere, "the placement file");

    // Texture indices the map has no texture for are drawn with texture 0.
    size_t outOfRange = 0;
    for (uint8_t& index : textureIndices) {
        // Index 0 is exempt: in a map without textures it would otherwise be counted for each
        // point although nothing changes.
        if (index >= textureCount && index != 0) {
            index = 0;
            ++outOfRange;
        }
    }
    if (outOfRange > 0) {
        const std::string text = indexPath + " : " + std::to_string(outOfRange) +
                                 " texture indices at or above " + std::to_string(textureCount) +
                                 " (the number of terrain textures) are drawn with texture 0";
        ReportError(kWhere, text.c_str());
    }

    // Holds the results of GridHeight, which needs gridSize, heights and heightScale set by now.
    // They are cut to whole numbers: a byte of 101 at scale 0.35 gives 35, not 35.35.
    vertexHeights_.resize(points);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) vertexHeights_[static_cast<size_t>(j * n + i)] = static_cast<float>(GridHeight(i, j));

    // The largest height byte of each row, before heightScale is applied; a user has to scale it
    // to compare it with world heights.
    rowMaxHeight_.assign(static_cast<size_t>(n), 0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            uint8_t& highest = rowMaxHeight_[static_cast<size_t>(j)];
            highest = std::max(highest, heights[static_cast<size_t>(j * n + i)]);
        }

    // The shade cache is the one file a run leaves behind: it is written
    // only inside the map's own folder, and never over the world's own files.
    mapFolder_ = Canonical(mapPath).parent_path().string();
    // Kept in canonical form, so that another spelling of the same path, or a link to it, is still
    // recognised as one of the world's files. The list must be complete before the check below.
    for (const std::string& own : {mapPath, heightPath, indexPath, objectsFileName})
        ownFiles_.push_back(Canonical(own).string());
    if (shadowMode == 2 && !CacheLocationAllowed(shadowFileName)) {
        const std::string text = shadowFileName + " : the shade cache must lie in the map's folder " +
                                 mapFolder_ + " and be none of the world's own files; it will not be written";
        ReportError(kWhere, text.c_str());
    }
}

// Used at load to warn and again in the destructor to decide about the write. A path that cannot
// be resolved is refused, because LiesIn rejects an empty one.
bool CMap::CacheLocationAllowed(const std::string& path) const {
    const fs::path cache = Canonical(path);
    if (!LiesIn(cache, fs::path(mapFolder_))) return false;
    for (const std::string& own : ownFiles_)
        if (cache.string() == own) return false;
    return true;
}

CMap::~CMap() {
    // The cache is written first, while the grid and the shade are still there. The location is
    // tested again since the constructor only reported a bad one and carried on.
    if (shadowMode == 2 && CacheLocationAllowed(shadowFileName)) WriteShadowCache(shadowFileName.c_str());
    ConsoleLog("*** Freeing CMap");
    objects.reset();
    skyBox.reset();
    gridSize = 0;
    heights.clear();
    shade.clear();
    camera.reset();
}

// Stores the view numbers and sets the projection from them. It replaces the current projection,
// resets the modelview matrix to identity and leaves modelview selected, so a camera transform has
// to be applied after this call.
void CMap::SetViewRange(float halfAngle, float distance, float backOffset) {
    viewHalfAngle = halfAngle;
    viewDistance = distance;
    viewBackOffset = backOffset;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The far plane grows with the view distance: 55 puts it at 1400 units, 110 at 2800.
    gluPerspective(45.0, ScreenPicture().Aspect(), 2.0, distance * 1400.0f / 55.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The height at column i (along x) and row j (along z), cut toward zero to a whole number. Points
// outside the grid give 0, so callers may ask past the edges.
int CMap::GridHeight(int i, int j) const {
    if (i < 0 || j < 0 || i >= gridSize || j >= gridSize) return 0;
    return static_cast<int>(heights[static_cast<size_t>(j * gridSize + i)] * heightScale);
}

// Smooth ground height at a world position: the height of the cell's lower corner, plus the
// difference to each of its eight neighbours weighted by how near the position is. On a grid point
// the neighbours are at least one cell away and weigh nothing, so the result is that point's own
// height. Positions outside the inner grid give 0.
float CMap::GroundHeight(float x, float z) const {
    const float u = x / static_cast<float>(cellSize);
    const float v = z / static_cast<float>(cellSize);
    // The centre and its eight neighbours must lie inside the grid (this also
    // keeps far-away or not-a-number positions out of the conversions).
    const float last = static_cast<float>(gridSize - 1);
    // With a grid of 64, last is 63, so i and j run from 1 to 62 and the neighbours from 0 to 63.
    // The test is written as a negation because comparisons with not-a-number are false, which
    // sends such positions to the return.
    if (!(u >= 1.0f && u < last && v >= 1.0f && v < last)) return 0.0f;
    const int i = static_cast<int>(u);
    const int j = static_cast<int>(v);
    const int n = gridSize;
    // Unlike GridHeight this keeps the fraction and has no bounds check of its own; it relies on
    // the test above.
    auto height = [&](int pi, int pj) { return heights[static_cast<size_t>(pj * n + pi)] * heightScale; };
    const float h0 = height(i, j);
    static constexpr int kNeighbours[8][2] = {{0, 1}, {1, 0},  {0, -1}, {-1, 0},
                                              {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    float result = h0;
    for (const auto& d : kNeighbours) {
        const int ik = i + d[0];
        const int jk = j + d[1];
        const float du = u - static_cast<float>(ik);
        const float dv = v - static_cast<float>(jk);
        // The weight falls from 1 at the neighbour to 0 one cell away. At u = 5.5, v = 5 only the
        // neighbour (6, 5) counts, with weight 0.5: heights of 10 at (5, 5) and 20 there give 10 +
        // (20 - 10) * 0.5 = 15.
        float w = 1.0f - std::sqrt(du * du + dv * dv);
        if (w < 0.0f) w = 0.0f;
        result += (height(ik, jk) - h0) * w;
    }
    return result;
}

// Looks up the grid point at or below the position without blending. Positions beyond the edges
// take the nearest edge's value, unlike GroundHeight, which returns 0 there.
uint8_t CMap::ShadeAt(float x, float z) const {
    if (gridSize <= 0) return 255;
    auto cell = [&](float w) {
        const float c = w / static_cast<float>(cellSize);
        // Catches negative values and also not-a-number, which must not reach the conversion to
        // int.
        if (!(c >= 0.0f)) return 0;
        // Compared as a float before the conversion, because a far-away position may not fit into
        // an int.
        if (c >= static_cast<float>(gridSize - 1)) return gridSize - 1;
        return static_cast<int>(c);
    };
    return shade[static_cast<size_t>(cell(z) * gridSize + cell(x))];
}

float CMap::Elapsed() const { return clock ? clock->elapsed : 0.0f; }

void CMap::ShowProgress(int percent) {
    // A repeated percentage returns early, so a loading loop may call this at each step and a
    // frame is presented only when the number changes. Without a console nothing is drawn and
    // lastProgress_ stays as it was.
    if (!g_consoleExists || !g_console || percent == lastProgress_) return;
    lastProgress_ = percent;
    ClearFrame();
    g_console->progress = percent;
    PresentFrame();
}
