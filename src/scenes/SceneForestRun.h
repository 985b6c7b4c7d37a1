// The pieces of the forest run (scene 1) that its frame loop and its end
// capture are made of. They draw with the show's forest assets
// (DemoAssets: the forest map and its camera, the girl path, the running
// and the falling girl) and the main texture table.
#pragma once

#include "math/CVector.h"

struct SceneClock;

namespace forestrun {

// Where the girl lies once she has fallen, and how she lies.
inline const CVector kFallenPosition{11174.21f, 58.27f, 8834.44f};
inline const CVector kFallenRotation{90.0f, 0.0f, 180.0f};

// The scripted part of the camera: the girl path drives it strictly between
// these times; outside them (and on both boundaries) the camera animation does.
constexpr float kRunStart = 20.0f;
constexpr float kRunEnd = 46.0f;

// The girl path's parameter at scene time t: (t - 8.8) / 1.05.
float PathParameter(float t);

// The animation time of the fall at scene time t: t - 46 up to 47.5 s, then
// 1.5 (the last pose held). Below zero before 46 s.
float FallTime(float t);

// The banner's level at scene time t (2 <= t < 10): rising over 2..4 s,
// held, falling over 8..10 s.
float BannerLevel(float t);

}  // namespace forestrun

// Places the forest camera for scene time t: its animation up to 20 s and
// from 46 s on; in between one of four set-ups on the girl path, always
// looking at a point one unit from the eye.
void ForestRunCamera(float t);

// The girl running along her path, tinted by the terrain's shade under her,
// animated by `clock` (its elapsed time is the scene time).
void RunningGirl(const SceneClock& clock);

// The fallen girl at her place, tinted by the shade there; her fall is
// played at FallTime of the clock's elapsed time on a copy of the clock.
void FallenGirl(const SceneClock& clock);

// The logo picture (slot 14) on a strip 4 wide and 0.54 high that waves in
// depth with scene time s, drawn at level a (0..1) over the frame.
void WavingBanner(float a, float s);

// One shot of the forest at the clock's time: camera, world, the running
// girl (20 < t < 46) or the fallen girl (t >= 46).
void ForestRunShot(const SceneClock& clock);

// The last shot, for the next scene's opening: the animated camera, the
// world and always the fallen girl.
void ForestRunLastShot(const SceneClock& clock);
