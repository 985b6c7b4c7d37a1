// The pieces of the reunion (scene 10): the camera windows over the meeting
// place, the sinking spirit and its sparks, the girl running to it, and the
// lovers walking away. They draw with the show's assets (DemoAssets: the
// world and its camera, the spirit, the girl, the two couples, the paths and
// the four particle systems) and the main texture table.
#pragma once

#include "math/CVector.h"

class CCamera;
class CMap;
class Mdk;
class Path;
struct SceneClock;

namespace reunion {

// The meeting place Q (its height changes with the camera windows) and where
// the spirit stands; the hearts rise from 100 above it.
inline const CVector kMeeting{7507.45f, 40.01f, 4243.17f};
inline const CVector kHeartSource{7507.45f, 140.01f, 4243.17f};

// The spark emitter the spirit and the walking couple move (the spirit and
// end1 sparks leave from it) and the fixed one of end2: shared with the
// particle systems for the rest of the run.
extern CVector SparkEmitter;
extern CVector FixedEmitter;

// The spirit shows until 14 s and glows until 6 s; the girl runs from 9 to
// 14 s; the couple embraces until 26 s, then walks away.
constexpr float kSpiritUntil = 14.0f;
constexpr float kGlowUntil = 6.0f;
constexpr float kRunFrom = 9.0f;
constexpr float kEmbraceFrom = 14.0f;
constexpr float kEmbraceSettled = 15.6f;
constexpr float kHeartsFrom = 16.5f;
constexpr float kWalkFrom = 26.0f;

// The camera set-ups, each for lo < t <= hi of its window; Held keeps the
// previous one and Animated plays the camera file from 26 s.
enum class CameraWindow { Descent, Closing, Held, Overview, GirlWatch, Circle, HighOrbit, Animated };
CameraWindow CameraWindowAt(float t);

// The height of the spirit (and of Q while it descends): 240 at 0 s down to
// 40.01 at 6 s.
float SpiritHeight(float t);

// Sets the world camera for the clock's time and Q's height `qy`; the clock
// reads true again after.
void ReunionCamera(CCamera& camera, SceneClock& clock, float& qy, const Path& girlPath);

// The spirit's morph time: 0 until 6 s, then its 1.5 s morph, then held.
float SpiritAnimationTime(float t);
// Morphs the spirit to that time as the plain draw picks its frames.
void SpiritMorph(Mdk& spirit, float t);
// The spirit's glowing skin added over the frame at its height, fading from
// 5.5 s; with `moveEmitter` one random face's first corner becomes the spark
// emitter (one Rand() a call when the spirit has faces).
void SpiritGhost(Mdk& spirit, float t, bool moveEmitter);

// How the running girl is turned about z at path parameter u: 180 plus her
// heading from the path point 0.1 ahead to the one 0.1 behind, added
// whichever side the path turns to.
float RunTurn(const Path& path, float u);
// How the walking couple is turned: 180 minus the same heading, negated
// where that direction points toward -x.
float WalkTurn(const Path& path, float u);
// Where the sparks come from at walk time s: circling around and above the
// couple's place p.
CVector WalkSparkEmitter(const CVector& p, float s);

// Where the spirit's sparks leave from: a corner of its skin (model
// coordinates, z up) turned upright at the meeting place, the spirit at
// height y.
CVector SpiritSparkPlace(const CVector& corner, float y);
// Where the last sparks stay: 40 short of the walk's path point at 6 on x
// and on z.
CVector FixedSparkPlace(const Path& endPath);

// The girl running toward the meeting place on base/world/girl.pat.
void WorldGirlRun(const CMap& world, Mdk& girl, const Path& path, const SceneClock& clock);
// The couple walking away on base/world/end.pat, the sparks circling above
// them; `clock` reads the walk's own time (scene time - 26).
void LoversWalk(const CMap& world, Mdk& girl, Mdk& man, const Path& path, const SceneClock& clock);

}  // namespace reunion
