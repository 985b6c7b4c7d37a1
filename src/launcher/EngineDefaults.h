// Engine-wide values set once before loading and read by the mesh and terrain
// code.
#pragma once

#include <string>

// Prefix put before every texture path a mesh names; a single space means none.
extern std::string TexturePrefix;
// How dark the sun shadow makes the ground.
extern float SunShadowFactor;

void InitEngineDefaults();
