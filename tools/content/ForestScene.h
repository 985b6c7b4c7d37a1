// The forest run's camera animation and the girl's path: the opening flight
// over the trees, the run between them to the place where she falls, the
// closing shots around her, and the title's shot past her lying there.
#pragma once

#include <vector>

#include "content/Pack.h"

namespace content::models {

// base/foret/foret.cam with its CamPath files.
std::vector<PackFile> MakeForestCam();
// base/foret/girl.pat.
std::vector<PackFile> MakeForestGirlPath();

}  // namespace content::models
