/*
 * Builds the files of a terrain world in memory: sky pictures, map text, placement text, the
 * height, texture and shade grids, and foliage pictures with their masks. FrameMap fills the map
 * description from a WorldFrame; WorldFiles bakes the shade for the same frame and passes all to
 * MapFiles, which checks the grids before packing them. StandOnGround has to run before
 * WorldFiles, because placed positions go into both the shade bake and the placement text.
 * SkyFiles is packed separately, under the names that FrameMap writes into the map.
 */
#include "content/Worlds.h"

#include "content/WorldSets.h"

namespace content {

namespace worlds {

// The folder is joined to the names as it stands, so it must end in a slash: "base/foret/" gives
// "base/foret/sky.jpg".
std::vector<PackFile> SkyFiles(const std::string& folder, const SkySet& sky) {
    std::vector<PackFile> files;
    files.push_back(JpegFile(folder + "sky.jpg", PaintSkyDome(sky.seed, sky.dome), 92));
    // Clouds take seed + 1, so that they and the dome are not painted from the same number.
    files.push_back(JpegFile(folder + "clouds.jpg",
                             PaintClouds(256, sky.seed + 1, sky.cloudLit, sky.cloudShade, sky.cloudCover, sky.cloudSoftness),
                             92));
    files.push_back(JpegFile(folder + "sun.jpg", PaintSun(128, sky.sunCore, sky.sunHalo), 95));
    for (int k = 1; k <= 4; ++k)
        files.push_back(JpegFile(folder + "flare" + std::to_string(k) + ".jpg", PaintFlare(128, k, sky.flareTint), 95));
    files.push_back(JpegFile(folder + "glow.jpg", PaintSunGlow(256, sky.glowTint, sky.glowStrength), 95));
    return files;
}

namespace {

// These names must stay equal to those in SkyFiles. Sprite slot 0 is the sun, slots 1 to 4 are the
// flares of the same number, and slot 5 is the glow.
void NameSky(MapFileData& map, const std::string& folder) {
    map.cloudPicture = folder + "clouds.jpg";
    map.domePicture = folder + "sky.jpg";
    map.spritePictures[0] = folder + "sun.jpg";
    for (int k = 1; k <= 4; ++k) map.spritePictures[k] = folder + "flare" + std::to_string(k) + ".jpg";
    map.spritePictures[5] = folder + "glow.jpg";
}

std::vector<PackFile> MapFiles(const std::string& mapPath, const MapFileData& map, const Terrain& terrain,
                               const std::vector<uint8_t>& indices, const std::vector<Placement>& placed,
                               const std::vector<uint8_t>& shade) {
    std::vector<PackFile> files;
    const std::string text = MapFileText(map);
    // An empty text counts as failure; the path tells which map it was.
    models::Require(!text.empty(), mapPath);
    files.push_back({mapPath, std::vector<uint8_t>(text.begin(), text.end())});

    std::vector<PlacementEntry> entries;
    for (const Placement& p : placed) entries.push_back({p.mesh, CVector(p.position.x, p.position.y, p.position.z)});
    const std::string objects = PlacementFileText(entries, static_cast<int>(map.meshFiles.size()));
    models::Require(!objects.empty(), "placements of " + map.placementFile);
    files.push_back({map.placementFile, std::vector<uint8_t>(objects.begin(), objects.end())});

    // Widened before multiplying, so that the product is not computed in int. Both grids hold one
    // byte per cell.
    const size_t cells = static_cast<size_t>(terrain.N()) * terrain.N();
    models::Require(indices.size() == cells && terrain.Bytes().size() == cells, "grids of " + map.heightFile);
    // With three textures only 0, 1 and 2 pass.
    for (uint8_t t : indices) models::Require(t < map.textures.size(), "texture index of " + map.indexFile);
    files.push_back({map.heightFile, terrain.Bytes()});
    files.push_back({map.indexFile, indices});
    // One byte per cell, or three for coloured shade: a grid of 128 needs 16384 or 49152 bytes.
    models::Require(shade.size() == cells || shade.size() == 3 * cells, "shade of " + map.shadeFile);
    files.push_back({map.shadeFile, shade});
    return files;
}

}  // namespace

std::string FolderPicture(const WorldFrame& frame, const std::string& name) { return frame.folder + name + ".jpg"; }

MapFileData FrameMap(const WorldFrame& frame, std::span<const char* const> grounds, const std::vector<ObjectKind>& kinds) {
    MapFileData map;
    NameSky(map, frame.folder);
    map.gridSize = frame.gridSize;
    map.heightFile = frame.folder + "height.raw";
    map.indexFile = frame.folder + "index.raw";
    map.heightScale = frame.heightScale;
    map.shadowMode = 0;
    map.shadeFile = frame.folder + "shade.raw";
    map.sunAngle = frame.sunAngle;
    map.viewHalfAngle = frame.viewHalfAngle;
    map.viewDistance = frame.viewDistance;
    map.viewBackOffset = frame.viewBackOffset;
    map.water = false;
    map.fog = false;
    // The order of grounds sets the numbers that the index grid uses.
    for (const char* name : grounds) map.textures.push_back({FolderPicture(frame, name)});
    map.placementFile = frame.folder + "objects.obj";
    for (const ObjectKind& k : kinds) map.meshFiles.push_back(k.file);
    return map;
}

std::vector<PackFile> WorldFiles(const WorldFrame& frame, const MapFileData& map, const Terrain& terrain,
                                 const std::vector<uint8_t>& indices, const std::vector<ObjectKind>& kinds,
                                 const std::vector<Placement>& placed, const std::vector<Pool>& pools) {
    ShadeLook look = frame.shade;
    // The frame's angle replaces the one in the look, so the baked shade and the map's sunAngle
    // agree.
    look.sunAngle = frame.sunAngle;
    const std::vector<uint8_t> shade = BakeShade(terrain, look, PlacedCasters(kinds, placed), pools, frame.colouredShade);
    return MapFiles(frame.folder + frame.mapName, map, terrain, indices, placed, shade);
}

std::vector<PackFile> FoliageFiles(const std::string& path, const LeafLook quarters[4], Rgb background) {
    // Colour and coverage come from one painting, so the mask lines up with the picture.
    const Atlas atlas = PaintFoliage(quarters, background);
    return {JpegFile(path, atlas.colour, 92), JpegFile(MaskPath(path), MaskOf(atlas.coverage), 95)};
}

void StandOnGround(const Terrain& terrain, std::vector<Placement>& placed, float sink) {
    // The old height is overwritten, not adjusted: ground at 12 with a sink of 0.5 gives 11.5,
    // however often this runs.
    for (Placement& p : placed) p.position.y = terrain.Footing(p.position.x, p.position.z) - sink;
}

}  // namespace worlds

std::vector<ModelJob> WorldJobs() {
    std::vector<ModelJob> jobs;
    // Same world order as WorldMapFiles.
    for (auto list : {worlds::ForestJobs(), worlds::ParadiseJobs(), worlds::ValleyJobs()})
        jobs.insert(jobs.end(), list.begin(), list.end());
    return jobs;
}

std::vector<std::string> WorldMapFiles() {
    return {"base/foret/foret.map", "base/paradi/paradi.map", "base/world/world.map"};
}

std::vector<std::string> ParticleSystemFiles() {
    return {"base/title/title.pst", "base/title/title2.pst", "base/gus/gus.pst",
            "base/world/love.pst",  "base/world/end1.pst",   "base/world/end2.pst"};
}

}  // namespace content
