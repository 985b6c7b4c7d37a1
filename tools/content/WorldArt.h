// The pictures of the terrain worlds: tiling ground textures, sky domes,
// cloud layers, the sun's sprites, bark, foliage atlases with their cut-out
// coverage, glows and water. Every painter is pure: the same arguments give
// the same picture.
#pragma once

#include <cstdint>

#include "content/Canvas.h"

namespace content::worlds {

// ---- ground (tiling, square)
struct SoilLook {
    Rgb dark{}, light{};  // the ground's two tones
    Rgb patch{};          // a second cover in patches (moss, clover)
    float patchAmount = 0.3f;
    Rgb strokeDark{}, strokeLight{};  // needles, blades, grains
    int strokes = 800;
    float strokeLength = 10;      // pixels
    float strokeWidth = 1.3f;
    float strokeAngle = 0;        // radians, 0 along x
    float strokeSpread = kPiF;    // random spread around it
    float pebbles = 0;            // share of pebbles (0 none)
    Rgb pebble{};
    float dots = 0;               // flowers or petals: count / 1000
    Rgb dotA{}, dotB{};
    float dotSize = 2.0f;
    static constexpr float kPiF = 3.14159265f;
};
Image PaintSoil(int size, uint32_t seed, const SoilLook& look);
// The same ground strewn with flowers or petals of two colours.
SoilLook Strewn(SoilLook look, float dots, Rgb dotA, Rgb dotB, float dotSize);
// Cracked stone, tinted.
Image PaintRock(int size, uint32_t seed, Rgb dark, Rgb light, Rgb lichen, float lichenAmount);
// Autumn leaves over dark soil.
Image PaintLeafLitter(int size, uint32_t seed);
// Dark water with light ripples (drawn added over the ground below).
Image PaintWater(int size, uint32_t seed);
// Soft luminous grass, low in contrast, for ground that wobbles.
Image PaintGlowGrass(int size, uint32_t seed, Rgb base, Rgb glint);

// ---- sky
struct SkyLook {
    Rgb zenith{}, middle{}, horizon{};
    Rgb sunGlow{};        // around the sun's azimuth near the horizon
    float sunU = 0.125f;  // azimuth of the sun in the dome's texture
    float glowWidth = 0.5f;
    Rgb wisp{};           // streaks of high cloud painted into the dome
    float wispAmount = 0.3f;
    // A far skyline along the horizon: its colour at the foot (the dome's
    // band below the horizon takes it too), its height as a share of the
    // zenith-to-horizon span, and whether it is jagged with treetops.
    Rgb skyline{};
    float skylineHeight = 0;
    bool skylineTrees = false;
};
// 512 x 512: u around the dome, v from the zenith (top row) to the horizon
// (bottom row).
Image PaintSkyDome(uint32_t seed, const SkyLook& look);
// Tiling cloud layer for additive drawing: black is clear sky.
Image PaintClouds(int size, uint32_t seed, Rgb lit, Rgb shade, float cover, float softness);

// ---- sprites (black background, drawn added)
Image PaintSun(int size, Rgb core, Rgb halo);
// Flare rings 1..4 of the lens flare.
Image PaintFlare(int size, int which, Rgb tint);
// The wide sun glow.
Image PaintSunGlow(int size, Rgb tint, float strength);
// A soft round light with a bright core.
Image PaintSoftLight(int size, Rgb core, Rgb halo, float coreSize);

// ---- objects
// Vertical bark, tiling.
Image PaintBark(int size, uint32_t seed, Rgb dark, Rgb light);

// A foliage atlas: four 256 x 256 quarters, each one shape, with the
// coverage the cut-out mask is made from.
struct Atlas {
    Image colour;
    Grey coverage;
};
enum class Leafage {
    Cluster,      // a round clump of leaves
    Blossom,      // a clump of pale blossoms
    Frond,        // a conifer branch, base on the left, tip on the right
    Fern,         // a fern frond, base on the left
    Bush,         // a low wide clump of small leaves
    Reeds,        // tall blades from the bottom edge
    Flowers,      // stems with flower heads from the bottom edge
};
struct LeafLook {
    Leafage shape = Leafage::Cluster;
    Rgb dark, light;   // leaf colour range
    Rgb accent;        // blossoms, flower heads, reed heads
    float shadow = 1;  // overall brightness of the quarter
    uint32_t seed = 1;
};
// Quarters: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
Atlas PaintFoliage(const LeafLook quarters[4], Rgb background);
// Where quarter q lies in texture coordinates.
struct QuarterUv {
    float u0, v0, u1, v1;
};
QuarterUv Quarter(int q);

// Glowing specks in a soft haze, for additive cards.
Image PaintGlowSpecks(int size, uint32_t seed, Rgb tint);
// Four soft coloured lights, one per quarter.
Image PaintOrbs(int size, const Rgb colours[4]);

}  // namespace content::worlds
