// The film look's vignette, the loading console's background and the two
// surfaces of the lit outline letters.
#include <algorithm>
#include <cmath>

#include "content/Noise.h"
#include "content/Pictures.h"
#include "content/Shapes.h"

namespace content {

namespace {

constexpr int kSize = 512;

// Signed distance to a rounded rectangle centred at the origin.
float RoundedBox(float x, float y, float hx, float hy, float r) {
    float qx = std::fabs(x) - hx + r, qy = std::fabs(y) - hy + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Px(int i) { return static_cast<float>(i) + 0.5f; }

}  // namespace

Image PaintVignette(const Fonts&) {
    // Multiplied over every frame: pure white in the middle, so the show's
    // colours pass untouched, darkening softly toward the corners, with the
    // slightly irregular edge of a projector's film gate and a few hairs.
    Image img(kSize, kSize);
    Grey hairs(kSize, kSize);
    Rng rng(7001);
    for (int i = 0; i < 9; ++i) {
        // Hairs caught near the gate: thin curls close to an edge.
        int side = rng.Below(4);
        float along = rng.Range(0.1f, 0.9f) * kSize;
        float inset = rng.Range(4.0f, 22.0f);
        Vec2 start = side == 0   ? Vec2{along, inset}
                     : side == 1 ? Vec2{along, kSize - inset}
                     : side == 2 ? Vec2{inset, along}
                                 : Vec2{kSize - inset, along};
        std::vector<Vec2> pts{start};
        float angle = rng.Range(0.0f, 6.283f);
        for (int k = 0; k < 6; ++k) {
            angle += rng.Range(-1.2f, 1.2f);
            Vec2 p = pts.back();
            pts.push_back({p.x + std::cos(angle) * 9.0f, p.y + std::sin(angle) * 9.0f});
        }
        Stroke(hairs, Smooth(pts, false, 8), 1.0f, 0.4f, rng.Range(0.12f, 0.25f));
    }
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float X = (2 * u - 1) * (4.0f / 3.0f), Y = 2 * v - 1;  // screen units, 4:3
            // A squarish falloff, like the light of a projector's gate: the
            // white middle is then close to a rectangle, which the show
            // leaves out of the layer altogether.
            float ex = std::fabs(X / 1.4f), ey = std::fabs(Y / 1.06f);
            float r = std::sqrt(std::sqrt(ex * ex * ex * ex + ey * ey * ey * ey));
            float vignette = 1.0f - 0.8f * std::pow(Smoothstep(0.78f, 1.15f, r), 1.4f);
            float wobble = Fbm(u * 6, v * 6, 7002, 3) * 0.012f;
            float gate = RoundedBox(X, Y, 1.305f, 0.968f, 0.1f) + wobble;
            float outside = Smoothstep(-0.012f, 0.018f, gate);
            float value = vignette * (1.0f - 0.6f * outside);
            // Faint blotches of old emulsion in the dark border only.
            float border = Smoothstep(0.75f, 1.3f, r);
            value *= 1.0f - border * 0.12f * (0.5f + 0.5f * Fbm(u * 9, v * 9, 7003, 4));
            value *= 1.0f - hairs.At(x, y) * Smoothstep(0.8f, 1.0f, r);  // only where the light falls off
            // Dark tones lean a little warm, like a print.
            float warm = 1.0f - value;
            img.At(x, y) = {value, value * (1 - 0.03f * warm), value * (1 - 0.08f * warm)};
        }
    return img;
}

Image PaintConsole(const Fonts&) {
    // Behind 40 lines of orange-lit letters: dark brushed blue-grey metal,
    // fine scanlines, a large faint moon on the right, heavy vignette.
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float brushed = Fbm(u * 3, v * 90, 8001, 4) * 0.5f + Fbm(u * 12, v * 12, 8002, 5) * 0.5f;
            Rgb base = Mix(Rgb8(14, 16, 24), Rgb8(34, 38, 52), 0.5f + 0.6f * brushed);
            // Moon: a big pale disc, low contrast, cut by a darker crescent.
            float dx = (u - 0.78f) * (4.0f / 3.0f), dy = v - 0.36f;
            float d = std::sqrt(dx * dx + dy * dy);
            float disc = 1.0f - Smoothstep(0.255f, 0.265f, d);
            float sx = dx + 0.13f, sy = dy + 0.05f;
            float shadow = 1.0f - Smoothstep(0.22f, 0.26f, std::sqrt(sx * sx + sy * sy));
            float crater = 0.5f + 0.5f * Fbm(u * 14, v * 14, 8003, 4);
            float moon = disc * (1.0f - 0.85f * shadow) * (0.7f + 0.3f * crater);
            float halo = std::exp(-std::max(0.0f, d - 0.26f) * 9.0f) * 0.35f * (1.0f - disc);
            base = base + Rgb8(60, 70, 96) * (moon * 0.55f) + Rgb8(30, 38, 60) * halo;
            // Scanlines and a thin frame line near the edges.
            float scan = (y % 3 == 0) ? 0.82f : 1.0f;
            float X = (2 * u - 1) * (4.0f / 3.0f), Y = 2 * v - 1;
            float frame = std::fabs(RoundedBox(X, Y, 1.26f, 0.9f, 0.06f));
            float line = (1.0f - Smoothstep(0.002f, 0.007f, frame)) * 0.35f;
            float r = std::sqrt(X * X / 2.2f + Y * Y / 1.3f);
            float vignette = 1.0f - 0.65f * Smoothstep(0.4f, 1.2f, r);
            Rgb c = base * (scan * vignette) + Rgb8(80, 96, 130) * line;
            img.At(x, y) = c;
        }
    return img;
}

Image PaintFontSurface(const Fonts&) {
    // Molten metal: bright fiery veins over hot orange, tiling once per
    // letter (the texture repeats every unit of the outline glyphs).
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float wx = Fbm(u * 3, v * 3, 9001, 4, 3) * 0.35f;
            float wy = Fbm(u * 3 + 5.2f, v * 3 + 1.3f, 9002, 4, 3) * 0.35f;
            float veins = RidgedFbm((u + wx) * 4, (v + wy) * 4, 9003, 5, 4);
            float heat = 0.5f + 0.5f * Fbm(u * 2, v * 2, 9004, 3, 2);
            float t = Clamp01(0.25f + 0.55f * heat + 0.6f * std::pow(veins, 3.0f));
            Rgb c;
            if (t < 0.5f)
                c = Mix(Rgb8(176, 70, 18), Rgb8(244, 140, 40), t / 0.5f);
            else
                c = Mix(Rgb8(244, 140, 40), Rgb8(255, 240, 180), (t - 0.5f) / 0.5f);
            float grainy = 1.0f + 0.06f * GradientNoise(u * 128, v * 128, 9005, 128);
            img.At(x, y) = c * grainy;
        }
    return img;
}

Image PaintGlyphGlow(const Fonts&) {
    // Green digital glow for the falling glyphs: a lit phosphor cell grid
    // with scanlines over a soft green gradient, tiling once per letter.
    Image img(kSize, kSize);
    const int cells = 16;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float glow = 0.6f + 0.4f * Fbm(u * 2, v * 2, 10001, 3, 2);
            int cx = x * cells / kSize, cy = y * cells / kSize;
            float cellU = u * cells - static_cast<float>(cx), cellV = v * cells - static_cast<float>(cy);
            float lit = HashUnit(Hash(cx, cy, 10002));
            float pulse = lit > 0.55f ? (lit - 0.55f) / 0.45f : 0.0f;
            float dotShape = 1.0f - Smoothstep(0.28f, 0.42f,
                                                std::max(std::fabs(cellU - 0.5f), std::fabs(cellV - 0.5f)));
            float scan = 0.75f + 0.25f * std::cos(v * 6.2832f * 64);
            float level = glow * (0.45f + 0.35f * dotShape * (0.4f + pulse)) * scan;
            Rgb c = Mix(Rgb8(10, 90, 30), Rgb8(90, 255, 120), Clamp01(level));
            c = c + Rgb8(200, 255, 210) * (0.35f * pulse * dotShape);
            img.At(x, y) = c;
        }
    return img;
}

}  // namespace content
