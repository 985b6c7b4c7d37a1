/*
 * Paints the procedural pictures of a world: ground and bark tiles, a sky dome, clouds, light
 * sprites and a foliage atlas. Smooth material comes from a colour function evaluated per pixel
 * through PaintTile or PaintSprite, while blades, leaves and specks are mostly stamped afterwards
 * by Line, Leaf and Dot, which share Put for blending, wrapping and coverage. Noise layers take
 * neighbouring seeds so that they differ from one another. Random draws are consumed in sequence,
 * so an added or removed draw changes what is painted after it.
 */
#include "content/WorldArt.h"

#include <algorithm>
#include <cmath>

#include "content/Noise.h"
#include "content/WorldKit.h"

namespace content::worlds {

namespace {

// Tiling fractal noise in about [-1, 1] at `freq` cells across the picture.
float TN(float u, float v, int freq, uint32_t seed, int octaves = 4, float gain = 0.5f) {
    // The frequency is passed twice, as the scale of the coordinates and as the repeat period. The
    // pattern thus comes back to its start after exactly one picture width, which is what makes it
    // tile.
    return Fbm(u * freq, v * freq, seed, octaves, freq, gain);
}

// Maps -1..1 to 0..1, so -0.5 becomes 0.25; the clamp catches noise that strays past the ends.
float Unit01(float v) { return Clamp01(0.5f + 0.5f * v); }

// Paints over `img` with coverage a (0..1) of colour c; with `cover` set,
// the coverage is kept there too.
void Put(Image& img, Grey* cover, int x, int y, Rgb c, float a, bool wrap) {
    const int w = img.Width(), h = img.Height();
    // Wrapping carries a shape over the border to the opposite side: x = -3 in a 512 pixel picture
    // lands on 509. The second modulo is needed because % keeps the sign of a negative number.
    if (wrap) {
        x = ((x % w) + w) % w;
        y = ((y % h) + h) % h;
    } else if (x < 0 || y < 0 || x >= w || y >= h) {
        return;
    }
    if (a <= 0) return;
    a = std::min(1.0f, a);
    img.At(x, y) = Mix(img.At(x, y), c, a);
    // Coverage keeps the strongest value instead of adding up, so two layers of 0.5 stay at 0.5
    // although the colour has been mixed twice.
    if (cover) cover->At(x, y) = std::max(cover->At(x, y), a);
}

// An anti-aliased line of full width `width` in pixels.
void Line(Image& img, Grey* cover, P2 a, P2 b, float width, Rgb c, float opacity, bool wrap) {
    // One pixel more than the half width, since the soft edge reaches half a pixel beyond the
    // line.
    const float r = width * 0.5f + 1.0f;
    const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - r)), x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + r));
    const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - r)), y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + r));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = SegmentDistance({x + 0.5f, y + 0.5f}, a, b);
            const float cov = Clamp01(width * 0.5f - d + 0.5f);
            // The pixel position goes to Put unwrapped. The distance above is measured on the
            // unbroken line, and only the write is folded back into the tile.
            if (cov > 0) Put(img, cover, x, y, c, cov * opacity, wrap);
        }
}

// A pointed leaf of length `len` and width `wid` centred at c along `angle`,
// its midrib a little darker and one half a little lighter.
void Leaf(Image& img, Grey* cover, P2 c, float angle, float len, float wid, Rgb colour, bool wrap,
          float point = 1.0f) {
    // Each pixel is turned into the leaf's own axes: s runs from -1 at the base to 1 at the tip,
    // and t from -1 to 1 across the full width.
    const float dx = std::cos(angle), dy = std::sin(angle);
    const float r = len * 0.5f + 1.5f;
    for (int y = static_cast<int>(c.y - r); y <= static_cast<int>(c.y + r) + 1; ++y)
        for (int x = static_cast<int>(c.x - r); x <= static_cast<int>(c.x + r) + 1; ++x) {
            const float px = x + 0.5f - c.x, py = y + 0.5f - c.y;
            const float s = (px * dx + py * dy) / (len * 0.5f);
            const float t = (-px * dy + py * dx) / (wid * 0.5f);
            // Beyond the ends 1 - s * s turns negative, and a fractional power of that is not a
            // number.
            if (s <= -1 || s >= 1) continue;
            // Half the leaf's width at s, wider toward the base: with a point of 1 it is 0.84 at s
            // = -0.5 and 0.66 at s = 0.5. A larger point draws the ends out thinner.
            const float profile = std::pow(1 - s * s, point) * (1 - 0.25f * s);
            const float edge = (profile - std::fabs(t)) * wid * 0.5f;
            const float cov = Clamp01(edge + 0.5f);
            if (cov <= 0) continue;
            // The edges are given in falling order, so the darkening is strongest on the midrib
            // and gone at t = 0.18.
            float k = 1.0f + (t > 0 ? 0.12f : -0.06f) - 0.25f * Smoothstep(0.18f, 0.0f, std::fabs(t));
            k *= 0.9f + 0.2f * (1 - std::fabs(s));
            Put(img, cover, x, y, colour * k, cov, wrap);
        }
}

// A filled soft disc.
void Dot(Image& img, Grey* cover, P2 c, float radius, Rgb colour, bool wrap, Rgb centre = {-1, 0, 0}) {
    const float r = radius + 1.0f;
    for (int y = static_cast<int>(std::floor(c.y - r)); y <= static_cast<int>(std::ceil(c.y + r)); ++y)
        for (int x = static_cast<int>(std::floor(c.x - r)); x <= static_cast<int>(std::ceil(c.x + r)); ++x) {
            const float d = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y);
            const float cov = Clamp01(radius - d + 0.5f);
            if (cov <= 0) continue;
            Rgb col = colour;
            // A negative red, as in the default argument, marks that no centre colour was given.
            // Otherwise the blend from the centre is complete at 70% of the radius, which leaves a
            // plain rim.
            if (centre.r >= 0) col = Mix(centre, colour, Smoothstep(0.0f, radius * 0.7f, d));
            Put(img, cover, x, y, col, cov, wrap);
        }
}

Rgb Ramp3(Rgb a, Rgb b, Rgb c, float t) {
    // The middle colour is reached at 0.5: t = 0.25 lies halfway from a to b, and 0.75 halfway
    // from b to c.
    t = Clamp01(t);
    return t < 0.5f ? Mix(a, b, t * 2) : Mix(b, c, t * 2 - 1);
}

}  // namespace

// ---------------------------------------------------------------- ground

SoilLook Strewn(SoilLook look, float dots, Rgb dotA, Rgb dotB, float dotSize) {
    // Works on a by-value copy, so the caller's look stays as it was and can serve as the base of
    // several variants.
    look.dots = dots;
    look.dotA = dotA;
    look.dotB = dotB;
    look.dotSize = dotSize;
    return look;
}

// Layers are laid from the bottom up: mottled base, patches, fine grain and pebbles in the
// per-pixel pass, then strokes, then dots. The stamped layers have to follow the tile, because
// they blend with the colours already there.
Image PaintSoil(int size, uint32_t seed, const SoilLook& look) {
    // A larger patchAmount lowers the threshold and spreads the patches: 0.1 lets them fade in
    // between noise values 0.25 and 0.5.
    const float thr = 0.35f - look.patchAmount;
    Image img = PaintTile(size, [&](float u, float v) {
        const float n1 = TN(u, v, 4, seed), n2 = TN(u, v, 16, seed + 1, 3);
        Rgb c = Mix(look.dark, look.light, Clamp01(0.5f + 0.6f * n1 + 0.3f * n2));
        const float m = Smoothstep(thr, thr + 0.25f, TN(u, v, 3, seed + 2));
        c = Mix(c, look.patch * (0.75f + 0.5f * Unit01(TN(u, v, 24, seed + 3, 3))), m);
        c = c * (0.86f + 0.28f * ValueNoise(u * 128, v * 128, seed + 4, 128));
        if (look.pebbles > 0) {
            const CellSample w = Worley(u * 12, v * 12, seed + 5, 12);
            // Presence, radius and tone are derived from the cell's id alone, so the pixels of one
            // cell agree on its pebble.
            if (HashUnit(w.id) < look.pebbles) {
                const float r = 0.28f + 0.12f * HashUnit(Hash(w.id));
                const float in = Smoothstep(r, r - 0.06f, w.distance);
                const float tone = 0.8f + 0.4f * HashUnit(Hash(w.id + 7));
                c = Mix(c, look.pebble * tone * (1.1f - 0.5f * w.distance / r), in);
                // A soft shadow on the far side.
                c = c * (1 - 0.25f * Smoothstep(r + 0.1f, r, w.distance) * (1 - in));
            }
        }
        return c;
    });
    Rng rng(seed + 6);
    const float s = static_cast<float>(size);
    for (int k = 0; k < look.strokes; ++k) {
        // A braced list is evaluated left to right, so x is drawn before y; in a plain function
        // call that order would be open.
        const P2 a{rng.Unit() * s, rng.Unit() * s};
        const float ang = look.strokeAngle + (rng.Unit() * 2 - 1) * look.strokeSpread;
        const float len = look.strokeLength * (0.6f + 0.8f * rng.Unit());
        const P2 b{a.x + std::cos(ang) * len, a.y + std::sin(ang) * len};
        const Rgb c = Mix(look.strokeDark, look.strokeLight, rng.Unit());
        Line(img, nullptr, a, b, look.strokeWidth * (0.8f + 0.4f * rng.Unit()), c, 0.85f, true);
    }
    // The density counts in thousands for the whole tile, whatever its size: 0.25 gives 250 dots.
    // A larger tile with the same look is therefore strewn more thinly.
    const int dots = static_cast<int>(look.dots * 1000);
    for (int k = 0; k < dots; ++k) {
        const P2 c{rng.Unit() * s, rng.Unit() * s};
        const Rgb col = Mix(look.dotA, look.dotB, rng.Unit() < 0.5f ? 0.0f : 1.0f) * (0.85f + 0.3f * rng.Unit());
        Dot(img, nullptr, c, look.dotSize * (0.7f + 0.6f * rng.Unit()), col, true, col * 1.25f);
    }
    return img;
}

// The slabs are the cells of a cellular noise, and their lines of contact become the cracks.
Image PaintRock(int size, uint32_t seed, Rgb dark, Rgb light, Rgb lichen, float lichenAmount) {
    return PaintTile(size, [&](float u, float v) {
        const CellSample w = Worley(u * 5, v * 5, seed, 5);
        // The nearest and second nearest cell points are equally far away on a border, so a
        // difference near zero marks a crack. Brightness drops to 0.45 there and recovers by 0.09.
        const float crack = Smoothstep(0.0f, 0.09f, w.second - w.distance);
        const float tone = 0.85f + 0.3f * HashUnit(w.id);
        Rgb c = Mix(dark, light, Clamp01(0.5f + 0.5f * TN(u, v, 6, seed + 1) + 0.25f * TN(u, v, 24, seed + 2, 3)));
        c = c * tone * (0.45f + 0.55f * crack);
        // Light catching the upper edges of the slabs.
        c = c * (1 + 0.18f * Smoothstep(0.2f, 0.5f, w.distance) * (1 - w.distance));
        // Two masks are multiplied: the coarse one sets where lichen grows, and the fine one
        // breaks it into specks. An amount of 0.2 starts the coarse mask at 0.35 and fills it at
        // 0.55.
        const float m = Smoothstep(0.55f - lichenAmount, 0.75f - lichenAmount, TN(u, v, 10, seed + 3, 3)) *
                        Smoothstep(0.3f, 0.6f, ValueNoise(u * 64, v * 64, seed + 4, 64));
        // Stops at 75%, so that cracks and slab tones still show through.
        c = Mix(c, lichen, m * 0.75f);
        return c * (0.9f + 0.2f * ValueNoise(u * 256, v * 256, seed + 5, 256));
    });
}

Image PaintLeafLitter(int size, uint32_t seed) {
    SoilLook soil;
    soil.dark = Rgb8(34, 24, 16);
    soil.light = Rgb8(70, 52, 34);
    soil.patch = Rgb8(52, 60, 28);
    soil.patchAmount = 0.1f;
    // No strokes are wanted beneath the leaves; the fields not set here keep the defaults of
    // SoilLook.
    soil.strokes = 0;
    Image img = PaintSoil(size, seed, soil);
    // Stays clear of seed to seed + 6, which PaintSoil has used for its own layers.
    Rng rng(seed + 11);
    const Rgb colours[5] = {Rgb8(112, 62, 30), Rgb8(92, 48, 24), Rgb8(124, 92, 44), Rgb8(80, 56, 32),
                            Rgb8(104, 96, 50)};
    const float s = static_cast<float>(size);
    for (int k = 0; k < 900; ++k) {
        const P2 c{rng.Unit() * s, rng.Unit() * s};
        const float len = 9 + 9 * rng.Unit();
        const Rgb col = colours[rng.Below(5)] * (0.6f + 0.5f * rng.Unit());
        Leaf(img, nullptr, c, rng.Unit() * 2 * kPi, len, len * 0.55f, col, true);
    }
    return img;
}

Image PaintWater(int size, uint32_t seed) {
    return PaintTile(size, [&](float u, float v) {
        // The warp repeats across the tile as well, so shifting u by it bends the ripples without
        // opening a seam.
        const float warp = 0.6f * FbmXY(u * 3, v * 3, seed, 3, 3, 3);
        // One minus the magnitude peaks where the noise crosses zero, which draws thin lines.
        // Twelve cells down against four across stretch them sideways.
        const float ripple = 1.0f - std::fabs(FbmXY(u * 4 + warp, v * 12, seed + 1, 4, 4, 12));
        // The high power keeps only the crests: 0.9 becomes about 0.48, but 0.5 less than 0.01.
        const float glint = std::pow(Clamp01(ripple), 7.0f);
        const float deep = Unit01(TN(u, v, 3, seed + 2));
        Rgb c = Mix(Rgb8(6, 18, 30), Rgb8(14, 34, 46), deep);
        c = c + Rgb8(55, 85, 100) * glint;
        const float spark = Smoothstep(0.93f, 0.99f, ValueNoise(u * 96, v * 96, seed + 3, 96)) * glint;
        return c + Rgb8(90, 100, 100) * spark;
    });
}

Image PaintGlowGrass(int size, uint32_t seed, Rgb base, Rgb glint) {
    Image img = PaintTile(size, [&](float u, float v) {
        const float n = 0.5f + 0.35f * TN(u, v, 4, seed) + 0.15f * TN(u, v, 16, seed + 1, 3);
        return base * (0.85f + 0.3f * n);
    });
    Rng rng(seed + 2);
    const float s = static_cast<float>(size);
    for (int k = 0; k < 500; ++k) {
        const P2 a{rng.Unit() * s, rng.Unit() * s};
        // Rows run downward, so minus a quarter turn points up; the blades lean at most 0.45
        // radians to either side.
        const float ang = -kPi / 2 + (rng.Unit() - 0.5f) * 0.9f;
        const float len = 6 + 8 * rng.Unit();
        Line(img, nullptr, a, {a.x + std::cos(ang) * len, a.y + std::sin(ang) * len}, 1.2f,
             Mix(base, glint, 0.3f + 0.4f * rng.Unit()), 0.5f, true);
    }
    // Dots come last so that no blade crosses a glowing speck.
    for (int k = 0; k < 160; ++k)
        Dot(img, nullptr, {rng.Unit() * s, rng.Unit() * s}, 1.2f + rng.Unit(), glint, true, glint * 1.2f);
    return img;
}

// ---------------------------------------------------------------- sky

Image PaintSkyDome(uint32_t seed, const SkyLook& look) {
    // Columns are the azimuth round the dome; rows run from the zenith at v = 0 to the horizon at
    // v = 1.
    const int w = 512, h = 512;
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            // The power holds the upper colours longer: halfway down t is only about 0.31, and the
            // middle colour is reached near v = 0.67.
            const float t = std::pow(v, 1.7f);
            Rgb c = Ramp3(look.zenith, look.middle, look.horizon, t);
            // The glow around the sun's azimuth, strongest low down.
            float du = std::fabs(u - look.sunU);
            // Takes the shorter way round, then converts to radians: u = 0.95 and a sun at 0.05
            // are 0.1 of a turn apart, not 0.9. Without it the glow would break at the seam.
            du = std::min(du, 1 - du) * 2 * kPi;
            const float g = std::exp(-du * du / look.glowWidth) * std::pow(v, 2.2f);
            c = c + look.sunGlow * g;
            // High streaks, stretched around the dome, fading at the zenith.
            const float streak = FbmXY(u * 6, v * 10, seed, 5, 6, 0, 0.55f);
            const float wisp = Smoothstep(0.05f, 0.45f, streak) * Smoothstep(0.05f, 0.4f, v) * Smoothstep(1.0f, 0.7f, v);
            c = Mix(c, look.wisp, wisp * look.wispAmount);
            if (look.skylineHeight > 0) {
                // Hills, and treetops on them, their outline wrapping round.
                const float rolls = Clamp01(0.5f + 0.7f * FbmXY(u * 5, 0.5f, seed + 1, 4, 5, 0));
                // With trees the hills take 0.45 to 0.85 of the skyline height, leaving room for
                // the crowns added below; bare hills range from 0.15 to the full height.
                float top = look.skylineHeight * (look.skylineTrees ? 0.45f + 0.4f * rolls : 0.15f + 0.85f * rolls);
                if (look.skylineTrees) {
                    const float trees = 96.0f * u;
                    const float k = trees - std::floor(trees);
                    // The tree's number seeds its height, so the columns of one crown share it.
                    const float tall = 0.5f + 0.5f * HashUnit(Hash(static_cast<int>(std::floor(trees)) % 96, 7, seed + 2));
                    // A tent over each of the 96 slots. It reaches zero about 0.45 from the
                    // middle, which leaves a narrow gap between neighbours.
                    top += look.skylineHeight * 0.35f * tall * std::max(0.0f, 1 - std::fabs(k - 0.5f) * 2.2f);
                }
                // Heights are measured up from the horizon as a fraction of the picture, hence 1 -
                // v.
                const float above = (1 - v) - top;  // > 0 in the sky
                const float edge = Smoothstep(0.0f, 0.8f / h, above);
                // Paler with distance at the top of the hills, darker at the foot.
                const float depth = Clamp01((1 - v) / std::max(top, 1e-3f));
                const Rgb land = Mix(look.skyline, Mix(look.skyline, look.horizon, 0.35f), depth);
                c = Mix(land, c, edge);
            }
            img.At(x, y) = c;
        }
    return img;
}

// The result is multiplied by the amount of cloud, so clear sky comes out black.
Image PaintClouds(int size, uint32_t seed, Rgb lit, Rgb shade, float cover, float softness) {
    return PaintTile(size, [&](float u, float v) {
        const float d = 0.5f + 0.5f * Fbm(u * 4, v * 4, seed, 6, 4, 0.55f);
        // A larger cover lowers the density at which cloud begins: 0.4 starts at 0.6, and softness
        // sets how far the edge takes to fill.
        const float amount = Smoothstep(1 - cover, 1 - cover + softness, d);
        // The same noise, moved slightly, serves as a relief. The seed and the other settings must
        // match those of d, or the difference would no longer be a slope.
        const float d2 = 0.5f + 0.5f * Fbm(u * 4 + 0.02f, v * 4 + 0.03f, seed, 6, 4, 0.55f);
        // Thinner cloud toward the offset means lit: a drop of 0.05 gives 0.5 + 0.3 = 0.8.
        const float light = Clamp01(0.5f + 6.0f * (d - d2));
        return Mix(shade, lit, light) * amount;
    });
}

// ---------------------------------------------------------------- sprites

Image PaintSun(int size, Rgb core, Rgb halo) {
    return PaintSprite(size, [&](float x, float y) {
        const float r = std::hypot(x, y);
        const float disc = Smoothstep(0.27f, 0.21f, r);
        // The exponential alone still leaves about 0.011 at r = 1, enough to hint at the square
        // sprite, so the second factor brings it to zero.
        const float glow = std::exp(-r * 4.5f) * Smoothstep(1.0f, 0.75f, r);
        // The halo gives way as the disc fills in, so the two do not add up to an overbright core.
        return core * disc + halo * glow * (1 - disc);
    });
}

Image PaintFlare(int size, int which, Rgb tint) {
    return PaintSprite(size, [&](float x, float y) {
        const float r = std::hypot(x, y);
        const float fade = Smoothstep(1.0f, 0.85f, r);
        // A bell curve over the radius: 1 at `at`, and about 0.37 one `width` to either side.
        auto ring = [&](float at, float width) { return std::exp(-(r - at) * (r - at) / (width * width)); };
        switch (which) {
        case 1: {  // a thin ring with coloured fringes
            // Red, green and blue peak at slightly different radii, red outermost, which makes the
            // fringes.
            Rgb c{ring(0.78f, 0.05f), ring(0.74f, 0.05f), ring(0.70f, 0.05f)};
            return (c * 0.55f + tint * (0.06f * Smoothstep(0.75f, 0.0f, r))) * fade;
        }
        case 2: {  // a soft hexagon
            const float ax = std::fabs(x), ay = std::fabs(y);
            // Folding into one quadrant leaves two edge directions to test. The larger distance is
            // constant along a hexagon with flat sides above and below and corners left and right.
            const float hex = std::max(ax * 0.866f + ay * 0.5f, ay);
            const float fill = Smoothstep(0.66f, 0.6f, hex);
            const float edge = std::exp(-(hex - 0.62f) * (hex - 0.62f) / 0.0016f);
            return tint * (0.16f * fill + 0.22f * edge) * fade;
        }
        case 3: {  // a small soft disc
            return tint * (0.35f * std::pow(Clamp01(1 - r / 0.7f), 1.5f)) * fade;
        }
        default: {  // a ring round a faint disc
            return tint * (0.3f * ring(0.55f, 0.06f) + 0.12f * Smoothstep(0.5f, 0.0f, r)) * fade;
        }
        }
    });
}

Image PaintSunGlow(int size, Rgb tint, float strength) {
    return PaintSprite(size, [&](float x, float y) {
        const float r = std::hypot(x, y);
        // The corners of the sprite lie beyond r = 1; the clamp keeps the base of the power from
        // going negative and the glow at zero there.
        const float g = std::pow(Clamp01(1 - r), 2.4f);
        return tint * (strength * g);
    });
}

Image PaintSoftLight(int size, Rgb core, Rgb halo, float coreSize) {
    return PaintSprite(size, [&](float x, float y) {
        const float r = std::hypot(x, y);
        const float c = std::exp(-(r * r) / (coreSize * coreSize));
        const float h = std::pow(Clamp01(1 - r), 2.0f);
        // Where the core is strong the halo is held back, so the middle keeps the core's colour.
        return core * c + halo * h * (1 - c);
    });
}

// ---------------------------------------------------------------- objects

Image PaintBark(int size, uint32_t seed, Rgb dark, Rgb light) {
    return PaintTile(size, [&](float u, float v) {
        const float warp = 0.15f * FbmXY(u * 4, v * 2, seed, 3, 4, 2);
        // Eight cells across but two down make features that run along the trunk, and the warp
        // bends them sideways.
        const float ridge = 1 - std::fabs(FbmXY((u + warp) * 8, v * 2, seed + 1, 5, 8, 2));
        const float fissure = Smoothstep(0.55f, 0.85f, ridge);
        const float grain = 0.5f + 0.5f * FbmXY(u * 32, v * 6, seed + 2, 3, 32, 6);
        Rgb c = Mix(dark, light, Clamp01(fissure * 0.8f + grain * 0.3f));
        return c * (0.9f + 0.2f * ValueNoise(u * 128, v * 128, seed + 3, 128));
    });
}

// Quarters are numbered by rows, 0 and 1 above 2 and 3, which must match the placement in
// PaintFoliage. Quarter 1 spans about 0.506 to 0.994 in u.
QuarterUv Quarter(int q) {
    const float u0 = (q % 2) * 0.5f, v0 = (q / 2) * 0.5f;
    // A few pixels inside the quarter, so that filtering does not reach the
    // next one.
    const float inset = 3.0f / 512.0f;
    return {u0 + inset, v0 + inset, u0 + 0.5f - inset, v0 + 0.5f - inset};
}

namespace {

// Paints one shape into the 256 x 256 quarter at (ox, oy).
void PaintQuarter(Image& img, Grey& cover, int ox, int oy, const LeafLook& look) {
    Rng rng(look.seed);
    const float q = 256.0f;
    auto at = [&](float x, float y) { return P2{ox + x, oy + y}; };
    // Each call consumes one random draw, so calling it counts in the sequence like any other
    // draw.
    auto leafColour = [&](float height01, float outer) {
        // Higher and outer leaves catch more light.
        const float k = Clamp01(0.1f + 0.55f * height01 + 0.35f * outer + 0.35f * (rng.Unit() - 0.5f));
        return Mix(look.dark, look.light, k) * look.shadow;
    };
    switch (look.shape) {
    case Leafage::Cluster:
    case Leafage::Blossom:
    case Leafage::Bush: {
        const bool bush = look.shape == Leafage::Bush;
        const bool blossom = look.shape == Leafage::Blossom;
        const P2 centre{128, bush ? 150.0f : 128.0f};
        const float rx = bush ? 118.0f : 110.0f, ry = bush ? 90.0f : 110.0f;
        // Twigs from the middle outward, under the leaves.
        for (int k = 0; k < 6; ++k) {
            const float a = rng.Unit() * 2 * kPi;
            const P2 end{centre.x + std::cos(a) * rx * 0.55f, centre.y + std::sin(a) * ry * 0.55f};
            // Twigs enter the coverage too, so they survive the cut-out where leaves leave a gap.
            Line(img, &cover, at(centre.x, centre.y + 20), at(end.x, end.y), 2.0f, Rgb8(52, 38, 26) * look.shadow, 1, false);
        }
        // Leaves from the back (inner, darker) to the front, thinning out
        // toward a ragged edge with a few gaps inside.
        const int count = bush ? 330 : 260;
        for (int k = 0; k < count; ++k) {
            const float a = rng.Unit() * 2 * kPi;
            // The square root spreads the leaves evenly over the area instead of crowding the
            // middle: a quarter of the way through the loop gives 0.5. It also orders them from
            // the inside out, as the overlap needs.
            const float rr = std::sqrt(static_cast<float>(k) / count) * (0.75f + 0.25f * rng.Unit());
            const float edge = 0.78f + 0.22f * ValueNoise(a * 3.0f, 0.5f, look.seed + 5);
            // A leaf dropped here has drawn just its angle and radius. Changing this limit or the
            // gap test therefore shifts the random sequence for the leaves that follow.
            if (rr > edge) continue;
            const P2 c{centre.x + std::cos(a) * rr * rx, centre.y + std::sin(a) * rr * ry};
            // Gaps come from noise about 26 pixels wide, so neighbouring leaves vanish together;
            // the outer ring is spared to keep the silhouette.
            if (ValueNoise(c.x / 26, c.y / 26, look.seed + 9) < 0.22f && rr < 0.8f) continue;
            const float height01 = 1 - (c.y - (centre.y - ry)) / (2 * ry);
            const float len = (bush ? 17.0f : 24.0f) * (0.8f + 0.45f * rng.Unit());
            const float ang = a + (rng.Unit() - 0.5f) * 1.4f;
            Leaf(img, &cover, at(c.x, c.y), ang, len, len * 0.48f, leafColour(height01, rr), false);
            // The draw is made for Blossom only, so a Cluster with the same seed parts from it
            // after the first painted leaf.
            if (blossom && rng.Unit() < 0.6f) {
                const Rgb petal = Mix(look.accent, Rgb{1, 1, 1}, 0.45f * rng.Unit()) * look.shadow;
                const P2 b{c.x + (rng.Unit() - 0.5f) * 10, c.y + (rng.Unit() - 0.5f) * 10};
                for (int p = 0; p < 5; ++p) {
                    const float pa = p * 2 * kPi / 5 + rng.Unit();
                    Dot(img, &cover, at(b.x + std::cos(pa) * 3.8f, b.y + std::sin(pa) * 3.8f), 3.2f, petal, false);
                }
                Dot(img, &cover, at(b.x, b.y), 1.8f, Rgb8(250, 220, 120) * look.shadow, false);
            }
        }
        break;
    }
    case Leafage::Frond: {
        // Stem along the middle from the base (left) to the tip (right).
        const float y = 128;
        Line(img, &cover, at(4, y), at(250, y), 4.0f, Rgb8(60, 44, 30) * look.shadow, 1, false);
        for (float s = 4; s < 248; s += 2.2f) {
            const float t = s / 250;
            // Needles shorten from about 100 pixels to 30 toward the tip; over the first 8% they
            // grow from almost nothing, which rounds the base.
            const float reach = (100 - 70 * t) * (0.85f + 0.3f * rng.Unit()) * (t < 0.08f ? t / 0.08f : 1.0f);
            for (int side = -1; side <= 1; side += 2) {
                const float ang = side * (0.75f + 0.35f * rng.Unit());
                const P2 a = at(s, y + side * 2.0f);
                // The forward part is halved, so needles stand out more steeply than their angle
                // says.
                const P2 b = at(s + std::cos(ang) * reach * 0.5f, y + std::sin(ang) * reach);
                // The side above the stem gets the lighter mix, as if lit from above.
                const float light = side < 0 ? 0.65f : 0.35f;
                Line(img, &cover, a, b, 2.3f, Mix(look.dark, look.light, Clamp01(light + 0.3f * (rng.Unit() - 0.5f) + 0.2f * t)) * look.shadow,
                     1, false);
            }
        }
        break;
    }
    case Leafage::Fern: {
        const float y = 128;
        Line(img, &cover, at(4, y), at(250, y - 10), 3.0f, Mix(look.dark, look.light, 0.3f) * look.shadow, 1, false);
        for (float s = 14; s < 246; s += 9) {
            const float t = s / 250;
            // The sine peaks at about t = 0.41, giving some 95 pixels there, and the added 8 keeps
            // the last pinnae from vanishing.
            const float len = 110 * std::sin(kPi * (0.15f + 0.85f * t)) * (1 - 0.5f * t) + 8;
            for (int side = -1; side <= 1; side += 2) {
                const float ang = side * (1.25f - 0.3f * t);
                // Follows the stem, which climbs 10 pixels from base to tip.
                const P2 base{s, y - 10 * t};
                // Leaflets along the pinna.
                for (float k = 0.12f; k < 1.0f; k += 0.14f) {
                    // Sets seven leaflets on a pinna, shrinking outward from about 13 pixels to 2.
                    const P2 c{base.x + std::cos(ang) * len * 0.5f * k + 6 * k, base.y + std::sin(ang) * len * 0.5f * k};
                    Leaf(img, &cover, at(c.x, c.y), ang + side * 0.5f, 13 * (1.1f - k), 6 * (1.1f - k),
                         Mix(look.dark, look.light, Clamp01(0.4f + 0.4f * (1 - k) + 0.2f * (rng.Unit() - 0.5f))) * look.shadow,
                         false);
                }
            }
        }
        break;
    }
    case Leafage::Reeds: {
        for (int k = 0; k < 34; ++k) {
            const float x = 12 + rng.Unit() * 232;
            const float top = 8 + rng.Unit() * 70;
            const float lean = (rng.Unit() - 0.5f) * 50;
            P2 prev = at(x, q - 2);
            const int steps = 10;
            for (int s = 1; s <= steps; ++s) {
                const float t = static_cast<float>(s) / steps;
                // The lean grows with the square of t, so a reed leaves the ground upright and
                // bends near its top.
                const P2 p = at(x + lean * t * t, q - 2 - (q - 2 - top) * t);
                Line(img, &cover, prev, p, 4.5f * (1 - 0.7f * t), Mix(look.dark, look.light, 0.3f + 0.5f * t * rng.Unit()) * look.shadow, 1,
                     false);
                prev = p;
            }
            if (rng.Unit() < 0.4f) {
                const P2 head = at(x + lean * 0.8f, top + 30);
                Line(img, &cover, head, {head.x + lean * 0.05f, head.y + 24}, 7.0f, look.accent * look.shadow, 1, false);
            }
        }
        break;
    }
    case Leafage::Flowers: {
        for (int k = 0; k < 26; ++k) {
            const float x = 16 + rng.Unit() * 224;
            const float top = 40 + rng.Unit() * 120;
            const float lean = (rng.Unit() - 0.5f) * 40;
            const P2 head = at(x + lean, top);
            // Stem, leaf, petals and centre are painted in this order because each must cover the
            // one before it.
            Line(img, &cover, at(x, q - 2), head, 2.6f, Mix(look.dark, look.light, 0.4f) * look.shadow, 1, false);
            // A couple of leaves on the stem.
            Leaf(img, &cover, at(x + lean * 0.3f + 6, q - 40), -0.6f, 26, 9, look.dark * look.shadow, false);
            // Heads in the accent colour, some paler, some turned to gold.
            const float hue = rng.Unit();
            // About six heads in ten take the accent, two the gold and two white.
            const Rgb tone = hue < 0.6f ? look.accent : (hue < 0.8f ? Rgb8(250, 214, 90) : Rgb{1, 1, 1});
            const Rgb petal = Mix(tone, Rgb{1, 1, 1}, 0.3f * rng.Unit()) * look.shadow;
            const float r = 11 + 7 * rng.Unit();
            for (int p = 0; p < 6; ++p) {
                const float pa = p * kPi / 3 + rng.Unit() * 0.3f;
                // Petals are r long and centred 0.55 r out, so they start almost at the middle of
                // the head and end just past r.
                Leaf(img, &cover, {head.x + std::cos(pa) * r * 0.55f, head.y + std::sin(pa) * r * 0.55f}, pa, r, r * 0.55f, petal,
                     false);
            }
            Dot(img, &cover, head, r * 0.28f, Rgb8(250, 200, 70) * look.shadow, false);
        }
        // Grass blades around the stems.
        for (int k = 0; k < 90; ++k) {
            const float x = 6 + rng.Unit() * 244;
            const float len = 30 + rng.Unit() * 70;
            const float ang = -kPi / 2 + (rng.Unit() - 0.5f) * 0.8f;
            Line(img, &cover, at(x, q - 2), at(x + std::cos(ang) * len, q - 2 + std::sin(ang) * len), 2.2f,
                 Mix(look.dark, look.light, rng.Unit()) * look.shadow, 1, false);
        }
        break;
    }
    }
}

}  // namespace

// Needs four looks, in the numbering of Quarter. Colour and coverage are painted together, after
// which only colour is changed.
Atlas PaintFoliage(const LeafLook quarters[4], Rgb background) {
    Atlas atlas{Image(512, 512, background), Grey(512, 512, 0.0f)};
    for (int q = 0; q < 4; ++q) PaintQuarter(atlas.colour, atlas.coverage, (q % 2) * 256, (q / 2) * 256, quarters[q]);
    // Uncovered pixels take the colour of the covered ones nearby, so that
    // filtering at the cut-out's edge does not bring in the background.
    Image spread = atlas.colour;
    Grey weight(512, 512, 0.0f);
    for (size_t k = 0; k < weight.Values().size(); ++k) {
        const float w = atlas.coverage.Values()[k] >= 0.5f ? 1.0f : 0.0f;
        weight.Values()[k] = w;
        // Clearing the uncovered pixels before the blur and dividing by the equally blurred weight
        // afterwards gives an average of leaf colours alone. With a quarter of the neighbourhood
        // covered, the sum is a quarter as bright and the weight 0.25, which restores the full
        // colour. Both blurs must use the same radius and edge mode.
        spread.Values()[k] = atlas.colour.Values()[k] * w;
    }
    Blur(spread, 6, Edge::Clamp);
    Blur(weight, 6, Edge::Clamp);
    for (size_t k = 0; k < weight.Values().size(); ++k) {
        if (atlas.coverage.Values()[k] >= 0.5f) continue;
        const float w = weight.Values()[k];
        // Far from any leaf the weight is close to zero, and dividing by it would blow up rounding
        // noise.
        atlas.colour.Values()[k] = w > 1e-3f ? spread.Values()[k] * (1.0f / w) : background;
    }
    return atlas;
}

Image PaintGlowSpecks(int size, uint32_t seed, Rgb tint) {
    Image img = PaintSprite(size, [&](float x, float y) {
        const float r = std::hypot(x, y);
        return tint * (0.35f * std::pow(Clamp01(1 - r), 2.5f));
    });
    Rng rng(seed);
    const float s = static_cast<float>(size);
    for (int k = 0; k < 26; ++k) {
        // The square root scatters the sparks evenly over a disc of 60% of the sprite's radius.
        const float a = rng.Unit() * 2 * kPi, r = std::sqrt(rng.Unit()) * 0.6f;
        const P2 c{s * 0.5f * (1 + r * std::cos(a)), s * 0.5f * (1 + r * std::sin(a))};
        const float rad = s * (0.012f + 0.02f * rng.Unit());
        const Rgb spark = Mix(tint, Rgb{1, 1, 1}, 0.6f);
        // Four radii out the falloff is below a hundred-thousandth, so the edge of this box cannot
        // be seen.
        for (int y = static_cast<int>(c.y - rad * 4); y <= static_cast<int>(c.y + rad * 4); ++y)
            for (int x = static_cast<int>(c.x - rad * 4); x <= static_cast<int>(c.x + rad * 4); ++x) {
                // Keeps the sparks off the outermost pixels, so that no light is cut at the
                // border.
                if (x < 1 || y < 1 || x >= size - 1 || y >= size - 1) continue;
                const float d = std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) / rad;
                img.At(x, y) = img.At(x, y) + spark * (0.9f * std::exp(-d * d * 0.8f));
            }
    }
    return img;
}

// Uses the quarter layout of Quarter, with colours 0 and 1 in the upper row. An odd size leaves
// its last row and column without an orb, because the half is rounded down.
Image PaintOrbs(int size, const Rgb colours[4]) {
    Image img(size, size);
    const int half = size / 2;
    for (int q = 0; q < 4; ++q) {
        const Image one = PaintSoftLight(half, Mix(colours[q], Rgb{1, 1, 1}, 0.6f), colours[q], 0.22f);
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x) img.At((q % 2) * half + x, (q / 2) * half + y) = one.At(x, y);
    }
    return img;
}

}  // namespace content::worlds
