#include "content/Worlds.h"

#include "content/WorldSets.h"

namespace content {

namespace worlds {

std::vector<PackFile> SkyFiles(const std::string& folder, const SkySet& sky) {
    std::vector<PackFile> files;
    files.push_back(JpegFile(folder + "sky.jpg", PaintSkyDome(sky.seed, sky.dome), 92));
    files.push_back(JpegFile(folder + "clouds.jpg",
                             PaintClouds(256, sky.seed + 1, sky.cloudLit, sky.cloudShade, sky.cloudCover, sky.cloudSoftness),
                             92));
    files.push_back(JpegFile(folder + "sun.jpg", PaintSun(128, sky.sunCore, sky.sunHalo), 95));
    for (int k = 1; k <= 4; ++k)
        files.push_back(JpegFile(folder + "flare" + std::to_string(k) + ".jpg", PaintFlare(128, k, sky.flareTint), 95));
    files.push_back(JpegFile(folder + "glow.jpg", PaintSunGlow(256, sky.glowTint, sky.glowStrength), 95));
    return files;
}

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
    models::Require(!text.empty(), mapPath);
    files.push_back({mapPath, std::vector<uint8_t>(text.begin(), text.end())});

    std::vector<PlacementEntry> entries;
    for (const Placement& p : placed) entries.push_back({p.mesh, CVector(p.position.x, p.position.y, p.position.z)});
    const std::string objects = PlacementFileText(entries, static_cast<int>(map.meshFiles.size()));
    models::Require(!objects.empty(), "placements of " + map.placementFile);
    files.push_back({map.placementFile, std::vector<uint8_t>(objects.begin(), objects.end())});

    const size_t cells = static_cast<size_t>(terrain.N()) * terrain.N();
    models::Require(indices.size() == cells && terrain.Bytes().size() == cells, "grids of " + map.heightFile);
    for (uint8_t t : indices) models::Require(t < map.textures.size(), "texture index of " + map.indexFile);
    files.push_back({map.heightFile, terrain.Bytes()});
    files.push_back({map.indexFile, indices});
    models::Require(shade.size() == cells || shade.size() == 3 * cells, "shade of " + map.shadeFile);
    files.push_back({map.shadeFile, shade});
    return files;
}

void StandOnGround(const Terrain& terrain, std::vector<Placement>& placed, float sink) {
    for (Placement& p : placed) p.position.y = terrain.Footing(p.position.x, p.position.z) - sink;
}

}  // namespace worlds

std::vector<ModelJob> WorldJobs() {
    std::vector<ModelJob> jobs;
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
