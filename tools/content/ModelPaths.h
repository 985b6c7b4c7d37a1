// The paths of the show (characters, title spark) and the places the
// stand-in cameras are built around. The terrain builders can read the
// same functions to keep the ground clear and level under them.
#pragma once

#include <vector>

#include "content/ModelKit.h"
#include "paths/PathWriters.h"

namespace content::models {

// Fixed places of the scene scripts.
constexpr V3 kForestFall{11174.21f, 58.27f, 8834.44f};   // the girl falls here (ground)
constexpr V3 kForestLying{11162.45f, 56.85f, 8885.14f};  // and lies here in the title
constexpr V3 kMeeting{7507.45f, 40.01f, 4243.17f};       // the lovers meet here (ground)
constexpr float kParadiseGround = 40.0f;                  // assumed ground height at the man
constexpr V3 kParadiseMan{8192, kParadiseGround, 7296};
constexpr V3 kParadiseLight{8128, kParadiseGround + 200, 7424};

// The girl's run through the forest: parameters 6..40 (the scene reads
// 9.9..36.3), 20 units above the ground, reaching the fall at 36. Shaped
// with the forest's camera animation (ForestScene.cpp).
std::vector<PathPoint> ForestGirlPath();
// The man's walk along the chapel balcony (0..9.8) and his last steps
// (0..7.1, stored 30 units further along z than he is drawn).
std::vector<PathPoint> ManWalkPath();
std::vector<PathPoint> ManCollapsePath();
// The girl runs toward the meeting place (3.9..14.1); the couple walks away
// from it (0.9..9.8); both 20 units above a ground of 40.
std::vector<PathPoint> WorldGirlPath();
std::vector<PathPoint> WorldEndPath();
// The title spark writes "Mirelune" in eye space around z = -100.
std::vector<PathPoint> TitlePath();

// The point of a path at parameter u, as the show's paths evaluate it.
V3 PathAt(const std::vector<PathPoint>& points, float u);

// Centre line of the cave tunnel, k = 0..1.
V3 GrottoCentre(float k);
// The tunnel's nominal radius there: its cross-section is an ellipse 1.25
// times as wide as high (walls rough by about a fifth either way) with a
// floor at 0.5 radius under the centre line.
float GrottoRadius(float k);
// The reaper's flight through the chapel, k = 0..1.
V3 SlowChase(float k);
// The camera flight over the paradise meadow at scene time t.
V3 ParadiseFlight(float t);

}  // namespace content::models
