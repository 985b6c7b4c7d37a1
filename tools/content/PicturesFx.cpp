// Effect textures: the spirit's skin, the metaball maps, the heaven light,
// the sky tunnel and the room behind the memory inset.
#include <algorithm>
#include <cmath>

#include "content/Noise.h"
#include "content/Pictures.h"
#include "content/Shapes.h"

namespace content {

namespace {

constexpr int kSize = 512;
constexpr float kPi = 3.14159265f;

float Px(int i) { return static_cast<float>(i) + 0.5f; }

Rgb Ramp(const Rgb* stops, int count, float t) {
    t = Clamp01(t) * static_cast<float>(count - 1);
    int i = std::min(count - 2, static_cast<int>(t));
    return Mix(stops[i], stops[i + 1], t - static_cast<float>(i));
}

// Brightest-first glow added over a picture: blurred highlights.
void Bloom(Image& img, float threshold, float radius, float strength, Edge edge) {
    Image glow(img.Width(), img.Height());
    for (size_t i = 0; i < img.Values().size(); ++i) {
        Rgb c = img.Values()[i];
        float l = Luma(c);
        glow.Values()[i] = l > threshold ? c * ((l - threshold) / (1 - threshold + 1e-3f)) : Rgb{};
    }
    Blur(glow, radius, edge);
    for (size_t i = 0; i < img.Values().size(); ++i) img.Values()[i] = img.Values()[i] + glow.Values()[i] * strength;
}

}  // namespace

Image PaintSpiritSkin(const Fonts&) {
    // Bright pale-cyan wisps on black, tiling: domain-warped ridged noise.
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float wx = Fbm(u * 3, v * 3, 11001, 4, 3) * 0.35f;
            float wy = Fbm(u * 3 + 3.1f, v * 3 + 7.7f, 11002, 4, 3) * 0.35f;
            float r = RidgedFbm((u + wx) * 5, (v + wy) * 5, 11003, 5, 5);
            float wisps = std::pow(Clamp01(r), 5.0f);
            float haze = 0.5f + 0.5f * Fbm(u * 4, v * 4, 11004, 3, 4);
            float level = wisps * 1.4f + haze * haze * 0.12f;
            Rgb c = Mix(Rgb8(40, 90, 200), Rgb8(235, 250, 255), Clamp01(level * 1.1f)) * Clamp01(level);
            img.At(x, y) = c;
        }
    Bloom(img, 0.5f, 10, 0.6f, Edge::Wrap);
    return img;
}

namespace {

Image MetaballColours() {
    // A chrome reflection map: sky, bright horizon, dark ground line and warm
    // earth, repeated in liquid wavy bands; tiling.
    static const Rgb kStops[] = {Rgb8(10, 14, 40),   Rgb8(40, 80, 170),  Rgb8(150, 200, 255),
                                 Rgb8(255, 255, 255), Rgb8(30, 24, 30),   Rgb8(150, 80, 30),
                                 Rgb8(250, 180, 90),  Rgb8(60, 30, 20),   Rgb8(10, 14, 40)};
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float warp = Fbm(u * 2, v * 2, 12001, 4, 2);
            float warp2 = Fbm(u * 4 + 1.7f, v * 4, 12002, 3, 4);
            float band = v * 2 + u + warp * 0.55f + warp2 * 0.15f;  // periodic in u and v
            float t = band - std::floor(band);
            Rgb c = Ramp(kStops, 9, t);
            float spec = std::pow(Clamp01(0.5f + 0.5f * GradientNoise(u * 6, v * 6, 12003, 6)), 8.0f);
            img.At(x, y) = c + Rgb{1, 1, 1} * (spec * 1.5f);
        }
    Blur(img, 1.5f, Edge::Wrap);
    return img;
}

}  // namespace

Image PaintMetaball(const Fonts&) { return MetaballColours(); }

Image PaintMetaballGrey(const Fonts&) {
    Image img = MetaballColours();
    for (Rgb& c : img.Values()) {
        float l = Clamp01(Luma(c) * 1.15f);
        c = {l, l, l};
    }
    return img;
}

Image PaintHeavenLight(const Fonts&) {
    // Light rays bursting from a hot centre, tiling (the light shape repeats
    // it many times over its surface). It is multiplied over the frame, so
    // it stays bright: near-white with a pale golden warmth between the
    // rays (about 0.8 to 0.9), the rays and the core pure white. The shape
    // reads as a luminous, faintly gilded veil over the sky.
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float dx = u - 0.5f, dy = v - 0.5f;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = std::atan2(dy, dx) / (2 * kPi) + 0.5f;  // 0..1 around
            float rays = 0.5f + 0.5f * Fbm(a * 24, r * 1.5f, 13001, 3, 24);
            rays = std::pow(Clamp01(rays), 2.2f);
            float fine = 0.5f + 0.5f * Fbm(a * 90, r * 3, 13002, 2, 90);
            float core = std::exp(-r * 9.0f);
            float light = Clamp01(rays * 1.6f * (0.7f + 0.3f * fine) + core);
            // Warm gold in the gaps, white in the rays.
            Rgb gap = Mix(Rgb8(250, 226, 178), Rgb8(255, 240, 206), fine);
            img.At(x, y) = Mix(gap, Rgb8(255, 255, 255), Smoothstep(0.1f, 0.75f, light));
        }
    MakeTileable(img);
    return img;
}

namespace {

float CloudField(float u, float v, uint32_t seed) {
    // Bands stretched along the tunnel (v runs along it), tiling.
    float warp = Fbm(u * 2, v * 2, seed + 1, 3, 2) * 0.25f;
    float n = FbmXY((u + warp) * 4, v * 2, seed, 6, 4, 2, 0.55f);
    float bands = std::sin((u + warp) * 2 * kPi * 3) * 0.25f;
    return n + bands;
}

}  // namespace

Image PaintTunnelSky(const Fonts&) {
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float f = CloudField(u, v, 14001);
            float shade = CloudField(u + 0.012f, v + 0.02f, 14001);  // lit from one side
            float cloud = Smoothstep(-0.05f, 0.45f, f);
            float depth = 0.5f + 0.5f * Fbm(u * 3, v * 3, 14002, 3, 3);
            Rgb sky = Mix(Rgb8(40, 100, 215), Rgb8(110, 170, 250), depth);
            Rgb white = Mix(Rgb8(250, 252, 255), Rgb8(170, 190, 225), Clamp01((shade - f) * 6 + 0.35f));
            img.At(x, y) = Mix(sky, white, cloud);
        }
    return img;
}

Image PaintTunnelGlow(const Fonts&) {
    // The echo layers add twenty copies of this: faint cloud highlights on
    // black, so the sum is a soft bright haze rather than a white-out.
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float f = CloudField(u, v, 14001);
            float cloud = Smoothstep(0.0f, 0.6f, f);
            float level = cloud * cloud * 0.22f;
            img.At(x, y) = Rgb8(170, 205, 255) * level;
        }
    Blur(img, 4, Edge::Wrap);
    return img;
}

Image PaintRoom(const Fonts&) {
    // A warm bedroom remembered: one-point perspective, a table lamp on the
    // left, a night window with the moon on the back wall, floorboards and a
    // rug, softened like a memory.
    Image img(kSize, kSize);
    const float vpx = 0.47f, vpy = 0.46f;                 // vanishing point
    const float L = -0.24f, R = 0.21f, T = -0.25f, B = 0.17f;  // back wall, relative
    const float lampX = L + 0.1f, lampY = B - 0.118f, lampZ = 0.6f;
    Grey lampShade(kSize, kSize);
    {
        // The lamp shade: a trapezoid on its projected position.
        float z = lampZ, px = vpx + lampX / z, py = vpy + lampY / z;
        float s = kSize;
        std::vector<Vec2> shade{{(px - 0.03f) * s, (py - 0.035f) * s}, {(px + 0.03f) * s, (py - 0.035f) * s},
                                {(px + 0.05f) * s, (py + 0.02f) * s}, {(px - 0.05f) * s, (py + 0.02f) * s}};
        FillPolygon(lampShade, shade);
    }
    // Furniture as boxes in the room (x right, y down, z into the room):
    // the bedside table under the lamp and a bed along the right wall.
    struct Box {
        float x0, x1, y0, y1, z0, z1;
        int kind;  // 0 table, 1 bed
    };
    const Box boxes[] = {{lampX - 0.04f, lampX + 0.04f, B - 0.1f, B, lampZ - 0.04f, lampZ + 0.04f, 0},
                         {R - 0.17f, R, B - 0.07f, B, 0.38f, 0.8f, 1},
                         {R - 0.17f, R, B - 0.16f, B, 0.8f, 0.84f, 1}};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float dx = Px(x) / kSize - vpx, dy = Px(y) / kSize - vpy;
            // First surface hit along the ray (camera at the origin, back wall at depth 1).
            float z = 1.0f;
            int surface = 0;  // 0 back, 1 floor, 2 ceiling, 3 left, 4 right
            auto consider = [&](float depth, int s) {
                if (depth > 0 && depth < z) {
                    z = depth;
                    surface = s;
                }
            };
            if (dy > 0) consider(B / dy, 1);
            if (dy < 0) consider(T / dy, 2);
            if (dx < 0) consider(L / dx, 3);
            if (dx > 0) consider(R / dx, 4);
            // Nearest furniture box in front of the walls (slab test, ray (dx, dy, 1)).
            int hitBox = -1, hitFace = 0;
            for (int k = 0; k < 3; ++k) {
                const Box& bx = boxes[k];
                float t0 = bx.z0, t1 = bx.z1;
                int face = 2;
                auto slab = [&](float d, float lo, float hi, int axis) {
                    if (std::fabs(d) < 1e-6f) return lo <= 0 && 0 <= hi;
                    float a = lo / d, b = hi / d;
                    if (a > b) std::swap(a, b);
                    if (a > t0) {
                        t0 = a;
                        face = axis;
                    }
                    t1 = std::min(t1, b);
                    return true;
                };
                if (!slab(dx, bx.x0, bx.x1, 0) || !slab(dy, bx.y0, bx.y1, 1)) continue;
                if (t0 <= t1 && t0 > 0 && t0 < z) {
                    z = t0;
                    hitBox = k;
                    hitFace = face;
                }
            }
            float X = dx * z, Y = dy * z;
            Rgb base;
            switch (surface) {
                case 0: {  // wallpaper: soft stripes and a faint pattern
                    float stripe = 0.5f + 0.5f * std::cos(X * 2 * kPi * 28);
                    base = Mix(Rgb8(150, 92, 60), Rgb8(170, 110, 72), stripe);
                    break;
                }
                case 1: {  // floorboards running into the room
                    float board = X * 14;
                    float id = std::floor(board);
                    float seam = Smoothstep(0.0f, 0.06f, board - id) * Smoothstep(1.0f, 0.94f, board - id);
                    float grain = Fbm(board * 3, z * 40, 15001 + static_cast<uint32_t>(static_cast<int>(id)), 3);
                    float tone = HashUnit(Hash(static_cast<int>(id), 0, 15002));
                    base = Mix(Rgb8(90, 50, 26), Rgb8(130, 76, 38), tone) * (0.8f + 0.2f * grain) * (0.6f + 0.4f * seam);
                    // A deep red rug in the middle of the floor.
                    float rx = (X - (-0.02f)) / 0.12f, rz = (z - 0.62f) / 0.16f;
                    float rr = std::sqrt(rx * rx + rz * rz);
                    float rug = 1.0f - Smoothstep(0.93f, 1.0f, rr);
                    float fringe = Smoothstep(0.72f, 0.76f, rr) * (1 - Smoothstep(0.84f, 0.88f, rr));
                    float weave = 0.85f + 0.15f * Fbm(rx * 6, rz * 6, 15003, 3);
                    Rgb rugColour = Mix(Rgb8(120, 28, 26), Rgb8(200, 150, 70), fringe) * weave;
                    base = Mix(base, rugColour, rug);
                    break;
                }
                case 2:
                    base = Rgb8(120, 84, 60);
                    break;
                case 3:
                case 4: {
                    float stripe = 0.5f + 0.5f * std::cos(z * 2 * kPi * 12);
                    base = Mix(Rgb8(140, 84, 54), Rgb8(160, 100, 66), stripe);
                    break;
                }
            }
            if (hitBox >= 0) {
                if (boxes[hitBox].kind == 0) {
                    base = Rgb8(70, 40, 22) * (hitFace == 1 ? 1.3f : 0.8f);
                } else if (hitFace == 1) {  // the blanket: a soft quilt
                    float qx = (X - boxes[hitBox].x0) * 40, qz = z * 14;
                    float quilt = 0.85f + 0.15f * std::cos(qx * kPi) * std::cos(qz * kPi);
                    base = Mix(Rgb8(190, 170, 140), Rgb8(150, 110, 120), Smoothstep(0.4f, 0.8f, z)) * quilt;
                } else {
                    base = Rgb8(80, 50, 30) * 0.7f;
                }
            }
            // Warm lamp light falling off with distance, cool window light.
            float lx = X - lampX, ly = Y - lampY, lz = z - lampZ;
            float d2 = lx * lx + ly * ly + lz * lz;
            float lamp = 0.05f / (0.03f + d2);
            float wx = X - 0.12f, wy = Y + 0.06f, wz = z - 1.0f;
            float windowLight = 0.015f / (0.03f + wx * wx + wy * wy + wz * wz);
            Rgb light = Rgb8(255, 190, 120) * lamp + Rgb8(90, 120, 200) * windowLight + Rgb8(40, 30, 30);
            Rgb c = base * light;
            // The window on the back wall: night sky, moon, cross bars.
            if (surface == 0 && hitBox < 0) {
                float wu = (X - 0.05f) / 0.13f, wv = (Y + 0.16f) / 0.2f;  // 0..1 inside
                if (wu > 0 && wu < 1 && wv > 0 && wv < 1) {
                    Rgb night = Mix(Rgb8(20, 30, 70), Rgb8(50, 70, 130), wv);
                    float mx = (wu - 0.65f) * 0.65f, my = wv - 0.3f;
                    float moon = 1.0f - Smoothstep(0.085f, 0.1f, std::sqrt(mx * mx + my * my));
                    night = Mix(night, Rgb8(235, 235, 210), moon);
                    float bar = std::min(std::fabs(wu - 0.5f) * 0.13f, std::fabs(wv - 0.5f) * 0.2f);
                    float frame = std::min(std::min(wu, 1 - wu) * 0.13f, std::min(wv, 1 - wv) * 0.2f);
                    float wood = 1.0f - Smoothstep(0.003f, 0.006f, std::min(bar, frame));
                    c = Mix(night, Rgb8(60, 36, 24), wood);
                }
                // A small framed picture left of the window.
                float pu = (X + 0.16f) / 0.1f, pv = (Y + 0.12f) / 0.08f;
                if (pu > 0 && pu < 1 && pv > 0 && pv < 1) {
                    float edge = std::min(std::min(pu, 1 - pu), std::min(pv, 1 - pv));
                    Rgb canvas = Mix(Rgb8(170, 120, 60), Rgb8(60, 80, 90), pv) * (0.5f + lamp * 0.5f);
                    c = edge < 0.1f ? Rgb8(90, 60, 20) * (0.4f + lamp * 0.5f) : canvas;
                }
            }
            c = Mix(c, Rgb8(255, 214, 150), lampShade.At(x, y));
            img.At(x, y) = c;
        }
    // Lamp glow and the soft focus of a memory.
    Bloom(img, 0.55f, 18, 0.9f, Edge::Clamp);
    Blur(img, 1.2f, Edge::Clamp);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float dx = Px(x) / kSize - 0.5f, dy = Px(y) / kSize - 0.5f;
            float vignette = 1.0f - 0.6f * Smoothstep(0.3f, 0.75f, std::sqrt(dx * dx + dy * dy));
            img.At(x, y) = img.At(x, y) * vignette;
        }
    return img;
}

}  // namespace content
