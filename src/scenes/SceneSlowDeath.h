// The pieces of the slow death (scene 7): the camera with its warped chase,
// the bursting man and the burning head. They draw with the show's assets
// (DemoAssets: the room, the slow camera, the lovers, the dead girl and the
// reaper's head) and the main texture table.
#pragma once

#include "math/CVector.h"

class CCamera;
class Mdk;
struct SceneClock;

namespace slowdeath {

// The lovers turn until 18 s (the man bursts from 15 s), the girl lies dead
// until 21.1 s, and from 21 s the reaper's head rushes along the camera path.
constexpr float kBurstFrom = 15.0f;
constexpr float kDeadFrom = 18.0f;
constexpr float kChaseFrom = 21.0f;
constexpr float kDeadUntil = 21.1f;

// Who is on screen at time t: the turning lovers until 15 s, with the man
// bursting from 15 s, the dead girl from 18 s up to and including 21.1 s,
// the burning head after it.
enum class Cast { Lovers, ManBursting, DeadGirl, BurningHead };
Cast CastAt(float t);

// The camera path's time during the chase: 7 (t - 21)^2 + 21.
float WarpedTime(float t);
// How many seconds of path the camera flies ahead of the head during the
// chase: 7 - (t - 21) x 3.5 / 3.
float CameraOffset(float t);

// Where the actors stand and how they are turned: (90, ry, rz). The chase
// moves them to the head's place on the path and turns the head toward the
// camera; both are kept from frame to frame.
struct Actors {
    CVector place{-185.0f, 0.0f, -110.0f};
    float ry = 0.0f;
    float rz = 0.0f;
    CVector Rotation() const { return CVector(90.0f, ry, rz); }
};

// The slow camera for the clock's time. From 21 s the camera path is read at
// the warped time: the head's place there goes to `actors`, the camera is
// moved CameraOffset seconds of path further and looks back at it, and the
// head is turned to face it. Every reader after this sees the real time
// again.
void SlowCamera(CCamera& camera, SceneClock& clock, Actors& actors);

// The man bursting apart s = t - 15 seconds after it begins: morphed as the
// plain draw does, every face's corners flying away from the model's origin
// at different speeds and fading out. At s = 0 it looks like the plain draw
// in white.
void BurstingMan(Mdk& man, const CVector& p, const CVector& r, const SceneClock& clock);

// The head as last morphed, every face's first corner pulled down and
// flickering with time t into a flame tongue, in orange fading to blue.
void BurningHead(Mdk& head, const CVector& p, const CVector& r, float t);

}  // namespace slowdeath
