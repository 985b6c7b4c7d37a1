// The pieces of the remembrance (scene 2) that its frame loop and its end
// capture are made of. They draw with the show's assets (DemoAssets: the
// room mesh, the death camera, the standing, walking and falling man and
// their paths) and the main texture table.
#pragma once

#include "math/CVector.h"
#include "scenes/FilmLook.h"

struct SceneClock;

namespace remembrance {

// Where the man stands beside the soul while he remembers, and how.
inline const CVector kActorPlace{-218.0f, 233.0f, 96.0f};
inline const CVector kActorRotation{90.0f, 0.0f, -90.0f};

// Up to and including this time he stands with the soul and the memory
// inset shows; after it he walks away, and after kFallFrom he falls.
constexpr float kMemoryUntil = 13.0f;
constexpr float kFallFrom = 29.5f;

// Who the shot shows at time t: the man standing with the soul (and the
// memory inset) up to and including 13 s, the man walking away up to and
// including 29.5 s, the man falling after it.
enum class Actor { ManWithSoul, WalkingMan, FallingMan };
Actor ActorAt(float t);

// The scene's end picture, which the title opens with: the man fallen in
// the room, and the film's scratches over it whatever the design switch.
void EndPicture(const SceneClock& clock);

// The walking man's path parameter at scene time t: (t - 13) / 1.7.
float WalkParameter(float t);
// The fall's path parameter at scene time t: 3 (t - 29.5), held at 7.
float FallParameter(float t);
// The fall's animation time at scene time t: 3 (t - 29.5), held at 8.
float FallAnimationTime(float t);

}  // namespace remembrance

// The memory inset of one frame, drawn off screen at 256 x 256 into slot 1:
// the soul seen from the death camera's 4.5 s viewpoint (the clock is set to
// 4.5 for the pass and put back after), glowing over the room picture. The
// soul's surface is moved to the frame's time first. The viewport goes back
// to the cut module's current size, so a cut's capture frame stays at
// 512 x 512.
void MemoryInsetPass(SceneClock& clock, const EchoPass* glowPass = nullptr);

// The soul as this frame's camera sees it, drawn at 256 x 256 into slot 16
// for the glow over the frame; returns the part of slot 16 it lights.
LitBox SoulGlowPass();

// The man walking away from the balcony along base/man/wman.pat.
void WalkingMan(const SceneClock& clock);
// The man falling along base/man/dman.pat, his collapse held from 8 s on.
void DyingMan(const SceneClock& clock);

// The inset in the upper left corner: slot 1 in a thin black frame.
void FramedInset();

// One shot of the room at the clock's time: camera, room, and the man with
// the soul, walking or falling.
void RemembranceShot(const SceneClock& clock, const EchoPass* glowPass = nullptr);
