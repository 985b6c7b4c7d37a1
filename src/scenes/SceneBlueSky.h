// The pieces of the blue-sky tunnel (scene 9): the bending, scrolling tunnel
// of rings, sunk in dark fog at the bottom, and the picture that rises over
// the left half and sinks again. They draw with the main texture table.
#pragma once

namespace bluesky {

// The tunnel is 40 rings of 16 quads, each ring 1.3 units long and radius 2.
constexpr int kRings = 40;
constexpr int kRingSides = 16;
constexpr float kRingLength = 1.3f;
constexpr float kRingRadius = 2.0f;

// How far down the picture is pushed at time t (0: in place, 2: below the
// view): it rises into place by 2 s and sinks away from 6 s.
float PictureOffset(float t);

// The fog coordinate of a wall point at height y in its ring: none on the
// upper part of the wall (above y = -1.5), up to the full 100 at its bottom.
float WallFog(float y);

// The tunnel at time t with the picture of `slot` on its walls, fogged by a
// per-vertex fog coordinate (WallFog). Each ring is moved on from the last by
// a shift that turns with the ring's angle, 50 t degrees plus 10 per ring, so
// the tunnel bends; the texture scrolls around and along it at t / 2. Leaves
// the modelview at the last ring's place and fog off.
void TunnelRings(int slot, float t);

}  // namespace bluesky
