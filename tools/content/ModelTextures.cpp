// Textures of the characters: the body atlas (clothes, skin and face laid
// out as the body's texture coordinates expect) and the hair.
#include <algorithm>
#include <cmath>
#include <functional>

#include "content/ModelBody.h"
#include "content/Noise.h"

namespace content::models {

namespace {

constexpr int kAtlasSize = 512;

// Paints a region; f gets the local coordinates (0..1 across the region,
// u around the part with the front at 0.5, v along it) and the pixel.
void PaintRegion(Image& img, UvRect r, const std::function<Rgb(float, float, int, int)>& f) {
    const int w = img.Width(), h = img.Height();
    // A few pixels of gutter so that mipmaps do not bleed the neighbours in.
    int x0 = std::max(0, static_cast<int>(r.u0 * w) - 3), x1 = std::min(w, static_cast<int>(r.u1 * w) + 3);
    int y0 = std::max(0, static_cast<int>(r.v0 * h) - 3), y1 = std::min(h, static_cast<int>(r.v1 * h) + 3);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float u = ((x + 0.5f) / w - r.u0) / (r.u1 - r.u0);
            float v = ((y + 0.5f) / h - r.v0) / (r.v1 - r.v0);
            img.At(x, y) = f(std::clamp(u, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f), x, y);
        }
}

float Gauss(float x, float s) { return std::exp(-(x * x) / (s * s)); }
float Ellipse(float du, float dv, float ru, float rv) {
    float d = std::sqrt((du / ru) * (du / ru) + (dv / rv) * (dv / rv));
    return Smoothstep(1.0f, 0.8f, d);
}

// Cloth: a little weave and soft creases.
Rgb Cloth(Rgb base, int x, int y, uint32_t seed, float creases) {
    float weave = 0.04f * (ValueNoise(x * 0.9f, y * 0.9f, seed) - 0.5f);
    float crease = creases * Fbm(x / 40.0f, y / 90.0f, seed + 7, 3);
    float k = 1 + weave + crease;
    return base * k;
}

Rgb SkinTone(Rgb base, int x, int y, uint32_t seed) {
    float n = 0.035f * Fbm(x / 18.0f, y / 18.0f, seed, 3);
    return base * (1 + n);
}

}  // namespace

Image PaintBodyAtlas(Figure figure) {
    const bool girl = figure == Figure::Girl;
    Image img(kAtlasSize, kAtlasSize, Rgb8(60, 50, 45));
    const Rgb skin = girl ? Rgb8(234, 192, 164) : Rgb8(214, 168, 134);
    const Rgb dress = Rgb8(132, 24, 38);
    const Rgb shirt = Rgb8(196, 200, 208);
    const Rgb trousers = Rgb8(46, 50, 64);
    const Rgb shoes = girl ? Rgb8(52, 26, 22) : Rgb8(34, 26, 22);
    const Rgb hairColour = girl ? Rgb8(84, 40, 22) : Rgb8(46, 32, 24);
    const uint32_t seed = girl ? 101 : 202;

    // Torso: v 0 at the neck base, 1 at the crotch; u 0.5 is the front.
    PaintRegion(img, atlas::kTorso, [&](float u, float v, int x, int y) {
        float d = std::fabs(u - 0.5f);  // 0 front .. 0.5 back
        if (girl) {
            float neckline = 0.2f - 0.1f * Smoothstep(0.02f, 0.14f, d);
            if (v < neckline) return SkinTone(skin, x, y, seed);
            Rgb c = Cloth(dress, x, y, seed, 0.08f);
            float edge = Smoothstep(neckline + 0.02f, neckline, v);
            c = Mix(c, dress * 0.6f, edge);
            // A dark sash at the waist.
            if (std::fabs(v - 0.42f) < 0.03f) c = c * 0.55f;
            return c;
        }
        // Shirt with an open collar and buttons, belt, trousers.
        float collar = 0.16f - 1.2f * d;
        if (v < collar && d < 0.1f) return SkinTone(skin, x, y, seed) * 0.95f;
        if (v > 0.74f) return Cloth(trousers, x, y, seed, 0.1f);
        if (v > 0.69f) return Rgb8(36, 26, 20) * (std::fabs(d) < 0.015f ? 2.2f : 1.0f);
        Rgb c = Cloth(shirt, x, y, seed, 0.1f);
        if (v < collar + 0.03f && d < 0.13f) c = c * 0.82f;   // collar edge
        if (d < 0.006f) c = c * 0.85f;                          // placket
        float bv = std::fmod(v * 10.0f, 1.0f);
        if (d < 0.01f && std::fabs(bv - 0.5f) < 0.08f && v > 0.15f) c = Rgb8(230, 230, 225);
        return c;
    });

    // Legs: v 0 at the hip, 1 at the ankle.
    PaintRegion(img, atlas::kLegs, [&](float u, float v, int x, int y) {
        if (girl) {
            Rgb c = SkinTone(skin, x, y, seed + 3);
            float knee = Gauss(v - 0.48f, 0.05f) * Gauss(u - 0.5f, 0.12f);
            return c * (1 - 0.08f * knee);
        }
        Rgb c = Cloth(trousers, x, y, seed + 3, 0.12f);
        if (std::fabs(u - 0.5f) < 0.01f) c = c * 1.25f;  // crease
        if (v > 0.95f) c = c * 0.8f;
        return c;
    });

    // Arms: v 0 at the shoulder, 1 at the wrist.
    PaintRegion(img, atlas::kArms, [&](float u, float v, int x, int y) {
        (void)u;
        if (girl) return SkinTone(skin, x, y, seed + 5);
        if (v > 0.9f) return Cloth(shirt, x, y, seed + 5, 0.05f) * 0.85f;  // cuff
        return Cloth(shirt, x, y, seed + 5, 0.12f);
    });

    // Head: u around (face at 0.5), v from the crown (0) to under the chin (1).
    const float eyeV = 0.485f, browV = 0.425f, noseV = 0.58f, mouthV = 0.655f;
    PaintRegion(img, atlas::kHead, [&](float u, float v, int x, int y) {
        float du = u - 0.5f;
        // Crown and back of the head: hair colour, so any gap reads as hair.
        if (v < 0.3f || std::fabs(du) > 0.24f) return hairColour * (0.8f + 0.3f * ValueNoise(x * 0.3f, y * 0.05f, 7));
        Rgb c = SkinTone(skin, x, y, seed + 11);
        float ad = std::fabs(du);
        // Cheeks.
        float cheek = Gauss(ad - 0.065f, 0.03f) * Gauss(v - 0.58f, 0.04f);
        c = Mix(c, girl ? Rgb8(226, 140, 130) : Rgb8(200, 130, 110), 0.35f * cheek);
        // Eye sockets shade, whites, irises, lids.
        float socket = Gauss(ad - 0.066f, 0.04f) * Gauss(v - eyeV, 0.035f);
        c = c * (1 - 0.18f * socket);
        float eyeWhite = Ellipse(ad - 0.066f, v - eyeV, 0.026f, 0.014f);
        c = Mix(c, Rgb8(235, 232, 226), eyeWhite);
        float iris = Ellipse(ad - 0.064f, v - eyeV, 0.011f, 0.013f);
        c = Mix(c, girl ? Rgb8(60, 90, 60) : Rgb8(60, 70, 90), iris);
        float pupil = Ellipse(ad - 0.064f, v - eyeV, 0.005f, 0.006f);
        c = Mix(c, Rgb8(12, 10, 10), pupil);
        float lid = Ellipse(ad - 0.066f, v - (eyeV - 0.012f), 0.03f, 0.006f) * (girl ? 1.0f : 0.6f);
        c = Mix(c, Rgb8(30, 20, 20), lid);
        // Brows.
        float brow = Ellipse(ad - 0.068f, v - browV + 0.006f * std::cos((ad - 0.068f) * 40), 0.034f,
                             girl ? 0.005f : 0.008f);
        c = Mix(c, hairColour * 0.7f, 0.9f * brow);
        // Nose shading and nostrils.
        c = c * (1 - 0.1f * Gauss(ad - 0.02f, 0.012f) * Gauss(v - 0.55f, 0.04f));
        c = Mix(c, Rgb8(90, 50, 40), 0.7f * Ellipse(ad - 0.012f, v - noseV, 0.007f, 0.005f));
        // Mouth.
        float lips = Ellipse(du, v - mouthV, girl ? 0.04f : 0.042f, girl ? 0.012f : 0.008f);
        c = Mix(c, girl ? Rgb8(176, 62, 72) : Rgb8(150, 90, 80), lips);
        c = Mix(c, Rgb8(70, 30, 30), Ellipse(du, v - mouthV, 0.04f, 0.0025f));
        // Stubble and jaw shadow for the man.
        if (!girl) c = c * (1 - 0.12f * Smoothstep(0.62f, 0.75f, v) * (0.7f + 0.3f * ValueNoise(x * 1.3f, y * 1.3f, 9)));
        // Under the chin.
        c = c * (1 - 0.25f * Smoothstep(0.8f, 0.95f, v));
        return c;
    });

    PaintRegion(img, atlas::kHands, [&](float, float v, int x, int y) {
        return SkinTone(skin, x, y, seed + 13) * (1 - 0.08f * v);
    });
    PaintRegion(img, atlas::kShoes, [&](float u, float v, int x, int y) {
        Rgb c = shoes * (1 + 0.15f * ValueNoise(x * 0.2f, y * 0.2f, 17));
        // Sole: the ring points away from the top at u = 0 and 1.
        float bottom = std::fabs(u - 0.5f);
        if (bottom > 0.44f) c = c * 0.5f;
        c = c * (1 + 0.35f * Gauss(u - 0.5f, 0.08f) * Gauss(v - 0.6f, 0.2f));  // shine on the toe cap
        return c;
    });
    PaintRegion(img, atlas::kNeck, [&](float, float v, int x, int y) {
        return SkinTone(skin, x, y, seed + 19) * (0.9f + 0.1f * v);
    });
    PaintRegion(img, atlas::kSkirt, [&](float u, float v, int x, int y) {
        float fold = std::sin(7 * 2 * kPi * u + 0.6f);
        Rgb c = Cloth(dress, x, y, seed + 23, 0.05f) * (1 + 0.12f * fold * v);
        if (v > 0.92f) c = c * 0.7f;
        if (v < 0.06f) c = c * 0.55f;  // sash
        return c;
    });
    return img;
}

Image PaintHair(Figure figure) {
    const bool girl = figure == Figure::Girl;
    const Rgb base = girl ? Rgb8(96, 46, 24) : Rgb8(50, 35, 26);
    const int size = 256;
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
            float strands = FbmXY(u * 48, v * 3, girl ? 31 : 37, 4, 48, 3);
            float fine = FbmXY(u * 128, v * 6, 41, 2, 128, 6);
            float sheen = Gauss(v - 0.3f, 0.08f) * (0.5f + 0.5f * strands);
            float k = 0.75f + 0.35f * strands + 0.15f * fine + 0.35f * sheen;
            img.At(x, y) = base * k;
        }
    return img;
}

}  // namespace content::models
