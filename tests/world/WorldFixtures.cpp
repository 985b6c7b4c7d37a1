/*
 * Describes a small terrain world in memory and writes the files which that description names. A
 * test takes the map from BasicMap, changes some fields and hands it to WriteWorld with its grids;
 * that call writes the pictures, sky meshes, grids, placements and last the map file, and returns
 * the path to load. Mesh files listed in the map are not written here, so the caller supplies
 * them, for example from the objects Wall and LightObject build. The paths are relative, so
 * everything lands under the current folder.
 */
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace worldfix {

const uint8_t kDomeColour[3] = {0, 0, 200};
const uint8_t kCloudColour[3] = {40, 40, 40};
const uint8_t kWaterColour[3] = {0, 100, 0};

MapFileData BasicMap(int gridSize) {
    MapFileData m;
    m.cloudPicture = "base/w/cloud.jpg";
    m.domePicture = "base/w/dome.jpg";
    const char* sprites[6] = {"base/w/sun.jpg",   "base/w/ring1.jpg", "base/w/ring2.jpg",
                              "base/w/ring3.jpg", "base/w/ring4.jpg", "base/w/glow.jpg"};
    for (int k = 0; k < 6; ++k) m.spritePictures[k] = sprites[k];
    m.gridSize = gridSize;
    m.heightFile = "base/w/h.raw";
    m.indexFile = "base/w/i.raw";
    m.heightScale = 1.0f;
    m.shadowMode = 1;
    m.shadeFile = "base/w/w.shd";
    m.sunAngle = 1.0f;
    m.viewHalfAngle = 0.5f;
    m.viewDistance = 8.0f;
    m.viewBackOffset = 1.5f;
    // With this single texture the only valid index is 0; a test whose index grid holds higher
    // values must replace the list.
    m.textures = {{"base/w/ground.jpg", false, false}};
    m.placementFile = "base/w/w.obj";
    return m;
}

void WriteMapPictures(const MapFileData& map) {
    std::set<std::string> written;
    auto flat = [&](const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
        // insert reports false for a path already seen, so a picture named twice is written once
        // and keeps the colour of its first use, in the order dome, clouds, sprites, water,
        // terrain.
        if (!written.insert(path).second) return;
        meshfix::WriteFlatJpeg(path, 4, 4, r, g, b);
    };
    flat(map.domePicture, kDomeColour[0], kDomeColour[1], kDomeColour[2]);
    flat(map.cloudPicture, kCloudColour[0], kCloudColour[1], kCloudColour[2]);
    for (const std::string& sprite : map.spritePictures) flat(sprite, 255, 255, 255);
    if (map.water) flat(map.waterPicture, kWaterColour[0], kWaterColour[1], kWaterColour[2]);
    for (const MapTextureEntry& t : map.textures) flat(t.picture, kTerrainGrey, kTerrainGrey, kTerrainGrey);
}

void WriteSkyMeshes() {
    ThreeDsModel sky;
    ThreeDsObject far;
    far.name = "far";
    far.vertices = {CVector(1000, 1000, 1000), CVector(1001, 1000, 1000), CVector(1000, 1001, 1000)};
    far.faces = {{0, 1, 2}};
    far.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    sky.objects.push_back(far);
    ThreeDsObject box;
    box.name = "dome";
    const float h = 50.0f;
    // Each side: four corners, two triangles.
    const CVector corners[6][4] = {
        {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}},  // z = -h
        {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},      // z = +h
        {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}},  // x = -h
        {{h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}},      // x = +h
        {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}},  // y = -h
        {{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}},      // y = +h
    };
    for (const auto& side : corners) {
        // Sides share no vertices, so each can carry its own mapping: 6 sides give 24 vertices.
        // The second side starts at base 4 and gets the faces {4, 5, 6} and {4, 6, 7}.
        const uint16_t base = static_cast<uint16_t>(box.vertices.size());
        for (const CVector& c : side) box.vertices.push_back(c);
        box.texCoords.push_back({0, 0});
        box.texCoords.push_back({1, 0});
        box.texCoords.push_back({1, 1});
        box.texCoords.push_back({0, 1});
        box.faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
        box.faces.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
    sky.objects.push_back(box);
    // A failed ASSERT returns from this function alone: the cloud mesh is then not written, but
    // WriteWorld carries on.
    ASSERT_TRUE(Write3dsFile("base/meshes/sky.3ds", sky));

    ThreeDsModel cloud;
    ThreeDsObject sheet;
    sheet.name = "cloud";
    const float c = 60.0f;
    sheet.vertices = {CVector(-c, 30, -c), CVector(c, 30, -c), CVector(c, 30, c), CVector(-c, 30, c)};
    sheet.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    sheet.faces = {{0, 1, 2}, {0, 2, 3}};
    cloud.objects.push_back(sheet);
    ASSERT_TRUE(Write3dsFile("base/meshes/cloud.3ds", cloud));
}

std::string WriteWorld(const MapFileData& map, const std::vector<uint8_t>& heights,
                       const std::vector<uint8_t>& indices, const std::vector<PlacementEntry>& placements) {
    WriteMapPictures(map);
    WriteSkyMeshes();
    // ASSERT needs a function that returns void, so this one, which returns a path, uses EXPECT
    // and goes on after a failure.
    EXPECT_TRUE(WriteRawGrid(map.heightFile, map.gridSize, heights));
    EXPECT_TRUE(WriteRawGrid(map.indexFile, map.gridSize, indices));
    EXPECT_TRUE(WritePlacementFile(map.placementFile, placements, static_cast<int>(map.meshFiles.size())));
    const std::string path = "base/w/w.map";
    EXPECT_TRUE(WriteMapFile(path, map));
    return path;
}

std::vector<uint8_t> Flat(int gridSize, uint8_t value) {
    return std::vector<uint8_t>(static_cast<size_t>(gridSize) * gridSize, value);
}

ThreeDsObject LightObject(const std::string& name, const CVector& position, float r, float g, float b,
                          float range) {
    ThreeDsObject o;
    o.name = name;
    o.isLight = true;
    o.light.position = position;
    o.light.colour[0] = r;
    o.light.colour[1] = g;
    o.light.colour[2] = b;
    // A range of 0 or less leaves spot and target at their defaults. Otherwise the range is held
    // only as the distance to the target: position (0, 50, 0) with range 100 puts the target at
    // (0, -50, 0).
    if (range > 0.0f) {
        o.light.spot = true;
        o.light.target = position - CVector(0, range, 0);
        o.light.hotspot = 20.0f;
        o.light.falloff = 40.0f;
    }
    return o;
}

ThreeDsObject Wall(const std::string& name, float h, float y, const std::string& material) {
    ThreeDsObject o;
    o.name = name;
    // y is the centre, so h = 10 with y = 10 spans the heights 0 to 20 and stands on the ground.
    o.vertices = {CVector(0, y - h, -h), CVector(0, y - h, h), CVector(0, y + h, h), CVector(0, y + h, -h)};
    o.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    o.faces = {{0, 1, 2}, {0, 2, 3}};
    o.material = material;
    return o;
}

}  // namespace worldfix
