// The model generator's groups of jobs, one list per kind of file.
#pragma once

#include <vector>

#include "content/Models.h"

namespace content::models {

std::vector<ModelJob> CharacterJobs();  // characters and their textures
std::vector<ModelJob> PropJobs();       // ball, twisting mesh, sky dome, clouds
std::vector<ModelJob> CameraJobs();     // camera animations and paths
std::vector<ModelJob> SetJobs();        // light-mapped scene sets

}  // namespace content::models
