// The pieces of the title scene (scene 3): the spark that writes the title
// along base/title/title.pat with its two particle trails, and the rain.
#pragma once

#include "math/CVector.h"

class CPart_System;
class Path;

namespace title {

// The spark covers this much path time a second, in sub-steps of 1/12.
constexpr float kSparkSpeed = 1.9f;
constexpr int kSubSteps = 12;
// Where the spark goes once it has passed the path's last key: out of view.
inline const CVector kOutOfSight{2000.0f, 2000.0f, 2000.0f};
// The letter trail emits this many particles a second along closely spaced
// keys (at most kStrokeGap apart: a stroke), none along a jump.
constexpr float kStrokeRate = 30.0f;
constexpr float kStrokeGap = 0.1f;

// How many sub-steps a frame takes to carry the spark from path time `done`
// to `upTo`: every k with k < 12 (upTo - done), so at least one once the
// spark moves at all.
int SparkSubSteps(float done, float upTo);

// The spark's walk over one frame: from path time `done` up to `upTo`, one
// sub-step per 1/12 unit (at least one), each placing the spark, setting the
// letter trail's rate from the keys around it and updating the letter trail
// (`letters`), then the spark trail (`sparks`). Either system may be null.
void WalkSpark(const Path& path, float done, float upTo, CVector& spark, CPart_System* letters,
               CPart_System* sparks);

// The letter trail's emission rate at path time a: kStrokeRate when the keys
// around a are at most kStrokeGap apart, else 0 (also before the first key).
float StrokeRate(const Path& path, float a);

}  // namespace title

// 3000 rain streaks freshly placed around the fallen girl, nine random
// draws each, as one additive line list.
void RainStreaks();
