// The artwork: the girl's portrait and its mask, the two ink drawings, the
// closing heart, the castle painting, the group logo and the title picture.
#include <algorithm>
#include <cmath>

#include "content/Noise.h"
#include "content/Pictures.h"
#include "content/Shapes.h"

namespace content {

namespace {

constexpr int kSize = 512;
constexpr float kPi = 3.14159265f;

// Centre of pixel i, not its corner. Divided by the picture size it gives a coordinate strictly
// between 0 and 1: about 0.001 for pixel 0 and 0.999 for pixel 511.
float Px(int i) { return static_cast<float>(i) + 0.5f; }

// Design space of a picture shown at a 4:3 aspect: 400 x 300 units.
const Frame kScreen43{0, 0, kSize / 400.0f, kSize / 300.0f};
// The left half of a picture whose left half fills a 2 x 3 half screen:
// 200 x 300 units.
const Frame kLeftHalf{0, 0, (kSize / 2) / 200.0f, kSize / 300.0f};

// Hand-drawn line: smoothed control points with a slight tremor.
void Ink(Grey& ink, const Frame& f, const std::vector<Vec2>& pts, float w0, float w1, float opacity,
         uint32_t seed, float belly = 0.3f) {
    // Smoothing happens in design units and the result is then mapped to pixels, so the tremor
    // below is measured in pixels and is equally strong along both axes, although the frame
    // stretches them differently.
    std::vector<Vec2> path = Map(f, Smooth(pts, false, 10));
    for (size_t i = 0; i < path.size(); ++i) {
        // Neighbouring points read the noise only 0.15 apart, so they shift almost together and
        // the line wavers instead of looking ragged. The two rows, 0.5 and 7.5, keep the x and y
        // offsets from moving in step. The same seed repeats the same tremor.
        float t = static_cast<float>(i) * 0.15f;
        path[i].x += GradientNoise(t, 0.5f, seed) * 0.6f;
        path[i].y += GradientNoise(t, 7.5f, seed) * 0.6f;
    }
    Stroke(ink, path, w0, w1, opacity, belly);
}

// Gives n + 1 points, so a full sweep ends on the point it began with; Ink smooths its paths as
// open ones and relies on that repeated point to close the ring. Since y grows downward, start =
// pi with sweep = pi is the upper arch: centre (52, 272) with radii 14 and 7 runs from (38, 272)
// over (52, 265) to (66, 272). n must be above zero.
std::vector<Vec2> Ellipse(Vec2 c, float rx, float ry, int n, float start = 0, float sweep = 2 * kPi) {
    std::vector<Vec2> pts;
    for (int i = 0; i <= n; ++i) {
        float a = start + sweep * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
    return pts;
}

// Reflects about the vertical line x = axis; with axis 100, x = 91 becomes 109. The order of the
// points is kept, so a left and a right edge both run from top to bottom and one of them has to be
// walked backwards when they are joined into an outline.
std::vector<Vec2> Mirror(const std::vector<Vec2>& pts, float axis) {
    std::vector<Vec2> out;
    for (Vec2 p : pts) out.push_back({2 * axis - p.x, p.y});
    return out;
}

// Needs at least two points, because the segment index is limited with size() - 2. With five
// points, s = 0.4 gives f = 1.6, which is 60% of the way from point 1 to point 2.
Vec2 AlongPolyline(const std::vector<Vec2>& pts, float s) {
    // Point at fraction s of the control points (by index, smooth enough).
    float f = std::clamp(s, 0.0f, 1.0f) * static_cast<float>(pts.size() - 1);
    // Keeps s = 1 on the last segment: with five points f is 4, i is held at 3 and t becomes 1,
    // which yields the last point without reading past the end.
    size_t i = std::min(pts.size() - 2, static_cast<size_t>(f));
    float t = f - static_cast<float>(i);
    return pts[i] + (pts[i + 1] - pts[i]) * t;
}

// Paper for the ink drawings: near white, faint fibres.
Image Paper(Rgb tint, uint32_t seed) {
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            // The first noise changes five times faster across than down, which draws it out into
            // fine upright fibres; the second is even in both directions and adds soft blotches.
            float fibre = Fbm(u * 40, v * 8, seed, 3) * 0.012f + Fbm(u * 10, v * 10, seed + 1, 3) * 0.01f;
            img.At(x, y) = tint * (0.985f + fibre);
        }
    return img;
}

// Lays wash (soft colour) and ink (dark lines) on paper.
void Compose(Image& paper, const Grey& wash, Rgb washColour, const Grey& ink, Rgb inkColour, uint32_t seed) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            // Varies the strength of the wash so that flat fills look like pigment settling
            // unevenly. Noise of 0 gives a factor of 0.875, and noise of 1 gives the full 1.
            float bleed = 0.75f + 0.25f * (0.5f + 0.5f * Fbm(u * 18, v * 18, seed, 4));
            Rgb c = paper.At(x, y);
            // The wash multiplies the paper, so the fibres stay visible through it, and zero
            // coverage leaves the paper as it was. The ink comes second and replaces the colour,
            // which keeps lines equally dark over washed and bare paper. The clamps hold both
            // weights within 0 to 1.
            c = c * Mix(Rgb{1, 1, 1}, washColour, Clamp01(wash.At(x, y) * bleed));
            c = Mix(c, inkColour, Clamp01(ink.At(x, y)));
            paper.At(x, y) = c;
        }
}

// ---- the girl -------------------------------------------------------------

// Profile of a girl facing left, on the right of the screen, with long hair
// falling down her back (design space 400 x 300, bottom edge cut).
std::vector<Vec2> GirlOutline() {
    // Starts at the crown, goes down the face and chest, and returns up the back. The points at x
    // = 402 and y = 302 lie just outside the 400 x 300 space so that the figure runs off the edges
    // without a gap. The hair polygon in PaintGirl repeats the run up the back, so the two must be
    // changed together.
    return {{322, 55},  {301, 61},  {288, 74},  {283, 90},  {282, 103}, {279, 112}, {271, 123},
            {269, 128}, {276, 131}, {277, 136}, {274, 140}, {278, 144}, {276, 149}, {279, 157},
            {286, 165}, {297, 170}, {304, 178}, {305, 199}, {300, 222}, {285, 242}, {273, 270},
            {266, 302}, {402, 302}, {402, 268}, {390, 240}, {378, 205}, {371, 170}, {368, 130},
            {363, 93},  {351, 68}};
}

// Loose strands lifted by the wind behind her head: thin, wavy, tapering.
std::vector<std::vector<Vec2>> GirlStrands() {
    std::vector<std::vector<Vec2>> strands;
    // The fixed seed makes each call return the same strands. PaintGirl and PaintGirlMask each
    // build their own coverage and match only because of this. The order of the draws, length then
    // drop then phase, is part of the shape: one extra draw changes the strands that follow.
    Rng rng(16010);
    for (int k = 0; k < 11; ++k) {
        float t = static_cast<float>(k) / 10.0f;
        // Roots along the back of the head, from the crown down to the nape.
        Vec2 root{338 + 28 * std::sin(t * 1.4f), 60 + 110 * t};
        float length = rng.Range(34, 62);
        float drop = rng.Range(10, 30) + 20 * t;
        float phase = rng.Range(0, 6.28f);
        std::vector<Vec2> pts;
        for (int i = 0; i <= 6; ++i) {
            float f = static_cast<float>(i) / 6.0f;
            // Every added term is zero at f = 0, so the strand starts exactly at its root. The
            // linear term lifts it first, and the squared drop takes over toward the tip: with
            // drop = 20 the tip ends 14 units below the root, give or take the wave of up to 5.
            pts.push_back({root.x + length * f, root.y - 6 * f + drop * f * f + 5 * std::sin(phase + f * 6) * f});
        }
        strands.push_back(pts);
    }
    return strands;
}

// The body without the loose strands. PaintGirl needs it apart from GirlCoverage, both to light
// the edge of the body alone and to find the strands by subtraction.
Grey GirlBody() {
    Grey cov(kSize, kSize);
    FillPolygon(cov, Map(kScreen43, Smooth(GirlOutline(), true, 10)));
    return cov;
}

// The full silhouette, with the strands stroked into the same layer as the body. It is the one
// source for both the portrait and its mask, so a change of shape belongs here or in the two point
// lists, not in either painter.
Grey GirlCoverage() {
    Grey cov = GirlBody();
    for (const auto& s : GirlStrands()) {
        std::vector<Vec2> path = Map(kScreen43, Smooth(s, false, 12));
        Stroke(cov, path, 3.2f, 0.6f, 1.0f, 0.1f);
    }
    return cov;
}

}  // namespace

Image PaintGirl(const Fonts&) {
    // Dark, moonlit: the silhouette in deep indigo, a cold rim of light along
    // her face from the left, a faint warm glow on the cheek, hair strands
    // catching the light.
    Grey cov = GirlCoverage();
    Grey bodyCov = GirlBody();
    // Marks where the body is coloured as hair instead of skin. The blur after the fill fades the
    // hairline into the face; what it spreads beyond the silhouette is darkened away by the final
    // multiplication with the coverage.
    Grey hair(kSize, kSize);
    FillPolygon(hair, Map(kScreen43, Smooth({{322, 55}, {301, 61}, {290, 72}, {300, 80}, {320, 84},
                                             {336, 110}, {338, 150}, {330, 185}, {336, 240}, {346, 302},
                                             {402, 302}, {402, 268}, {390, 240}, {378, 205}, {371, 170},
                                             {368, 130}, {363, 93}, {351, 68}},
                                            true, 10)));
    Blur(hair, 3, Edge::Clamp);
    Grey rim(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float inside = bodyCov.At(x, y);
            // Reads the body 6 pixels to the left and 3 down. A pixel that is inside while this
            // neighbour is outside lies on an edge facing left, so inside * (1 - left) leaves a
            // narrow band along the face and front and nothing in the interior.
            float left = bodyCov.SampleOr(Px(x) - 6, Px(y) + 3, 0.0f);
            rim.At(x, y) = inside * (1 - left);
        }
    // Blurs a copy, since the sharp rim is still needed for the bright line itself.
    Grey rimGlow = rim;
    Blur(rimGlow, 5, Edge::Clamp);
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float c = cov.At(x, y);
            // Body: deep blue, lighter toward the face.
            float dx = (u - 0.74f) * 1.33f, dy = v - 0.38f;
            // dx is stretched by 1.33 for the 4:3 screen, so the light falls off in a circle as
            // shown. The weight is 1 at the centre, about 0.74 at a distance of 0.1 and about 0.07
            // at 0.3.
            float nearFace = std::exp(-(dx * dx + dy * dy) * 30.0f);
            Rgb body = Mix(Rgb8(8, 9, 22), Rgb8(40, 36, 66), nearFace);
            // Warm cheek light.
            float cx = (u - 0.735f) * 1.33f, cy = v - 0.42f;
            // The same kind of falloff, but far tighter: at a distance of 0.033 only about 37% is
            // left, so the warmth stays a small spot on the cheek.
            body = body + Rgb8(110, 60, 60) * (0.5f * std::exp(-(cx * cx + cy * cy) * 900.0f));
            // Hair: flowing strands, brighter streaks along the fall.
            float h = std::max(hair.At(x, y), cov.At(x, y) - bodyCov.At(x, y));
            // The slow inner noise pushes the x coordinate about, so the streaks bend instead of
            // running straight. With 60 across against 4 down they are thin and long, following
            // the fall of the hair.
            float flow = Fbm(u * 60 + Fbm(u * 3, v * 3, 16001, 3) * 4, v * 4, 16002, 4);
            // The cube keeps most of the hair dark and lets the peaks stand out: flow 0 gives
            // 0.125, flow 0.5 gives about 0.51.
            float strands = std::pow(Clamp01(0.5f + 0.6f * flow), 3.0f);
            Rgb hairColour = Rgb8(14, 14, 30) + Rgb8(70, 90, 150) * (strands * 0.7f);
            body = Mix(body, hairColour, h);
            Rgb colour = body + Rgb8(190, 215, 255) * Clamp01(rim.At(x, y) * 1.3f) +
                         Rgb8(80, 110, 190) * (rimGlow.At(x, y) * 0.8f);
            // Fades to black outside the silhouette. The factor 1.5 brings full brightness at two
            // thirds coverage, and half coverage gives 0.75, so thin strands and soft edges do not
            // sink into the dark.
            img.At(x, y) = colour * Clamp01(c * 1.5f);
        }
    // The closed eye: a lit lash line.
    Grey lash(kSize, kSize);
    // Drawn on its own layer and added after the silhouette has been applied, so it acts as light
    // on the finished face. The coverage no longer limits it, so its points must stay inside the
    // outline.
    Ink(lash, kScreen43, {{288, 104}, {292, 107}, {297, 107}}, 2.2f, 1.0f, 0.8f, 16003, 0.0f);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) img.At(x, y) = img.At(x, y) + Rgb8(150, 170, 220) * lash.At(x, y);
    return img;
}

Image PaintGirlMask(const Fonts&) {
    // Black where the portrait is opaque, white elsewhere.
    Grey cov = GirlCoverage();
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The straight inverse of the coverage, without the portrait's brightening: half
            // coverage becomes mid grey.
            float v = 1.0f - cov.At(x, y);
            img.At(x, y) = {v, v, v};
        }
    return img;
}

// ---- ink drawings ---------------------------------------------------------

namespace {

// Both edges must run from the shoulder to the tip and end on the same point, because feathers
// join equal fractions of the two and the fill goes out along one and back along the other. The
// function takes seed, seed + 1, seed + 11 to 24 and seed + 41 to 54 for its lines; callers keep
// their wings 100 apart so that no two lines share a tremor.
void Wing(Grey& ink, Grey& wash, const std::vector<Vec2>& leading, const std::vector<Vec2>& trailing,
          uint32_t seed) {
    Ink(ink, kLeftHalf, leading, 3.2f, 1.6f, 0.95f, seed, 0.3f);
    Ink(ink, kLeftHalf, trailing, 1.8f, 1.2f, 0.75f, seed + 1, 0.1f);
    std::vector<Vec2> outline = leading;
    for (auto it = trailing.rbegin(); it != trailing.rend(); ++it) outline.push_back(*it);
    Grey fill(kSize, kSize);
    FillPolygon(fill, Map(kLeftHalf, Smooth(outline, true, 8)));
    Blur(fill, 2, Edge::Clamp);
    // The maximum, not a sum, so overlapping washes keep the stronger tone and do not build up
    // into dark patches. The other fills in the two ink drawings follow the same rule.
    for (size_t i = 0; i < fill.Values().size(); ++i)
        wash.Values()[i] = std::max(wash.Values()[i], fill.Values()[i] * 0.55f);
    // Feathers: long flight feathers from the leading edge to the trailing
    // edge, shorter coverts over their roots.
    const int kFeathers = 15;
    // Starts at 1 and stops before kFeathers because s = 0 is the shoulder and s = 1 the tip,
    // where the two edges meet and a feather would have no length.
    for (int k = 1; k < kFeathers; ++k) {
        float s = static_cast<float>(k) / kFeathers;
        Vec2 a = AlongPolyline(leading, s), b = AlongPolyline(trailing, s);
        // Bows the feather sideways by 6% of its length, at right angles to it. On the angel's
        // left wing k = 6 runs from (62, 65.6) to (48, 176); the plain middle (55, 120.8) moves to
        // about (61.6, 121.6).
        Vec2 mid = a + (b - a) * 0.5f + Vec2{(b.y - a.y) * 0.06f, -(b.x - a.x) * 0.06f};
        Ink(ink, kLeftHalf, {a, mid, b}, 1.4f, 0.4f, 0.7f, seed + 10 + static_cast<uint32_t>(k), 0.2f);
        // The covert ends 32% of the way down this feather but starts half a step further along
        // the leading edge, so coverts lie slanted between the feather roots. For the last k the
        // start is 14.5 / 15, still short of the tip.
        Vec2 c = a + (b - a) * 0.32f;
        Vec2 a2 = AlongPolyline(leading, s + 0.5f / kFeathers);
        Ink(ink, kLeftHalf, {a2, a2 + (c - a2) * 0.5f + Vec2{1.5f, 0}, c}, 1.1f, 0.3f, 0.5f,
            seed + 40 + static_cast<uint32_t>(k), 0.3f);
    }
}

}  // namespace

Image PaintAngel(const Fonts&) {
    // An angel in dark ink on white, in the left half (the half the scene
    // shows): wings raised, hands joined, halo, long robe; grey-blue wash.
    Grey ink(kSize, kSize), wash(kSize, kSize);
    // Coordinates are in the 200-unit half, so x = 100 is its middle and the axis for each Mirror
    // call. The drawing stays left of pixel 256, and the right half of the picture remains bare
    // paper.
    std::vector<Vec2> leadL{{91, 100}, {74, 80}, {54, 56}, {34, 34}, {20, 22}};
    std::vector<Vec2> trailL{{88, 122}, {72, 180}, {48, 176}, {30, 140}, {18, 90}, {20, 22}};
    Wing(ink, wash, leadL, trailL, 17001);
    Wing(ink, wash, Mirror(leadL, 100), Mirror(trailL, 100), 17101);
    // Robe and its wash.
    std::vector<Vec2> robeL{{93, 96}, {85, 122}, {79, 170}, {71, 220}, {62, 262}};
    std::vector<Vec2> robeR = Mirror(robeL, 100);
    std::vector<Vec2> hem{{62, 262}, {80, 267}, {100, 262}, {120, 268}, {138, 262}};
    // The outline goes down the left side, along the hem and back up the right side. The hem
    // begins at the end of robeL, (62, 262), and finishes at its mirror image, (138, 262); keep
    // these equal or the drawn lines come apart at the corners.
    std::vector<Vec2> robe = robeL;
    for (Vec2 p : hem) robe.push_back(p);
    for (auto it = robeR.rbegin(); it != robeR.rend(); ++it) robe.push_back(*it);
    Grey robeFill(kSize, kSize);
    FillPolygon(robeFill, Map(kLeftHalf, Smooth(robe, true, 8)));
    Blur(robeFill, 2, Edge::Clamp);
    // Lighter than the wings at 0.55, so where the robe overlaps them the tone of the wing
    // remains.
    for (size_t i = 0; i < robeFill.Values().size(); ++i)
        wash.Values()[i] = std::max(wash.Values()[i], robeFill.Values()[i] * 0.35f);
    Ink(ink, kLeftHalf, robeL, 2.6f, 1.8f, 0.95f, 17201);
    Ink(ink, kLeftHalf, robeR, 2.6f, 1.8f, 0.95f, 17202);
    Ink(ink, kLeftHalf, hem, 2.0f, 2.0f, 0.9f, 17203);
    Ink(ink, kLeftHalf, {{96, 130}, {93, 190}, {87, 256}}, 1.4f, 0.6f, 0.6f, 17204);
    Ink(ink, kLeftHalf, {{104, 130}, {108, 190}, {113, 257}}, 1.4f, 0.6f, 0.6f, 17205);
    Ink(ink, kLeftHalf, {{100, 140}, {101, 200}, {100, 260}}, 1.2f, 0.5f, 0.5f, 17206);
    Ink(ink, kLeftHalf, {{86, 150}, {80, 205}, {72, 255}}, 1.0f, 0.4f, 0.45f, 17207);
    Ink(ink, kLeftHalf, {{114, 150}, {120, 205}, {128, 255}}, 1.0f, 0.4f, 0.45f, 17208);
    // Sleeves meeting at the joined hands.
    Ink(ink, kLeftHalf, {{90, 101}, {85, 114}, {90, 124}, {98, 126}}, 2.2f, 1.4f, 0.9f, 17209);
    Ink(ink, kLeftHalf, {{110, 101}, {115, 114}, {110, 124}, {102, 126}}, 2.2f, 1.4f, 0.9f, 17210);
    Ink(ink, kLeftHalf, {{97, 125}, {100, 113}, {103, 125}}, 1.3f, 1.0f, 0.9f, 17211);
    // Head, hair, halo.
    Ink(ink, kLeftHalf, Ellipse({100, 79}, 10, 11.5f, 24), 1.8f, 1.8f, 0.95f, 17212, 0.0f);
    Ink(ink, kLeftHalf, {{92, 72}, {88, 86}, {89, 101}}, 1.6f, 0.6f, 0.8f, 17213);
    Ink(ink, kLeftHalf, {{108, 72}, {112, 86}, {111, 101}}, 1.6f, 0.6f, 0.8f, 17214);
    Ink(ink, kLeftHalf, {{93, 70}, {100, 67}, {107, 70}}, 1.4f, 1.0f, 0.7f, 17215);
    Ink(ink, kLeftHalf, {{96, 80}, {98, 80}}, 1.3f, 1.3f, 0.7f, 17216, 0.0f);
    Ink(ink, kLeftHalf, {{102, 80}, {104, 80}}, 1.3f, 1.3f, 0.7f, 17217, 0.0f);
    Ink(ink, kLeftHalf, Ellipse({100, 60}, 15, 4.5f, 30), 1.5f, 1.5f, 0.85f, 17218, 0.0f);
    // Clouds under the feet.
    for (int k = 0; k < 5; ++k) {
        // Five arches 24 units apart and 28 wide, so neighbours overlap by 4. The odd ones sit 4
        // units lower, which breaks up the row.
        float cx = 52 + 24.0f * static_cast<float>(k), cy = 272 + 4.0f * static_cast<float>(k % 2);
        Ink(ink, kLeftHalf, Ellipse({cx, cy}, 14, 7, 14, kPi, kPi), 1.6f, 1.0f, 0.7f,
            17220 + static_cast<uint32_t>(k), 0.0f);
    }
    Ink(ink, kLeftHalf, {{36, 280}, {80, 283}, {130, 281}, {166, 279}}, 1.2f, 0.6f, 0.5f, 17230);
    Image img = Paper({1.0f, 0.99f, 0.97f}, 17002);
    // Until this call the drawing exists only as two coverage layers. Strokes and washes must be
    // finished before it, because later changes to them would not reach the picture.
    Compose(img, wash, Rgb8(150, 160, 185), ink, Rgb8(26, 22, 30), 17003);
    return img;
}

Image PaintSkyFigure(const Fonts&) {
    // A woman floating in the sky, arms open, hair and dress streaming to the
    // right, among swirling clouds and birds; dark blue ink, pale blue wash.
    Grey ink(kSize, kSize), wash(kSize, kSize);
    // Dress.
    std::vector<Vec2> dressL{{93, 101}, {88, 140}, {92, 188}, {110, 236}, {140, 274}};
    std::vector<Vec2> dressR{{107, 101}, {113, 138}, {124, 178}, {150, 218}, {178, 248}};
    std::vector<Vec2> hem{{140, 274}, {152, 264}, {162, 270}, {170, 256}, {178, 248}};
    // Joined like the angel's robe: down the left edge, along the hem, back up the right edge. The
    // hem shares its end points (140, 274) and (178, 248) with the two edges.
    std::vector<Vec2> dress = dressL;
    for (Vec2 p : hem) dress.push_back(p);
    for (auto it = dressR.rbegin(); it != dressR.rend(); ++it) dress.push_back(*it);
    Grey fill(kSize, kSize);
    FillPolygon(fill, Map(kLeftHalf, Smooth(dress, true, 8)));
    Blur(fill, 2, Edge::Clamp);
    for (size_t i = 0; i < fill.Values().size(); ++i) wash.Values()[i] = std::max(wash.Values()[i], fill.Values()[i] * 0.4f);
    Ink(ink, kLeftHalf, dressL, 2.6f, 1.6f, 0.95f, 18001);
    Ink(ink, kLeftHalf, dressR, 2.6f, 1.6f, 0.95f, 18002);
    Ink(ink, kLeftHalf, hem, 1.8f, 1.4f, 0.9f, 18003);
    Ink(ink, kLeftHalf, {{99, 130}, {104, 180}, {124, 230}, {152, 262}}, 1.2f, 0.5f, 0.6f, 18004);
    Ink(ink, kLeftHalf, {{106, 140}, {116, 185}, {140, 225}, {166, 250}}, 1.1f, 0.4f, 0.5f, 18005);
    // Arms spread wide.
    Ink(ink, kLeftHalf, {{92, 102}, {70, 98}, {48, 92}, {28, 84}}, 2.4f, 1.2f, 0.95f, 18006);
    Ink(ink, kLeftHalf, {{92, 110}, {70, 106}, {48, 99}, {29, 90}}, 1.8f, 1.0f, 0.85f, 18007);
    Ink(ink, kLeftHalf, {{108, 102}, {132, 94}, {154, 84}, {174, 72}}, 2.4f, 1.2f, 0.95f, 18008);
    Ink(ink, kLeftHalf, {{108, 110}, {132, 101}, {155, 91}, {175, 78}}, 1.8f, 1.0f, 0.85f, 18009);
    Ink(ink, kLeftHalf, Ellipse({25, 87}, 4, 3.5f, 12), 1.4f, 1.4f, 0.9f, 18010, 0.0f);
    Ink(ink, kLeftHalf, Ellipse({178, 74}, 4, 3.5f, 12), 1.4f, 1.4f, 0.9f, 18011, 0.0f);
    // Head turned up, hair streaming.
    Ink(ink, kLeftHalf, Ellipse({99, 82}, 9.5f, 11, 24), 1.8f, 1.8f, 0.95f, 18012, 0.0f);
    Ink(ink, kLeftHalf, {{97, 93}, {97, 101}}, 1.6f, 1.6f, 0.9f, 18013, 0.0f);
    Ink(ink, kLeftHalf, {{103, 93}, {104, 101}}, 1.6f, 1.6f, 0.9f, 18014, 0.0f);
    {
        // The hair has its own generator, so changing the number of locks does not move the birds,
        // which draw from another one further down.
        Rng hairRng(18019);
        for (int k = 0; k < 9; ++k) {
            float t = static_cast<float>(k) / 8.0f;
            Vec2 root{96 + 10 * t, 72 + 12 * t};
            float length = hairRng.Range(55, 95);
            float phase = hairRng.Range(0, 6.28f);
            float drop = hairRng.Range(-8, 14);
            std::vector<Vec2> pts;
            for (int i = 0; i <= 6; ++i) {
                float f = static_cast<float>(i) / 6.0f;
                // The middle term lifts the lock by at most 2.5 units, halfway along, and the wave
                // grows from nothing at the root to 6 units at the tip, so the hair stays fixed to
                // the head while its ends flutter.
                pts.push_back({root.x + length * f, root.y + drop * f - 10 * f * (1 - f) + 6 * std::sin(phase + f * 6) * f});
            }
            Ink(ink, kLeftHalf, pts, hairRng.Range(1.2f, 2.0f), 0.3f, 0.8f, 18020 + static_cast<uint32_t>(k), 0.2f);
        }
    }
    // Swirling clouds.
    auto spiral = [&](Vec2 c, float r, float turns, uint32_t seed) {
        std::vector<Vec2> pts;
        for (int i = 0; i <= 40; ++i) {
            float t = static_cast<float>(i) / 40.0f;
            float a = t * turns * 2 * kPi;
            // The radius shrinks steadily to 15% of r while the angle goes round: r = 26 ends at
            // 3.9. The y radius is further reduced to 70%, which flattens the swirl.
            float rr = r * (1 - 0.85f * t);
            pts.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a) * 0.7f});
        }
        Ink(ink, kLeftHalf, pts, 2.2f, 0.6f, 0.75f, seed, 0.1f);
        Grey w(kSize, kSize);
        // FillEllipse is given pixels here, so the centre goes through the frame and each radius
        // is scaled by hand. For r = 26 this is about 37 by 35 pixels, a little beyond the drawn
        // line, so the blurred tint surrounds the swirl.
        FillEllipse(w, kLeftHalf(c), r * kLeftHalf.sx * 1.1f, r * 0.8f * kLeftHalf.sy);
        Blur(w, 8, Edge::Clamp);
        for (size_t i = 0; i < w.Values().size(); ++i) wash.Values()[i] = std::max(wash.Values()[i], w.Values()[i] * 0.3f);
    };
    spiral({40, 210}, 26, 1.6f, 18040);
    spiral({150, 30}, 20, 1.4f, 18041);
    spiral({60, 30}, 12, 1.2f, 18042);
    for (int k = 0; k < 6; ++k) {
        // Arches 40 wide at a spacing of 36 form a closed bank along the bottom, with heights
        // stepping through 292, 286 and 280.
        float cx = 10 + 36.0f * static_cast<float>(k), cy = 292 - 6.0f * static_cast<float>(k % 3);
        Ink(ink, kLeftHalf, Ellipse({cx, cy}, 20, 11, 16, kPi, kPi), 1.8f, 1.0f, 0.7f,
            18050 + static_cast<uint32_t>(k), 0.0f);
    }
    // Birds.
    Rng rng(18060);
    for (int k = 0; k < 5; ++k) {
        Vec2 b{rng.Range(20, 180), rng.Range(120, 170)};
        // The first two birds go up near the top of the sky. Their lower height has already been
        // drawn and is replaced, so they take one more number than the others, and the limit of 2
        // affects where later birds land.
        if (k < 2) b.y = rng.Range(10, 50);
        float s = rng.Range(3, 6);
        // The two wings meet at b with the same width of 0.8 and widen to 1.2 at the tips, so they
        // read as one stroke.
        Ink(ink, kLeftHalf, {{b.x - s, b.y - s * 0.4f}, {b.x - s * 0.4f, b.y - s * 0.5f}, b}, 1.2f, 0.8f, 0.85f,
            18070 + static_cast<uint32_t>(k), 0.0f);
        Ink(ink, kLeftHalf, {b, {b.x + s * 0.4f, b.y - s * 0.5f}, {b.x + s, b.y - s * 0.4f}}, 0.8f, 1.2f, 0.85f,
            18080 + static_cast<uint32_t>(k), 0.0f);
    }
    Image img = Paper({0.99f, 0.995f, 1.0f}, 18090);
    Compose(img, wash, Rgb8(150, 180, 225), ink, Rgb8(20, 28, 60), 18091);
    return img;
}

// ---- the closing heart ------------------------------------------------------

Image PaintEndWindow(const Fonts&) {
    // A white heart-shaped window in a dark, softly glowing border: the last
    // picture recedes into it.
    std::vector<Vec2> heart;
    for (int i = 0; i < 240; ++i) {
        float t = 2 * kPi * static_cast<float>(i) / 240.0f;
        float s = std::sin(t);
        float x = 16 * s * s * s;
        // The minus sign in the next line turns the curve upright, as picture y grows downward. At
        // t = 0 the sum is 5, which puts the notch at 104; at t = pi it is -17, which puts the
        // point at about 271. The 240 points are dense enough to fill without smoothing.
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        heart.push_back({200 + x * 7.6f, 142 - y * 7.6f});
    }
    Grey cov(kSize, kSize);
    FillPolygon(cov, Map(kScreen43, heart));
    // Both blurs start from the sharp heart: the narrow one shapes the edge of the window and the
    // wide one spreads the glow over the border.
    Grey soft = cov;
    Blur(soft, 14, Edge::Clamp);
    Grey halo = cov;
    Blur(halo, 40, Edge::Clamp);
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            float texture = 0.5f + 0.5f * Fbm(u * 5, v * 5, 19001, 5);
            Rgb border = Mix(Rgb8(14, 6, 12), Rgb8(44, 16, 28), texture);
            // On a straight stretch of the outline the blurred value is about 0.5, which gives
            // only about 0.29 here. The white therefore begins slightly inside the heart.
            float inside = Smoothstep(0.25f, 0.95f, soft.At(x, y));
            Rgb glow = Rgb8(200, 90, 110) * (halo.At(x, y) * 0.5f);
            Rgb c = Mix(border + glow, Rgb{1, 1, 1}, inside);
            // Rose tint at the rim of the window.
            float rim = soft.At(x, y) * (1 - soft.At(x, y)) * 4;
            c = c * Mix(Rgb{1, 1, 1}, Rgb8(255, 190, 200), rim * 0.6f);
            img.At(x, y) = c;
        }
    return img;
}

// ---- the castle painting ----------------------------------------------------

Image PaintCastle(const Fonts&) {
    // A gothic castle on a crag under a huge moon in a blood-red night sky,
    // painted: the finished picture is smeared along brush directions.
    Grey crag(kSize, kSize), castle(kSize, kSize), windows(kSize, kSize), bats(kSize, kSize),
        hills(kSize, kSize);
    // The top is nearly level at 160 to 161 between x = 100 and 200 to carry the castle, whose
    // wall reaches down to 164 and so sinks into the rock. The corners lie outside the picture so
    // that the smoothed shape still covers its edges.
    FillPolygon(crag, Map(kScreen43, Smooth({{-5, 305}, {-5, 200}, {30, 190}, {60, 170}, {85, 162}, {100, 160},
                                             {200, 161}, {214, 170}, {228, 196}, {250, 230}, {280, 262},
                                             {330, 285}, {405, 295}, {405, 305}},
                                            true, 8)));
    // Distant hills.
    {
        std::vector<Vec2> ridge{{-5, 305}};
        for (int i = 0; i <= 40; ++i) {
            // Runs from -2 to 406, past both sides of the 400-unit space, so the ridge has no
            // visible end.
            float x = static_cast<float>(i) * 10.2f - 2;
            ridge.push_back({x, 222 + Fbm(x * 0.02f, 0.5f, 20001, 4) * 26});
        }
        ridge.push_back({405, 305});
        FillPolygon(hills, Map(kScreen43, ridge));
    }
    auto box = [&](Grey& g, float x0, float y0, float x1, float y1) {
        FillPolygon(g, Map(kScreen43, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}));
    };
    // The eaves stand out 2 units on each side. Callers pass a base 1 unit below the top of the
    // tower so that the two shapes overlap without a seam.
    auto roof = [&](float x0, float x1, float y, float tip) {
        FillPolygon(castle, Map(kScreen43, {{x0 - 2, y}, {(x0 + x1) / 2, tip}, {x1 + 2, y}}));
    };
    // Curtain wall with battlements, the keep, towers with spires.
    box(castle, 92, 132, 204, 164);
    // Battlements 4 wide with gaps of 4, the last from 196 to 200. They reach down to 133, below
    // the wall's top at 132, so they join it.
    for (int k = 0; k < 14; ++k) box(castle, 92 + 8.0f * static_cast<float>(k), 127, 96 + 8.0f * static_cast<float>(k), 133);
    box(castle, 118, 92, 156, 140);
    roof(118, 156, 93, 66);
    box(castle, 160, 66, 176, 140);
    roof(160, 176, 67, 30);
    box(castle, 98, 108, 110, 140);
    roof(98, 110, 109, 88);
    box(castle, 186, 100, 198, 140);
    roof(186, 198, 101, 78);
    box(castle, 134, 78, 140, 94);
    roof(134, 140, 79, 66);
    // Lit windows.
    const float lit[][2] = {{124, 100}, {136, 100}, {148, 100}, {166, 78}, {166, 96}, {103, 116},
                            {190, 110}, {128, 118}, {144, 118}, {170, 118}, {112, 146}, {150, 148}};
    for (const auto& w : lit) box(windows, w[0], w[1], w[0] + 2.6f, w[1] + 5.5f);
    // Bats across the moon.
    Rng rng(20002);
    for (int k = 0; k < 7; ++k) {
        // The range surrounds the moon, which is centred at (282, 92), so the dark shapes are
        // likely to show against it. s is half the wingspan.
        Vec2 c{rng.Range(230, 330), rng.Range(40, 120)};
        float s = rng.Range(3.5f, 7.0f);
        FillPolygon(bats, Map(kScreen43, {{c.x - s, c.y - s * 0.3f}, {c.x - s * 0.55f, c.y - s * 0.05f},
                                          {c.x - s * 0.3f, c.y + s * 0.2f}, {c.x, c.y - s * 0.1f},
                                          {c.x + s * 0.3f, c.y + s * 0.2f}, {c.x + s * 0.55f, c.y - s * 0.05f},
                                          {c.x + s, c.y - s * 0.3f}, {c.x + s * 0.5f, c.y + s * 0.4f},
                                          {c.x, c.y + s * 0.25f}, {c.x - s * 0.5f, c.y + s * 0.4f}}));
    }
    Grey windowGlow = windows;
    Blur(windowGlow, 6, Edge::Clamp);
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            // Back to design units, so distances for the moon are equal in both directions and the
            // disc is round on a 4:3 screen.
            float X = u * 400, Y = v * 300;
            // Sky: violet night above, crimson toward the horizon, streaky clouds.
            Rgb sky = Mix(Rgb8(28, 10, 40), Rgb8(150, 30, 24), Smoothstep(20, 230, Y));
            float streak = Fbm(u * 3, v * 22, 20003, 5);
            sky = sky * (0.8f + 0.35f * streak);
            // The moon and its halo.
            float mx = X - 282, my = Y - 92;
            float md = std::sqrt(mx * mx + my * my);
            // A disc of radius 48 whose edge is softened over two units, from 47 to 49.
            float moon = 1 - Smoothstep(47, 49, md);
            float crater = 0.5f + 0.5f * Fbm(u * 16, v * 16, 20004, 4);
            Rgb moonColour = Mix(Rgb8(230, 200, 150), Rgb8(255, 245, 215), crater);
            // The maximum holds the glow at 1 across the disc; outside, it drops to about 37% at
            // 30 units from the rim. It is added before the moon is mixed in, so the disc covers
            // it and keeps its own colour.
            float halo = std::exp(-std::max(0.0f, md - 48) / 30.0f);
            sky = sky + Rgb8(200, 90, 60) * (halo * 0.6f);
            sky = Mix(sky, moonColour, moon);
            // Clouds drifting over the moon.
            float band = Fbm(u * 4, v * 30, 20005, 4);
            // The two height factors confine the clouds to Y between 60 and 210, with full
            // strength from 140 to 170, so they cross the lower part of the moon and leave the
            // upper sky open.
            float cloud = Smoothstep(0.15f, 0.45f, band) * Smoothstep(60, 140, Y) * (1 - Smoothstep(170, 210, Y));
            sky = Mix(sky, Rgb8(40, 12, 24), cloud * 0.8f);
            // From here the layers go on from back to front: hills, crag, castle, windows, bats.
            // The window glow is added after the castle so that it also lights the dark walls, and
            // before the bats so that they stay black.
            Rgb c = Mix(sky, Rgb8(52, 14, 30), hills.At(x, y));
            // Crag and castle: near-black with a red rim from the sky.
            float rock = 0.5f + 0.5f * Fbm(u * 10, v * 10, 20006, 4);
            c = Mix(c, Rgb8(18, 6, 14) * (0.7f + 0.6f * rock), crag.At(x, y));
            c = Mix(c, Rgb8(10, 4, 10), castle.At(x, y));
            c = Mix(c, Rgb8(255, 190, 90), windows.At(x, y));
            c = c + Rgb8(255, 140, 50) * (windowGlow.At(x, y) * 0.5f);
            c = Mix(c, Rgb8(8, 2, 6), bats.At(x, y));
            img.At(x, y) = c;
        }
    // Brush strokes: smear the picture along a slowly turning flow field.
    Image painted(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            Rgb sum{};
            float total = 0;
            // Walks both ways from the pixel, so the smear is centred on it. Each direction takes
            // six steps of 1.3 pixels, about 8 in all.
            for (int dir = -1; dir <= 1; dir += 2) {
                float px = Px(x), py = Px(y);
                for (int k = 0; k < 6; ++k) {
                    // The angle is read again at every step, so the path curves with the field
                    // like a brush stroke.
                    float a = Fbm(px / kSize * 3, py / kSize * 3, 20007, 3) * 3.0f + 0.4f;
                    px += std::cos(a) * 1.3f * static_cast<float>(dir);
                    py += std::sin(a) * 1.3f * static_cast<float>(dir);
                    // Weights fall from 1 to 2/7, about 7.7 over both directions, and dividing by
                    // their total keeps the brightness. The first sample is already one step away,
                    // so the pixel's own colour comes in only through the 20% kept in the mix
                    // below.
                    float wgt = 1.0f - static_cast<float>(k) / 7.0f;
                    sum = sum + img.Sample(px, py, Edge::Clamp) * wgt;
                    total += wgt;
                }
            }
            Rgb c = Mix(img.At(x, y), sum * (1.0f / total), 0.8f);
            // Canvas weave and bristle texture.
            float weave = 0.97f + 0.03f * std::sin(Px(x) * 2.1f) * std::sin(Px(y) * 2.1f);
            float bristle = 0.94f + 0.12f * (0.5f + 0.5f * Fbm(u * 90, v * 12, 20008, 2));
            painted.At(x, y) = c * (weave * bristle);
        }
    return painted;
}

// ---- the group logo ----------------------------------------------------------

Image PaintLogo(const Fonts& fonts) {
    // "QUORVAN" in bright metal letters with a blue glow and a light streak,
    // on black, for a banner 4 wide and 0.54 high (1024 x 128 pixels).
    const int w = 1024, h = 128;
    const float squash = (0.54f / h) / (4.0f / w);  // letters drawn narrower by this
    Face face(fonts.Path(kSansBold), 84, 1.0f / squash);
    float baseline = 0;
    Grey text = face.RenderLine("QUORVAN", 8, &baseline, 22);
    Grey cov(w, h);
    Stamp(cov, text, w * 0.5f, h * 0.5f + 4, 1.0f, 1.0f);
    // The glows and the bevel are blurred from copies, because the sharp coverage is still needed
    // to cut out the metal.
    Grey glow = cov;
    Blur(glow, 14, Edge::Clamp);
    Grey wide = cov;
    Blur(wide, 40, Edge::Clamp);
    // Bevel: light from above.
    Grey bevel = cov;
    Blur(bevel, 2.5f, Edge::Clamp);
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = Px(y) / h, u = Px(x) / w;
            float c = cov.At(x, y);
            // Chrome: bright sky at the top of the letters, dark horizon line
            // across the middle, warm below.
            Rgb metal;
            // The jump at v = 0.5 from pale blue to dark blue is intended as the horizon in the
            // metal, so there is no blend between the branches. Both depend on the height in the
            // picture, not in the letter.
            if (v < 0.5f)
                metal = Mix(Rgb8(255, 255, 255), Rgb8(150, 190, 240), Smoothstep(0.2f, 0.5f, v));
            else
                metal = Mix(Rgb8(60, 70, 110), Rgb8(255, 210, 140), Smoothstep(0.5f, 0.8f, v));
            // Compares the softened letter just above and just below. On a top edge there is less
            // above, so the slope is negative and light is added; on a bottom edge it is positive
            // and the metal darkens, with 0.3 giving a factor of 0.7. Flat areas give 0.
            float slope = bevel.Sample(Px(x), Px(y) - 1.5f, Edge::Clamp) - bevel.Sample(Px(x), Px(y) + 1.5f, Edge::Clamp);
            metal = metal * (1.0f - 0.5f * Clamp01(slope * 2)) + Rgb{0.4f, 0.45f, 0.5f} * Clamp01(-slope * 2);
            Rgb colour = metal * c;
            // The near glow is held back by 1 - c so that it does not tint the letters; the wide
            // one in the next line lies over everything.
            colour = colour + Rgb8(60, 110, 255) * (glow.At(x, y) * 0.9f * (1 - c));
            colour = colour + Rgb8(30, 40, 120) * (wide.At(x, y) * 0.8f);
            // A thin horizontal light streak through the middle.
            float streak = std::exp(-std::fabs(v - 0.55f) * 60.0f) * std::exp(-std::fabs(u - 0.5f) * 2.2f);
            colour = colour + Rgb8(170, 200, 255) * (streak * 0.8f);
            // A star glint on the first letter.
            float gx = (u - 0.215f) * (w / static_cast<float>(h)), gy = v - 0.3f;
            // Two crossed bars: the first is narrow across and long down, the second the reverse.
            // gx is scaled by 8, the shape of the banner, so both arms are measured in picture
            // heights.
            float glint = std::exp(-std::fabs(gx) * 40) * std::exp(-std::fabs(gy) * 8) +
                          std::exp(-std::fabs(gy) * 40) * std::exp(-std::fabs(gx) * 8);
            colour = colour + Rgb{1, 1, 1} * (glint * 0.9f);
            img.At(x, y) = colour;
        }
    return img;
}

// ---- the title picture -------------------------------------------------------

Image PaintTitle(const Fonts& fonts) {
    // "Mirelune" in silver script over a night sky with a crescent moon and a
    // misty lake that mirrors the title; shown 4 wide and 2.6 high.
    const float squash = (2.6f / kSize) / (4.0f / kSize);  // width of a pixel relative to its height
    // squash is 0.65, since the square pixels are shown wider than tall. Letters and stars are
    // narrowed by it so that they look right at the size shown.
    Face face(fonts.Path(kSerifBoldItalic), 132, squash);
    Grey text = face.RenderLine("Mirelune", 16);
    Grey title(kSize, kSize);
    Stamp(title, text, kSize * 0.5f, kSize * 0.45f, 1.0f, 1.0f);
    Face small(fonts.Path(kSerifItalic), 22, squash);
    Grey sub = small.RenderLine("a quorvan production", 6, nullptr, 2);
    Grey subtitle(kSize, kSize);
    Stamp(subtitle, sub, kSize * 0.5f, kSize * 0.6f, 1.0f, 1.0f);
    Grey glow = title;
    Blur(glow, 16, Edge::Clamp);
    Grey glowSmall = title;
    Blur(glowSmall, 4, Edge::Clamp);
    // Stars.
    Grey stars(kSize, kSize);
    Rng rng(21001);
    for (int k = 0; k < 160; ++k) {
        Vec2 p{rng.Range(0, kSize), rng.Range(0, kSize * 0.62f)};
        float r = rng.Range(0.5f, 1.6f);
        float b = rng.Range(0.2f, 1.0f);
        Grey one(0, 0);
        int x0 = static_cast<int>(p.x), y0 = static_cast<int>(p.y);
        // Only a 9 x 9 block is visited, cut off at the picture's edges. The nearest skipped row
        // is more than 4.5 pixels from the star, where even the largest radius of 1.6 leaves less
        // than 0.0005, so the block has no visible border.
        for (int y = std::max(0, y0 - 4); y <= std::min(kSize - 1, y0 + 4); ++y)
            for (int x = std::max(0, x0 - 4); x <= std::min(kSize - 1, x0 + 4); ++x) {
                float dx = (Px(x) - p.x) / squash, dy = Px(y) - p.y;
                float d2 = (dx * dx + dy * dy) / (r * r);
                stars.At(x, y) = std::max(stars.At(x, y), b * std::exp(-d2));
            }
    }
    Image img(kSize, kSize);
    // Shared by the sky gradient, the mirror axis and both mist bands; change it here alone so
    // that they keep meeting.
    const float horizon = 0.66f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float u = Px(x) / kSize, v = Px(y) / kSize;
            Rgb c;
            // Takes the height as an argument and u from the current pixel, so the lake can ask
            // for the sky at its mirrored height. Stars are added by the caller and so do not
            // appear in the water.
            auto skyAt = [&](float sv) {
                Rgb sky = Mix(Rgb8(4, 6, 20), Rgb8(46, 30, 80), Smoothstep(0.0f, horizon, sv));
                // Crescent moon, upper right.
                float mx = (u - 0.8f) / squash * 0.65f, my = sv - 0.17f;
                float d = std::sqrt(mx * mx + my * my);
                float sx = mx - 0.03f, sy = my + 0.012f;
                // The crescent is what lies inside one disc and outside a slightly smaller one
                // shifted to the right and up. At the centre of the moon the second distance is
                // about 0.032, so it is dark; at mx = -0.05 it is about 0.081, so the left side is
                // lit.
                float moon = (1 - Smoothstep(0.07f, 0.075f, d)) * Smoothstep(0.06f, 0.068f, std::sqrt(sx * sx + sy * sy));
                sky = sky + Rgb8(60, 60, 110) * (std::exp(-d * 14) * 0.7f);
                sky = Mix(sky, Rgb8(250, 245, 220), moon);
                return sky;
            };
            if (v < horizon) {
                c = skyAt(v) + Rgb8(220, 225, 255) * stars.At(x, y);
                // Mist low over the horizon.
                float mist = Smoothstep(horizon - 0.2f, horizon, v) * (0.5f + 0.5f * Fbm(u * 3, v * 12, 21002, 4));
                c = Mix(c, Rgb8(90, 90, 140), mist * 0.5f);
            } else {
                // The lake: the sky and the title mirrored, rippled and dimmed.
                float mv = 2 * horizon - v;
                // Slow across and quick down, so the shift varies from row to row and breaks the
                // letters into level ripples. Noise of 1 moves them by about 3 pixels, which can
                // leave the picture at the sides; the clamp below catches that.
                float ripple = Fbm(u * 4, v * 60, 21003, 3) * 0.006f;
                float su = u + ripple;
                int sx = std::clamp(static_cast<int>(su * kSize), 0, kSize - 1);
                int sy = std::clamp(static_cast<int>(mv * kSize), 0, kSize - 1);
                Rgb mirrored = skyAt(mv) + Rgb8(200, 215, 255) * (title.At(sx, sy) * 0.5f + glow.At(sx, sy) * 0.4f);
                // The reflection weakens toward the viewer: its share in the mix goes from 0.55 at
                // the horizon to about 0.17 at the bottom edge.
                float fade = 1 - Smoothstep(horizon, 1.0f, v) * 0.7f;
                c = Mix(Rgb8(6, 6, 18), mirrored, 0.55f * fade);
                float mist = (1 - Smoothstep(horizon, horizon + 0.08f, v)) * (0.5f + 0.5f * Fbm(u * 3, v * 12, 21002, 4));
                c = Mix(c, Rgb8(90, 90, 140), mist * 0.5f);
            }
            float t = title.At(x, y);
            Rgb silver = Mix(Rgb8(255, 255, 255), Rgb8(170, 190, 240), Smoothstep(0.36f, 0.5f, v));
            // Both glows go on before the letters are mixed in, so a fully covered pixel shows
            // pure silver with no blue added.
            c = c + Rgb8(70, 110, 255) * (glow.At(x, y) * 1.1f) + Rgb8(150, 180, 255) * (glowSmall.At(x, y) * 0.4f);
            c = Mix(c, silver, t);
            c = Mix(c, Rgb8(190, 195, 230), subtitle.At(x, y) * 0.9f);
            img.At(x, y) = c;
        }
    return img;
}

}  // namespace content
