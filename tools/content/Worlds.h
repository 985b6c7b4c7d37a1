// The terrain worlds and the particle systems of the show: the forest
// ("base/foret/foret.map"), the paradise meadow ("base/paradi/paradi.map")
// and the valley of the reunion ("base/world/world.map"), each with its
// height and texture grids, shade cache, placed objects, sky and sprites;
// and the six ".pst" particle systems with their sprite pictures.
#pragma once

#include <string>
#include <vector>

#include "content/Models.h"

namespace content {

std::vector<ModelJob> WorldJobs();
std::vector<ModelJob> ParticleJobs();

// The map files of the load manifest, in manifest order.
std::vector<std::string> WorldMapFiles();
// The particle-system files of the load manifest, in manifest order.
std::vector<std::string> ParticleSystemFiles();

}  // namespace content
