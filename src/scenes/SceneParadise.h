// The pieces of the paradise (scene 8): the chase view, the flying man, the
// standing man rising, the light shape with its lightning and the angel
// picture. They draw with the show's assets (DemoAssets: the paradise world
// and its camera, the flying and standing man, the ball mesh) and the main
// texture table.
#pragma once

#include "math/CVector.h"

class CCamera;
class CMap;
class Mdk;
class Mesh;
struct SceneClock;

namespace paradise {

// The man flies until 13.2 s, seen from a chase position from 5.7 s; then he
// stands under the light and rises from 22.2 s. The angel picture shows from
// 2.2 to 13.2 s, sliding in and out over 2 s.
constexpr float kChaseFrom = 5.7f;
constexpr float kStandFrom = 13.2f;
constexpr float kRiseFrom = 22.2f;
constexpr float kAngelFrom = 2.2f;

// Who is in the shot at time t: the flying man until 13.2 s, the standing
// man from 13.2 s on (13.2 itself included), the light only after 13.2 s.
struct Cast {
    bool flyingMan = false;
    bool standingMan = false;
    bool light = false;
};
Cast CastAt(float t);

// Where the man stands (grid point 256, 228) and where the light hangs
// (200 above grid point 254, 232), in world units on the map.
CVector StandingPlace(const CMap& map);
CVector LightPlace(const CMap& map);

// How high the standing man is above his ground height y0 at time t: 0 until
// 22.2 s, then 20 units a second.
float RiseHeight(float t);

// How far left the angel picture is pushed at time t (0: in place, 3: out of
// view).
float AngelOffset(float t);

// From 5.7 to 13.2 s the camera looks, from behind and above, at where its
// path was 0.2 s ago (the paradise's camera). The clock is put back after.
void ChaseView(CCamera& camera, SceneClock& clock);

// The three readings of the camera path for the flying man, in seconds from
// the scene time: 0.2, 0.3 and 0.4 ahead before 5.7 s, 0.4 and 0.2 behind
// and the scene time itself from 5.7 s on. He is placed at the second and
// faces from the first toward the third.
struct FlightReadings {
    float a, b, c;
};
FlightReadings FlightReadingsAt(float t);
// How he is turned about z to face from `from` toward `to`: 360 minus the
// heading, negated where the direction points toward -x.
float FlightTurn(const CVector& from, const CVector& to);

// The flying man, 40 units under the camera path, facing along it: the path
// is read three times on a clock of its own, ahead of the camera before
// 5.7 s and at the chase view's point after. The camera is left at the last
// of those places and its clock pointer on the scene clock.
void FlyingMan(Mdk& man, SceneClock& clock);

// The standing man at his place, `rise` above the ground, animated from
// 13.2 s on.
void StandingMan(Mdk& man, const CVector& place, const SceneClock& clock);

// The light shape at `light` at time t: the ball's faces blown up and
// wobbling, each a triangle of slot 7 multiplied over the frame with a
// jittered line strip from its first corner toward its third (100 Rand()
// calls a face).
void HeavenLight(Mesh& ball, const CVector& light, float t);

// The angel picture (slot 8) multiplied over the left half of the frame,
// pushed `offset` to the left.
void AngelPicture(float offset);

}  // namespace paradise
